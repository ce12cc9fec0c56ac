#include "platform/text/textformat.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

TEST(TextFormat, FilesComeBackByteForByte) {
    struct Case {
        std::string bytes;
        Lines lines;  // as UTF-8
        bool latin1, bom;
        std::string lineEnd;
        bool finalBreak;
    } cases[] = {
        {"", {}, false, false, "\r\n", false},
        {"\r\n", {""}, false, false, "\r\n", true},
        {"\n\n", {"", ""}, false, false, "\n", true},
        {"\xEF\xBB\xBF", {}, false, true, "\r\n", false},
        {"\xEF\xBB\xBF\r\n", {""}, false, true, "\r\n", true},
        // Line and paragraph separators inside a line are characters, not line ends.
        {"select 'a\xE2\x80\xA8"
         "b\xE2\x80\xA9"
         "c'\r\ngo\r\n",
         {"select 'a\xE2\x80\xA8"
          "b\xE2\x80\xA9"
          "c'",
          "go"},
         false,
         false,
         "\r\n",
         true},
        {"select 1\r\ngo\r\n", {"select 1", "go"}, false, false, "\r\n", true},
        {"a\nb", {"a", "b"}, false, false, "\n", false},
        {"a\rb\r", {"a", "b"}, false, false, "\r", true},
        {"a\n\n", {"a", ""}, false, false, "\n", true},
        {"-- caf\xE9 'M\xFCller'\r\n", {"-- caf\xC3\xA9 'M\xC3\xBCller'"}, true, false, "\r\n", true},
        {"nbsp\xA0 and \x93quoted\x94\n",
         {"nbsp\xC2\xA0 and \xC2\x93quoted\xC2\x94"},
         true,
         false,
         "\n",
         true},
        {"\xEF\xBB\xBF"
         "caf\xC3\xA9\r\n",
         {"caf\xC3\xA9"},
         false,
         true,
         "\r\n",
         true},
        {"\xE6\x97\xA5\xE6\x9C\xAC", {"\xE6\x97\xA5\xE6\x9C\xAC"}, false, false, "\r\n", false},
    };
    for (const Case& c : cases) {
        TextFormat f;
        const Lines lines = DecodeTextLines(c.bytes, f);
        EXPECT_EQ(lines, c.lines) << c.bytes;
        EXPECT_EQ(f.latin1, c.latin1) << c.bytes;
        EXPECT_EQ(f.bom, c.bom) << c.bytes;
        EXPECT_EQ(f.lineEnd, c.lineEnd) << c.bytes;
        EXPECT_EQ(f.finalBreak, c.finalBreak) << c.bytes;
        std::string back;
        ASSERT_TRUE(EncodeTextLines(lines, f, back));
        EXPECT_EQ(back, c.bytes);
        // Through the editor's form of the lines the file comes back whole too.
        ASSERT_TRUE(EncodeTextLines(SplitEditorText(JoinEditorText(lines)), f, back));
        EXPECT_EQ(back, c.bytes);
    }
}

