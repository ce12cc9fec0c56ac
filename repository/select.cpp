// select: header and matching rows of up to three tables, read one after another, never joined.
#include <algorithm>
#include <unordered_set>

#include "repository/engine.h"
#include "repository/enginetext.h"

namespace kvo {

void Engine::gen_select() {
    distinctmode_ = false;
    countmode_ = false;
    std::string message;
    std::vector<Token> tokens;
    std::string bad;
    if (!Tokenize(statement_, tokens, bad)) return Say("-> syntax error, unclosed quote " + Trim(bad));
    DropClosingSemicolons(tokens);
    if (tokens.empty() || !tokens[0].Is("select")) return Say("-> syntax error");
    const size_t fromAt = FindKeyword(tokens, "from", 1);
    if (fromAt >= tokens.size()) return Say("-> syntax error near from ");
    std::string list = TextBetween(statement_, tokens, 1, fromAt);
    const size_t whereAt = FindKeyword(tokens, "where", fromAt + 1);
    const std::string tableText = TextBetween(statement_, tokens, fromAt + 1, whereAt);

    // Keywords in any case: the positions found in the lower-case copy hold in the list too.
    if (Contains(LowerCase(list), "count")) {
        size_t open = list.find('(');
        if (open == std::string::npos || !Contains(list, ")")) return Say("-> syntax error near count ");
        size_t close = list.find(')', open);
        list = close == std::string::npos ? std::string() : list.substr(open + 1, close - open - 1);
        countmode_ = true;
    }
    list = Trim(list);
    if (StartsWith(LowerCase(list), "distinct ")) {
        list = list.substr(8);
        distinctmode_ = true;
    }
    list = Trim(list);
    if (Contains(LowerCase(list), "distinct")) return Say("-> syntax error near distinct ");
    std::vector<std::string> sellist = SplitCommaText(list);
    if (static_cast<int>(sellist.size()) != CountChar(list, ',') + 1)
        return Say("syntax error in select list " + list);

    if (whereAt + 1 == tokens.size()) return Say("-> syntax error, where without a condition");
    WhereNode where;
    if (!ParseWhere(tokens, std::min(whereAt + 1, tokens.size()), where, message)) return Say(message);
    if (message = CombinationTest(where); !message.empty()) return Say(message);
    std::vector<std::string> tables = SplitCommaText(tableText);
    if (tables.empty() || static_cast<int>(tables.size()) != CountChar(tableText, ',') + 1)
        return Say("syntax error in table list " + tableText);
    if (tables.size() > 3) return Say("exceeds max table limit 3");
    for (const std::string& table : tables) {
        if (!FindTable(table)) return;
    }
    std::vector<std::vector<std::string>> outputColumns;
    std::vector<WhereNode> bound;
    for (const std::string& table : tables) {
        getstru(table);
        std::vector<std::string> columns;
        for (const std::string& item : sellist) {
            if (item == "*") {
                columns.insert(columns.end(), colname_.begin(), colname_.end());
            } else if (IndexOfText(colname_, item) < 0) {
                return Say("Invalid column, " + table + "->" + item);
            } else {
                columns.push_back(item);
            }
        }
        bound.push_back(where);
        if (!BindWhere(bound.back(), table, Columns(), message)) return Say(message);
        outputColumns.push_back(columns);
    }

    mdata_.clear();
    rowsAffected_ = 0;
    // The lines given so far, for distinct: each looked up once, whatever the number of rows.
    std::unordered_set<std::string> given;
    std::vector<std::string_view> cells;
    std::string line;
    for (size_t t = 0; t < tables.size(); ++t) {
        getstru(tables[t]);
        mdata_.push_back(Join(outputColumns[t], "~"));
        std::vector<size_t> positions;
        std::vector<bool> quoted;
        for (const std::string& column : outputColumns[t]) {
            positions.push_back(static_cast<size_t>(IndexOfText(colname_, column)));
            quoted.push_back(SameText(coltype_[positions.back()], "char"));
        }
        // A row is cut only as far as the clause looks, and whole only when it is given.
        const WhereNode& clause = bound[t];
        const size_t tested = CellsTested(clause);
        const size_t shown = positions.empty() ? 0 : *std::max_element(positions.begin(), positions.end()) + 1;
        const bool lines = !countmode_ || distinctmode_;
        // The table is read once, a block at a time, and no row is kept.
        auto pass = [&](std::string_view row, int) {
            if (clause.kind != WhereNode::kAll) {
                SplitCells(row, cells, tested);
                if (!RowHolds(clause, cells)) return;
            }
            if (!lines) {
                ++rowsAffected_;
                return;
            }
            if (shown > tested || clause.kind == WhereNode::kAll) SplitCells(row, cells, shown);
            line.clear();
            for (size_t k = 0; k < positions.size(); ++k) {
                if (k) line += '~';
                const size_t at = positions[k];
                std::string_view cell = at < cells.size() ? cells[at] : std::string_view();
                while (!cell.empty() && static_cast<unsigned char>(cell.front()) <= 32) cell.remove_prefix(1);
                while (!cell.empty() && static_cast<unsigned char>(cell.back()) <= 32) cell.remove_suffix(1);
                if (quoted[k]) cell = cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : std::string_view();
                line += cell;
            }
            if (distinctmode_ && !given.insert(line).second) return;
            ++rowsAffected_;
            if (!countmode_) mdata_.push_back(line);
        };
        try {
            PassRows(tables[t], pass);
        } catch (...) {
            // A record that could not be read ends the statement: what it gave so far is no answer.
            mdata_.clear();
            rowsAffected_ = 0;
            throw;
        }
        // Rows the index names but the file no longer holds would be missing from the answer without
        // a word, and a caller would take the short list as the whole table.
        if (!damage_.empty()) {
            mdata_.clear();
            rowsAffected_ = 0;
            return Say(damage_);
        }
    }
}

}  // namespace kvo
