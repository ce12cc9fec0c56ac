// Find, replace and conditional replace as the dispatcher runs them on an editor's text and a grid.
#include "mainwindow/services/findreplace.h"

#include <gtest/gtest.h>

namespace {

TEST(FindText, CaseWholeWordsAndEmptySearch) {
    const QString text = "select Col, col_1, COL from t";
    struct Case {
        QString what;
        int from;
        FindOptions options;
        int expected;
    } cases[] = {
        {"col", 0, {false, false}, 7}, {"col", 0, {false, true}, 12},  {"col", 8, {false, false}, 12},
        {"col", 0, {true, true}, -1},  {"col", 0, {true, false}, 7},   {"COL", 8, {true, false}, 19},
        {"", 0, {false, false}, -1},   {"zzz", 0, {false, false}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindText(text, c.what, c.from, c.options), c.expected) << c.what.toStdString() << c.from;
    EXPECT_EQ(FindStart(5, 0), 0);
    EXPECT_EQ(FindStart(5, 3), 8);
}

TEST(FindInGrid, WalksRowsFromOneAndStopsAtTheEnd) {
    StringGrid g(3, 4);
    g.SetRows(0, {"ab", "ab", "ab"});
    g.SetRows(1, {"ab", "AB", "xaby"});
    g.SetRows(2, {"", "nothing", ""});
    g.SetRows(3, {"", "ab", ""});
    int row = 0;
    GridMatch m = FindInGrid(g, "ab", row);
    EXPECT_TRUE(m.found);
    EXPECT_EQ(m.col, 2);
    EXPECT_EQ(m.row, 1);
    EXPECT_EQ(row, 1);
    m = FindInGrid(g, "ab", row);
    EXPECT_EQ(m.row, 3);
    EXPECT_EQ(row, 4);  // the last row leaves the search at its end
    EXPECT_FALSE(FindInGrid(g, "ab", row).found);
    row = 0;
    EXPECT_FALSE(FindInGrid(g, "", row).found);
}

TEST(ReplaceInLines, ModesCaseScopeAndEmptySearch) {
    QStringList lines = {"one", "two", "xAb ab AB", "four", "ab"};
    EXPECT_EQ(ReplaceInLines(lines, "ab", "Z", false, ReplaceMode::First, {}), std::vector<int>{2});
    EXPECT_EQ(lines[2], "xZ Z Z");
    EXPECT_EQ(lines[4], "ab");

    QStringList again = {"ab Ab"};
    EXPECT_EQ(ReplaceInLines(again, "ab", "", true, ReplaceMode::All, {}), std::vector<int>{0});
    EXPECT_EQ(again[0], " Ab");

    QStringList scoped = {"abc", "de", "fgh"};
    ReplaceScope sel{true, 4, 2};
    EXPECT_EQ(ReplaceInLines(scoped, "d", "D", true, ReplaceMode::All, sel), std::vector<int>{1});
    EXPECT_EQ(ReplaceInLines(scoped, "", "x", false, ReplaceMode::All, {}), std::vector<int>{});
    EXPECT_EQ(scoped, (QStringList{"abc", "De", "fgh"}));
}

TEST(CondRule, ParsesAndChecksFields) {
    struct Case {
        StringList request;
        bool ok;
    } cases[] = {
        {{"condparm9", "1", "3", "ABC", "4", "3", "9"}, true},
        {{"condparm9", "0", "3", "ABC", "4", "3", "9"}, false},
        {{"condparm9", "1", "-1", "ABC", "4", "3", "9"}, false},
        {{"condparm9", "1", "3", "ABC", "x", "3", "9"}, false},
        {{"condparm9", "1", "3", "ABC", "4", "", "9"}, false},
        {{"condparm9", "1", "3"}, false},
        {{"condparm9", "1", "3", "ABC", "99999999999", "3", "9"}, false},
    };
    for (const Case& c : cases) {
        CondRule rule;
        Status s = ParseCondRule(c.request, rule);
        EXPECT_EQ(s.ok(), c.ok) << c.request.Text();
        if (!s.ok()) {
            EXPECT_EQ(s.message().rfind("Error:", 0), 0u);
        }
    }
}

TEST(CondRule, ReplacesMatchingLines) {
    CondRule rule;
    ASSERT_TRUE(ParseCondRule({"condparm9", "1", "3", "ABC", "4", "3", "9"}, rule).ok());
    struct Case {
        QString in, out;
        bool changed;
    } cases[] = {{"ABC123", "ABC9", true}, {"XYZ123", "XYZ123", false}, {"abc123", "abc123", false},
                 {"AB", "AB", false},      {"ABC", "ABC9", true},       {"ABC12345", "ABC945", true}};
    for (const Case& c : cases) {
        QString line = c.in;
        EXPECT_EQ(ApplyCondRule(rule, line), c.changed) << c.in.toStdString();
        EXPECT_EQ(line, c.out);
    }
    ASSERT_TRUE(ParseCondRule({"condparm9", "1", "1", "A", "9", "2", "END"}, rule).ok());
    QString shortLine = "ABC";
    EXPECT_TRUE(ApplyCondRule(rule, shortLine));
    EXPECT_EQ(shortLine, "ABCEND");
    // Positions and lengths as large as a whole number goes: the line ends first.
    ASSERT_TRUE(
        ParseCondRule({"condparm9", "2147483647", "2147483647", "", "2147483647", "2147483647", "Z"}, rule)
            .ok());
    QString longLine = "ABC";
    EXPECT_TRUE(ApplyCondRule(rule, longLine));
    EXPECT_EQ(longLine, "ABCZ");
    ASSERT_TRUE(ParseCondRule({"condparm9", "1", "1", "A", "2", "2147483647", "Z"}, rule).ok());
    longLine = "ABC";
    EXPECT_TRUE(ApplyCondRule(rule, longLine));
    EXPECT_EQ(longLine, "AZ");
}

}  // namespace
