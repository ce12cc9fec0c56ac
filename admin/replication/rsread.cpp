#include "admin/replication/rsread.h"

#include <algorithm>
#include <map>
#include <utility>

#include "common/client/clientoutput.h"
#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"

namespace {

int Number(const std::string& field) { return StrToIntDef(Trim(field), 0); }

std::string ModeCaption(const std::string& field, bool& known) {
    known = true;
    if (field == "2") return "None";
    if (field == "0") return "All";
    if (field == "1") return "In-List";
    known = false;
    return "";
}

void EnsureRows(RsGrid& grid, size_t rows) {
    while (grid.size() < rows) grid.emplace_back(RepDefGridTitles().size());
}

std::vector<std::string> Trimmed(const RsRow& row) {
    std::vector<std::string> out;
    out.reserve(row.size());
    for (const std::string& cell : row) out.push_back(Trim(cell));
    return out;
}

bool IsDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<std::string> RsFields(const std::string& line) {
    StringList fields;
    ResultRowOptions o;
    o.skippedRests = {};
    SplitResultRow(line, fields, o);
    return fields.Lines();
}

RsAnswer ReadRsAnswer(const RsLines& output) {
    using Kind = ResultSetReader::Kind;
    const std::string sep = "^";
    RsAnswer a;
    ResultSetReader reader(ResultSetReader::ShapeOf(ClientKind::RepServer, sep));
    std::vector<ResultSetReader::Line> decided;
    std::string underline;
    // The last message shown outside a set: the heading, where an underline follows it.
    std::optional<std::string> heading;
    auto take = [&] {
        for (const ResultSetReader::Line& line : decided) {
            const std::optional<std::string> above = std::exchange(heading, std::nullopt);
            switch (line.kind) {
                case Kind::Underline: {
                    underline = line.text;
                    if (above) a.shown.pop_back();
                    RsRow titles = CellsByUnderline(above.value_or(""), underline, sep).value_or(RsRow{});
                    for (std::string& t : titles) t = Trim(t);
                    a.titles.push_back(std::move(titles));
                    break;
                }
                case Kind::Row: {
                    std::optional<RsRow> cells = CellsByUnderline(line.text, underline, sep);
                    if (!cells) {
                        a.unreadable.push_back(line.text);
                        break;
                    }
                    std::string shown;
                    for (const std::string& c : *cells) shown += (shown.empty() ? "" : " | ") + Trim(c);
                    a.shown.push_back(shown);
                    a.rows.push_back(std::move(*cells));
                    break;
                }
                case Kind::Message:
                    if (Trim(line.text).empty()) break;
                    a.shown.push_back(Trim(line.text));
                    if (!line.inSet) heading = line.text;
                    break;
                case Kind::Count:
                case Kind::Blank:
                    break;
            }
        }
        decided.clear();
    };
    for (const std::string& raw : output) {
        std::string line = raw;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // isql writes a "?-" underline under headings it cannot frame.
        if (line.rfind("?-", 0) == 0) continue;
        const bool framed = line.rfind(sep, 0) == 0;
        if (framed)
            line =
                line.size() >= 2 && line.back() == '^' ? line.substr(1, line.size() - 2) : line.substr(1);
        reader.Read(line, framed, decided);
        take();
    }
    reader.Finish(decided);
    take();
    return a;
}

std::vector<std::string> FirstFields(const RsRows& rows, bool unique) {
    std::vector<std::string> out;
    for (const RsRow& row : rows) {
        if (row.empty()) continue;
        const std::string f = Trim(row[0]);
        bool seen = false;
        if (unique)
            for (const std::string& o : out) seen = seen || SameText(o, f);
        if (!seen) out.push_back(f);
    }
    return out;
}

DbRepDefReading ReadDbRepDef(const RsRows& rows) {
    DbRepDefReading r;
    bool first = true;
    for (const RsRow& row : rows) {
        const std::vector<std::string> f = Trimmed(row);
        if (f.size() < 10) continue;
        r.found = true;
        if (first) {
            r.pserver = f[1];
            r.pdatabase = f[2];
            first = false;
        }
        r.ddl = f[4] == "0";
        for (int i = 0; i < 4; ++i) {
            bool known = false;
            const std::string caption = ModeCaption(f[5 + i], known);
            if (known) r.labels[i] = caption;
        }
        // Field 9 is the subset kind: F functions, X transactions, P system procedures, T tables; the
        // mode of that set is field 5, 6, 7 or 8.
        static const char* kinds = "FXPT";
        for (int i = 0; i < 4; ++i) {
            if (f[9] != std::string(1, kinds[i])) continue;
            const bool inList = f[5 + i] == "1";
            r.checks[i] = inList;
            if (inList) r.subsets.push_back(f[3]);
        }
    }
    return r;
}

RsGrid EmptyRepDefGrid() { return {RepDefGridTitles(), std::vector<std::string>(9)}; }

RepDefReading ReadRepDef(const RsRows& rows) {
    RepDefReading r;
    r.grid = EmptyRepDefGrid();
    EnsureRows(r.grid, 8);
    size_t row = 1;
    for (const RsRow& cells : rows) {
        std::vector<std::string> f = cells;
        for (std::string& c : f) c = TrimRight(c);
        if (f.size() < 19) continue;
        if (!r.found) {
            r.pserver = Trim(f[0]);
            r.pdatabase = Trim(f[1]);
            r.owner = Trim(f[3]);
            r.table = Trim(f[4]);
        }
        r.found = true;
        EnsureRows(r.grid, row + 1);
        std::vector<std::string>& g = r.grid[row];
        // The definition names the primary's column and, where it delivers under another name, the
        // replicate's: both are kept, or a create or alter made from the grid renames nothing.
        const std::string column = Trim(f[7]);
        const std::optional<std::string> delivered = ClientNullMarkedValue(f[17]);
        g[kTableCol] = column;
        g[kRepDefCol] = !delivered || Trim(*delivered).empty() ? column : Trim(*delivered);
        if (Number(f[8]) > 0) g[kIsKey] = "YES";
        g[kDataType] = Trim(f[9]);
        const std::string type = LowerCase(f[9]);
        const bool text = HoldsText(type, "text") || HoldsText(type, "image") || HoldsText(type, "rawobject");
        if (HoldsText(type, "char")) g[kLength] = Trim(f[10]);
        if (Number(f[11]) > 0) r.minimal = true;
        if (Number(f[12]) > 0) (Trim(f[13]) == "0" ? r.standbyAll : r.standbyRepDef) = true;
        g[kIsNull] = text && Number(f[18]) == 16 ? "YES" : "";
        if (g[kIsNull] == "YES")
            g[kTextWhen] = Number(f[14]) < 1 ? "always_replicate" : "replicate_if_changed";
        if (Number(f[16]) > 0) g[kSearchable] = "YES";
        ++row;
    }
    return r;
}

void MergeTableColumns(RsGrid& grid, const RsRows& rows, bool newDefinition) {
    // A read definition's rows are matched to the table's columns by name: a definition may hold
    // some of them only, in its own order. A column it lacks comes after its rows.
    std::map<std::string, size_t> defined;
    size_t end = 1;
    if (!newDefinition) {
        for (; end < grid.size() && !Trim(grid[end][kTableCol]).empty(); ++end) {
            grid[end][kSr] = std::to_string(end);
            defined.emplace(Trim(grid[end][kTableCol]), end);
        }
    }
    size_t next = 1;
    for (const RsRow& row : rows) {
        const std::vector<std::string> f = Trimmed(row);
        if (f.size() < 3) continue;
        const std::string &name = f[0], &type = f[1], &length = f[2];
        const std::string upper = UpperCase(type);
        const bool text = HoldsText(upper, "TEXT") || HoldsText(upper, "IMAGE") || HoldsText(upper, "RAWOBJECT");
        const bool chars = HoldsText(upper, "CHAR") || HoldsText(upper, "BINARY");
        size_t r = next;
        if (!newDefinition) {
            const auto at = defined.find(name);
            r = at != defined.end() ? at->second : end++;
        } else {
            ++next;
        }
        EnsureRows(grid, r + 1);
        std::vector<std::string>& g = grid[r];
        g[kSr] = std::to_string(r);
        if (newDefinition) {
            g[kTableCol] = name;
            g[kRepDefCol] = name;
            g[kDataType] = type;
            if (chars) g[kLength] = length;
            if (text) {
                g[kIsNull] = "YES";
                g[kTextWhen] = "replicate_if_changed";
            }
        } else if (Trim(g[kTableCol]) != name) {
            // Not in the definition: offered as a column to add.
            g[kTableCol] = "->" + name;
            g[kDataType] = "->" + type;
            if (chars) g[kLength] = "->" + length;
        } else {
            if (g[kDataType] != type) g[kDataType] = g[kDataType] + "->" + type;
            if (chars && g[kLength] != length) g[kLength] = g[kLength] + "->" + length;
        }
    }
}

std::vector<std::string> DeclaredKeyColumns(const RsRows& rows) {
    std::vector<std::string> keys;
    for (const RsRow& row : rows) {
        if (row.size() < 8) continue;
        for (size_t i = 0; i < 8; ++i)
            if (const std::optional<std::string> key = ClientNullMarkedValue(row[i])) keys.push_back(*key);
    }
    return keys;
}

std::optional<std::string> UniqueIndexId(const RsRows& rows) {
    if (rows.empty() || rows[0].empty()) return std::nullopt;
    const std::string id = Trim(rows[0][0]);
    if (!IsDigits(id)) return std::nullopt;
    return id;
}

std::vector<std::string> IndexKeyColumns(const RsRows& rows) {
    std::vector<std::string> keys;
    for (const RsRow& row : rows)
        if (!row.empty())
            if (const std::optional<std::string> key = ClientNullMarkedValue(row[0])) keys.push_back(*key);
    return keys;
}

void MarkKeyColumns(RsGrid& grid, const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
        for (size_t r = 1; r < grid.size(); ++r) {
            if (Trim(grid[r][kTableCol]) != Trim(key)) continue;
            std::string& cell = grid[r][kIsKey];
            if (cell != "YES") cell += "->YES*";
        }
}

std::vector<int> RsColumnWidths(const RsGrid& grid) {
    std::vector<int> widths;
    for (const auto& row : grid) {
        if (widths.size() < row.size()) widths.resize(row.size(), 5);
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], static_cast<int>(row[c].size()) * 8 + 5);
    }
    return widths;
}

