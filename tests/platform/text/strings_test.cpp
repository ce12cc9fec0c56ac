#include "platform/text/strings.h"

#include <gtest/gtest.h>

namespace {

TEST(StringsTest, PosIsOneBasedAndZeroWhenAbsent) {
    EXPECT_EQ(Pos("b", "abc"), 2);
    EXPECT_EQ(Pos("a", "abc"), 1);
    EXPECT_EQ(Pos("x", "abc"), 0);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("abcd", "abc"), 0);
}

struct SubCase {
    std::string s;
    int start;
    int count;
    std::string expected;
};

class SubStringTest : public ::testing::TestWithParam<SubCase> {};

TEST_P(SubStringTest, Clamps) {
    const auto& c = GetParam();
    EXPECT_EQ(SubString(c.s, c.start, c.count), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SubStringTest,
                         ::testing::Values(SubCase{"abcdef", 2, 3, "bcd"},
                                           SubCase{"abcdef", 1, 100, "abcdef"},
                                           SubCase{"abcdef", 0, 2, "ab"}, SubCase{"abcdef", -5, 2, "ab"},
                                           SubCase{"abcdef", 7, 1, ""}, SubCase{"abcdef", 6, 5, "f"},
                                           SubCase{"abcdef", 2, 0, ""}, SubCase{"abcdef", 2, -1, ""},
                                           SubCase{"", 1, 1, ""}));

TEST(StringsTest, TrimRemovesBlanksAndControlCharacters) {
    const std::string s = "\t \r\n a b \x01\x1f ";
    EXPECT_EQ(Trim(s), "a b");
    EXPECT_EQ(TrimLeft(s), "a b \x01\x1f ");
    EXPECT_EQ(TrimRight(s), "\t \r\n a b");
    EXPECT_EQ(Trim(" \t "), "");
    EXPECT_EQ(Trim("caf\xc3\xa9 "), "caf\xc3\xa9");
}

TEST(StringsTest, CaseHelpers) {
    EXPECT_EQ(UpperCase("Select x_1 \xc3\xa9"), "SELECT X_1 \xc3\xa9");
    EXPECT_EQ(LowerCase("GO"), "go");
    EXPECT_TRUE(SameText("Master", "MASTER"));
    EXPECT_FALSE(SameText("Master", "Masters"));
    EXPECT_LT(CompareText("apple", "Banana"), 0);
    EXPECT_GT(CompareText("b", "A"), 0);
}

struct IntCase {
    std::string text;
    bool ok;
    int value;
};

class StrToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, ConvertsOrRaises) {
    const auto& c = GetParam();
    int v = -999;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok);
    EXPECT_EQ(StrToIntDef(c.text, -7), c.ok ? c.value : -7);
    if (c.ok) {
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
        EXPECT_EQ(v, -999);
        try {
            StrToInt(c.text);
            FAIL() << "no error for " << c.text;
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + c.text + "' is not a valid integer value");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrToIntTest,
                         ::testing::Values(IntCase{"42", true, 42}, IntCase{"-17", true, -17},
                                           IntCase{"+5", true, 5}, IntCase{"  12", true, 12},
                                           IntCase{"$1F", true, 31}, IntCase{"0x10", true, 16},
                                           IntCase{"2147483647", true, 2147483647},
                                           IntCase{"-2147483648", true, -2147483647 - 1},
                                           IntCase{"2147483648", false, 0}, IntCase{"abc", false, 0},
                                           IntCase{"", false, 0}, IntCase{"12 ", false, 0},
                                           IntCase{"1.5", false, 0}, IntCase{"-", false, 0},
                                           IntCase{"99999999999999999999", false, 0}));

TEST(StringsTest, StrToInt64TakesLargeValues) {
    EXPECT_EQ(StrToInt64("9223372036854775807"), 9223372036854775807LL);
    EXPECT_THROW(StrToInt64("9223372036854775808"), ConvertError);
}

TEST(StringsTest, StrToFloat) {
    EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat(" -2e3 "), -2000.0);
    EXPECT_DOUBLE_EQ(StrToFloat("7"), 7.0);
    for (std::string bad : {"abc", "", "1,5", "nan", "inf", "0x10", "1e", "1e999"}) {
        try {
            StrToFloat(bad);
            FAIL() << "no error for " << bad;
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + bad + "' is not a valid floating point value");
        }
    }
}

TEST(StringsTest, NumberTexts) {
    EXPECT_EQ(IntToStr(-12), "-12");
    EXPECT_EQ(FloatToStr(1.5), "1.5");
    EXPECT_EQ(FloatToStr(100), "100");
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(1.5e-7), "1.5E-7");
}

TEST(StringsTest, QuotedStrDoublesQuotes) { EXPECT_EQ(QuotedStr("O'Neil"), "'O''Neil'"); }

struct ReplaceCase {
    std::string s, from, to;
    unsigned flags;
    std::string expected;
};

class StringReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(StringReplaceTest, Replaces) {
    const auto& c = GetParam();
    EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringReplaceTest,
                         ::testing::Values(ReplaceCase{"a-b-c", "-", "+", 0, "a+b-c"},
                                           ReplaceCase{"a-b-c", "-", "+", ReplaceAll, "a+b+c"},
                                           ReplaceCase{"Go go GO", "go", "x", IgnoreCase, "x go GO"},
                                           ReplaceCase{"Go go GO", "go", "x", ReplaceAll | IgnoreCase,
                                                       "x x x"},
                                           ReplaceCase{"Go go GO", "go", "x", ReplaceAll, "Go x GO"},
                                           ReplaceCase{"aaa", "a", "aa", ReplaceAll, "aaaaaa"},
                                           ReplaceCase{"abc", "", "x", ReplaceAll, "abc"},
                                           ReplaceCase{"abc", "abc", "", 0, ""}));

}  // namespace
