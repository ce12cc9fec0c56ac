// File commands of the active editor (New, Open, Save, Save As) and Save Result. Each module window
// keeps its own current file, so Save never writes one window's document into another's file. A
// document is written back the way its file came: in its encoding (Latin-1 when it was not UTF-8),
// with its line ends, and as RTF when it was RTF; the user's file keeps its links, mode and owner.
// A file whose formatting or data the editor dropped when loading it (a formatted RTF, a binary
// document) is never overwritten by Save without a new name or the overwrite question. An extension
// is added only when the name lacks it; only an empty document is refused.
//
// The format of a saved file follows the extension typed with the name, else the filter entry
// chosen in the dialog.
//
// Threading: user-interface thread only.
#pragma once

#include <string>

#include "common/modulewindow/documentfile.h"
#include "mainwindow/services/resultfiles.h"
#include "platform/text/status.h"
#include "platform/text/stringlist.h"

class QWidget;

// The text of a status panel of the window's StatusBar1 (panels counted from 0).
void SetStatusPanel(QWidget* window, int panel, const std::string& text);
std::string StatusPanel(const QWidget* window, int panel);

struct FileTarget {
    QWidget* window = nullptr;  // the active module window
    QWidget* focus = nullptr;   // its focused control
    std::string installDir;
};

// The filter index a name's extension stands for among the filter's patterns ("*.sql"), else
// `proposed`.
int FilterIndexOfName(const std::string& filter, const std::string& name, int proposed);

// Save As's extension: ".sql" in an SQL window for entry 1, ".txt"/".doc" in the text editor for
// entries 1/2, else none; added only when the name lacks it.
std::string SaveAsName(const std::string& chosen, bool sqlWindow, bool brisaEdit, int filterIndex);

bool NewDocument(const FileTarget& t);
// True when the user cancelled (dialog or overwrite question).
bool SaveDocument(const FileTarget& t);
bool SaveDocumentAs(const FileTarget& t);
// Writes the window's document under its current file; the error says why not.
Status WriteDocument(const FileTarget& t, bool fromSaveAs);
void OpenDocument(const FileTarget& t);
// Save As's entry check: "No Text To Save " for an empty document.
void SaveAsCommand(const FileTarget& t);

// Save Result on a focused string grid: the dialog, the overwrite question, the file. `info` and
// `switches` come from the caller (sqlcust.dat, the boxes, MMisc). The file is written on a worker
// (ExportRun) as the window's run, a batch of rows at a time read between events, the rows saved so
// far on its status line; its Cancel or its close stops the save and leaves the file that was there.
// It returns once the save has ended.
void SaveResultCommand(const FileTarget& t, const SaveSwitches& switches, const ResultInfo& info);
