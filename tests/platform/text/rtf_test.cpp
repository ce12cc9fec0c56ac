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
    EXPECT_EQ(ReadRtfOrPlain(WriteRtf(StringList())), StringList());
}

TEST(RtfTest, EightBitTextIsKeptAsItsCharacter) {
    // A byte that is not UTF-8 is taken as the Windows 8-bit text of older files.
    EXPECT_EQ(ReadRtfOrPlain(WriteRtf(StringList{"caf\xe9"})), StringList{"caf\xc3\xa9"});
}

TEST(RtfTest, EntryWithLineBreakBecomesParagraphs) {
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
