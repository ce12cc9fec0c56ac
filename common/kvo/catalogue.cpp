#include "common/kvo/catalogue.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <unordered_map>

#include "common/kvo/recordfile.h"
#include "common/kvo/repotables.h"

namespace {

bool Digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// "101 sysdatabases", "103 id colid name type len isnull" and the like: a system table's entry in
// either section (not compared exactly, as older files may word them otherwise).
bool SystemEntry(const std::string& t) {
    return t.size() > 4 && t.compare(0, 2, "10") == 0 && t[2] >= '1' && t[2] <= '5' && t[3] == ' ' &&
           std::none_of(t.begin(), t.end(), [](unsigned char c) { return (c < 32) || c == 127; });
}

// "102" + the slot's id + blank + name + " T 1"; the name holds no blank or control byte.
bool TableRecord(const std::string& t, int slotId, std::string& name) {
    if (t.size() < 13 || t.compare(0, 3, "102") != 0 || t.compare(3, 4, std::to_string(slotId)) != 0 ||
        t[7] != ' ' || t.compare(t.size() - 4, 4, " T 1") != 0)
        return false;
    name = t.substr(8, t.size() - 12);
    return !name.empty() && std::none_of(name.begin(), name.end(), [](unsigned char c) { return c <= 32 || c == 127; });
}

// "103" + four digits + blank, then groups of number (counting from 1), name, type, length and null
// flag.
bool ColumnRecord(const std::string& t, int& id, CatalogueTable& columns) {
    if (t.size() < 8 || t.compare(0, 3, "103") != 0 || t[7] != ' ') return false;
    const std::string digits = t.substr(3, 4);
    if (!Digits(digits)) return false;
    std::vector<std::string> pieces;
    std::istringstream words(t.substr(8));
    for (std::string p; words >> p;) pieces.push_back(p);
    if (pieces.empty() || pieces.size() % 5 != 0) return false;
    columns.columns.clear();
    columns.types.clear();
    columns.lengths.clear();
    columns.nulls.clear();
    for (size_t i = 0; i < pieces.size(); i += 5) {
        const std::string type = Lower(pieces[i + 2]);
        if (pieces[i] != std::to_string(i / 5 + 1) ||
            (type != "char" && type != "int" && type != "double" && type != "float") ||
            !Digits(pieces[i + 3]) || pieces[i + 3].size() > 9 || (pieces[i + 4] != "0" && pieces[i + 4] != "1"))
            return false;
        columns.columns.push_back(pieces[i + 1]);
        columns.types.push_back(pieces[i + 2]);
        columns.lengths.push_back(pieces[i + 3]);
        columns.nulls.push_back(pieces[i + 4]);
    }
    id = std::stoi(digits);
    return true;
}

}  // namespace

const CatalogueTable* RepositoryCatalogue::Find(const std::string& name) const {
    for (const CatalogueTable& t : tables)
        if (t.name == name) return &t;
    return nullptr;
}

const RepositoryCatalogue::Broken* RepositoryCatalogue::FindBroken(const std::string& name) const {
    for (const Broken& t : broken)
        if (t.name == name) return &t;
    return nullptr;
}

const CatalogueTable* RepositoryCatalogue::FindUnfinished(const std::string& name) const {
    for (const CatalogueTable& t : unfinished)
        if (t.name == name) return &t;
    return nullptr;
}

int FindIndexEnd(const kvo::RecordFile& file) {
    const int count = file.RecordCount();
    std::vector<long> places;
    for (const long first : {500L, 10000L})
        for (long size = first; size + 1 < count; size *= 2) places.push_back(size + 1);
    std::sort(places.begin(), places.end());
    for (const long r : places)
        if (file.Text(static_cast<int>(r)) == "idxend") return static_cast<int>(r);
    for (int r = 1; r < count; ++r)
        if (file.Text(r) == "idxend") return r;
    return count;
}

