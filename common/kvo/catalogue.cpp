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
    // A record's text, empty for one whose check value fails: it is then none of the forms.
    const auto text = [&](int r) { return file.Intact(r) ? std::string(file.Text(r)) : std::string(); };
    const auto find = [&](const char* marker, int from) {
        for (int r = std::max(from, 0); r < count; ++r)
            if (file.Text(r) == marker) {
                if (!file.Intact(r)) damaged(r);
                return r;
            }
        return count;
    };
    const int idxEnd = FindIndexEnd(file);
    if (idxEnd < count && !file.Intact(idxEnd)) damaged(idxEnd);
    if (idxEnd == count) {
        damaged(count);
        return out;
    }
    // The five system entries, then the table slots, each "sysobjid<id>" while free.
    for (int r = idxEnd + 1; r <= idxEnd + 5 && r < count; ++r)
        if (!SystemEntry(text(r))) damaged(r);
    const int objEnd = find("sysobjend", idxEnd + 6);
    if (objEnd == count) {
        damaged(count);
        return out;
    }
    std::map<int, size_t> tableAt;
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
        } else if (t == "10299") {
            out.dropped.push_back(slotId);
        } else if (t != "sysobjid" + std::to_string(slotId)) {
            damaged(r);
        }
    }
    for (int r = objEnd + 1; r <= objEnd + 5 && r < count; ++r)
        if (!SystemEntry(text(r))) damaged(r);
    const int colEnd = find("syscolend", objEnd + 6);
    if (colEnd == count) {
        damaged(count);
        out.tables.clear();
        return out;
    }
    std::vector<bool> hasColumns(out.tables.size(), false);
    const size_t beforeColumns = out.damaged.size();
    for (int r = objEnd + 6; r < colEnd; ++r) {
        const std::string t = text(r);
        int id = 0;
        CatalogueTable columns;
        if (ColumnRecord(t, id, columns)) {
            const auto table = tableAt.find(id);
            if (table == tableAt.end() || hasColumns[table->second]) {
                damaged(r);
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
        }
    }
    // A damaged column record may be the missing one: the table entries left without columns are
    // named only when no column record is damaged.
    const bool columnDamaged = out.damaged.size() > beforeColumns;
    if (colEnd + 1 >= count || text(colEnd + 1) != "datarows") damaged(colEnd + 1);
    for (size_t i = 0; i < out.tables.size(); ++i)
        if (!hasColumns[i] && !columnDamaged) out.damaged.push_back(out.tables[i].record);
    std::sort(out.damaged.begin(), out.damaged.end());
    out.damaged.erase(std::unique(out.damaged.begin(), out.damaged.end()), out.damaged.end());
    // A table without its columns cannot be served.
    std::vector<CatalogueTable> whole;
    for (size_t i = 0; i < out.tables.size(); ++i)
        if (hasColumns[i]) whole.push_back(std::move(out.tables[i]));
    out.tables = std::move(whole);
    return out;
}

std::string RepositoryDamage(const kvo::RecordFile& file, const RepositoryCatalogue& catalogue) {
    if (file.RecordCount() == 0 || !file.Intact(0)) return "header, record 1 cannot be read";
    if (!catalogue.damaged.empty())
        return "catalogue, record " + std::to_string(catalogue.damaged.front()) + " cannot be read";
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
