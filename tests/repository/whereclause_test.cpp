// The where-clause layer on its own: what it refuses, with which message, and the like patterns.
#include "repository/whereclause.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "repository/columnvalue.h"
#include "repository/enginetext.h"

namespace {

std::vector<kvo::ColumnDef> Columns() {
    return {{"name", "char", 10, true}, {"n", "int", 19, false}, {"d", "double", 19, false}};
}

// The message for `clause` (the text after "where"), empty when it reads and binds.
std::string Message(const std::string& clause) {
    std::vector<kvo::Token> tokens;
    std::string bad;
    if (!kvo::Tokenize(clause, tokens, bad)) return "unclosed " + bad;
    kvo::DropClosingSemicolons(tokens);
    kvo::WhereNode where;
    std::string message;
    if (!kvo::ParseWhere(tokens, 0, where, message) || !(message = kvo::CombinationTest(where)).empty() ||
        !kvo::BindWhere(where, "t", Columns(), message))
        return message;
    return "";
}

}  // namespace

TEST(WhereClause, RefusesWhatItCannotRead) {
    const std::pair<std::string, std::string> cases[] = {
        {"name = \"a\" and (n = 1 or n = 2);", ""},
        {"1 = 1 and name=\"a\"", ""},
        {"d > 1.5 and d <= -2e3", ""},
        {"nmae = \"a\"", "Invalid column in where clause, t->nmae"},
        {"1 = x", "Invalid column in where clause, t->1"},
        {"name = a", "invalid char column value in condition t->name->a"},
        {"name = 'a'", "invalid char column value in condition t->name->'a'"},
        {"n = \"1\"", "invalid int column value in condition t->n->\"1\""},
        {"n in (1, x)", "invalid int column value in condition t->n->x"},
        {"n between 1 and 2147483648", "invalid int column value in condition t->n->2147483648"},
        {"d = x", "invalid number column value in condition t->d->x"},
        {"n like \"1%\"", "like needs a char column, t->n"},
        {"name like \"abc\"", "syntax error in like \"abc\""},
        {"name is null", "-> is and not are not supported in a where clause"},
        {"name not like \"a%\"", "-> is and not are not supported in a where clause"},
        {"not name = \"a\"", "-> syntax error in where clause not name = \"a\""},
        {"name = \"a\" order by n", "-> syntax error in where clause order by n"},
        {"name = \"a\" and", "-> syntax error in where clause and"},
        {"(name = \"a\"", "-> syntax error in where clause \"a\""},
        {"n in (1, 2", "-> syntax error in where clause 2"},
        {"name = \"a", "unclosed \"a"},
        {"name ! \"a\"", "unclosed ! \"a\""},
        // The or, in and like of the clause count, in any case; words inside quoted values do not.
        {"name like \"a%\" OR n = 1", "or and like combination is not supported..."},
        {"(n = 1 or n = 2) and name like \"a%\"", "or and like combination is not supported..."},
        {"n in (1, 2) Or n = 3", "or and in combination is not supported..."},
        {"n in (1, 2) and name like \"a%\"", "or and like combination is not supported..."},
        {"name = \"runs in the night or later\"", ""},
        {"name = \"a or b\" or name = \"like in\"", ""},
        {"name like \"% or %\" and n = 1", ""},
    };
    for (const auto& [clause, expected] : cases) EXPECT_EQ(Message(clause), expected) << clause;
}

TEST(WhereClause, LikePatterns) {
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"%ee%", "keep", true},
        {"%ee%", "KEEP", false},
        {"r%r3", "r3", false},
        {"r%3", "r3", true},
        {"r_", "r2", true},
        {"r_", "r22", false},
        {"_", "\xC3\xA9", true},
        {"%", "", true},
        {"a%b%c", "aXbYc", true},
        {"a%b%c", "acb", false},
        {"%b%", "abc", true},
        {"a%", "ba", false},
        {"%a_", "aab", true},
        {"%a_", "ab", true},
        {"%a_", "ba", false},
        {"%%a", "ba", true},
        {"a_%_c",
         "a\xC3\xA9\xC3\xA9"
         "c",
         true},
        {"%\xC3\xA9", "x\xC3\xA9", true},
        // Six runs of "%" against 200 characters that almost match: the time must not grow with
        // the number of ways the runs can split the text.
        {"%a%a%a%a%a%a%b", std::string(200, 'a'), false},
        {"%a%a%a%a%a%a%b", std::string(199, 'a') + "b", true},
        {"%a%a%a%a%a%a%_b", std::string(200, 'a') + "\xC3\xA9", false},
    };
    for (const auto& [pattern, text, holds] : cases) EXPECT_EQ(kvo::LikeHolds(pattern, text), holds) << pattern << " " << text;
}

// A row is cut at every separator wherever it lies, whatever its length: the cells one look at each
// byte gives, and nothing read past the row's end (each row its own allocation of its length).
TEST(RowCells, EveryPlaceOfTheSeparatorCutsTheRow) {
    for (size_t length = 0; length <= 140; ++length) {
        for (const size_t step : {1u, 2u, 7u, 15u, 16u, 17u, 63u, 64u, 65u}) {
            std::unique_ptr<char[]> bytes(new char[length]);
            for (size_t i = 0; i < length; ++i) bytes[i] = (i + 1) % step == 0 ? '~' : '"';
            const std::string_view row(bytes.get(), length);
            std::vector<std::string_view> expected;
            size_t start = 0;
            for (size_t i = 0; i < length; ++i) {
                if (row[i] != '~') continue;
                expected.push_back(row.substr(start, i - start));
                start = i + 1;
            }
            expected.push_back(row.substr(start));
            std::vector<std::string_view> cells;
            kvo::SplitCells(row, cells);
            EXPECT_EQ(cells, expected) << "length " << length << ", a separator every " << step;
            // Quoted values all: the shape reads when the row holds as many values as columns.
            const std::vector<kvo::ColumnKind> columns(expected.size(), kvo::ColumnKind::kChar);
            const bool quoted = std::all_of(expected.begin(), expected.end(), [](std::string_view c) {
                return c.size() >= 2 && c.front() == '"' && c.back() == '"';
            });
            EXPECT_EQ(kvo::RowShape(row, columns).empty(), quoted)
                << "length " << length << ", step " << step;
        }
    }
}
