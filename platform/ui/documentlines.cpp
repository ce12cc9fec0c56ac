#include "platform/ui/documentlines.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <functional>

namespace {

// On a U+2028 that a file held as a character: the character it stands for (U+2028 or U+2029).
constexpr int kKeptSeparatorProperty = QTextFormat::UserProperty + 0x2028;

// Calls `line(position, text)` for each line of the block, its characters as the file holds them.
void ForEachLine(const QTextBlock& block, const std::function<void(int, const QString&)>& line) {
    int start = block.position();
    QString text;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid()) continue;
        const QString part = fragment.text();
        const QVariant kept = fragment.charFormat().property(kKeptSeparatorProperty);
        int from = 0;
        for (int i = part.indexOf(QChar::LineSeparator); i >= 0;
             i = part.indexOf(QChar::LineSeparator, i + 1)) {
            text += QStringView(part).mid(from, i - from);
            from = i + 1;
            if (kept.isValid()) {
                text += QChar(static_cast<char16_t>(kept.toInt()));
                continue;
            }
            line(start, text);
            text.clear();
            start = fragment.position() + i + 1;
        }
        text += QStringView(part).mid(from);
    }
    line(start, text);
}

}  // namespace

std::vector<DocumentLine> DocumentLineSpans(const QTextDocument* doc) {
    std::vector<DocumentLine> spans;
    if (!doc || doc->isEmpty()) return spans;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        ForEachLine(b, [&](int position, const QString& text) {
            spans.push_back({position, static_cast<int>(text.size())});
        });
    }
    return spans;
}

QStringList DocumentLines(const QTextDocument* doc) {
    QStringList lines;
    if (!doc || doc->isEmpty()) return lines;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        ForEachLine(b, [&](int, const QString& text) { lines << text; });
    return lines;
}

void SetPlainTextKeepingSeparators(QTextDocument* doc, const QString& text,
                                   const std::function<void(const QString&)>& setPlainText) {
    std::vector<char16_t> kept;
    QString shown = text;
    for (QChar& c : shown) {
        if (c != QChar::LineSeparator && c != QChar::ParagraphSeparator) continue;
        kept.push_back(c.unicode());
        c = QChar::LineSeparator;
    }
    setPlainText(shown);
    if (kept.empty()) return;
    // Marking is part of the load, not an edit the user could undo.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    size_t next = 0;
    for (QTextBlock b = doc->begin(); b.isValid() && next < kept.size(); b = b.next()) {
        const QString blockText = b.text();
        for (int i = 0; i < blockText.size() && next < kept.size(); ++i) {
            if (blockText[i] != QChar::LineSeparator) continue;
            QTextCharFormat mark;
            mark.setProperty(kKeptSeparatorProperty, static_cast<int>(kept[next++]));
            c.setPosition(b.position() + i);
            c.setPosition(b.position() + i + 1, QTextCursor::KeepAnchor);
            c.mergeCharFormat(mark);
        }
    }
    doc->setUndoRedoEnabled(undo);
}

std::string DocumentText(const QTextDocument* doc) { return DocumentLines(doc).join(u'\n').toStdString(); }

int DocumentLineAt(const QTextDocument* doc, int position) {
    const std::vector<DocumentLine> spans = DocumentLineSpans(doc);
    int line = 0;
    for (size_t i = 0; i < spans.size() && spans[i].position <= position; ++i) line = static_cast<int>(i);
    return line;
}

void InsertLinesKeepingSeparators(QTextCursor& c, const QString& text) {
    QTextCharFormat plain = c.charFormat();
    plain.clearProperty(kKeptSeparatorProperty);
    int from = 0;
    for (int i = 0; i <= text.size(); ++i) {
        const bool separator =
            i < text.size() && (text[i] == QChar::LineSeparator || text[i] == QChar::ParagraphSeparator);
        if (!separator && i < text.size()) continue;
        if (i > from) c.insertText(text.mid(from, i - from), plain);
        if (separator) {
            QTextCharFormat mark = plain;
            mark.setProperty(kKeptSeparatorProperty, static_cast<int>(text[i].unicode()));
            c.insertText(QString(QChar::LineSeparator), mark);
        }
        from = i + 1;
    }
    // An empty text still replaces the selection.
    if (text.isEmpty() && c.hasSelection()) c.removeSelectedText();
}

void ReplaceDocumentLine(QTextDocument* doc, int index, const QString& text) {
    const std::vector<DocumentLine> spans = DocumentLineSpans(doc);
    if (index < 0 || index >= static_cast<int>(spans.size())) return;
    QTextCursor c(doc);
    c.setPosition(spans[index].position);
    c.setPosition(spans[index].position + spans[index].length, QTextCursor::KeepAnchor);
    InsertLinesKeepingSeparators(c, text);
}

void ReplaceDocumentLines(QTextDocument* doc, const std::vector<int>& indexes, const QStringList& lines) {
    const std::vector<DocumentLine> spans = DocumentLineSpans(doc);
    std::vector<int> order(indexes);
    // From the last line up, so the positions of the lines above stay true.
    std::sort(order.begin(), order.end(), std::greater<int>());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    QTextCursor c(doc);
    c.beginEditBlock();
    for (int i : order) {
        if (i < 0 || i >= static_cast<int>(spans.size()) || i >= lines.size()) continue;
        c.setPosition(spans[i].position);
        c.setPosition(spans[i].position + spans[i].length, QTextCursor::KeepAnchor);
        InsertLinesKeepingSeparators(c, lines[i]);
    }
    c.endEditBlock();
}
