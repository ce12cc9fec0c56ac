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

std::vector<int> IndexScan::RecordsOf(int id) const {
    std::vector<int> of;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) of.push_back(records[i]);
    return of;
}

int Engine::IndexEnd() {
    if (indexEnd_ < 0) indexEnd_ = FindIndexEnd(file_);
    return indexEnd_;
}

IndexScan& Engine::Index() {
    if (indexRead_) return index_;
    index_ = IndexScan();
    const int n = file_.RecordCount();
    const int end = IndexEnd();
    // A pair of a table the catalogue has never held names a row some table lost; only a catalogue
    // that reads whole says which tables there are.
    const RepositoryCatalogue& catalogue = Catalogue();
    std::vector<char> known(2048, 0);
    const bool judge = catalogue.frame == 0;
    for (const int id : catalogue.held)
        if (id >= 0 && id < 2048) known[static_cast<size_t>(id)] = 1;
    for (const int id : catalogue.dropped)
        if (id >= 0 && id < 2048) known[static_cast<size_t>(id)] = 1;
    // A record named by two pairs is answered twice, and the row one of them should name is lost.
    std::vector<char> named(static_cast<size_t>(n) + 1, 0);
    // Every record up to the end marker: a used record behind a free one still names its rows.
    std::vector<std::pair<int, int>> pairs;
    // Room for the pairs of full records at once, so that no pair is copied as the lists grow; only
    // what is filled is touched.
    index_.ids.reserve(static_cast<size_t>(end) * (kIndexFill / 9));
    index_.records.reserve(static_cast<size_t>(end) * (kIndexFill / 9));
    // The pairs of one table come in runs: its highest record is looked up once a run.
    int lastId = -1;
    int* highest = nullptr;
    // Each record once, its pairs taken out of it: the index is read a block at a time, not kept.
    RecordPass pass(file_);
    for (int r = 1; r < end; ++r) {
        const std::optional<std::string_view> text = pass.IntactText(r);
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
                highest = &index_.highest[id];
            }
            index_.ids.push_back(id);
            index_.records.push_back(recordNumber);
            *highest = std::max(*highest, recordNumber);
        }
        if (stray) index_.strays.push_back(r + 1);
    }
    std::sort(index_.twice.begin(), index_.twice.end());
    indexRead_ = true;
    return index_;
}

void Engine::ForgetCatalogue() { catalogueRead_ = false; }

void Engine::ForgetIndex() {
    indexRead_ = false;
    indexEnd_ = -1;
    fill_ = -1;
    tailChecked_ = false;
    tailDamage_.clear();
}

int Engine::DamagedCatalogueRecord() {
    const RepositoryCatalogue& catalogue = Catalogue();
    return catalogue.nameless.empty() ? 0 : catalogue.nameless.front();
}

void Engine::SayDamagedCatalogue(int recordNumber) {
    Say("-> error: damaged catalogue, record " + std::to_string(recordNumber) + " cannot be read");
}

bool Engine::SayBrokenTable(const std::string& name) {
    const RepositoryCatalogue::Broken* broken = Catalogue().FindBroken(name);
    if (broken)
        Say("-> error: damaged catalogue, table " + name + ": record " + std::to_string(broken->record) +
            " cannot be read");
    return broken != nullptr;
}

