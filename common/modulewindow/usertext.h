// The user's own text in an editor and the file it came from: one rule for every window that holds
// it. Text counts as unsaved when the editor's document is modified, holds more than blanks and is
// not the text last kept elsewhere (a SQL window's run keeps its text in the history). Whatever
// would drop such text (a close, the workbench's exit, New, Open) asks first, "Save Changes?" with
// Yes, No and Cancel: Yes saves through the main window's Save and goes on only once the text is
// saved, No drops it, Cancel keeps it.
//
// A save over a file the window opened or saved before checks that the file on disk is still the
// one it saw; when another window or program has written it since, the user is asked first.
//
// Threading: user-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/files/files.h"

class QWidget;

// True when the editor (a QTextEdit or QPlainTextEdit) holds typed text that is kept nowhere.
bool HoldsUnsavedText(const QWidget* editor);
// The editor's text as it is now is kept elsewhere (run into the history).
void MarkTextKept(QWidget* editor);

// The main window's Save of a window's editor; it leaves the editor unmodified once the text is
// written. Set by the main window, cleared (empty) when it goes.
using TextSaver = std::function<void(QWidget* window, QWidget* editor)>;
void SetTextSaver(TextSaver saver);

// Asks before the editor's unsaved text is dropped. True when the caller may go on: nothing
// unsaved, No, or Yes and the text was saved (by `save`, else the main window's Save). False on
// Cancel, a Save that did not write the text, or an editor gone meanwhile.
bool ConfirmDropText(QWidget* window, QWidget* editor, const std::function<void()>& save = {});

// The file on disk as the window last read or wrote it; forgotten when the window's document is
// no longer that file.
void NoteFileOnDisk(QWidget* window, const std::string& path);
void ForgetFileOnDisk(QWidget* window);
// Before a save over `path`: true when it may be written, that is the file is not there, is as it
// was when noted (or nothing was noted for it), or the user agreed to overwrite it. Something else
// than a regular file there is left to the write to refuse.
bool ConfirmOverwriteChanged(const QWidget* window, const std::string& path);
bool ConfirmOverwriteChanged(const std::string& path, const FileStamp& seen);
