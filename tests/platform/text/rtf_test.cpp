/*
 * Checks the RTF writer and reader against each other and against hand-written RTF as other
 * editors produce it. Text goes through either as plain lines or as paragraphs of formatted runs,
 * and both forms must survive a round trip. The last test settles which paragraphs count as
 * formatted at all, that is, would lose something as plain text.
 */
#include "platform/text/rtf.h"

#include <gtest/gtest.h>

namespace {

TEST(RtfTest, WritesEscapedParagraphs) {
    std::string rtf = WriteRtf(StringList{"a\\b {c}", "caf\xc3\xa9"});
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(rtf.find("a\\\\b \\{c\\}\\par"), std::string::npos);
    EXPECT_NE(rtf.find("caf\\u233?\\par"), std::string::npos);
    for (unsigned char c : rtf) EXPECT_LT(c, 0x80);
}

TEST(RtfTest, RoundTripKeepsEveryLine) {
    StringList lines{"select * from t where a = '{x}'",
                     "",
                     "  indented\twith tab",
                     "back\\slash",
                     "\xe2\x82\xac euro, \xf0\x9f\x98\x80 emoji, \xc3\xbc",
                     "last"};
    EXPECT_EQ(ReadRtfOrPlain(WriteRtf(lines)), lines);
    // No lines must come back as no lines, not as one empty line.
    EXPECT_EQ(ReadRtfOrPlain(WriteRtf(StringList())), StringList());
}

TEST(RtfTest, EightBitTextIsKeptAsItsCharacter) {
    // A byte that is not UTF-8 is taken as the Windows 8-bit text of older files.
    EXPECT_EQ(ReadRtfOrPlain(WriteRtf(StringList{"caf\xe9"})), StringList{"caf\xc3\xa9"});
}

TEST(RtfTest, EntryWithLineBreakBecomesParagraphs) {
    // The round trip is not exact here: one entry goes in and two lines come out.
    EXPECT_EQ(ReadRtfOrPlain(WriteRtf(StringList{"a\r\nb"})), (StringList{"a", "b"}));
}

TEST(RtfTest, ReadsRtfFromOtherEditors) {
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Some Editor;}"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 First \\b bold\\b0  line\\par\r\n"
        "Caf\\'e9 \\{x\\}\\line second\\par\r\n"
        "\\u8364\\'80 end}";
    EXPECT_EQ(ReadRtfOrPlain(rtf),
              (StringList{"First bold line", "Caf\xc3\xa9 {x}", "second", "\xe2\x82\xac end"}));
}

TEST(RtfTest, PlainTextIsReadAsLines) {
    EXPECT_EQ(ReadRtfOrPlain("one\r\ntwo\nthree\n"), (StringList{"one", "two", "three"}));
    EXPECT_EQ(ReadRtfOrPlain("\xEF\xBB\xBFone"), StringList{"one"});
    EXPECT_EQ(ReadRtfOrPlain(""), StringList());
}

}  // namespace

