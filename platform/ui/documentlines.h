// The lines of an editor's document as its file holds them. A paragraph is a line, and so is each
// part of a paragraph split by a soft line break (U+2028, Shift+Enter), which saving turns into a
// line break. Every command that reads, prints, saves or replaces lines addresses them this way, so
// line i is the same line for all of them. Characters are kept as typed (a no-break space stays one).
//
// Threading: user-interface thread only, like the documents.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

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
// Replaces the text of line i; a line that is not there is left alone.
void ReplaceDocumentLine(QTextDocument* doc, int index, const QString& text);
// Replaces each listed line i by lines[i], as one undo step.
void ReplaceDocumentLines(QTextDocument* doc, const std::vector<int>& indexes, const QStringList& lines);