MarkedTables ReadMarkedTables(const RsRow& titles, const RsRows& rows) {
    MarkedTables m;
    if (titles.size() >= 3) m.grid.push_back({"", titles[0], titles[1], titles[2]});
    for (const RsRow& row : rows) {
        const std::vector<std::string> f = Trimmed(row);
        if (f.size() < 3) continue;
        if (m.grid.empty()) m.grid.push_back({"", "", "", ""});
        const size_t r = m.grid.size();
        if (f[1] == "U") m.tables.push_back(f[0]);
        m.grid.push_back({std::to_string(r), f[0], f[1], f[2]});
    }
    if (m.grid.empty()) m.grid.push_back({"", "", "", ""});
    m.grid[0][0] = "Sr#";
    if (m.grid.size() < 2) m.grid.push_back({"", "", "", ""});
    return m;
}

RsLines DropAllText(const RsRows& rows) {
    RsLines out;
    for (const RsRow& row : rows) {
        const std::vector<std::string> f = Trimmed(row);
        if (f.size() < 3) continue;
        for (const std::string& l : RepDefDropText(f[2])) out.push_back(l);
    }
    return out;
}

SubscriptionReading ReadSubscription(const RsRows& rows) {
    SubscriptionReading s;
    for (const RsRow& row : rows) {
        const std::vector<std::string> f = Trimmed(row);
        if (f.size() < 12) continue;
        s.found = true;
        s.repdef = f[5];
        s.pserver = f[6];
        s.pdatabase = f[7];
        s.rserver = f[1];
        s.rdatabase = f[2];
        s.truncate = UpperCase(f[11]) == "YES";
    }
    return s;
}

RsRows LoopEntries(const RsRows& rows) {
    RsRows out;
    for (const RsRow& row : rows) {
        const std::vector<std::string> f = Trimmed(row);
        if (f.size() < 3) continue;
        const RsRow entry = {f[0], f[1], f[2]};
        if (std::find(out.begin(), out.end(), entry) == out.end()) out.push_back(entry);
    }
    return out;
}