namespace {

// Sets text, font and size only; the other fields keep the defaults of RtfRun, which the
// comparisons below rely on. The size is in half points, so 19 means 9.5 points.
RtfRun TextRun(std::string text, std::string font, int halfPoints) {
    RtfRun r;
    r.text = std::move(text);
    r.font = std::move(font);
    r.halfPoints = halfPoints;
    return r;
}

TEST(RtfParagraphsTest, FormattedDocumentComesBackAsWritten) {
    RtfRun bold = TextRun("Caf\xc3\xa9 {x} \\ \xf0\x9f\x98\x80", "Arial", 28);
    bold.bold = true;
    RtfRun styled = TextRun("\tslanted", "DejaVu Sans Mono", 19);
    styled.italic = styled.underline = styled.strike = true;
    styled.colour = 0xC01020;
    // The text starts with a digit on purpose: without a separator after a control word such as
    // \fs20, the 1 would be read as part of its number.
    RtfRun plain = TextRun("1 plain", "Arial", 20);
    std::vector<RtfParagraph> doc(4);
    doc[0].runs = {bold, styled};
    doc[0].align = RtfAlign::Center;
    doc[1].align = RtfAlign::Right;  // an empty paragraph keeps its alignment
    doc[2].runs = {plain};
    doc[2].align = RtfAlign::Justify;
    doc[2].firstIndent = -360;
    doc[2].leftIndent = 720;
    doc[2].rightIndent = 200;
    doc[3].runs = {TextRun("\xe2\x80\x94 last", "Courier New", 24)};

    const std::string rtf = WriteRtf(doc);
    for (unsigned char c : rtf) EXPECT_LT(c, 0x80);
    EXPECT_EQ(ReadRtfParagraphs(rtf), doc);
    // Writing what was read must give the same bytes, so repeated loading and saving does not
    // alter a document.
    EXPECT_EQ(WriteRtf(ReadRtfParagraphs(rtf)), rtf);
    EXPECT_EQ(ReadRtfOrPlain(rtf), (StringList{doc[0].Text(), "", "1 plain", "\xe2\x80\x94 last"}));
}

TEST(RtfParagraphsTest, ReadsFormattingOfOtherEditors) {
    // No \f precedes the first text, so \deff1 selects Arial. \cf1 is the red entry, as the empty
    // slot before the first semicolon is number 0.
    const std::string rtf =
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss\\fcharset0 Arial;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
        "\\pard\\qc\\fs20 Plain \\b\\cf1 red bold\\b0\\cf0  {\\i\\f0 times}\\par\r\n"
        "\\pard\\plain\\fs32\\ul under\\ulnone  not\\par}";
    const std::vector<RtfParagraph> p = ReadRtfParagraphs(rtf);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].align, RtfAlign::Center);
    ASSERT_EQ(p[0].runs.size(), 4u);
    EXPECT_EQ(p[0].runs[0], TextRun("Plain ", "Arial", 20));
    RtfRun red = TextRun("red bold", "Arial", 20);
    red.bold = true;
    red.colour = 0xFF0000;
    EXPECT_EQ(p[0].runs[1], red);
    // Of the two spaces after \cf0 the first ends the control word and the second is text, no
    // longer bold or red, hence a run of its own.
    EXPECT_EQ(p[0].runs[2], TextRun(" ", "Arial", 20));
    RtfRun times = TextRun("times", "Times New Roman", 20);
    times.italic = true;
    EXPECT_EQ(p[0].runs[3], times);
    EXPECT_EQ(p[1].align, RtfAlign::Left);
    // \plain has reset the character formatting, so the font is again the default Arial, and \fs32
    // then sets the size.
    RtfRun under = TextRun("under", "Arial", 32);
    under.underline = true;
    EXPECT_EQ(p[1].runs, (std::vector<RtfRun>{under, TextRun(" not", "Arial", 32)}));
}

}  // namespace

TEST(RtfParagraphsTest, FormattingIsWhatPlainTextCannotHold) {
    auto doc = [](std::vector<RtfRun> runs, RtfAlign align = RtfAlign::Left) {
        std::vector<RtfParagraph> d(2);
        d[0].runs = std::move(runs);
        d[0].align = align;
        // This paragraph stays in the unnamed font at size 20, so the font and size cases below
        // mix two fonts or sizes in one document.
        d[1].runs = {TextRun("second", "", 20)};
        return d;
    };
    RtfRun bold = TextRun("b", "", 20);
    bold.bold = true;
    RtfRun red = TextRun("r", "", 20);
    red.colour = 0xFF0000;
    std::vector<RtfParagraph> indented = doc({TextRun("x", "", 20)});
    // The indent sits on the second paragraph, so a check that stops at the first would miss it.
    indented[1].leftIndent = 360;
    const struct {
        const char* name;
        std::vector<RtfParagraph> paragraphs;
        bool formatted;
    } cases[] = {
        {"plain", doc({TextRun("a", "", 20), TextRun("b", "", 20)}), false},
        {"none", {}, false},
        {"bold", doc({bold}), true},
        {"colour", doc({red}), true},
        {"centred", doc({TextRun("c", "", 20)}, RtfAlign::Center), true},
        {"indented", indented, true},
        {"another font", doc({TextRun("f", "Arial", 20)}), true},
        {"another size", doc({TextRun("s", "", 28)}), true},
    };
    for (const auto& c : cases) EXPECT_EQ(HasFormatting(c.paragraphs), c.formatted) << c.name;
}
