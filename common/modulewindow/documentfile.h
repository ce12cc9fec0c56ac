// The file a window's editor holds, as every path that brings a file to an editor reads it (File >
// Open, Get Remote File, the history hand-off) and as Save writes it back: its encoding (Latin-1
// when it was not UTF-8, UTF-16 or UTF-32 by its byte-order mark), its line ends and byte-order mark,
// RTF where the window allows rich text. A file the editor could not hold whole (a binary file, a
// formatted RTF) is marked kept: Save never writes the plain text over it without asking. An insert
// at the caret decodes its file the same way.
//
// A file loads off the window's thread (StartDocumentLoad, which every path that brings a file to an
// editor takes, and StartInsertAtCaret for an insert): a worker of the window's run reads and decodes
// it and makes the text the editor takes; the text then goes into the editor in steps, one each turn
// of the event loop, so the window answers throughout. A panel over the editor shows how far it is and
// offers Cancel; a Cancel or a close before the text went in leaves the editor as it was, one during a
// load leaves it empty, one during an insert takes out the lines put in so far.
//
// Threading: user-interface thread, except ReadLoadedDocument, which any thread may run.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/rtf.h"
#include "platform/text/status.h"
#include "platform/text/textformat.h"

class ModuleWindow;
class QWidget;

// The current file of a window (kept on the window itself); empty when none.
std::string WindowFileName(const QWidget* window);
void SetWindowFileName(QWidget* window, const std::string& name);

// How the window's document is kept on disk: the format of the file it came from, or that of a new
// document (CR LF lines, a last line break only when typed).
TextFormat WindowTextFormat(const QWidget* window);
void SetWindowTextFormat(QWidget* window, const TextFormat& format);
TextFormat NewDocumentFormat();
// The document came from an RTF file and is written back as RTF.
bool RichDocument(const QWidget* window);
// A file whose formatting or bytes the editor dropped when it loaded it; empty when none.
std::string KeptFile(const QWidget* window);
void ClearKeptFile(QWidget* window);

// A file as an editor holds it, made off the window's thread.
struct LoadedDocument {
    Status status = Status::Ok();  // why the file could not be read
    bool rich = false;             // an RTF file, shown as its paragraphs
    std::vector<RtfParagraph> paragraphs;
    QString text;  // a plain file's lines joined with LF
    TextFormat format;
    bool kept = false;  // the editor cannot hold the file whole: Save never writes over it unasked
};
// Decodes a file's bytes as a load shows them. `stop` is looked at between the steps.
LoadedDocument DecodeDocument(const std::string& bytes, bool richAllowed,
                              const std::atomic<bool>* stop = nullptr);
// Reads and decodes the file at `path`; `step` told how far it is, per mille of the read and decode.
LoadedDocument ReadLoadedDocument(const std::string& path, bool richAllowed, const std::atomic<bool>* stop,
                                  const std::function<void(int permille)>& step = {});

// Loads the file at `path` into the window's editor off the window's thread (a file starting with
// "{\rtf" shown as its formatted text where `richAllowed`), under the window's run guard ("The load");
// `name` is the file noted as on disk. `loaded` runs
// once the load ended: Ok when the editor holds the file, else why not (a read that failed, a
// Cancel). Not called when the window closes meanwhile. False when the load did not start (another
// run lasts: said in a box).
bool StartDocumentLoad(ModuleWindow& window, QWidget* editor, const std::string& path,
                       const std::string& name, bool richAllowed,
                       std::function<void(const Status&)> loaded);
// Inserts the lines of the file at `path` (DecodeInsertedText) before the line that holds the editor's
// caret, each followed by a line break, as one step of the editor's undo: read and decoded off the
// window's thread as StartDocumentLoad reads a file, under the window's run guard ("The insert").
// `inserted` runs once it ended: Ok when every line is in, else why not (a file that cannot be read or
// is no text, a Cancel: the editor as it was). Not called when the window closes meanwhile. False when
// the insert did not start (another run lasts: said in a box).
bool StartInsertAtCaret(ModuleWindow& window, QWidget* editor, const std::string& path, bool richAllowed,
                        std::function<void(const Status&)> inserted);
// Whether a load or an insert of the window lasts.
bool DocumentLoading(const ModuleWindow& window);
// Called on the load's worker once the file is read (tests hold a load there). Empty: none.
void SetDocumentLoadHook(std::function<void()> hook);

// The lines of a file inserted at the caret, decoded as a load decodes it (with richAllowed an
// RTF file's paragraphs). A binary file, which no editor can hold, is refused, naming it.
Status DecodeInsertedText(const std::string& name, const std::string& bytes, bool richAllowed,
                          std::vector<std::string>& lines);
// Reads the file at `path` and makes the text an insert puts in (DecodeInsertedText's lines, each
// followed by LF); `status` says why nothing goes in. `step` as ReadLoadedDocument's.
LoadedDocument ReadInsertedDocument(const std::string& path, bool richAllowed, const std::atomic<bool>* stop,
                                    const std::function<void(int permille)>& step = {});
