// The where-clause layer on its own: how clauses read into the condition lists and how one condition
// judges one cell.
#include "repository/whereclause.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

struct ReadCase {
    std::string text;
    Lines cond, condopr, condval, condtype;
    std::string unread;
};

TEST(ExtractSyn, ReadsClausesIntoTheConditionLists) {
    const ReadCase cases[] = {
        {"t where server=a1 and dsn = x", {"server", "dsn"}, {"=", "="}, {"a1", "x"}, {"and", "and"}, ""},
        {"t where a = 1 or a = 2", {"a", "a"}, {"=", "="}, {"1", "2"}, {"or", "or"}, ""},
        {"t where a = 1 and n like ab%", {"a", "n"}, {"=", "like"}, {"1", "ab%"}, {"and", "like"}, ""},
        {"t where x between sand and zz", {"x"}, {"between"}, {"sand", "zz"}, {"between"}, ""},
        {"t where id in (1, 2,3)", {"id"}, {"in"}, {"1", "2", "3"}, {"in"}, ""},
        {"t where name = abc def", {"name"}, {"="}, {"abc"}, {"and"}, "def"},
        {"t where a = 1 and", {"a"}, {"="}, {"1"}, {"and"}, "and"},
        {"t where a = 1 AND b = 2", {"a"}, {"="}, {"1"}, {"and"}, "AND b = 2"},
        {"t where ", {}, {}, {}, {"and"}, ""},
        // The operator that comes first in the condition, not the first of the list found anywhere.
        {"t where a = 1 and b > 2", {"a", "b"}, {"=", ">"}, {"1", "2"}, {"and", "and"}, ""},
        {"t where a >= 1 and b != 2", {"a", "b"}, {">=", "!="}, {"1", "2"}, {"and", "and"}, ""},
        {"t where n like a=b% and a = 1", {"n", "a"}, {"like", "="}, {"a=b%", "1"}, {"like", "and"}, ""},
        // "1=1" holds for every row: it adds no condition, alone or anywhere in an "and" clause.
        {"t where 1=1", {}, {}, {}, {"and"}, ""},
        {"t where 1 = 1", {}, {}, {}, {"and"}, ""},
        {"t where 1 = 1 and hostname=\"h1\"", {"hostname"}, {"="}, {"\"h1\""}, {"and"}, ""},
        {"t where a = 1 and 1=1", {"a"}, {"="}, {"1"}, {"and"}, ""},
        {"t where a = 1 and 1=1 and b > 2", {"a", "b"}, {"=", ">"}, {"1", "2"}, {"and", "and"}, ""},
        {"t where 1=1 and x between a and b", {"x"}, {"between"}, {"a", "b"}, {"between"}, ""},
        {"t where 1=2", {"1"}, {"="}, {"2"}, {"and"}, ""},
    };
    for (const ReadCase& c : cases) {
        kvo::WhereClause w;
        std::string message;
        ASSERT_TRUE(kvo::extract_syn(c.text, w, message)) << c.text << ": " << message;
        EXPECT_EQ(w.cond, c.cond) << c.text;
        EXPECT_EQ(w.condopr, c.condopr) << c.text;
        EXPECT_EQ(w.condval, c.condval) << c.text;
        EXPECT_EQ(w.condtype, c.condtype) << c.text;
        EXPECT_EQ(w.unread, c.unread) << c.text;
    }
    kvo::WhereClause w;
    std::string message;
    ASSERT_TRUE(kvo::extract_syn("t where x = 1", w, message));
    EXPECT_EQ(w.tablellist, Lines{"t "});
    ASSERT_TRUE(kvo::extract_syn("a,b,c where x = 1", w, message));
}

TEST(ExtractSyn, Refusals) {
    const std::pair<std::string, std::string> cases[] = {
        {"a,b,c,d", "exceeds max table limit 3"},
        {"t where x between 1", "syntax error in beteen 1"},
        {"t where x between 1 and ", "syntax error in beteen 1 and"},
        {"t where n like abc", "syntax error in like abc"},
        {"t where id in 1,2", "syntax error, missing parenthesis id in 1,2"},
        {"t where id in (\"a,b\")", "syntax error->> check in list \"a"},
        {"t where id in (a\",b)", "syntax error->>> check in list a\""},
        {"t where note = (x)", ">>> syntax error (x)"},
        {"t where unlikely = 1", ">> syntax error unlikely"},
    };
    for (const auto& [text, expected] : cases) {
        kvo::WhereClause w;
        std::string message;
        EXPECT_FALSE(kvo::extract_syn(text, w, message)) << text;
        EXPECT_EQ(message, expected) << text;
    }
    EXPECT_EQ(kvo::CombinationTest("select * from t where id in (1,2) and n like a%"),
              "or and like combination is not supported...");
    EXPECT_EQ(kvo::CombinationTest("select * from t where a = 1 or b in (1)"),
              "or and in combination is not supported...");
    EXPECT_EQ(kvo::CombinationTest("select * from t where a = 1 or b = 2"), "");
}

struct CondCase {
    std::string opr, cell, comparand, connective;
    Lines condval;
    bool rowmatch;
    Lines hitlist;
};

TEST(CheckCond, JudgesOneCell) {
    const CondCase cases[] = {
        {"=", "\"a\"", "\"a\"", "and", {}, true, {"\"a\""}},
        {"=", "\"a\"", "\"A\"", "and", {}, false, {}},
        {"!=", "a", "b", "and", {}, true, {"a"}},
        {">=", "10", "9", "and", {}, false, {}},
        {"<=", "10", "9", "and", {}, true, {"10"}},
        {">", "b", "a", "and", {}, true, {"b"}},
        {"<", "b", "a", "and", {}, false, {}},
        {"like", "\"abc\"", "\"ab%", "like", {}, true, {"\"abc\""}},
        {"like", "\"xbc\"", "\"ab%", "like", {}, true, {}},
        {"like", "abc", "ab%bc", "like", {}, true, {"abc"}},
        {"in", "b", "", "in", {"A", "B"}, true, {"b"}},
        {"in", "c", "", "in", {"A", "B"}, false, {}},
        {"between", "b", "", "between", {"a", "c"}, true, {"b"}},
        {"between", "d", "", "between", {"a", "c"}, false, {}},
        {"=", "a", "", "or", {"A", "I"}, true, {"a"}},
        {"=", "x", "", "or", {"A", "I"}, false, {}},
        {"=", "a", "a", "like", {}, true, {}},
        {"=", "", "x", "and", {}, false, {}},
        {"=", "", "", "and", {}, true, {""}},
    };
    for (const CondCase& c : cases) {
        kvo::RowVerdict v;
        kvo::check_cond(c.opr, c.cell, c.comparand, c.connective, c.condval, v);
        EXPECT_EQ(v.rowmatch, c.rowmatch) << c.opr << " " << c.cell << " " << c.connective;
        EXPECT_EQ(v.hitlist, c.hitlist) << c.opr << " " << c.cell << " " << c.connective;
    }
    kvo::RowVerdict v;
    kvo::check_cond("=", "a", "", "or", {"A", "I"}, v);
    kvo::check_cond("=", "a", "", "or", {"A", "I"}, v);
    EXPECT_EQ(v.hitlist, Lines{"a"}) << "recorded once";
}
