// The lines of an editor's document as its file holds them. A paragraph is a line, and so is each
// part of a paragraph split by a soft line break (U+2028, Shift+Enter), which saving turns into a
// line break. Every command that reads, prints, saves or replaces lines addresses them this way, so
// line i is the same line for all of them. Characters are kept as typed (a no-break space stays one),
// and a U+2028 or U+2029 that a loaded file held inside a line (a string literal) stays that
// character: it is marked as text when the file is put into the document.
//
// Threading: user-interface thread only, like the documents.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QTextCursor;
class QTextDocument;

struct DocumentLine {
    int position = 0;  // of its first character in the document
    int length = 0;
};

// An empty document has no lines.
std::vector<DocumentLine> DocumentLineSpans(const QTextDocument* doc);
QStringList DocumentLines(const QTextDocument* doc);
// The lines joined with LF, in UTF-8.
std::string DocumentText(const QTextDocument* doc);
// The line that holds a document position (the last line for a position past the end), 0 when none.
int DocumentLineAt(const QTextDocument* doc, int position);
// Inserts text at the cursor as the lines DocumentLines gives: LF ends a line, while each U+2028 and
// U+2029 stays a character of its line (a file's separator kept, never turned into a line break).
// `c` may hold a selection, which the text replaces.
void InsertLinesKeepingSeparators(QTextCursor& c, const QString& text);
// Replaces the text of line i; a line that is not there is left alone.
void ReplaceDocumentLine(QTextDocument* doc, int index, const QString& text);
// Replaces each listed line i by lines[i], as one undo step.
void ReplaceDocumentLines(QTextDocument* doc, const std::vector<int>& indexes, const QStringList& lines);

// Puts plain text whose lines end at LF into the document, each U+2028 and U+2029 inside a line
// kept as that character. `setPlainText` is the editor's own setter (it resets the editor's undo
// and view); it gets the text with U+2029 as U+2028, as a document cannot hold U+2029 in a line.
void SetPlainTextKeepingSeparators(QTextDocument* doc, const QString& text,
                                   const std::function<void(const QString&)>& setPlainText);
