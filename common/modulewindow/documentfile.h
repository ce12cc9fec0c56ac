// The file a window's editor holds, as every path that brings a file to an editor reads it (File >
// Open, Get Remote File, the history hand-off) and as Save writes it back: its encoding (Latin-1
// when it was not UTF-8, UTF-16 or UTF-32 by its byte-order mark), its line ends and byte-order mark,
// RTF where the window allows rich text. A file the editor could not hold whole (a binary file, a
// formatted RTF) is marked kept: Save never writes the plain text over it without asking. An insert
// at the caret decodes its file the same way.
//
// Threading: user-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"
#include "platform/text/textformat.h"

class QTextEdit;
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

// Shows a file's bytes in the window's editor (a QTextEdit or QPlainTextEdit) and keeps how to write
// them back. With richAllowed a file starting with "{\rtf" is shown as its formatted text and saved
// as RTF with that formatting. The editor is left unmodified and the file noted as on disk.
void LoadDocument(QWidget* window, QWidget* editor, const std::string& name, const std::string& bytes,
                  bool richAllowed);

// The lines of a file inserted at the caret, decoded as LoadDocument decodes it (with richAllowed an
// RTF file's paragraphs). A binary file, which no editor can hold, is refused, naming it.
Status DecodeInsertedText(const std::string& name, const std::string& bytes, bool richAllowed,
                          std::vector<std::string>& lines);
// Reads the file and inserts its lines (DecodeInsertedText) before the line that holds the editor's
// caret, each followed by a line break. The error says why nothing was inserted.
Status InsertFileAtCaret(QTextEdit* editor, const std::string& path, bool richAllowed);
