#include "platform/ui/documentlines.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

#include "tests/platform/ui/testapp.h"

namespace {

class DocumentLinesTest : public AppTest {};

// "one", then "two" and "three" split by a soft line break (Shift+Enter), then "go" and "four".
void Fill(QTextDocument& doc) {
    doc.setPlainText("one\ntwo");
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    c.insertText(QString(QChar::LineSeparator) + "three\ngo\nfour\u00A0x");
}

TEST_F(DocumentLinesTest, ASoftBreakEndsALineForEveryCommand) {
    QTextDocument doc;
    Fill(doc);
    ASSERT_EQ(doc.blockCount(), 4);
    EXPECT_EQ(DocumentLines(&doc), (QStringList{"one", "two", "three", "go", "four\u00A0x"}));
    // The no-break space stays one; the soft break is a line end.
    EXPECT_EQ(DocumentText(&doc), "one\ntwo\nthree\ngo\nfour\xC2\xA0x");
    EXPECT_EQ(DocumentLineAt(&doc, 0), 0);
    EXPECT_EQ(DocumentLineAt(&doc, 8), 2);  // the "t" of "three"
    EXPECT_EQ(DocumentLineAt(&doc, 1000), 4);

    // Line 3 is "go" for the replace as for the reader.
    ReplaceDocumentLine(&doc, 3, "GO");
    EXPECT_EQ(DocumentLines(&doc), (QStringList{"one", "two", "three", "GO", "four\u00A0x"}));
    ReplaceDocumentLines(&doc, {4, 0, 2}, {"1", "", "3", "", "4"});
    EXPECT_EQ(DocumentLines(&doc), (QStringList{"1", "two", "3", "GO", "4"}));
    ReplaceDocumentLine(&doc, 9, "past the end");
    EXPECT_EQ(DocumentLines(&doc).size(), 5);

    QTextDocument empty;
    EXPECT_TRUE(DocumentLines(&empty).isEmpty());
    EXPECT_TRUE(DocumentLineSpans(&empty).empty());
}

// A file's U+2028 and U+2029 inside a string literal are characters of their line; a soft break
// typed later still ends a line.
TEST_F(DocumentLinesTest, SeparatorsALoadedFileHeldStayCharacters) {
    QTextDocument doc;
    const QString literal =
        QString("select 'a") + QChar::LineSeparator + "b" + QChar::ParagraphSeparator + "c'";
    SetPlainTextKeepingSeparators(&doc, literal + "\ngo\n" + QChar::LineSeparator,
                                  [&doc](const QString& t) { doc.setPlainText(t); });
    EXPECT_EQ(DocumentLines(&doc), (QStringList{literal, "go", QString(QChar::LineSeparator)}));
    const std::vector<DocumentLine> spans = DocumentLineSpans(&doc);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].length, literal.size());
    EXPECT_EQ(spans[1].position, literal.size() + 1);
    EXPECT_EQ(DocumentText(&doc), literal.toStdString() + "\ngo\n\u2028");
    EXPECT_FALSE(doc.isUndoAvailable());

    QTextCursor c(&doc);
    c.setPosition(literal.size() + 2);  // after the "g" of "go"
    c.insertText(QString(QChar::LineSeparator));
    EXPECT_EQ(DocumentLines(&doc), (QStringList{literal, "g", "o", QString(QChar::LineSeparator)}));
    EXPECT_EQ(DocumentLineAt(&doc, literal.size() + 3), 2);
    ReplaceDocumentLine(&doc, 2, "O");
    EXPECT_EQ(DocumentLines(&doc), (QStringList{literal, "g", "O", QString(QChar::LineSeparator)}));
}

// A replace on a line that holds a file's U+2028 keeps the character: it never becomes a line break.
TEST_F(DocumentLinesTest, AReplacedLineKeepsItsSeparators) {
    QTextDocument doc;
    const QString line = QString("insert 'x") + QChar::LineSeparator + "y" + QChar::ParagraphSeparator + "z'";
    SetPlainTextKeepingSeparators(&doc, line + "\ngo", [&doc](const QString& t) { doc.setPlainText(t); });
    QStringList lines = DocumentLines(&doc);
    ASSERT_EQ(lines, (QStringList{line, "go"}));
    lines[0].replace("insert", "INSERT");
    ReplaceDocumentLines(&doc, {0}, lines);
    EXPECT_EQ(DocumentLines(&doc), lines);
    EXPECT_EQ(DocumentText(&doc), lines.join(u'\n').toStdString());
    ReplaceDocumentLine(&doc, 0, lines[0] + "!");
    EXPECT_EQ(DocumentLines(&doc), (QStringList{lines[0] + "!", "go"}));
    // Text typed after the replace is plain text again, not a kept separator.
    QTextCursor c(&doc);
    c.setPosition(3);
    c.insertText(QString(QChar::LineSeparator));
    EXPECT_EQ(DocumentLines(&doc).size(), 3);
}

}  // namespace
