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

struct TableEntry {
    int id = 0;
    std::string name;
    int record = -1;        // 0-based
    int columnRecord = -1;  // 0-based; -1 while none was found
};

struct Catalogue {
    std::vector<TableEntry> tables;  // the entries that read, each with its column record
    int damaged = 0;                 // 1-based number of the first record that does not read; 0: none
};

// Walks the catalogue in its order: markers, system entries, the table slots (slot k holds id 1000+k,
// free or dropped), the column slots. Goes on past a damaged record where it can, so that the tables
// that read are still served.
Catalogue ScanCatalogue(const std::vector<std::string>& texts) {
    Catalogue c;
    const int n = static_cast<int>(texts.size());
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
            if (r >= n || !SystemEntry(texts[r])) damage(r);
        }
        return true;
    };
    int r = 1;
    while (r < n && texts[r] != "idxend") ++r;
    if (!nextSection(r)) return c;
    std::vector<TableEntry> entries;
    for (int slot = 0; r < n && texts[r] != "sysobjend"; ++r, ++slot) {
        const std::string& t = texts[r];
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
    for (; r < n && texts[r] != "syscolend"; ++r) {
        const std::string& t = texts[r];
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
    if (r >= n || r + 1 >= n || texts[r + 1] != "datarows") damage(r + 1);
    // A table entry without its columns, where no column record was found damaged: the entry is.
    for (const TableEntry& e : entries) {
        if (e.columnRecord < 0)
            damage(e.record);
        else
            c.tables.push_back(e);
    }
    return c;
}

}  // namespace

int Engine::DamagedCatalogueRecord() const { return ScanCatalogue(file_.Texts()).damaged; }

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
    const Catalogue catalogue = ScanCatalogue(file_.Texts());
    for (const TableEntry& e : catalogue.tables) {
        if (e.name != name) continue;
        const std::string& t = file_.Text(e.columnRecord);
        std::vector<std::string> pieces = SplitBlanks(t.substr(8));
        for (size_t i = 0; i + 4 < pieces.size(); i += 5) {
            colname_.push_back(pieces[i + 1]);
            coltype_.push_back(pieces[i + 2]);
            colLen_.push_back(pieces[i + 3]);
            nulltype_.push_back(pieces[i + 4]);
        }
        tableId_ = e.id;
        return;
    }
}

void Engine::ReadIndex() {
    idxlist_.clear();
    const std::vector<std::string>& texts = file_.Texts();
    // Stops at the first free record, or at the end marker when every index record is in use.
    for (size_t r = 1; r < texts.size(); ++r) {
        if (texts[r] == "idx" || texts[r] == "idxend") break;
        idxlist_.push_back(texts[r]);
    }
}

std::vector<std::pair<int, int>> Engine::IndexPairs(bool skipUnreadable) const {
    std::vector<std::pair<int, int>> pairs;
    for (const std::string& text : idxlist_) {
        std::vector<std::string> items = SplitCommaText(text);
        for (size_t i = 0; i + 1 < items.size(); i += 2) {
            if (skipUnreadable && (!IsInt32(items[i]) || !IsInt32(items[i + 1]))) continue;
            pairs.emplace_back(ToInt(items[i]), ToInt(items[i + 1]));
        }
    }
    return pairs;
}

int Engine::FirstDataRecord() const {
    const std::vector<std::string>& texts = file_.Texts();
    for (size_t r = 0; r < texts.size(); ++r) {
        if (texts[r] == "datarows") return static_cast<int>(r + 1);
    }
    return static_cast<int>(texts.size());
}

bool Engine::IsRowOfTable(int recordNumber, int tableId, int firstDataRecord) const {
    if (recordNumber - 1 < firstDataRecord || recordNumber > file_.RecordCount()) return false;
    const std::string& text = file_.Text(recordNumber - 1);
    if (text == "99") return true;
    const std::string id = std::to_string(tableId);
    return text.size() > id.size() && text.compare(0, id.size(), id) == 0 && text[id.size()] == '~';
}

void Engine::SayForeignRecord(int recordNumber, const std::string& table) {
    Log("index names record " + std::to_string(recordNumber) + " outside " + table);
    Say("Damaged index: record " + std::to_string(recordNumber) + " is not a row of " + table +
        ", left unchanged");
}