RepositoryCatalogue ReadCatalogue(const kvo::RecordFile& file) {
    RepositoryCatalogue out;
    const int count = file.RecordCount();
    const auto damaged = [&out](int index) { out.damaged.push_back(index + 1); };
    // Damage of the frame: no table can be found without it.
    const auto frame = [&](int index) {
        damaged(index);
        if (!out.frame) out.frame = index + 1;
    };
    const auto finish = [&out] {
        std::sort(out.damaged.begin(), out.damaged.end());
        out.damaged.erase(std::unique(out.damaged.begin(), out.damaged.end()), out.damaged.end());
        std::sort(out.nameless.begin(), out.nameless.end());
        std::sort(out.held.begin(), out.held.end());
        return out;
    };
    // A record's text, empty for one whose check value fails: it is then none of the forms.
    const auto text = [&](int r) { return file.Intact(r) ? std::string(file.Text(r)) : std::string(); };
    const auto find = [&](const char* marker, int from) {
        for (int r = std::max(from, 0); r < count; ++r)
            if (file.Text(r) == marker) {
                if (!file.Intact(r)) frame(r);
                return r;
            }
        return count;
    };
    const int idxEnd = FindIndexEnd(file);
    if (idxEnd < count && !file.Intact(idxEnd)) frame(idxEnd);
    if (idxEnd == count) {
        frame(count);
        return finish();
    }
    // The five system entries, then the table slots, each "sysobjid<id>" while free.
    for (int r = idxEnd + 1; r <= idxEnd + 5 && r < count; ++r)
        if (!SystemEntry(text(r))) frame(r);
    const int objEnd = find("sysobjend", idxEnd + 6);
    if (objEnd == count) {
        frame(count);
        out.tables.clear();
        return finish();
    }
    std::map<int, size_t> tableAt;
    std::vector<int> free, unread;  // slot ids
    for (int r = idxEnd + 6, slotId = 1000; r < objEnd; ++r, ++slotId) {
        const std::string t = text(r);
        std::string name;
        if (TableRecord(t, slotId, name)) {
            tableAt[slotId] = out.tables.size();
            CatalogueTable table;
            table.id = slotId;
            table.name = name;
            table.record = r + 1;
            out.tables.push_back(table);
            out.held.push_back(slotId);
        } else if (t == "10299") {
            out.dropped.push_back(slotId);
        } else if (t == "sysobjid" + std::to_string(slotId)) {
            free.push_back(slotId);
        } else {
            damaged(r);
            out.nameless.push_back(r + 1);
            out.held.push_back(slotId);
            unread.push_back(slotId);
        }
    }
    const auto among = [](const std::vector<int>& ids, int id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    for (int r = objEnd + 1; r <= objEnd + 5 && r < count; ++r)
        if (!SystemEntry(text(r))) frame(r);
    const int colEnd = find("syscolend", objEnd + 6);
    if (colEnd == count) {
        frame(count);
        out.tables.clear();
        return finish();
    }
    std::vector<bool> hasColumns(out.tables.size(), false);
    std::vector<int> claimedTwice(out.tables.size(), 0);
    int columnDamaged = 0;  // the first column record that does not read
    for (int r = objEnd + 6; r < colEnd; ++r) {
        const std::string t = text(r);
        int id = 0;
        CatalogueTable columns;
        if (ColumnRecord(t, id, columns)) {
            const auto table = tableAt.find(id);
            if (table == tableAt.end()) {
                // What a drop an earlier engine was stopped in left: the table's entry marked, its
                // columns not yet. Of a slot that does not read, that slot says the damage.
                if (among(out.dropped, id) || among(unread, id)) continue;
                damaged(r);
                out.nameless.push_back(r + 1);
                continue;
            }
            if (hasColumns[table->second]) {
                damaged(r);
                if (!claimedTwice[table->second]) claimedTwice[table->second] = r + 1;
                continue;
            }
            hasColumns[table->second] = true;
            CatalogueTable& owner = out.tables[table->second];
            owner.columns = std::move(columns.columns);
            owner.types = std::move(columns.types);
            owner.lengths = std::move(columns.lengths);
            owner.nulls = std::move(columns.nulls);
            owner.columnRecord = r + 1;
        } else if (t != "10399" && t != "syscolid") {
            damaged(r);
            if (!columnDamaged) columnDamaged = r + 1;
        }
    }
    if (colEnd + 1 >= count || text(colEnd + 1) != "datarows") frame(colEnd + 1);
    // A table without its columns: a damaged column record may be the missing one; with none, the
    // table is a create that never finished.
    std::vector<CatalogueTable> whole;
    for (size_t i = 0; i < out.tables.size(); ++i) {
        CatalogueTable& t = out.tables[i];
        if (claimedTwice[i]) {
            out.broken.push_back({t.id, t.name, claimedTwice[i]});
        } else if (hasColumns[i]) {
            whole.push_back(std::move(t));
        } else if (columnDamaged) {
            out.broken.push_back({t.id, t.name, columnDamaged});
        } else {
            out.unfinished.push_back(std::move(t));
        }
    }
    out.tables = std::move(whole);
    return finish();
}

std::string RepositoryDamage(const kvo::RecordFile& file, const RepositoryCatalogue& catalogue) {
    if (file.RecordCount() == 0 || !file.Intact(0)) return "header, record 1 cannot be read";
    if (catalogue.frame) return "catalogue, record " + std::to_string(catalogue.frame) + " cannot be read";
    return std::string();
}

Status WidenRepositoryColumns(const std::string& file, std::chrono::milliseconds lockWait) {
    kvo::RecordFile records;
    if (Status s = records.Open(file, lockWait); !s.ok()) return s;
    const RepositoryCatalogue catalogue = ReadCatalogue(records);
    if (!RepositoryDamage(records, catalogue).empty()) return Status::Ok();
    std::unordered_map<int, std::string> widened;
    std::string said;
    for (const CatalogueTable& table : catalogue.tables) {
        const std::vector<RepositoryColumn>& columns = RepositoryTableColumns(table.name);
        std::vector<std::string> names;
        for (const RepositoryColumn& c : columns) names.push_back(c.name);
        if (names.empty() || table.columns != names || table.columnRecord <= 0) continue;
        const int r = table.columnRecord - 1;
        const std::string text(records.Text(r));
        std::vector<std::string> pieces;
        std::istringstream words(text.substr(8));
        for (std::string p; words >> p;) pieces.push_back(p);
        bool changed = false;
        for (const WidenedColumn& w : WidenedColumns()) {
            for (size_t i = 0; w.table == table.name && i < columns.size(); ++i) {
                std::string& length = pieces[i * 5 + 3];
                if (columns[i].name != w.column || Lower(pieces[i * 5 + 2]) != "char" ||
                    std::stol(length) >= columns[i].width)
                    continue;
                said += (said.empty() ? "" : ", ") + table.name + "." + w.column;
                length = std::to_string(columns[i].width);
                changed = true;
            }
        }
        if (!changed) continue;
        // The engine's own form: each group followed by a blank.
        std::string rewritten = text.substr(0, 8);
        for (const std::string& p : pieces) rewritten += p + " ";
        widened[r] = rewritten;
    }
    if (widened.empty()) return Status::Ok();
    if (Status s = records.Rewrite(widened); !s.ok())
        return Status::Error("Unable to widen " + said + " in " + file + ": " + s.message());
    return Status::Ok();
}