// UTF-16 and UTF-32 files with their byte-order mark open as the text they hold and, unedited, are
// saved back byte for byte; so is a file that mixes its line ends.
TEST(TextFormat, WideTextAndMixedLineEndsComeBackWhole) {
    const std::string le16("\xFF\xFE" "c\0a\0f\0\xE9\0\r\0\n\0" "=\xD8\x00\xDE\n\0", 20);  // café, U+1F600
    const std::string be16("\xFE\xFF" "\0c\0a\0f\0\xE9\0\r\0\n" "\xD8=\xDE\x00\0\n", 20);
    const std::string le32("\xFF\xFE\0\0" "a\0\0\0\xE9\0\0\0\n\0\0\0", 16);
    const std::string be32("\0\0\xFE\xFF" "\0\0\0a\0\0\0\xE9\0\0\0\n", 16);
    struct Case {
        std::string bytes;
        Lines lines;
        WideText wide;
    } cases[] = {
        {le16, {"caf\xC3\xA9", "\xF0\x9F\x98\x80"}, WideText::Utf16LE},
        {be16, {"caf\xC3\xA9", "\xF0\x9F\x98\x80"}, WideText::Utf16BE},
        {le32, {"a\xC3\xA9"}, WideText::Utf32LE},
        {be32, {"a\xC3\xA9"}, WideText::Utf32BE},
        {"one\r\ntwo\nthree\rfour\r\n", {"one", "two", "three", "four"}, WideText::None},
        {"a\nb\r\nc", {"a", "b", "c"}, WideText::None},
    };
    for (const Case& c : cases) {
        TextFormat f;
        const Lines lines = DecodeTextLines(c.bytes, f);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(f.wide, c.wide);
        EXPECT_FALSE(f.latin1);
        EXPECT_FALSE(LooksBinary(c.bytes));
        std::string back;
        ASSERT_TRUE(EncodeTextLines(SplitEditorText(JoinEditorText(lines)), f, back));
        EXPECT_EQ(back, c.bytes);
    }
    // An edit that keeps the lines keeps their ends; one that adds a line takes the first end.
    TextFormat f;
    Lines lines = DecodeTextLines("one\r\ntwo\nthree\n", f);
    lines[1] = "TWO";
    std::string back;
    ASSERT_TRUE(EncodeTextLines(lines, f, back));
    EXPECT_EQ(back, "one\r\nTWO\nthree\n");
    lines.push_back("four");
    ASSERT_TRUE(EncodeTextLines(lines, f, back));
    EXPECT_EQ(back, "one\r\nTWO\r\nthree\r\nfour\r\n");
    // A mark with text that is not whole UTF-16 is no UTF-16 file: binary bytes stay binary.
    EXPECT_TRUE(LooksBinary(std::string("\xFF\xFE" "a\0b", 5)));
    EXPECT_TRUE(LooksBinary(std::string("\xFF\xFE" "a\0\0\0", 6)));
}

TEST(TextFormat, InvalidUtf8IsLatin1) {
    const char* invalid[] = {"\xC3", "\xC3(", "\xC0\xAF", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xE9t\xE9"};
    for (const char* b : invalid) EXPECT_FALSE(IsValidUtf8(b)) << b;
    const char* valid[] = {"", "plain", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"};
    for (const char* b : valid) EXPECT_TRUE(IsValidUtf8(b)) << b;
}

TEST(TextFormat, ACharacterLatin1CannotHoldIsRefused) {
    TextFormat f;
    DecodeTextLines("caf\xE9\n", f);
    std::string bytes;
    EXPECT_FALSE(EncodeTextLines({"caf\xC3\xA9 \xE2\x82\xAC"}, f, bytes));  // the euro sign
    ASSERT_TRUE(EncodeTextLines({"caf\xC3\xA9", "\xC3\xBF"}, f, bytes));
    EXPECT_EQ(bytes, "caf\xE9\n\xFF\n");
}

TEST(TextFormat, EditorTextSplitsAtLineFeedsOnly) {
    EXPECT_EQ(SplitEditorText(""), Lines{""});
    EXPECT_EQ(SplitEditorText("a"), Lines{"a"});
    EXPECT_EQ(SplitEditorText("a\n"), (Lines{"a", ""}));
    EXPECT_EQ(SplitEditorText("a\r\nb"), (Lines{"a\r", "b"}));
    EXPECT_TRUE(LooksBinary(std::string("\xD0\xCF\x11\xE0\0\0", 6)));
    EXPECT_FALSE(LooksBinary("{\\rtf1 text}"));
}

TEST(CharacterStartsTest, AccentsAndJoinedCodePointsStayWithTheirCharacter) {
    struct Case {
        std::string text;
        std::vector<size_t> starts;
    } cases[] = {
        {"", {0}},
        {"ab", {0, 1, 2}},
        {"\xc3\xa9x", {0, 2, 3}},                                        // precomposed
        {"e\xcc\x81\xcc\xa3x", {0, 5, 6}},                               // two combining marks
        {"\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb!", {0, 11, 12}},  // a joined pair
        {"a\xff"
         "b",
         {0, 1, 2, 3}},  // a byte that is not UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(CharacterStarts(c.text), c.starts) << c.text;
    EXPECT_EQ(CharacterCount("e\xcc\x81t\xc3\xa9"), 3);
    EXPECT_EQ(CharacterSlice("e\xcc\x81t\xc3\xa9", 1, 5), "t\xc3\xa9");
    EXPECT_EQ(CharacterSlice("abc", 5, 2), "");
}