void Engine::get_rows(const std::string& name) {
    rows_.clear();
    damage_.clear();
    getstru(name);
    if (!tableId_) return;
    ReadIndex();
    const int firstData = FirstDataRecord();
    for (const auto& [id, recordNumber] : IndexPairs()) {
        if (id != tableId_) continue;
        if (!IsRowOfTable(recordNumber, tableId_, firstData)) {
            if (!damage_.empty()) continue;
            damage_ = "-> error: damaged index of " + name + ": record " + std::to_string(recordNumber);
            damage_ += recordNumber > file_.RecordCount()
                           ? " is past the end of the file (" + std::to_string(file_.RecordCount()) + " records)"
                           : " is not a row of " + name;
            continue;
        }
        const std::string& text = file_.Text(recordNumber - 1);
        if (text == "99") continue;
        size_t p = text.find('~');
        rows_.push_back(p == std::string::npos ? std::string() : text.substr(p + 1));
    }
}

int Engine::FindIndexRoom(const std::string& pair) const {
    const std::vector<std::string>& texts = file_.Texts();
    for (size_t r = 1; r < texts.size(); ++r) {
        const std::string t = Trim(texts[r]);
        if (t == "idx") return static_cast<int>(r);
        if (t == "idxend") return -1;
        // Filled only while the text and its NUL stay inside the record.
        if (!t.empty() && static_cast<int>(t.size() + pair.size()) <= MaxRecordText)
            return static_cast<int>(r);
    }
    return -1;
}

bool Engine::ReorganiseIndex(const std::string& newPair, std::string& why) {
    // Pairs of a table whose entry cannot be read would look like a dropped table's.
    if (const int damaged = DamagedCatalogueRecord()) {
        why = "-> error: damaged catalogue, record " + std::to_string(damaged) + " cannot be read";
        return false;
    }
    const std::vector<std::string>& texts = file_.Texts();
    std::vector<int> tables;
    for (const TableEntry& e : ScanCatalogue(texts).tables) tables.push_back(e.id);
    int idxEnd = 0;
    while (idxEnd < static_cast<int>(texts.size()) && texts[idxEnd] != "idxend") ++idxEnd;
    const int firstData = FirstDataRecord();
    ReadIndex();
    std::vector<std::string> records;
    std::string current;
    for (const auto& [id, recordNumber] : IndexPairs()) {
        if (std::find(tables.begin(), tables.end(), id) == tables.end()) continue;
        if (recordNumber > file_.RecordCount()) continue;
        if (recordNumber - 1 >= firstData && file_.Text(recordNumber - 1) == "99") continue;
        const std::string pair = std::to_string(id) + "," + std::to_string(recordNumber) + ",";
        if (current.size() + pair.size() > static_cast<size_t>(MaxRecordText)) {
            records.push_back(current);
            current.clear();
        }
        current += pair;
    }
    // Room for the pair that asked for the rebuild, or the file is left as it is.
    if (current.size() + newPair.size() > static_cast<size_t>(MaxRecordText)) {
        records.push_back(current);
        current.clear();
    }
    current += newPair;
    records.push_back(current);
    records.back().resize(records.back().size() - newPair.size());
    if (records.back().empty()) records.back() = "idx";
    if (idxEnd < 1 || static_cast<int>(records.size()) > idxEnd - 1) {
        why = "-> error: the index holds no room for another row";
        return false;
    }
    std::vector<std::string> out = texts;
    for (int r = 1; r < idxEnd; ++r) out[r] = r - 1 < static_cast<int>(records.size()) ? records[r - 1] : "idx";
    if (Status s = file_.ReplaceAll(out); !s.ok()) {
        why = "-> error: the index could not be rebuilt: " + s.message();
        return false;
    }
    Log("index rebuilt: " + std::to_string(records.size()) + " records in use");
    return true;
}

void Engine::get_systable(const std::string& name) {
    rows_.clear();
    systable_.clear();
    bool slotsSeen = false;
    bool afterSlots = false;
    std::string number;
    std::string datarow;
    for (const std::string& t : file_.Texts()) {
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
    if (!datarow.empty()) rows_ = SplitAll(datarow, '~');
}

void Engine::get_repo() {
    mdata_.clear();
    if (file_.RecordCount() > 0) mdata_.push_back(file_.Text(0));
}

int Engine::RecordOfSlot(const std::string& text) const {
    const std::vector<std::string>& texts = file_.Texts();
    for (size_t r = 0; r < texts.size(); ++r) {
        if (texts[r] == text) return static_cast<int>(r);
    }
    return -1;
}

}  // namespace kvo
