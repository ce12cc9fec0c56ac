// select: header and matching rows of up to three tables, read one after another, never joined.
#include "repository/engine.h"
#include "repository/enginetext.h"

namespace kvo {

namespace {

bool JoinedByOr(const WhereClause& w) {
    for (const std::string& c : w.condtype) {
        if (c == "or") return true;
    }
    return false;
}

}  // namespace

void Engine::gen_select() {
    distinctmode_ = false;
    countmode_ = false;
    std::string message = CombinationTest(statement_);
    if (!message.empty()) return Say(message);
    std::string s = Trim(statement_);
    if (!Contains(s, "select ")) return Say("-> syntax error");
    s = Trim(s.substr(s.find("select") + 7));
    if (!Contains(s, " from ")) return Say("-> syntax error near from ");
    std::string list = Trim(s.substr(0, s.find(" from ")));
    s = Trim(s.substr(s.find(" from ")));

    if (Contains(list, "count")) {
        size_t open = list.find('(');
        if (open == std::string::npos || !Contains(list, ")")) return Say("-> syntax error near count ");
        size_t close = list.find(')', open);
        list = close == std::string::npos ? std::string() : list.substr(open + 1, close - open - 1);
        countmode_ = true;
    }
    if (Contains(list, "distinct ")) {
        list = list.substr(std::min<size_t>(8, list.size()));
        distinctmode_ = true;
    }
    list = Trim(list);
    if (Contains(list, "distinct")) return Say("-> syntax error near distinct ");
    std::vector<std::string> sellist = SplitCommaText(list);
    if (static_cast<int>(sellist.size()) != CountChar(list, ',') + 1)
        return Say("syntax error in select list " + list);

    WhereClause where;
    if (!extract_syn(Trim(After(s, "from")), where, message)) return Say(message);
    const std::string tableText = where.tablellist[0];
    std::vector<std::string> tables = SplitCommaText(tableText);
    if (static_cast<int>(tables.size()) != CountChar(tableText, ',') + 1)
        return Say("syntax error in table list " + tableText);
    for (const std::string& table : tables) {
        getstru(table);
        if (!tableId_) return Say("table not found " + table);
    }
    std::vector<std::vector<std::string>> outputColumns;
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
        for (size_t i = 0; i < where.cond.size(); ++i) {
            const int p = IndexOfText(colname_, where.cond[i]);
            if (p < 0 || coltype_[p] != "int") continue;
            const std::string& comparand = EntryOrEmpty(where.condval, i);
            if (!IsInt32(comparand))
                return Say("invalid int column value in condition " + table + "->" + where.cond[i] + "->" +
                           comparand);
        }
        outputColumns.push_back(columns);
    }

    mdata_.clear();
    rowsAffected_ = 0;
    // Under "or" an "=" list records a value once for all its conditions, so one recorded value is
    // enough there; otherwise every condition must have recorded one.
    const bool orRule = JoinedByOr(where);
    std::vector<std::string> counted;
    for (size_t t = 0; t < tables.size(); ++t) {
        get_rows(tables[t]);
        mdata_.push_back(Join(outputColumns[t], "~"));
        for (const std::string& row : rows_) {
            const std::vector<std::string> cells = SplitAll(row, '~');
            RowVerdict verdict;
            for (size_t i = 0; i < where.cond.size(); ++i) {
                const int p = IndexOfText(colname_, where.cond[i]);
                check_cond(Trim(where.condopr[i]), p < 0 ? std::string() : EntryOrEmpty(cells, p),
                           Trim(EntryOrEmpty(where.condval, i)), Trim(EntryOrEmpty(where.condtype, i)),
                           where.condval, verdict);
            }
            const bool selected =
                verdict.rowmatch &&
                (where.cond.empty() ||
                 (orRule ? !verdict.hitlist.empty() : verdict.hitlist.size() == where.cond.size()));
            if (!selected) continue;
            std::vector<std::string> out;
            for (const std::string& column : outputColumns[t]) {
                const int p = IndexOfText(colname_, column);
                std::string cell = Trim(EntryOrEmpty(cells, p));
                if (coltype_[p] == "char")
                    cell = cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : std::string();
                out.push_back(cell);
            }
            const std::string line = Join(out, "~");
            if (distinctmode_ && (IndexOfText(mdata_, line) >= 0 || IndexOfText(counted, line) >= 0))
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
