// insert: one row appended as a record at the end of the file, with its index pair.
#include <sys/statvfs.h>

#include <filesystem>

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
    const size_t into = LowerCase(s).find(" into ");
    if (into == std::string::npos) return Say("-> syntax error");
    s = Trim(s.substr(into + 6));
    const size_t blank = s.find(' ');
    const std::string name = blank == std::string::npos ? std::string() : s.substr(0, blank);
    if (name.empty() || name == "(") return Say("--> syntax error");
    std::string rest = Trim(s.substr(name.size()));
    if (!FindTable(name)) return;
    if (!StartsWith(LowerCase(rest), "values")) return Say("--> syntax error, missing values");
    rest = Trim(rest.substr(6));
    if (!StartsWith(rest, "(")) return Say("--> syntax error, open parenthesis missing");
    rest = rest.substr(1);
    while (EndsWith(rest, ";")) rest = Trim(rest.substr(0, rest.size() - 1));
    if (!EndsWith(rest, ")")) return Say("-> syntax error,, no closing parenthesis ");
    rest = rest.substr(0, rest.size() - 1);

    std::string row = std::to_string(tableId_);
    const std::vector<CommaItem> values = SplitCommaItems(rest);
    const std::vector<ColumnDef> columns = Columns();
    if (values.empty())
        return Say("number of columns mismatch table, source " + std::to_string(columns.size()) + ",0");
    for (size_t i = 0; i < values.size(); ++i) {
        std::string cell;
        std::string message;
        if (i < columns.size() && !StoredCell(columns[i], {values[i].text, values[i].quoted}, cell, message))
            return Say(message);
        if (columns.size() != values.size())
            return Say("number of columns mismatch table, source " + std::to_string(columns.size()) + "," +
                       std::to_string(values.size()));
        row += "~" + cell;
    }
    if (static_cast<int>(row.size()) > MaxCheckedText)
        return Say("Row exceeds record size " + std::to_string(MaxCheckedText) + " for " + name + "-->" +
                   std::to_string(row.size()));

    // A row whose record number a pair names past the end (a file cut short) would be read as that
    // pair's row. The insert looks at what it writes, not at the table's other rows: damage there is
    // said by the statement that reads them.
    if (std::string damage = PairsPastTheEndAtTheTail(); !damage.empty()) return Say(damage);
    std::string refusal;
    if (!AddRow(tableId_, row, refusal)) {
        Say("Database must be reoraganised...");
        if (!refusal.empty()) Say(refusal);
        return;
    }
    batchRows_.push_back({tableId_, row});
    ++rowsAffected_;  // only once both writes went through: a failed write is not counted
}

bool Engine::AddRow(int tableId, const std::string& row, std::string& refusal) {
    // do_insert: room in the index first, so that a row is never written where no pair can find it.
    auto pairOf = [&] { return std::to_string(tableId) + "," + std::to_string(file_.RecordCount() + 1) + ","; };
    std::string pair = pairOf();
    int idxRecord = FindIndexRoom(pair);
    if (idxRecord < 0) {
        if (replaying_ || !MakeIndexRoom(refusal)) return false;
        pair = pairOf();
        idxRecord = FindIndexRoom(pair);
        if (idxRecord < 0) return false;
    }
    // Written behind a file another program cut short, the row would land in a hole.
    file_.CheckNotCutShort();
    const int recordNumber = file_.RecordCount() + 1;
    file_.Append(row);
    const std::string current = Trim(std::string(file_.Text(idxRecord)));
    file_.Write(idxRecord, current == "idx" ? pair : current + pair);
    if (indexRead_) {
        index_.ids.push_back(tableId);
        index_.records.push_back(recordNumber);
        index_.highest[tableId] = recordNumber;
    }
    return true;
}

bool Engine::MakeIndexRoom(std::string& why) {
    // A rebuild that failed fails again: the run's later inserts are refused without another try.
    if (!noRoom_.empty()) {
        why = noRoom_;
        return false;
    }
    Log("-- the index is full: rebuilding it");
    // The rebuild is written at once, so it is made of what the file holds: the rows this batch
    // added so far reach the file with the batch or not at all, and are added again behind it.
    std::vector<PendingRow> pending;
    pending.swap(batchRows_);
    file_.DropPending();
    ForgetCatalogue();
    ForgetIndex();
    firstData_ = -1;
    const bool rebuilt = ReorganiseIndex(static_cast<int>(pending.size()) + 1, why);
    if (!rebuilt) noRoom_ = why.empty() ? "-> error: the index holds no room for another row" : why;
    replaying_ = true;
    for (const PendingRow& p : pending) {
        std::string lost;
        // Each had room before the rebuild and has it after.
        if (!AddRow(p.tableId, p.text, lost)) {
            replaying_ = false;
            throw EngineError("a row of this batch found no room again in the index");
        }
        batchRows_.push_back(p);
    }
    replaying_ = false;
    return rebuilt;
}

void Engine::WarnOfIndexRoom(bool wholeIndex) {
    if (warnedOfRoom_ || !noRoom_.empty()) return;
    const int idxEnd = IndexEnd();
    if (idxEnd < 2) return;
    const std::string probe = "1000," + std::to_string(file_.RecordCount() + 1) + ",";
    const int fill = FindIndexRoom(probe);
    const long perRecord = static_cast<long>(kIndexFill / probe.size());
    const long records = fill < 0 ? 0 : idxEnd - fill;
    // Three quarters full: long before the last row, while the index can still take some thousands.
    if (records > (idxEnd - 1) / 4) return;
    std::string why;
    if (wholeIndex && !Index().damaged.empty()) {
        why = "its index record " + std::to_string(Index().damaged.front()) + " cannot be read";
    } else if (const std::string past = wholeIndex ? PairsPastTheEnd() : PairsPastTheEndAtTheTail();
               !past.empty()) {
        why = past.substr(past.find(':') + 2);
    } else {
        // A rebuild writes the whole file again beside it, the index twice its size.
        const std::string folder = std::filesystem::path(file_.Path()).parent_path().string();
        struct statvfs disk {};
        const unsigned long long needed =
            (static_cast<unsigned long long>(file_.RecordCount()) + static_cast<unsigned long long>(idxEnd)) *
            PageSize;
        if (statvfs(folder.empty() ? "." : folder.c_str(), &disk) != 0) return;
        const unsigned long long free = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
        if (free >= needed) return;
        why = "its disk has " + std::to_string(free >> 20) + " MB free of the " + std::to_string(needed >> 20) +
              " MB its rebuild needs";
    }
    warnedOfRoom_ = true;
    Say("-> warning: the index of the repository has room for about " + std::to_string(records * perRecord) +
        " more rows and cannot grow: " + why);
}

}  // namespace kvo
