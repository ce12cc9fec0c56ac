// update and delete: both select rows of one table by their where clause and rewrite the matching
// records in place (the new row text, or the deletion mark "99").
#include "repository/engine.h"
#include "repository/enginetext.h"

namespace kvo {

namespace {

struct Assignment {
    std::string column;
    std::string value;
};

// Splits "col = value, col = value where ..." outside double quotes, so that a comma or "where " inside
// a quoted value can neither start another assignment nor move the where clause.
bool SplitSetClause(const std::string& s, std::vector<Assignment>& out, std::string& where,
                    std::string& bad) {
    std::vector<std::string> parts;
    std::string part;
    bool quoted = false;
    size_t i = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') quoted = !quoted;
        if (!quoted && s.compare(i, 6, "where ") == 0) break;
        // A bare "where" closing the statement starts an empty clause; taken as part of the value, it
        // would leave no clause and rewrite every row.
        if (!quoted && i > 0 && s[i - 1] == ' ' && s.compare(i, std::string::npos, "where") == 0) break;
        if (!quoted && c == ',') {
            parts.push_back(part);
            part.clear();
            continue;
        }
        part += c;
    }
    if (quoted) {
        bad = s;
        return false;
    }
    parts.push_back(part);
    where = i < s.size() ? s.substr(i) : std::string();
    for (size_t k = 0; k < parts.size(); ++k) {
        const size_t eq = parts[k].find('=');
        if (eq == std::string::npos) {
            std::vector<std::string> restParts(parts.begin() + static_cast<long>(k), parts.end());
            bad = Trim(Join(restParts, ","));
            return false;
        }
        out.push_back({Trim(parts[k].substr(0, eq)), Trim(parts[k].substr(eq + 1))});
    }
    return true;
}

}  // namespace

// The dialect reads several names here but would rewrite only the last table's rows; refuse instead.
bool Engine::CheckSingleTable(const WhereClause& where, std::string& table) {
    const std::string& tableText = where.tablellist[0];
    std::vector<std::string> tables = SplitCommaText(tableText);
    if (static_cast<int>(tables.size()) != CountChar(tableText, ',') + 1 || tables.size() != 1) {
        Say("syntax error in table list " + tableText);
        return false;
    }
    table = tables[0];
    getstru(table);
    if (!tableId_) {
        Say("table not found " + tables[0]);
        return false;
    }
    return true;
}

// Text the where clause could not read (an upper-case AND, a condition without operator) would
// otherwise be ignored and the statement would touch more rows than written.
bool Engine::ClauseFullyRead(const WhereClause& where) {
    if (where.unread.empty()) return true;
    Say("-> syntax error in where clause " + where.unread);
    return false;
}

std::vector<std::vector<std::string>> Engine::SelectRows(const std::string& table, const WhereClause& where,
                                                         std::vector<std::string>& fullTexts) {
    std::vector<std::vector<std::string>> selected;
    get_rows(table);
    const std::string id = std::to_string(tableId_);
    for (const std::string& row : rows_) {
        std::vector<std::string> cells = SplitAll(row, '~');
        RowVerdict verdict;
        bool likesHeld = true;
        if (where.cond.empty()) verdict.hitlist.push_back(id + "~" + row);
        for (size_t m = 0; m < where.cond.size(); ++m) {
            const std::string column = Trim(where.cond[m]);
            if (column.empty()) continue;
            const int p = IndexOfText(colname_, column);
            const std::string cell = p < 0 ? std::string() : EntryOrEmpty(cells, p);
            const std::string opr = Trim(where.condopr[m]);
            const std::string comparand = Trim(EntryOrEmpty(where.condval, m));
            check_cond(opr, cell, comparand, Trim(EntryOrEmpty(where.condtype, m)), where.condval, verdict);
            if (opr == "like" && !LikeHolds(comparand, cell)) likesHeld = false;
        }
        if (!verdict.rowmatch || !likesHeld || verdict.hitlist.empty()) continue;
        fullTexts.push_back(id + "~" + row);
        selected.push_back(cells);
    }
    return selected;
}

int Engine::MarkRecords(const std::string& table, const std::vector<std::string>& oldTexts,
                        const std::vector<std::string>& newTexts) {
    int marked = 0;
    ReadIndex();
    const int firstData = FirstDataRecord();
    for (const auto& [pairId, recordNumber] : IndexPairs()) {
        if (pairId != tableId_) continue;
        if (!IsRowOfTable(recordNumber, tableId_, firstData)) {
            SayForeignRecord(recordNumber, table);
            continue;
        }
        const std::string& text = file_.Text(recordNumber - 1);
        for (size_t k = 0; k < oldTexts.size(); ++k) {
            if (text != oldTexts[k]) continue;
            Log("deleting line " + text);
            file_.Write(recordNumber - 1, newTexts[k]);
            ++marked;
            break;
        }
    }
    return marked;
}

