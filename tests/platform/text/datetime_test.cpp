/*
 * Checks how dates, times and durations become text, and which short date format follows from a
 * user's date pattern. The short date and long time formats are shared state: DateToStr and
 * DateTimeToStr follow the format set last, so tests that change it use a fixture that restores
 * it. The other tests pass their pattern in as an argument.
 */
#include "platform/text/datetime.h"

#include <gtest/gtest.h>

namespace {

// TearDown also runs after a failed expectation, so a changed format does not reach the next test.
class DateTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedDate_ = ShortDateFormat();
        savedTime_ = LongTimeFormat();
    }
    void TearDown() override {
        SetShortDateFormat(savedDate_);
        SetLongTimeFormat(savedTime_);
    }
    std::string savedDate_, savedTime_;
};

struct OrderCase {
    std::string userPattern;
    std::string order;
    std::string format;
};

class DateOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DateOrderTest, FollowsFirstLetterOfUserPattern) {
    EXPECT_EQ(DateOrderOf(GetParam().userPattern), GetParam().order);
    EXPECT_EQ(ShortDateFormatFor(DateOrderOf(GetParam().userPattern)), GetParam().format);
}

// A year-first pattern gives order "y" but the same MM/DD/YYYY format as "m", and an empty pattern
// ends there too.
INSTANTIATE_TEST_SUITE_P(Cases, DateOrderTest,
                         ::testing::Values(OrderCase{"dd.MM.yyyy", "d", "DD/MM/YYYY"},
                                           OrderCase{"D/M/yy", "d", "DD/MM/YYYY"},
                                           OrderCase{"M/d/yyyy", "m", "MM/DD/YYYY"},
                                           OrderCase{"yyyy-MM-dd", "y", "MM/DD/YYYY"},
                                           OrderCase{"", "", "MM/DD/YYYY"}));

TEST_F(DateTextTest, DateAndTimeInProgramFormats) {
    DateTime t{2026, 3, 7, 14, 5, 9, 0};
    SetShortDateFormat("DD/MM/YYYY");
    EXPECT_EQ(DateToStr(t), "07/03/2026");
    EXPECT_EQ(TimeToStr(t), "14:05:09");
    EXPECT_EQ(DateTimeToStr(t), "07/03/2026 14:05:09");
    SetShortDateFormat("MM/DD/YYYY");
    EXPECT_EQ(DateTimeToStr(t), "03/07/2026 14:05:09");
}

TEST_F(DateTextTest, MidnightGivesTheDateAlone) {
    SetShortDateFormat("DD/MM/YYYY");
    // A time of exactly zero is left out; one second past midnight brings the whole time back.
    EXPECT_EQ(DateTimeToStr(DateTime{2026, 12, 31, 0, 0, 0, 0}), "31/12/2026");
    EXPECT_EQ(DateTimeToStr(DateTime{2026, 12, 31, 0, 0, 1, 0}), "31/12/2026 00:00:01");
}

struct PatternCase {
    std::string pattern;
    std::string expected;
};

class FormatDateTimeTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FormatDateTimeTest, Formats) {
    DateTime t{2026, 3, 7, 9, 4, 5, 42};
    EXPECT_EQ(FormatDateTime(GetParam().pattern, t), GetParam().expected);
}

// mm is the minute right after the hour and the month elsewhere: hh:mm gives 04, but in "hh dd mm"
// the day stands between, so mm gives 03.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDateTimeTest,
    ::testing::Values(PatternCase{"yyyymmddhhnnss", "20260307090405"}, PatternCase{"d/m/yy", "7/3/26"},
                      PatternCase{"hh:mm", "09:04"}, PatternCase{"hh dd mm", "09 07 03"},
                      PatternCase{"HH:MM:SS", "09:04:05"}, PatternCase{"h:n:s.zzz", "9:4:5.042"},
                      PatternCase{"'day' dd", "day 07"}, PatternCase{"YYYY-MM-DD", "2026-03-07"}));

TEST(DurationTextTest, HoursMinutesSecondsWithoutLeadingZeros) {
    EXPECT_EQ(DurationText(0), "0:0:0");
    EXPECT_EQ(DurationText(125), "0:2:5");
    EXPECT_EQ(DurationText(3725), "1:2:5");
    EXPECT_EQ(DurationText(3605), "1:0:5");
    // 90061 is 25 * 3600 + 60 + 1: hours run past 24 instead of turning into days.
    EXPECT_EQ(DurationText(90061), "25:1:1");
}

TEST(DateSuffixTest, TwoLetterCodesFromTheLeft) {
    const DateTime when{2012, 5, 24, 7, 5, 9, 0};
    // The pattern is read in pairs: XXMM skips the unknown XX, YYMMD drops its odd last letter,
    // and YMMD splits into YM and MD, neither of them a code.
    const PatternCase cases[] = {
        {"YYMMDD", "120524"},
        {"MMDDYYHHMI", "0524120705"},
        {"HHMI", "0705"},
        {"XX", ""},
        {"XXMM", "05"},
        {"YYMMD", "1205"},
        {"D", ""},
        {"", ""},
        {"yymmdd", ""},
        {"YMMD", ""},
    };
    for (const PatternCase& c : cases) EXPECT_EQ(DateSuffix(c.pattern, when), c.expected) << c.pattern;
    EXPECT_EQ(DateSuffix("YYHH", DateTime{2000, 1, 1, 23, 0, 0, 0}), "0023");
}

TEST(NowTest, GivesAPlausibleLocalTime) {
    DateTime t = Now();
    EXPECT_GE(t.year, 2020);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_LE(t.hour, 23);
}

}  // namespace
