// The where-clause layer of the engine's dialect: the combination test, the reading of "table list
// where conditions" into parallel lists (extract_syn) and the test of one condition against one cell
// (check_cond). Pure functions over plain data; safe from any thread.
#pragma once

#include <string>
#include <vector>

namespace kvo {

struct WhereClause {
    std::vector<std::string> tablellist;  // one entry: the table text, not yet split
    std::vector<std::string> cond;        // column of each condition
    std::vector<std::string> condopr;     // operator of each condition
    std::vector<std::string> condval;     // comparands, one flat list (between adds two, in replaces all)
    std::vector<std::string> condtype;    // connective entries, one flat list
    std::string unread;                   // clause text left over when reading stopped early
};

// The verdict on one row, reset by the caller before its first condition.
struct RowVerdict {
    bool rowmatch = true;
    std::vector<std::string> hitlist;
};

// The message refusing a statement that mixes or with like or in, or in with like; empty when it passes.
std::string CombinationTest(const std::string& statement);

// Reads `text` into `where`. On failure returns false with the one message line in `message`.
bool extract_syn(const std::string& text, WhereClause& where, std::string& message);

// Tests one condition: `cell` is the row's cell (empty when the table lacks the column), `comparand`,
// `opr` and `connective` arrive trimmed; `condval` is the whole comparand list.
void check_cond(const std::string& opr, const std::string& cell, const std::string& comparand,
                const std::string& connective, const std::vector<std::string>& condval,
                RowVerdict& verdict);

// Whether a like pattern holds for a cell: prefix before the first "%", suffix after it.
bool LikeHolds(const std::string& pattern, const std::string& cell);

// The entry at i, or an empty text past the end (the lists are read that way throughout).
const std::string& EntryOrEmpty(const std::vector<std::string>& list, size_t i);

}  // namespace kvo
