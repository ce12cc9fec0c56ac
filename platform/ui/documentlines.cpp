#include "platform/ui/documentlines.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <functional>

std::vector<DocumentLine> DocumentLineSpans(const QTextDocument* doc) {
    std::vector<DocumentLine> spans;
    if (!doc || doc->isEmpty()) return spans;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        int start = 0;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] != QChar::LineSeparator) continue;
            spans.push_back({b.position() + start, i - start});
            start = i + 1;
        }
        spans.push_back({b.position() + start, static_cast<int>(text.size()) - start});
    }
    return spans;
}

QStringList DocumentLines(const QTextDocument* doc) {
    QStringList lines;
    if (!doc || doc->isEmpty()) return lines;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines << b.text().split(QChar::LineSeparator);
    return lines;
}

std::string DocumentText(const QTextDocument* doc) { return DocumentLines(doc).join(u'\n').toStdString(); }

int DocumentLineAt(const QTextDocument* doc, int position) {
    const std::vector<DocumentLine> spans = DocumentLineSpans(doc);
    int line = 0;
    for (size_t i = 0; i < spans.size() && spans[i].position <= position; ++i) line = static_cast<int>(i);
    return line;
}

void ReplaceDocumentLine(QTextDocument* doc, int index, const QString& text) {
    const std::vector<DocumentLine> spans = DocumentLineSpans(doc);
    if (index < 0 || index >= static_cast<int>(spans.size())) return;
    QTextCursor c(doc);
    c.setPosition(spans[index].position);
    c.setPosition(spans[index].position + spans[index].length, QTextCursor::KeepAnchor);
    c.insertText(text);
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
        c.insertText(lines[i]);
    }
    c.endEditBlock();
}
