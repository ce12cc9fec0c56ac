// insert: one row appended as a record at the end of the file, with its index pair.
#include "platform/text/stringlist.h"
#include "repository/engine.h"
#include "repository/enginetext.h"

namespace kvo {

void Engine::gen_insert() {
    colname_.clear();
    coltype_.clear();
    colLen_.clear();
    nulltype_.clear();
    tableId_ = 0;
    std::string s = Trim(statement_);
    if (!Contains(s, " into ")) return Say("-> syntax error");
    s = Trim(After(s, " into "));
    const size_t blank = s.find(' ');
    const std::string name = blank == std::string::npos ? std::string() : s.substr(0, blank);
    if (name.empty() || name == "(") return Say("--> syntax error");
    std::string rest = Trim(s.substr(name.size()));
    getstru(name);
    if (!tableId_) return Say("table not found " + name);
    if (rest.compare(0, 6, "values") != 0) return Say("--> syntax error, missing values");
    rest = Trim(rest.substr(6));
    if (!StartsWith(rest, "(")) return Say("--> syntax error, open parenthesis missing");
    rest = rest.substr(1);
    if (!EndsWith(rest, ")")) return Say("-> syntax error,, no closing parenthesis ");
    rest = rest.substr(0, rest.size() - 1);

    std::string row = std::to_string(tableId_);
    const std::vector<CommaItem> values = SplitCommaItems(rest);
    const size_t columns = colname_.size();
    if (values.empty())
        return Say("number of columns mismatch table, source " + std::to_string(columns) + ",0");
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string& column = EntryOrEmpty(colname_, i);
        const std::string& type = EntryOrEmpty(coltype_, i);
        // A char value in double quotes is stored as written, blanks and quotes included; only one
        // written in single quotes (another dialect's literal) is refused.
        const bool whole = type == "char" && values[i].quoted;
        std::string value = whole ? values[i].text : Trim(values[i].text);
        if (type == "char") {
            if (static_cast<long>(value.size()) > ToInt(EntryOrEmpty(colLen_, i)))
                return Say("Column value exceeds limit for " + column + "->" + value);
            if (!values[i].quoted && (StartsWith(value, "'") || EndsWith(value, "'")))
                return Say("char column value must be enclosed within double quotes " + column + "->" +
                           value);
        } else if (type == "int") {
            if (static_cast<long>(value.size()) > ToInt(EntryOrEmpty(colLen_, i)))
                return Say("Column value exceeds limit for " + column + "-->" + value);
            if (!IsInt32(value)) return Say("invalid int value " + column + "-->" + value);
        }
        if (EntryOrEmpty(nulltype_, i) == "1" && value.empty())
            return Say("Column does not accept null values for " + column + "-->" + value);
        if (columns != values.size())
            return Say("number of columns mismatch table, source " + std::to_string(columns) + "," +
                       std::to_string(values.size()));
        if (HoldsSeparator(value))
            return Say("Column value holds the separator ~ for " + column + "-->" + value);
        if (type == "char") value = "\"" + value + "\"";
        row += "~" + value;
    }
    if (static_cast<int>(row.size()) > MaxRecordText)
        return Say("Row exceeds record size " + std::to_string(MaxRecordText) + " for " + name + "-->" +
                   std::to_string(row.size()));

    // do_insert: room in the index first, so that a row is never written where no pair can find it.
    const int recordNumber = file_.RecordCount() + 1;
    const std::string pair = std::to_string(tableId_) + "," + std::to_string(recordNumber) + ",";
    const int idxRecord = FindIndexRoom(pair);
    if (idxRecord < 0) return Say("Database must be reoraganised...");
    file_.Append(row);
    const std::string current = Trim(file_.Text(idxRecord));
    file_.Write(idxRecord, current == "idx" ? pair : current + pair);
    ++rowsAffected_;  // only once both writes went through: a failed write is not counted
}

}  // namespace kvo