void Engine::gen_update() {
    Log("--gen_update " + statement_);
    std::string message = CombinationTest(statement_);
    if (!message.empty()) return Say(message);
    std::string s = Trim(statement_);
    if (s.compare(0, 7, "update ") != 0) return Say("-> syntax error ");
    s = Trim(s.substr(7));
    const size_t blank = s.find(' ');
    if (blank == std::string::npos) return Say("-> syntax error missing table name " + s);
    const std::string tableText = s.substr(0, blank + 1);
    s = Trim(s.substr(blank + 1));
    if (s.compare(0, 3, "set") != 0) return Say("-> syntax error in set clause " + s);
    s = Trim(s.substr(std::min<size_t>(4, s.size())));

    std::vector<Assignment> assignments;
    std::string whereText;
    std::string bad;
    if (!SplitSetClause(s, assignments, whereText, bad)) return Say("-> syntax error in set clause " + bad);
    for (const Assignment& a : assignments) {
        if (HoldsSeparator(a.value))
            return Say("Column value holds the separator ~ for " + a.column + "-->" + a.value);
    }

    WhereClause where;
    if (!extract_syn(tableText + " " + whereText, where, message)) return Say(message);
    std::string table;
    if (!ClauseFullyRead(where) || !CheckSingleTable(where, table)) return;
    for (size_t i = 0; i < where.cond.size(); ++i) {
        const int p = IndexOfText(colname_, where.cond[i]);
        if (p < 0) continue;
        const std::string comparand = Trim(EntryOrEmpty(where.condval, i));
        if (coltype_[p] == "int" && !IsInt32(comparand))
            return Say("invalid int column value in condition " + table + "->>>" + where.cond[i] + "->" +
                       comparand);
        if (coltype_[p] == "char" && !StartsWith(comparand, "\"") && !EndsWith(comparand, "\""))
            return Say("invalid char column value in condition " + table + "->" + where.cond[i] + "->" +
                       comparand);
    }

    std::vector<std::string> oldTexts;
    std::vector<std::vector<std::string>> selected = SelectRows(table, where, oldTexts);
    std::vector<std::string> result;
    std::vector<std::string> newTexts;
    const std::string id = std::to_string(tableId_);
    for (size_t k = 0; k < selected.size(); ++k) {
        std::vector<std::string>& cells = selected[k];
        for (const Assignment& a : assignments) {
            const int p = IndexOfText(colname_, a.column);
            if (p >= 0 && static_cast<size_t>(p) < cells.size()) cells[p] = a.value;
        }
        result.push_back(oldTexts[k]);
        std::string text = id;
        for (size_t c = 0; c < cells.size(); ++c) {
            // Cells past the table's columns (left by a value that held "~") are kept as stored.
            if (c < colname_.size() && Trim(coltype_[c]) == "char") {
                const int len = ToInt(colLen_[c]);
                if (static_cast<int>(cells[c].size()) > len + 2) {
                    cells[c] = cells[c].substr(0, static_cast<size_t>(len) + 1) + "\"";
                    result.push_back(" column truncated as per structure " + cells[c]);
                }
            }
            text += "~" + cells[c];
        }
        if (static_cast<int>(text.size()) > MaxRecordText)
            return Say("Row exceeds record size " + std::to_string(MaxRecordText) + " for " + table +
                       "-->" + std::to_string(text.size()));
        newTexts.push_back(text);
    }

    mdata_ = result;
    rowsAffected_ = 0;
    if (!selected.empty()) rowsAffected_ = MarkRecords(table, oldTexts, newTexts);
}

void Engine::gen_delete() {
    std::string message = CombinationTest(statement_);
    if (!message.empty()) return Say(message);
    std::string s = Trim(statement_);
    if (s.compare(0, 7, "delete ") != 0) return Say("-> syntax error ");
    s = Trim(s.substr(7));
    if (s.compare(0, 5, "from ") != 0) return Say("-> syntax error near from ");
    s = Trim(s.substr(5));
    WhereClause where;
    if (!extract_syn(s, where, message)) return Say(message);
    std::string table;
    if (!ClauseFullyRead(where) || !CheckSingleTable(where, table)) return;

    std::vector<std::string> texts;
    SelectRows(table, where, texts);
    mdata_ = texts;
    rowsAffected_ = 0;
    if (!texts.empty())
        rowsAffected_ = MarkRecords(table, texts, std::vector<std::string>(texts.size(), "99"));
}

}  // namespace kvo
