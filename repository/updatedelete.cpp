// update and delete: both select rows of one table by their where clause and rewrite the matching
// records in place (the new row text, or the deletion mark "99").
#include <algorithm>

#include "repository/engine.h"
#include "repository/enginetext.h"

namespace kvo {

namespace {

// One "column = value" of the set clause: the index into the table's columns, -1 until the name is
// found, and the value in the form StoredCell gave it.
struct Assignment {
    int column = -1;
    std::string cell;
};

}  // namespace

// The dialect reads several names here but would rewrite only the last table's rows; refuse instead.
bool Engine::CheckSingleTable(const std::string& tableText, std::string& table) {
    // Both tests together let through exactly one name and no comma.
    std::vector<std::string> tables = SplitCommaText(tableText);
    if (static_cast<int>(tables.size()) != CountChar(tableText, ',') + 1 || tables.size() != 1) {
        Say("syntax error in table list " + tableText);
        return false;
    }
    table = tables[0];
    return FindTable(table);
}

// Parses the clause, tests its combination and binds it to the table's columns, stopping at the
// first step that fails so that its message is the one given. Columns() takes no table name, so
// both callers run CheckSingleTable first. Without a where, `whereAt` is tokens.size() and parsing
// starts at the end of the list.
bool Engine::ReadWhere(const std::vector<Token>& tokens, size_t whereAt, const std::string& table,
                       WhereNode& where) {
    std::string message;
    if (whereAt < tokens.size() && whereAt + 1 == tokens.size()) {
        Say("-> syntax error, where without a condition");
        return false;
    }
    if (!ParseWhere(tokens, std::min(whereAt + 1, tokens.size()), where, message) ||
        !(message = CombinationTest(where)).empty() || !BindWhere(where, table, Columns(), message)) {
        Say(message);
        return false;
    }
    return true;
}

// Only collects and writes nothing, so the table is not changed while it is being read. `records`
// and `texts` grow together, one entry a match, and so does `selected` when it is given; callers
// rely on the same index meaning the same row in each.
bool Engine::SelectRows(const std::string& table, const WhereNode& where,
                        std::vector<std::vector<std::string>>* selected, std::vector<int>& records,
                        std::vector<std::string>& texts) {
    std::vector<std::string_view> cells;
    const size_t tested = CellsTested(where);
    std::string prefix;
    // The table read once, a block at a time; a row is cut as far as the clause looks, and whole
    // only when its cells are wanted.
    PassRows(table, [&](std::string_view row, int recordNumber) {
        if (where.kind != WhereNode::kAll) {
            SplitCells(row, cells, tested);
            if (!RowHolds(where, cells)) return;
        }
        if (prefix.empty()) prefix = std::to_string(tableId_) + "~";
        // The cells are views into the row, so they are copied into strings to outlast this call.
        // The cut made for the where clause may have stopped early, hence the second one without a
        // limit.
        if (selected) {
            SplitCells(row, cells);
            selected->emplace_back(cells.begin(), cells.end());
        }
        records.push_back(recordNumber);
        // The row comes without its table id, which is put back in front: id 12 and row a~b give
        // 12~a~b.
        std::string& text = texts.emplace_back();
        text.reserve(prefix.size() + row.size());
        text.append(prefix).append(row);
    });
    // Returning false here makes the caller stop before its first write, so a damaged read changes
    // no record.
    if (!damage_.empty()) {
        Say(damage_);
        return false;
    }
    return true;
}

// Writes newTexts[k] over the record numbered records[k] and returns how many records were
// written. The numbers start at 1 while the file counts from 0, hence the "- 1" and the one extra
// flag. A number met again is skipped, so its first text stands: 4, 4, 7 writes records 3 and 6 of
// the file and returns 2.
int Engine::MarkRecords(const std::vector<int>& records, const std::vector<std::string>& newTexts) {
    int marked = 0;
    std::vector<char> written(static_cast<size_t>(file_.RecordCount()) + 1, 0);
    std::string old;
    for (size_t k = 0; k < records.size(); ++k) {
        const int recordNumber = records[k];
        if (written[static_cast<size_t>(recordNumber)]) continue;
        written[static_cast<size_t>(recordNumber)] = 1;
        // Logged before the write, as the old text is read from the file itself.
        if (tracing_) Log("deleting line " + std::string(file_.Text(recordNumber - 1)));
        file_.Write(recordNumber - 1, newTexts[k]);
        ++marked;
    }
    return marked;
}

// Checks the whole statement, picks the rows and builds every new text before MarkRecords writes
// the first one, so a statement refused on the way leaves the records as they were.
void Engine::gen_update() {
    Log("--gen_update " + statement_);
    std::string message;
    std::vector<Token> tokens;
    std::string bad;
    if (!Tokenize(statement_, tokens, bad)) return Say("-> syntax error, unclosed quote " + Trim(bad));
    DropClosingSemicolons(tokens);
    if (tokens.empty() || !tokens[0].Is("update")) return Say("-> syntax error ");
    if (tokens.size() < 3) return Say("-> syntax error missing table name " + TextBetween(statement_, tokens, 1, 9999));
    const size_t setAt = FindKeyword(tokens, "set", 1);
    // An index of 1 means "set" directly follows "update", with no table name between them.
    if (setAt >= tokens.size() || setAt < 2)
        return Say("-> syntax error in set clause " + TextBetween(statement_, tokens, 2, 9999));
    // Without a where this is tokens.size(), so it bounds the set clause in both cases.
    const size_t whereAt = FindKeyword(tokens, "where", setAt + 1);
    std::string table;
    if (!CheckSingleTable(TextBetween(statement_, tokens, 1, setAt), table)) return;
    const std::vector<ColumnDef> columns = Columns();

    // Every value goes through the insert's rule; a later assignment to a column wins.
    std::vector<Assignment> assignments;
    // Each round takes a name, "=", a value that may be absent, and the comma before the next one.
    // `i` moves on while `start` stays, so a refusal quotes the clause from the assignment at
    // fault.
    for (size_t i = setAt + 1; i < whereAt;) {
        const size_t start = i;
        auto refuse = [&] { Say("-> syntax error in set clause " + TextBetween(statement_, tokens, start, whereAt)); };
        if (tokens[i].kind != Token::kWord || i + 1 >= whereAt || !tokens[i + 1].IsSymbol("=")) return refuse();
        Assignment a;
        for (size_t k = 0; k < columns.size(); ++k) {
            if (SameText(columns[k].name, tokens[i].text)) a.column = static_cast<int>(k);
        }
        if (a.column < 0) return Say("Invalid column, " + table + "->" + tokens[i].text);
        i += 2;
        WrittenValue value;
        // With nothing before the comma or the end of the clause, StoredCell gets an empty,
        // unquoted value: in "a = , b = 2" that is the value of a.
        if (i < whereAt && !tokens[i].IsSymbol(",")) {
            const Token& v = tokens[i];
            if (v.kind == Token::kSymbol) return refuse();
            // Only double quotes make a quoted value; a single-quoted text goes on with its
            // quotes, as an unquoted one.
            value.text = v.kind == Token::kSingleText ? v.raw : v.text;
            value.quoted = v.kind == Token::kText;
            ++i;
        }
        if (!StoredCell(columns[static_cast<size_t>(a.column)], value, a.cell, message)) return Say(message);
        assignments.push_back(a);
        if (i < whereAt) {
            // A comma must have something after it, so "a = 1," is refused.
            if (!tokens[i].IsSymbol(",") || i + 1 >= whereAt) return refuse();
            ++i;
        }
    }
    // Reached with no assignment when nothing stands after "set", as in "update t set".
    if (assignments.empty()) return Say("-> syntax error in set clause ");
    WhereNode where;
    if (!ReadWhere(tokens, whereAt, table, where)) return;

    std::vector<std::vector<std::string>> selected;
    std::vector<int> records;
    std::vector<std::string> oldTexts;
    if (!SelectRows(table, where, &selected, records, oldTexts)) return;
    std::vector<std::string> newTexts;
    const std::string id = std::to_string(tableId_);
    for (std::vector<std::string>& cells : selected) {
        // Cells past the table's columns (left by a value that held "~") are kept as stored.
        for (const Assignment& a : assignments) {
            if (static_cast<size_t>(a.column) < cells.size()) cells[static_cast<size_t>(a.column)] = a.cell;
        }
        // Joined in the same form as the old texts: id 12 with cells a and b gives 12~a~b.
        std::string text = id;
        for (const std::string& cell : cells) text += "~" + cell;
        // Tested for every row before any is written, so one row that is too long refuses the
        // whole update.
        if (static_cast<int>(text.size()) > MaxCheckedText)
            return Say("Row exceeds record size " + std::to_string(MaxCheckedText) + " for " + table + "-->" +
                       std::to_string(text.size()));
        newTexts.push_back(text);
    }

    // A batch of several updates lists and counts the rows of all of them.
    mdata_.insert(mdata_.end(), oldTexts.begin(), oldTexts.end());
    // A record selected twice is listed twice in mdata_ but counted once, as MarkRecords returns
    // the records it wrote.
    if (!selected.empty()) rowsAffected_ += MarkRecords(records, newTexts);
}

// Follows the path of gen_update without a set clause: the rows are picked first, their old texts
// go to the answer, and then each record is overwritten with the mark.
void Engine::gen_delete() {
    std::vector<Token> tokens;
    std::string bad;
    if (!Tokenize(statement_, tokens, bad)) return Say("-> syntax error, unclosed quote " + Trim(bad));
    DropClosingSemicolons(tokens);
    if (tokens.empty() || !tokens[0].Is("delete")) return Say("-> syntax error ");
    if (tokens.size() < 2 || !tokens[1].Is("from")) return Say("-> syntax error near from ");
    const size_t whereAt = FindKeyword(tokens, "where", 2);
    std::string table;
    if (!CheckSingleTable(TextBetween(statement_, tokens, 2, whereAt), table)) return;
    WhereNode where;
    if (!ReadWhere(tokens, whereAt, table, where)) return;

    std::vector<int> records;
    std::vector<std::string> texts;
    // No cells are asked for, since the mark replaces the whole record whatever it held.
    if (!SelectRows(table, where, nullptr, records, texts)) return;
    mdata_.insert(mdata_.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
    // MarkRecords pairs texts with records by index, so the mark is repeated once for each record.
    if (!records.empty())
        rowsAffected_ += MarkRecords(records, std::vector<std::string>(records.size(), "99"));
}

}  // namespace kvo
