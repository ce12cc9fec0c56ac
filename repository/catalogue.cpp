// Catalogue and index operations of the engine: finding a table and its columns, reading a table's
// rows through the index, finding room for an index pair, the system tables and the header record.
#include <algorithm>
#include <string>

#include "repository/engine.h"
#include "repository/enginetext.h"

namespace kvo {

namespace {

// A table record: "102", the four-digit id, a blank, the name, " T 1". Returns false for anything else
// (the system tables, free and dropped slots, the header, data rows).
bool ParseTableRecord(const std::string& text, int& id, std::string& name) {
    if (text.size() < 13 || !StartsWith(text, "102") || text[7] != ' ' || !EndsWith(text, " T 1"))
        return false;
    const std::string digits = text.substr(3, 4);
    if (!IsInt32(digits)) return false;
    id = std::stoi(digits);
    name = text.substr(8, text.size() - 12);
    if (name.empty()) return false;
    // A create takes one word as the name: a blank or control character is a damaged byte.
    for (char c : name) {
        if (static_cast<unsigned char>(c) <= 32 || c == 127) return false;
    }
    return true;
}

// A column record of table `id`: "103", the id, a blank, then per column its number (from 1), name,
// type, length and null flag.
bool ColumnRecordReads(const std::string& text, int id) {
    if (text.size() < 9 || text.compare(0, 7, "103" + std::to_string(id)) != 0 || text[7] != ' ') return false;
    const std::vector<std::string> pieces = SplitBlanks(text.substr(8));
    if (pieces.empty() || pieces.size() % 5 != 0) return false;
    for (size_t i = 0; i < pieces.size(); i += 5) {
        ColumnDef column{pieces[i + 1], pieces[i + 2], 0, false};
        if (pieces[i] != std::to_string(i / 5 + 1) || column.Kind() == ColumnKind::kOther ||
            !IsInt32(pieces[i + 3]) || (pieces[i + 4] != "0" && pieces[i + 4] != "1"))
            return false;
    }
    return true;
}

// The five system entries before the table slots and before the column slots ("101 sysdatabases").
bool SystemEntry(const std::string& text) {
    if (text.size() <= 4 || !StartsWith(text, "10") || text[2] < '1' || text[2] > '5' || text[3] != ' ')
        return false;
    for (char c : text) {
        if (c != ' ' && (static_cast<unsigned char>(c) <= 32 || c == 127)) return false;
    }
    return true;
}

// Walks the catalogue in its order: markers, system entries, the table slots (slot k holds id 1000+k,
// free or dropped), the column slots. Goes on past a damaged record where it can, so that the tables
// that read are still served.
CatalogueScan ScanCatalogue(const RecordFile& file) {
    CatalogueScan c;
    const int n = file.RecordCount();
    auto text = [&](int r) { return std::string(file.Text(r)); };
    auto damage = [&](int r) {
        if (!c.damaged) c.damaged = std::min(r, n) + 1;
    };
    // Past the marker that closes a section, then over the five system entries that open the next.
    auto nextSection = [&](int& r) {
        if (r >= n) {
            damage(n);
            return false;
        }
        ++r;
        for (int k = 0; k < 5; ++k, ++r) {
            if (r >= n || !SystemEntry(text(r))) damage(r);
        }
        return true;
    };
    int r = 1;
    while (r < n && file.Text(r) != "idxend") ++r;
    if (!nextSection(r)) return c;
    std::vector<TableEntry> entries;
    for (int slot = 0; r < n && file.Text(r) != "sysobjend"; ++r, ++slot) {
        const std::string t = text(r);
        const std::string id = std::to_string(1000 + slot);
        TableEntry e;
        if (t == "sysobjid" + id || t == "10299") continue;
        if (!ParseTableRecord(t, e.id, e.name) || std::to_string(e.id) != id) {
            damage(r);
            continue;
        }
        e.record = r;
        entries.push_back(e);
    }
    if (!nextSection(r)) return c;
    for (; r < n && file.Text(r) != "syscolend"; ++r) {
        const std::string t = text(r);
        if (t == "syscolid" || t == "10399") continue;
        const std::string digits = t.size() > 7 ? t.substr(3, 4) : std::string();
        const int tableId = IsInt32(digits) ? std::stoi(digits) : 0;
        TableEntry* owner = nullptr;
        for (TableEntry& e : entries) {
            if (e.id == tableId) owner = &e;
        }
        if (!owner || owner->columnRecord >= 0 || !ColumnRecordReads(t, tableId)) {
            damage(r);
            continue;
        }
        owner->columnRecord = r;
    }
    if (r >= n || r + 1 >= n || file.Text(r + 1) != "datarows") damage(r + 1);
    // A table entry without its columns, where no column record was found damaged: the entry is.
    for (const TableEntry& e : entries) {
        if (e.columnRecord < 0)
            damage(e.record);
        else
            c.tables.push_back(e);
    }
    return c;
}

// A used index record: pairs of a table id and a record number, each number followed by a comma.
bool ReadPairs(std::string_view text, std::vector<std::pair<int, int>>& pairs) {
    pairs.clear();
    size_t p = 0;
    while (p < text.size()) {
        int numbers[2];
        for (int& n : numbers) {
            long long v = 0;
            const size_t start = p;
            while (p < text.size() && text[p] >= '0' && text[p] <= '9' && p - start < 10)
                v = v * 10 + (text[p++] - '0');
            if (p == start || p >= text.size() || text[p] != ',' || v > 2147483647) return false;
            n = static_cast<int>(v);
            ++p;
        }
        pairs.emplace_back(numbers[0], numbers[1]);
    }
    return !pairs.empty();
}

// A free index record: "idx", blanks around it allowed.
bool FreeIndexRecord(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text == "idx";
}

}  // namespace

const CatalogueScan& Engine::Catalogue() {
    if (!catalogueRead_) {
        catalogue_ = ScanCatalogue(file_);
        for (TableEntry& e : catalogue_.tables) {
            const std::vector<std::string> pieces =
                SplitBlanks(std::string(file_.Text(e.columnRecord).substr(8)));
            for (size_t i = 0; i + 4 < pieces.size(); i += 5) {
                e.names.push_back(pieces[i + 1]);
                e.types.push_back(pieces[i + 2]);
                e.lengths.push_back(pieces[i + 3]);
                e.nulls.push_back(pieces[i + 4]);
            }
        }
        catalogueRead_ = true;
    }
    return catalogue_;
}

IndexScan& Engine::Index() {
    if (indexRead_) return index_;
    index_ = IndexScan();
    const int n = file_.RecordCount();
    int end = 1;
    while (end < n && file_.Text(end) != "idxend") ++end;
    index_.end = end;
    // Every record up to the end marker: a used record behind a free one still names its rows.
    std::vector<std::pair<int, int>> pairs;
    // The pairs of one table come in runs: its lists are looked up once a run.
    int lastId = -1;
    std::vector<int>* rows = nullptr;
    int* highest = nullptr;
    for (int r = 1; r < end; ++r) {
        const std::string_view text = file_.Text(r);
        if (file_.Reads(r) && FreeIndexRecord(text)) continue;
        if (!file_.Reads(r) || !ReadPairs(text, pairs)) {
            index_.damaged.push_back(r + 1);
            continue;
        }
        for (const auto& [id, recordNumber] : pairs) {
            if (id != lastId) {
                lastId = id;
                rows = &index_.rows[id];
                highest = &index_.highest[id];
            }
            rows->push_back(recordNumber);
            *highest = std::max(*highest, recordNumber);
        }
    }
    indexRead_ = true;
    return index_;
}

void Engine::ForgetCatalogue() {
    catalogueRead_ = false;
    damageOf_.clear();
}

void Engine::ForgetIndex() {
    indexRead_ = false;
    damageOf_.clear();
}

int Engine::DamagedCatalogueRecord() { return Catalogue().damaged; }

void Engine::SayDamagedCatalogue(int recordNumber) {
    Say("-> error: damaged catalogue, record " + std::to_string(recordNumber) + " cannot be read");
}

bool Engine::FindTable(const std::string& name) {
    getstru(name);
    if (tableId_) return true;
    // A table whose entry cannot be read is not missing: creating it again would hide its rows.
    if (const int damaged = DamagedCatalogueRecord()) {
        SayDamagedCatalogue(damaged);
    } else {
        Say("table not found " + name);
    }
    return false;
}

std::vector<ColumnDef> Engine::Columns() const {
    std::vector<ColumnDef> columns;
    for (size_t i = 0; i < colname_.size(); ++i) {
        const std::string& length = EntryOrEmpty(colLen_, i);
        columns.push_back({colname_[i], EntryOrEmpty(coltype_, i), IsInt32(length) ? std::stoi(length) : 0,
                           EntryOrEmpty(nulltype_, i) == "1"});
    }
    return columns;
}

void Engine::getstru(const std::string& name) {
    colname_.clear();
    coltype_.clear();
    colLen_.clear();
    nulltype_.clear();
    tableId_ = 0;
    if (name.empty()) return;
    // Only the table entries that read, and only by their whole name: a name that occurs inside a
    // column record or inside another table's name must not pick that table.
    for (const TableEntry& e : Catalogue().tables) {
        if (e.name != name) continue;
        colname_ = e.names;
        coltype_ = e.types;
        colLen_ = e.lengths;
        nulltype_ = e.nulls;
        tableId_ = e.id;
        return;
    }
}

int Engine::FirstDataRecord() {
    if (firstData_ >= 0) return firstData_;
    firstData_ = file_.RecordCount();
    for (int r = 0; r < file_.RecordCount(); ++r) {
        if (file_.Text(r) == "datarows") {
            firstData_ = r + 1;
            break;
        }
    }
    return firstData_;
}

bool Engine::IsRowOfTable(int recordNumber, int tableId, int firstDataRecord) const {
    if (recordNumber - 1 < firstDataRecord || recordNumber > file_.RecordCount()) return false;
    const std::string_view text = file_.Text(recordNumber - 1);
    if (text == "99") return true;
    const std::string id = std::to_string(tableId);
    return text.size() > id.size() && text.compare(0, id.size(), id) == 0 && text[id.size()] == '~';
}

void Engine::SayForeignRecord(int recordNumber, const std::string& table) {
    Log("index names record " + std::to_string(recordNumber) + " outside " + table);
    Say("Damaged index: record " + std::to_string(recordNumber) + " is not a row of " + table +
        ", left unchanged");
}

void Engine::get_rows(const std::string& name) { ReadRows(name, true); }

void Engine::ReadRows(const std::string& name, bool collect) {
    rows_.clear();
    rowRecords_.clear();
    damage_.clear();
    getstru(name);
    if (!tableId_) return;
    const int firstData = FirstDataRecord();
    const IndexScan& index = Index();
    const auto pairs = index.rows.find(tableId_);
    static const std::vector<int> none;
    const std::vector<int>& records = pairs == index.rows.end() ? none : pairs->second;
    const std::string prefix = std::to_string(tableId_) + "~";
    for (const int recordNumber : records) {
        // A row of the table, or one already marked deleted: a damaged index may name the header, a
        // catalogue record or another table's row.
        const bool inFile = recordNumber - 1 >= firstData && recordNumber <= file_.RecordCount();
        if (inFile && !collect && file_.TextStartsWith(recordNumber - 1, prefix)) continue;
        const std::string_view text = inFile ? file_.Text(recordNumber - 1) : std::string_view();
        if (inFile && text == "99") continue;
        if (!inFile || text.substr(0, prefix.size()) != prefix) {
            if (!damage_.empty()) continue;
            damage_ = "-> error: damaged index of " + name + ": record " + std::to_string(recordNumber);
            damage_ += recordNumber > file_.RecordCount()
                           ? " is past the end of the file (" + std::to_string(file_.RecordCount()) + " records)"
                           : " is not a row of " + name;
            continue;
        }
        rows_.push_back(text.substr(prefix.size()));
        rowRecords_.push_back(recordNumber);
    }
    // The pairs of an index record that does not read are lost: a row of the table that no pair
    // names may be one of them. Without such a row the table lost nothing.
    if (damage_.empty() && !index.damaged.empty()) {
        std::vector<char> named(static_cast<size_t>(file_.RecordCount()) + 1, 0);
        for (const int recordNumber : records) {
            if (recordNumber <= file_.RecordCount()) named[static_cast<size_t>(recordNumber)] = 1;
        }
        for (int r = firstData; r < file_.RecordCount() && damage_.empty(); ++r) {
            if (!named[static_cast<size_t>(r) + 1] && file_.TextStartsWith(r, prefix))
                damage_ = "-> error: damaged index of " + name + ": index record " +
                          std::to_string(index.damaged.front()) + " cannot be read";
        }
    }
    damageOf_[tableId_] = damage_;
}

std::string Engine::TableDamage(int tableId, const std::string& name) {
    const auto known = damageOf_.find(tableId);
    if (known != damageOf_.end()) return known->second;
    // get_rows makes the table current: the caller's current table and rows stay as they were.
    const int id = tableId_;
    std::vector<std::string> names, types, lengths, nulls;
    std::vector<std::string_view> rows;
    std::vector<int> records;
    names.swap(colname_);
    types.swap(coltype_);
    lengths.swap(colLen_);
    nulls.swap(nulltype_);
    rows.swap(rows_);
    records.swap(rowRecords_);
    std::string damage;
    damage.swap(damage_);
    ReadRows(name, false);
    const std::string found = damage_;
    tableId_ = id;
    colname_.swap(names);
    coltype_.swap(types);
    colLen_.swap(lengths);
    nulltype_.swap(nulls);
    rows_.swap(rows);
    rowRecords_.swap(records);
    damage_.swap(damage);
    return found;
}

std::string Engine::PairsPastTheEnd() {
    const IndexScan& index = Index();
    for (const TableEntry& e : Catalogue().tables) {
        const auto highest = index.highest.find(e.id);
        if (highest != index.highest.end() && highest->second > file_.RecordCount())
            return TableDamage(e.id, e.name);
    }
    return std::string();
}

int Engine::FindIndexRoom(const std::string& pair) {
    IndexScan& index = Index();
    // New pairs are never shorter than earlier ones (their record numbers grow): a record passed
    // over for want of room is never looked at again.
    for (; index.fill < index.end; ++index.fill) {
        const int r = index.fill;
        if (std::binary_search(index.damaged.begin(), index.damaged.end(), r + 1)) continue;
        const std::string_view t = file_.Text(r);
        if (FreeIndexRecord(t)) return r;
        // Filled only while the text and its NUL stay inside the record.
        if (!t.empty() && static_cast<int>(t.size() + pair.size()) <= MaxRecordText) return r;
    }
    return -1;
}

bool Engine::ReorganiseIndex(int newPairs, std::string& why) {
    // Pairs of a table whose entry cannot be read would look like a dropped table's.
    if (const int damaged = DamagedCatalogueRecord()) {
        why = "-> error: damaged catalogue, record " + std::to_string(damaged) + " cannot be read";
        return false;
    }
    // A rebuild keeps only the pairs it can read: the rows the others name would be lost for good.
    const IndexScan& index = Index();
    if (!index.damaged.empty()) {
        why = "-> error: damaged index: index record " + std::to_string(index.damaged.front()) +
              " cannot be read, so the index is not rebuilt";
        return false;
    }
    if (const std::string past = PairsPastTheEnd(); !past.empty()) {
        why = past;
        return false;
    }
    const int firstData = FirstDataRecord();
    std::vector<int> tables;
    for (const TableEntry& e : Catalogue().tables) tables.push_back(e.id);
    // In index order: the records in file order, the pairs in each in their order.
    std::vector<std::string> records;
    std::string current;
    std::vector<std::pair<int, int>> pairs;
    for (int r = 1; r < index.end; ++r) {
        if (FreeIndexRecord(file_.Text(r)) || !ReadPairs(file_.Text(r), pairs)) continue;
        for (const auto& [id, recordNumber] : pairs) {
            if (std::find(tables.begin(), tables.end(), id) == tables.end()) continue;
            if (recordNumber - 1 >= firstData && file_.Text(recordNumber - 1) == "99") continue;
            const std::string pair = std::to_string(id) + "," + std::to_string(recordNumber) + ",";
            if (current.size() + pair.size() > static_cast<size_t>(MaxRecordText)) {
                records.push_back(current);
                current.clear();
            }
            current += pair;
        }
    }
    if (!current.empty()) records.push_back(current);
    if (records.empty()) records.emplace_back("idx");
    // Room for the pairs that asked for the rebuild, or the file is left as it is.
    const int idxEnd = index.end;
    const size_t pairSize = 6 + std::to_string(file_.RecordCount() + newPairs).size();
    const size_t perRecord = static_cast<size_t>(MaxRecordText) / pairSize;
    const size_t lastRoom = records.back() == "idx" ? perRecord
                                                    : (MaxRecordText - records.back().size()) / pairSize;
    const long room = idxEnd < 1 || idxEnd >= file_.RecordCount()
                          ? 0
                          : static_cast<long>(lastRoom) +
                                static_cast<long>(perRecord) * (idxEnd - 1 - static_cast<long>(records.size()));
    if (room < newPairs) {
        why = "-> error: the index holds no room for another row";
        return false;
    }
    std::unordered_map<int, std::string> out;
    for (int r = 1; r < idxEnd; ++r) out[r] = r - 1 < static_cast<int>(records.size()) ? records[r - 1] : "idx";
    const Status rewritten = file_.Rewrite(out);
    // A rewrite that failed after its rename has still changed the file: the index is read again.
    ForgetIndex();
    if (!rewritten.ok()) {
        why = "-> error: the index could not be rebuilt: " + rewritten.message();
        return false;
    }
    Log("index rebuilt: " + std::to_string(records.size()) + " records in use");
    return true;
}

void Engine::get_systable(const std::string& name) {
    systypes_.clear();
    systable_.clear();
    bool slotsSeen = false;
    bool afterSlots = false;
    std::string number;
    std::string datarow;
    for (int r = 0; r < file_.RecordCount(); ++r) {
        const std::string t(file_.Text(r));
        // Only the system table entries ("105 systypes") name a system table.
        if (!slotsSeen && t.size() > 4 && t[3] == ' ' && Contains(t, name)) number = t.substr(0, 3);
        if (t == "syscolend") afterSlots = true;
        if (t == "sysobjend") slotsSeen = true;
        if (number.empty() || t.compare(0, 3, number) != 0) continue;
        if (afterSlots) {
            datarow = t;
            break;
        }
        if (slotsSeen) systable_ = SplitBlanks(t);
    }
    if (!datarow.empty()) systypes_ = SplitAll(datarow, '~');
}

void Engine::get_repo() {
    mdata_.clear();
    if (file_.RecordCount() > 0) mdata_.emplace_back(file_.Text(0));
}

int Engine::RecordOfSlot(const std::string& text) const {
    // The slots are in the catalogue, before the data rows.
    for (int r = 0; r < file_.RecordCount(); ++r) {
        const std::string_view t = file_.Text(r);
        if (t == text) return r;
        if (t == "datarows") break;
    }
    return -1;
}

}  // namespace kvo
