// select: header and matching rows of up to three tables, read one after another, never joined.
#include <algorithm>

#include "repository/engine.h"
#include "repository/enginetext.h"

namespace kvo {

void Engine::gen_select() {
    distinctmode_ = false;
    countmode_ = false;
    std::string message = CombinationTest(statement_);
    if (!message.empty()) return Say(message);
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
    std::vector<std::string> counted;
    for (size_t t = 0; t < tables.size(); ++t) {
        get_rows(tables[t]);
        // Rows the index names but the file no longer holds would be missing from the answer without
        // a word, and a caller would take the short list as the whole table.
        if (!damage_.empty()) {
            mdata_.clear();
            rowsAffected_ = 0;
            return Say(damage_);
        }
        const std::vector<ColumnDef> columnDefs = Columns();
        mdata_.push_back(Join(outputColumns[t], "~"));
        for (const std::string& row : rows_) {
            const std::vector<std::string> cells = SplitAll(row, '~');
            if (!RowHolds(bound[t], cells, columnDefs)) continue;
            std::vector<std::string> out;
            for (const std::string& column : outputColumns[t]) {
                const int p = IndexOfText(colname_, column);
                std::string cell = Trim(EntryOrEmpty(cells, p));
                if (SameText(coltype_[p], "char"))
                    cell = cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : std::string();
                out.push_back(cell);
            }
            const std::string line = Join(out, "~");
            if (distinctmode_ && (std::find(mdata_.begin(), mdata_.end(), line) != mdata_.end() ||
                                  std::find(counted.begin(), counted.end(), line) != counted.end()))
                continue;
            ++rowsAffected_;
            if (countmode_)
                counted.push_back(line);
            else
                mdata_.push_back(line);
        }
    }
}

}  // namespace kvo
