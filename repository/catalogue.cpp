// Catalogue and index operations of the engine: finding a table and its columns, reading a table's
// rows through the index, finding room for an index pair, the system tables and the header record.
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
    return !name.empty();
}

}  // namespace

void Engine::getstru(const std::string& name) {
    colname_.clear();
    coltype_.clear();
    colLen_.clear();
    nulltype_.clear();
    tableId_ = 0;
    if (name.empty()) return;

    // Only table records are candidates: a name that occurs inside a column record ("port" in the
    // columns of kvo_dsns) must not pick that table. An exact name wins; otherwise, as callers rely on,
    // the last table in slot order whose name contains the text ("qj_bnr" finds qj_bnr_sqlsyb).
    int exactId = 0;
    int partId = 0;
    int colSection = -1;
    const std::vector<std::string>& texts = file_.Texts();
    for (size_t r = 0; r < texts.size(); ++r) {
        const std::string& t = texts[r];
        if (t == "sysobjend") {
            colSection = static_cast<int>(r) + 1;
            break;
        }
        int id = 0;
        std::string tableName;
        if (!ParseTableRecord(t, id, tableName)) continue;
        if (tableName == name) exactId = id;
        if (Contains(tableName, name)) partId = id;
    }
    const int candidate = exactId ? exactId : partId;
    if (!candidate || colSection < 0) return;

    const std::string key = "103" + std::to_string(candidate);
    for (size_t r = static_cast<size_t>(colSection); r < texts.size(); ++r) {
        const std::string& t = texts[r];
        if (t == "syscolend") break;
        if (t.size() < 7 || t.compare(0, 7, key) != 0) continue;
        std::vector<std::string> pieces = SplitBlanks(t.size() > 8 ? t.substr(8) : std::string());
        for (size_t i = 0; i + 4 < pieces.size(); i += 5) {
            colname_.push_back(pieces[i + 1]);
            coltype_.push_back(pieces[i + 2]);
            colLen_.push_back(pieces[i + 3]);
            nulltype_.push_back(pieces[i + 4]);
        }
        tableId_ = candidate;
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

std::vector<std::pair<int, int>> Engine::IndexPairs() const {
    std::vector<std::pair<int, int>> pairs;
    for (const std::string& text : idxlist_) {
        std::vector<std::string> items = SplitCommaText(text);
        for (size_t i = 0; i + 1 < items.size(); i += 2)
            pairs.emplace_back(ToInt(items[i]), ToInt(items[i + 1]));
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
    getstru(name);
    if (!tableId_) return;
    ReadIndex();
    const int firstData = FirstDataRecord();
    for (const auto& [id, recordNumber] : IndexPairs()) {
        if (id != tableId_) continue;
        if (!IsRowOfTable(recordNumber, tableId_, firstData)) continue;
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