bool Engine::FindTable(const std::string& name) {
    getstru(name);
    if (tableId_) return true;
    if (SayBrokenTable(name)) return false;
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
    // The marker follows the catalogue, which follows the index.
    for (int r = IndexEnd(); r < file_.RecordCount(); ++r) {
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

long Engine::PassRows(const std::string& name, const RowVisit& visit) {
    damage_.clear();
    getstru(name);
    if (!tableId_) return 0;
    long read = 0;
    const int firstData = FirstDataRecord();
    const IndexScan& index = Index();
    const std::vector<int> records = index.RecordsOf(tableId_);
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
        const std::optional<std::string_view> intact = pass.IntactText(recordNumber - 1, &sealed);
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
        if (visit) visit(row, recordNumber);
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
    return read;
}

std::string Engine::PastTheEnd(int tableId, int recordNumber) {
    std::string name = std::to_string(tableId);
    for (const CatalogueTable& e : Catalogue().tables)
        if (e.id == tableId) name = e.name;
    return "-> error: damaged index of " + name + ": record " + std::to_string(recordNumber) +
           " is past the end of the file (" + std::to_string(file_.RecordCount()) + " records)";
}

std::string Engine::PairsPastTheEnd() {
    const IndexScan& index = Index();
    for (const CatalogueTable& e : Catalogue().tables) {
        const auto highest = index.highest.find(e.id);
        if (highest == index.highest.end() || highest->second <= file_.RecordCount()) continue;
        // The first of its pairs past the end, as a read of the table says it.
        for (const int recordNumber : index.RecordsOf(e.id))
            if (recordNumber > file_.RecordCount()) return PastTheEnd(e.id, recordNumber);
    }
    return std::string();
}

std::string Engine::PairsPastTheEndAtTheTail() {
    if (tailChecked_) return tailDamage_;
    tailChecked_ = true;
    // The last index record in use that reads: the first free one's neighbour, or an earlier one
    // where that one does not read.
    std::vector<std::pair<int, int>> pairs;
    for (int r = FirstFreeIndexRecord() - 1; r >= 1; --r) {
        const std::optional<std::string_view> text = file_.IntactText(r);
        if (!text || !ReadPairs(*text, pairs)) continue;
        // A dropped table's pairs name no row anyone reads.
        const RepositoryCatalogue& catalogue = Catalogue();
        for (const auto& [id, recordNumber] : pairs) {
            if (recordNumber <= file_.RecordCount()) continue;
            if (std::none_of(catalogue.tables.begin(), catalogue.tables.end(),
                             [id = id](const CatalogueTable& t) { return t.id == id; }))
                continue;
            tailDamage_ = PastTheEnd(id, recordNumber);
            break;
        }
        break;
    }
    return tailDamage_;
}

int Engine::FirstFreeIndexRecord() {
    // Records in use come first and free ones after them; one that does not read counts as in use.
    int low = 1, high = IndexEnd();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const std::optional<std::string_view> text = file_.IntactText(middle);
        if (text && FreeIndexRecord(*text)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

int Engine::FindIndexRoom(const std::string& pair) {
    const int end = IndexEnd();
    if (fill_ < 0) fill_ = std::max(1, FirstFreeIndexRecord() - 1);
    // New pairs are never shorter than earlier ones (their record numbers grow): a record passed
    // over for want of room is never looked at again.
    std::vector<std::pair<int, int>> pairs;
    for (; fill_ < end; ++fill_) {
        // One that does not read is never written: its pairs would be sealed as they read now.
        const std::optional<std::string_view> t = file_.IntactText(fill_);
        if (!t) continue;
        if (FreeIndexRecord(*t)) return fill_;
        // Filled only while the text and its NUL stay inside the record.
        if (static_cast<int>(t->size() + pair.size()) <= kIndexFill && ReadPairs(*t, pairs)) return fill_;
    }
    return -1;
}

bool Engine::ReorganiseIndex(int newPairs, std::string& why) {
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
    const int idxEnd = IndexEnd();
    if (idxEnd < 1 || idxEnd >= file_.RecordCount()) {
        why = "-> error: the index holds no room for another row";
        return false;
    }
    // Pairs of a table whose entry or columns cannot be read are kept with the others.
    const std::vector<int>& tables = Catalogue().held;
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

std::string Engine::get_systable(const std::string& name) {
    systypes_.clear();
    systable_.clear();
    bool slotsSeen = false;
    bool afterSlots = false;
    std::string number;
    std::string datarow;
    // The first record met that fails its check: it may be the one looked for.
    int damaged = 0;
    // The system tables' entries follow the index.
    for (int r = IndexEnd(); r < file_.RecordCount(); ++r) {
        if (!file_.Intact(r)) {
            if (!damaged) damaged = r + 1;
            continue;
        }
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
    if (!datarow.empty()) {
        systypes_ = SplitAll(datarow, '~');
        return std::string();
    }
    if (damaged)
        return "-> error: damaged row of " + name + ": record " + std::to_string(damaged) + " cannot be read";
    return std::string();
}

void Engine::get_repo() {
    mdata_.clear();
    if (file_.RecordCount() == 0 || !file_.Intact(0))
        return Say("-> error: damaged header, record 1 cannot be read");
    mdata_.emplace_back(file_.Text(0));
}

int Engine::RecordOfSlot(const std::string& text) {
    // The slots are in the catalogue, after the index and before the data rows.
    for (int r = IndexEnd(); r < file_.RecordCount(); ++r) {
        const std::string_view t = file_.Text(r);
        if (t == text) return r;
        if (t == "datarows") break;
    }
    return -1;
}

}  // namespace kvo
