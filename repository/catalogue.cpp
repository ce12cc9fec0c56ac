// Catalogue and index operations of the engine: finding a table and its columns, reading a table's
// rows through the index, finding room for an index pair, the system tables and the header record.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "repository/engine.h"
#include "repository/enginetext.h"

namespace kvo {

namespace {

// A used index record: pairs of a table id and a record number, each number followed by a comma.
bool ReadPairs(std::string_view text, std::vector<std::pair<int, int>>& pairs) {
    pairs.clear();
    // Every number ends at a comma, the last one too: the digits of a number stop at the latest there.
    if (text.empty() || text.back() != ',') return false;
    const char* p = text.data();
    const char* const end = p + text.size();
    auto number = [&](int& n) {
        // Eight characters at once where the text has them: up to seven digits and a comma. The
        // bytes before the first that is no digit are exact, whatever the borrows and carries past it.
        if (std::endian::native == std::endian::little && end - p >= 8) {
            uint64_t bytes = 0;
            std::memcpy(&bytes, p, 8);
            const uint64_t t = bytes - 0x3030303030303030ull;
            const uint64_t others = (t | (t + 0x7676767676767676ull)) & 0x8080808080808080ull;
            const int digits = others ? __builtin_ctzll(others) / 8 : 8;
            if (digits == 0) return false;
            if (digits < 8) {
                if (p[digits] != ',') return false;
                // The digits moved to the high bytes, zeros before them; then pairs, fours, eight.
                uint64_t v = t << (8 * (8 - digits));
                v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
                v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
                v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
                n = static_cast<int>(v);
                p += digits + 1;
                return true;
            }
        }
        const char* const start = p;
        unsigned long long v = 0;
        for (unsigned d; (d = static_cast<unsigned>(*p - '0')) < 10; ++p) v = v * 10 + d;
        // Up to ten digits and the comma behind them.
        if (p == start || p - start > 10 || *p != ',' || v > 2147483647) return false;
        n = static_cast<int>(v);
        ++p;
        return true;
    };
    while (p < end) {
        int id = 0, recordNumber = 0;
        if (!number(id) || p == end || !number(recordNumber)) return false;
        pairs.emplace_back(id, recordNumber);
    }
    return !pairs.empty();
}

// Whether `text` begins with `prefix` (a table id and its separator, a few characters).
bool StartsWithText(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (text[i] != prefix[i]) return false;
    return true;
}

// A free index record: "idx", blanks around it allowed.
bool FreeIndexRecord(std::string_view text) {
    if (text == "idx") return true;
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text == "idx";
}

}  // namespace

const RepositoryCatalogue& Engine::Catalogue() {
    if (!catalogueRead_) {
        catalogue_ = ReadCatalogue(file_);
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
    // A pair of a table the catalogue has never held names a row some table lost; only a catalogue
    // that reads whole says which tables there are.
    const RepositoryCatalogue& catalogue = Catalogue();
    std::vector<char> known(2048, 0);
    const bool judge = catalogue.damaged.empty();
    for (const CatalogueTable& t : catalogue.tables)
        if (t.id >= 0 && t.id < 2048) known[static_cast<size_t>(t.id)] = 1;
    for (const int id : catalogue.dropped)
        if (id >= 0 && id < 2048) known[static_cast<size_t>(id)] = 1;
    // A record named by two pairs is answered twice, and the row one of them should name is lost.
    std::vector<char> named(static_cast<size_t>(n) + 1, 0);
    // Every record up to the end marker: a used record behind a free one still names its rows.
    std::vector<std::pair<int, int>> pairs;
    // The pairs of one table come in runs: its lists are looked up once a run.
    int lastId = -1;
    std::vector<int>* rows = nullptr;
    int* highest = nullptr;
    for (int r = 1; r < end; ++r) {
        const std::optional<std::string_view> text = file_.IntactText(r);
        if (text && FreeIndexRecord(*text)) continue;
        if (!text || !ReadPairs(*text, pairs)) {
            index_.damaged.push_back(r + 1);
            continue;
        }
        bool stray = false;
        for (const auto& [id, recordNumber] : pairs) {
            if (judge && (id >= 2048 || !known[static_cast<size_t>(id)])) stray = true;
            if (recordNumber >= 1 && recordNumber <= n) {
                char& seen = named[static_cast<size_t>(recordNumber)];
                if (seen) index_.twice.push_back(recordNumber);
                seen = 1;
            }
            if (id != lastId) {
                lastId = id;
                rows = &index_.rows[id];
                highest = &index_.highest[id];
            }
            rows->push_back(recordNumber);
            *highest = std::max(*highest, recordNumber);
        }
        if (stray) index_.strays.push_back(r + 1);
    }
    std::sort(index_.twice.begin(), index_.twice.end());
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

int Engine::DamagedCatalogueRecord() {
    const RepositoryCatalogue& catalogue = Catalogue();
    return catalogue.damaged.empty() ? 0 : catalogue.damaged.front();
}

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
    for (const CatalogueTable& e : Catalogue().tables) {
        if (e.name != name) continue;
        colname_ = e.columns;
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

void Engine::get_rows(const std::string& name) { ReadRows(name, nullptr); }

long Engine::PassRows(const std::string& name, const std::function<void(std::string_view)>& visit) {
    return ReadRows(name, &visit);
}

long Engine::ReadRows(const std::string& name, const std::function<void(std::string_view)>* visit) {
    rows_.clear();
    rowRecords_.clear();
    damage_.clear();
    getstru(name);
    if (!tableId_) return 0;
    long read = 0;
    const int firstData = FirstDataRecord();
    const IndexScan& index = Index();
    const auto pairs = index.rows.find(tableId_);
    static const std::vector<int> none;
    const std::vector<int>& records = pairs == index.rows.end() ? none : pairs->second;
    const std::string prefix = std::to_string(tableId_) + "~";
    std::vector<ColumnKind> columns;
    for (const ColumnDef& c : Columns()) columns.push_back(c.Kind());
    auto say = [&](const std::string& what) {
        if (damage_.empty()) damage_ = "-> error: damaged " + what;
    };
    RecordPass pass(file_);
    for (const int recordNumber : records) {
        // A row of the table, or one already marked deleted: a damaged index may name the header, a
        // catalogue record or another table's row.
        const bool inFile = recordNumber - 1 >= firstData && recordNumber <= file_.RecordCount();
        if (!inFile) {
            say("index of " + name + ": record " + std::to_string(recordNumber) +
                (recordNumber > file_.RecordCount()
                     ? " is past the end of the file (" + std::to_string(file_.RecordCount()) + " records)"
                     : " is not a row of " + name));
            continue;
        }
        // A changed byte: the record's check value fails, or its form does not read.
        bool sealed = false;
        const std::optional<std::string_view> intact = visit ? pass.IntactText(recordNumber - 1, &sealed)
                                                             : file_.IntactText(recordNumber - 1, &sealed);
        if (!intact) {
            say("row of " + name + ": record " + std::to_string(recordNumber) + " cannot be read");
            continue;
        }
        const std::string_view text = *intact;
        if (text == "99") continue;
        if (!StartsWithText(text, prefix)) {
            say("index of " + name + ": record " + std::to_string(recordNumber) + " is not a row of " + name);
            continue;
        }
        const std::string_view row = text.substr(prefix.size());
        // A NUL or a line break written into a row without a check value ends its text early: fewer
        // values than the table's columns, or its last char value without its closing quote. A row
        // whose check value holds is as this engine wrote it, every value in its column.
        if (!sealed) {
            if (const std::string shape = RowShape(row, columns); !shape.empty()) {
                say("row of " + name + ": record " + std::to_string(recordNumber) + " " + shape);
                continue;
            }
        }
        ++read;
        if (visit) {
            if (*visit) (*visit)(row);
            continue;
        }
        rows_.push_back(row);
        rowRecords_.push_back(recordNumber);
    }
    // A record two pairs name: the table answers it twice and has lost the row the other named.
    if (!index.twice.empty()) {
        for (const int recordNumber : records) {
            if (!std::binary_search(index.twice.begin(), index.twice.end(), recordNumber)) continue;
            say("index of " + name + ": record " + std::to_string(recordNumber) + " is named by two pairs");
            break;
        }
    }
    // The pairs of an index record that does not read, or that names a table that never was, are
    // lost: a row of the table that no pair names may be one of them. Without such a row the table
    // lost nothing.
    if (damage_.empty() && (!index.damaged.empty() || !index.strays.empty())) {
        std::vector<char> named(static_cast<size_t>(file_.RecordCount()) + 1, 0);
        for (const int recordNumber : records) {
            if (recordNumber >= 1 && recordNumber <= file_.RecordCount())
                named[static_cast<size_t>(recordNumber)] = 1;
        }
        const std::string why = index.damaged.empty() || (!index.strays.empty() &&
                                                          index.strays.front() < index.damaged.front())
                                    ? " names a table that does not exist"
                                    : " cannot be read";
        const int at = why == " cannot be read" ? index.damaged.front() : index.strays.front();
        for (int r = firstData; r < file_.RecordCount() && damage_.empty(); ++r) {
            if (!named[static_cast<size_t>(r) + 1] && file_.TextStartsWith(r, prefix))
                say("index of " + name + ": index record " + std::to_string(at) + why);
        }
    }
    if (!damage_.empty()) {
        rows_.clear();
        rowRecords_.clear();
    }
    damageOf_[tableId_] = damage_;
    return read;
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
    PassRows(name, nullptr);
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
    for (const CatalogueTable& e : Catalogue().tables) {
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
        if (!t.empty() && static_cast<int>(t.size() + pair.size()) <= kIndexFill) return r;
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
    if (!index.strays.empty() || !index.twice.empty()) {
        why = "-> error: damaged index: " +
              (index.strays.empty() ? "record " + std::to_string(index.twice.front()) + " is named by two pairs"
                                    : "index record " + std::to_string(index.strays.front()) +
                                          " names a table that does not exist") +
              ", so the index is not rebuilt";
        return false;
    }
    if (const std::string past = PairsPastTheEnd(); !past.empty()) {
        why = past;
        return false;
    }
    const int firstData = FirstDataRecord();
    const int idxEnd = index.end;
    if (idxEnd < 1 || idxEnd >= file_.RecordCount()) {
        why = "-> error: the index holds no room for another row";
        return false;
    }
    std::vector<int> tables;
    for (const CatalogueTable& e : Catalogue().tables) tables.push_back(e.id);
    // The pairs kept, in index order: the records in file order, the pairs in each in their order.
    std::vector<std::pair<int, int>> kept, pairs;
    for (int r = 1; r < idxEnd; ++r) {
        if (FreeIndexRecord(file_.Text(r)) || !ReadPairs(file_.Text(r), pairs)) continue;
        for (const auto& [id, recordNumber] : pairs) {
            if (std::find(tables.begin(), tables.end(), id) == tables.end()) continue;
            if (recordNumber - 1 >= firstData && file_.Text(recordNumber - 1) == "99") continue;
            kept.emplace_back(id, recordNumber);
        }
    }
    // The pairs packed into index records, the records after the index moved by `shift`.
    auto pack = [&](int shift) {
        std::vector<std::string> records;
        std::string current;
        for (const auto& [id, recordNumber] : kept) {
            const int moved = recordNumber - 1 >= idxEnd ? recordNumber + shift : recordNumber;
            const std::string pair = std::to_string(id) + "," + std::to_string(moved) + ",";
            if (current.size() + pair.size() > static_cast<size_t>(kIndexFill)) {
                records.push_back(current);
                current.clear();
            }
            current += pair;
        }
        if (!current.empty()) records.push_back(current);
        return records;
    };
    // The index grows when what it keeps would leave less than a quarter of it free, so that a run
    // of inserts rebuilds it once in a while, not once an insert: twice its size each time.
    const int oldCount = idxEnd - 1;
    int count = oldCount;
    std::vector<std::string> records;
    for (;;) {
        records = pack(count - oldCount);
        const size_t pairSize = 6 + std::to_string(file_.RecordCount() + (count - oldCount) + newPairs).size();
        const long perRecord = static_cast<long>(kIndexFill / pairSize);
        const long used = static_cast<long>(records.size()) + (newPairs + perRecord - 1) / perRecord;
        if (used <= count - count / 4) break;
        if (count > (1 << 28)) {
            why = "-> error: the index holds no room for another row";
            return false;
        }
        count *= 2;
    }
    // The header is carried into the new file as text and sealed there afresh: one that fails its
    // check would come out vouched for.
    if (!file_.Intact(0)) {
        why = "-> error: damaged header, record 1 cannot be read, so the index is not rebuilt";
        return false;
    }
    std::vector<std::string> head = {std::string(file_.Text(0))};
    for (int r = 0; r < count; ++r) head.push_back(r < static_cast<int>(records.size()) ? records[r] : "idx");
    const Status rewritten = file_.Rewrite(head, idxEnd);
    // A rewrite that failed after its rename has still changed the file: it is read again.
    ForgetCatalogue();
    ForgetIndex();
    firstData_ = -1;
    if (!rewritten.ok()) {
        why = "-> error: the index could not be rebuilt: " + rewritten.message();
        return false;
    }
    Log("index rebuilt: " + std::to_string(records.size()) + " of " + std::to_string(count) +
        " records in use");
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
    if (file_.RecordCount() == 0 || !file_.Intact(0))
        return Say("-> error: damaged header, record 1 cannot be read");
    mdata_.emplace_back(file_.Text(0));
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
