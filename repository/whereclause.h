// The where clause of select, update and delete: read from the statement's tokens into a tree of
// conditions joined by and/or (and binding closer, parentheses allowed), checked against one table's
// columns, then tested row by row. Every column compares by its declared type, char columns byte by
// byte with letter case, so one rule holds for every operator. What the clause holds that cannot be
// read (is, not, order by, an unknown column, a comparand of the wrong kind) refuses the statement.
// Pure functions over plain data; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "repository/columnvalue.h"
#include "repository/sqltokens.h"

namespace kvo {

struct Condition {
    std::string column;       // as written
    std::string op;           // "=", "!=", "<", "<=", ">", ">=", "like", "in" or "between"
    std::vector<Token> values;
    int columnIndex = -1;     // set by BindWhere; -1 for a whole number on the left ("1=1")
    long long literal = 0;    // that number
    // Set by BindWhere, so that a row is tested without reading the clause again: the column's kind
    // and each comparand as a number of that kind.
    ColumnKind kind = ColumnKind::kOther;
    enum class Op : unsigned char { kEqual, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual, kLike, kIn, kBetween };
    Op opCode = Op::kEqual;  // `op`, read once: a row is tested without comparing its text
    std::vector<long long> ints;
    std::vector<double> numbers;
};

struct WhereNode {
    enum Kind { kAll, kAnd, kOr, kCondition };
    Kind kind = kAll;
    std::vector<WhereNode> parts;
    Condition condition;
};

// Reads tokens[from..] (the text after "where"; none gives kAll). On failure returns false with the
// one message line in `message`.
bool ParseWhere(const std::vector<Token>& tokens, size_t from, WhereNode& where, std::string& message);

// Checks every condition against `columns` of `table` and sets its column index.
bool BindWhere(WhereNode& where, const std::string& table, const std::vector<ColumnDef>& columns,
               std::string& message);

// How many of a row's first cells a bound clause looks at: one past its last column.
size_t CellsTested(const WhereNode& where);

// Whether a row (its cells, without the table id) satisfies a bound clause.
bool RowHolds(const WhereNode& where, const std::vector<std::string_view>& cells);

// SQL like: "%" any run of characters, "_" one character (UTF-8 aware), letter case counts. Time at
// most the text's length times the pattern's.
bool LikeHolds(const std::string& pattern, const std::string& text);

// The message refusing a clause that joins conditions by or beside a like or in condition, or holds
// both in and like; empty when it passes. Decided on the clause read, never on quoted values.
std::string CombinationTest(const WhereNode& where);

}  // namespace kvo
