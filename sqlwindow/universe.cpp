#include "sqlwindow/universe.h"

#include <algorithm>
#include <regex>

#include "common/session/datasourcelookup.h"
#include "platform/files/files.h"
#include "platform/files/sharedfile.h"
#include "platform/text/rtf.h"
#include "platform/text/strings.h"

namespace {

const char* const kMarkers[] = {"qrystart",  "qryend",        "qryperstart",
                                "qryperend", "qryparamstart", "qryparamend"};

int FirstLine(const StringList& store, const std::string& marker, int from = 0) {
    for (int i = from; i < store.Count(); ++i) {
        if (SameText(store[i], marker)) return i;
    }
    return -1;
}

std::string Join(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "^" : "") + fields[i];
    return line;
}

// Lines of a block (between its two markers) whose field 3 is the name.
std::vector<int> RecordsOf(const StringList& store, int start, int end, const std::string& name) {
    std::vector<int> lines;
    for (int i = start + 1; i < end; ++i) {
        if (UniverseField(store[i], 3) == name) lines.push_back(i);
    }
    return lines;
}

void RemoveLines(StringList& store, const std::vector<int>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) store.Delete(*it);
}

Status Markers(const StringList& store, UniverseMarkers& m) { return FindUniverseMarkers(store, m); }

Status CheckQueryInput(const UniverseQueryInput& q) {
    Status st = CheckUniverseField("query name", q.name, false);
    if (st.ok()) st = CheckUniverseField("query title", q.title, false);
    for (const std::string& line : q.lines) {
        if (!st.ok()) break;
        st = CheckUniverseField("query text", line, false);
    }
    return st;
}

Status CheckParameters(const std::vector<UniverseParameter>& params) {
    for (const UniverseParameter& p : params) {
        if (p.name.empty()) break;
        for (const auto& [field, value] :
             {std::pair<const char*, const std::string&>{"parameter name", p.name},
              {"data type", p.type},
              {"operator", p.op},
              {"value", p.value}}) {
            Status st = CheckUniverseField(field, value, false);
            if (!st.ok()) return st;
        }
    }
    return Status::Ok();
}

std::vector<std::string> ParameterRecords(const std::string& name,
                                          const std::vector<UniverseParameter>& params,
                                          const UniverseSession& s, const std::string& now) {
    std::vector<std::string> records;
    for (const UniverseParameter& p : params) {
        if (p.name.empty()) break;
        records.push_back(Join({s.server, s.database, "", name, p.name, p.type, p.op, p.value, now}));
    }
    return records;
}

std::string QueryRecord(const UniverseSession& s, const std::string& owner, const UniverseQueryInput& q,
                        const std::string& line, const std::string& now) {
    return Join({s.server, s.database, owner, q.name, q.title, line, now, q.restrictDsn, q.restrictDb});
}

bool IsNumber(const std::string& text) {
    static const std::regex number(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
    return std::regex_match(Trim(text), number);
}

// The items of an "in" list: one enclosing pair of brackets dropped, split at commas outside
// single quotes, an item in quotes taken without them ('' inside is one quote).
bool ListItems(const std::string& value, std::vector<std::string>& items) {
    std::string text = Trim(value);
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        text = text.substr(1, text.size() - 2);
    items.clear();
    std::string current;
    bool quoted = false;
    for (char c : text) {
        if (c == '\'') quoted = !quoted;
        if (c == ',' && !quoted) {
            items.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (quoted) return false;
    items.push_back(current);
    for (std::string& item : items) {
        item = Trim(item);
        if (item.empty()) return false;
        if (item.size() >= 2 && item.front() == '\'' && item.back() == '\'')
            item = StringReplace(item.substr(1, item.size() - 2), "''", "'", ReplaceAll);
    }
    return true;
}

}  // namespace

StringList EmptyUniverse() {
    StringList store;
    for (const char* m : kMarkers) store.Add(m);
    return store;
}

Status FindUniverseMarkers(const StringList& store, UniverseMarkers& m) {
    int* slots[] = {&m.qryStart, &m.qryEnd, &m.perStart, &m.perEnd, &m.paramStart, &m.paramEnd};
    int previous = -1;
    for (int i = 0; i < 6; ++i) {
        *slots[i] = FirstLine(store, kMarkers[i]);
        if (*slots[i] < 0)
            return Status::Error(std::string("The query universe ") + kUniverseFileName +
                                 " is damaged: the line \"" + kMarkers[i] +
                                 "\" is missing. Nothing was written.");
        if (*slots[i] <= previous)
            return Status::Error(std::string("The query universe ") + kUniverseFileName +
                                 " is damaged: the line \"" + kMarkers[i] +
                                 "\" is out of order. Nothing was written.");
        previous = *slots[i];
    }
    return Status::Ok();
}

std::vector<std::string> UniverseFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t at = line.find('^', start);
        if (at == std::string::npos) break;
        fields.push_back(line.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::string UniverseField(const std::string& line, int i) {
    std::vector<std::string> fields = UniverseFields(line);
    return i >= 0 && i < static_cast<int>(fields.size()) ? fields[i] : std::string();
}

UniverseQuery FindUniverseQuery(const StringList& store, const std::string& name) {
    UniverseQuery q;
    int end = FirstLine(store, "qryend");
    if (end < 0) end = store.Count();
    for (int i = 0; i < end; ++i) {
        std::vector<std::string> f = UniverseFields(store[i]);
        if (f.size() < 4 || f[3] != name) continue;
        f.resize(std::max<size_t>(f.size(), 9));
        if (q.recordLines.empty()) {
            q.server = f[0];
            q.database = f[1];
            q.name = f[3];
        }
        q.owner = f[2];
        q.title = f[4];
        q.created = f[6];
        q.hasFlags = UniverseFields(store[i]).size() > 7;
        if (q.hasFlags) {
            q.restrictDsn = f[7];
            q.restrictDb = f[8];
        }
        q.lines.push_back(f[5]);
        q.recordLines.push_back(i);
    }
    return q;
}

bool HasUniverseRight(const StringList& store, UniverseRight right, const std::string& name,
                      const UniverseSession& session, const UniverseRightsRule& rule) {
    int column = 4 + static_cast<int>(right);
    int start = FirstLine(store, "qryperstart");
    bool granted = false;
    bool matched = false;
    std::string owner;
    if (start >= 0) {
        for (int i = start + 1; i < store.Count() && store[i] != "qryperend"; ++i) {
            std::vector<std::string> f = UniverseFields(store[i]);
            f.resize(std::max<size_t>(f.size(), 8));
            if (f[3] != name) continue;
            if (rule.matchLocation && (f[0] != session.server || f[1] != session.database)) continue;
            matched = true;
            owner = f[2];
            if (f[column] == "1") granted = true;
        }
    }
    // Without a matching permission record the query's own owner is the one compared.
    if (!matched) owner = FindUniverseQuery(store, name).owner;
    if (!owner.empty() && (rule.ownerIgnoreCase ? SameText(owner, session.login) : owner == session.login))
        granted = true;
    return granted;
}

std::vector<std::string> ListUniverseQueries(const StringList& store) {
    std::vector<std::string> names;
    int end = FirstLine(store, "qryend");
    if (end < 0) end = store.Count();
    for (int i = 0; i < end; ++i) {
        std::string name = UniverseField(store[i], 3);
        if (Trim(name).empty()) continue;
        bool known = std::any_of(names.begin(), names.end(),
                                 [&](const std::string& n) { return SameText(n, name); });
        if (!known) names.push_back(name);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return names;
}

std::vector<std::string> ListSelectableQueries(const StringList& store, const UniverseSession& session,
                                               const StringList& dataSrc) {
    std::vector<std::string> names;
    const std::vector<DataSourceEntry> entries = ReadDataSourceEntries(dataSrc);
    int end = FirstLine(store, "qryend");
    if (end < 0) end = store.Count();
    for (int i = 0; i < end; ++i) {
        std::vector<std::string> f = UniverseFields(store[i]);
        if (f.size() < 4) continue;
        f.resize(std::max<size_t>(f.size(), 9));
        DataSourceLookup found = LookupDataSource(dataSrc, f[0]);
        std::string group;
        if (found.status != DataSourceLookupStatus::NotFound) {
            group = found.entry.serverGroup;
        } else {
            // Saved through a data source named other than its server.
            for (const DataSourceEntry& e : entries) {
                if (!Trim(f[0]).empty() && SameText(Trim(e.server), Trim(f[0]))) {
                    group = e.serverGroup;
                    break;
                }
            }
        }
        if (group.empty() || !SameText(SubString(Trim(group), 1, 3), session.typeCode)) continue;
        bool listed = false;
        if (f[7] == "Y" && f[8] == "Y")
            listed = f[0] == session.server && f[1] == session.database;
        else if (f[7] == "Y" && f[8] == "N")
            listed = f[0] == session.server;
        else if (f[7] == "N" && f[8] == "Y")
            listed = f[1] == session.database;
        else if (f[7] == "N" && f[8] == "N")
            listed = true;
        if (!listed || Trim(f[3]).empty()) continue;
        bool known = std::any_of(names.begin(), names.end(),
                                 [&](const std::string& n) { return SameText(n, f[3]); });
        if (!known) names.push_back(f[3]);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return names;
}

std::vector<UniverseParameter> QueryParameters(const StringList& store, const std::string& name,
                                               const UniverseSession* location) {
    std::vector<UniverseParameter> params;
    int start = FirstLine(store, "qryparamstart");
    if (start < 0) return params;
    for (int i = start + 1; i < store.Count() && store[i] != "qryparamend" && params.size() < 7; ++i) {
        std::vector<std::string> f = UniverseFields(store[i]);
        f.resize(std::max<size_t>(f.size(), 9));
        if (f[3] != name) continue;
        if (location && (f[0] != location->server || f[1] != location->database)) continue;
        params.push_back({f[4], f[5], f[6], f[7]});
    }
    return params;
}

Status CheckUniverseField(const std::string& field, const std::string& value, bool lineBreaksAllowed) {
    if (value.find('^') != std::string::npos)
        return Status::Error("The " + field + " must not contain \"^\"; nothing was written.");
    if (!lineBreaksAllowed && value.find_first_of("\r\n") != std::string::npos)
        return Status::Error("The " + field + " must not contain a line break; nothing was written.");
    return Status::Ok();
}

Status AddUniverseQuery(StringList& store, const UniverseQueryInput& query, const UniverseSession& session,
                        const std::string& now) {
    Status st = CheckQueryInput(query);
    if (!st.ok()) return st;
    UniverseMarkers m;
    st = Markers(store, m);
    if (!st.ok()) return st;
    if (!FindUniverseQuery(store, query.name).recordLines.empty())
        return Status::Error("A query named \"" + query.name +
                             "\" is stored already; nothing was written.");
    for (size_t i = 0; i < query.lines.size(); ++i)
        store.Insert(m.qryEnd + static_cast<int>(i),
                     QueryRecord(session, session.login, query, query.lines[i], now));
    const int perEnd = FirstLine(store, "qryperend");
    store.Insert(perEnd, Join({session.server, session.database, session.login, query.name, "1", "1", "1",
                               "1", "1", now, query.restrictDsn, query.restrictDb}));
    return Status::Ok();
}

Status ReplaceUniverseQuery(StringList& store, const UniverseQueryInput& query,
                            const UniverseSession& session, const std::string& now) {
    Status st = CheckQueryInput(query);
    if (!st.ok()) return st;
    UniverseMarkers m;
    st = Markers(store, m);
    if (!st.ok()) return st;
    std::vector<int> lines = RecordsOf(store, m.qryStart, m.qryEnd, query.name);
    if (lines.empty())
        return Status::Error("The query \"" + query.name + "\" is no longer stored; nothing was written.");
    const std::string owner = UniverseField(store[lines.front()], 2);
    RemoveLines(store, lines);
    for (size_t i = 0; i < query.lines.size(); ++i)
        store.Insert(lines.front() + static_cast<int>(i),
                     QueryRecord(session, owner, query, query.lines[i], now));
    return Status::Ok();
}

Status DeleteUniverseQuery(StringList& store, const std::string& name) {
    UniverseMarkers m;
    Status st = Markers(store, m);
    if (!st.ok()) return st;
    std::vector<int> text = RecordsOf(store, m.qryStart, m.qryEnd, name);
    if (text.empty())
        return Status::Error("The query \"" + name + "\" is no longer stored; nothing was written.");
    std::vector<int> all = text;
    for (int i : RecordsOf(store, m.perStart, m.perEnd, name)) all.push_back(i);
    for (int i : RecordsOf(store, m.paramStart, m.paramEnd, name)) all.push_back(i);
    std::sort(all.begin(), all.end());
    RemoveLines(store, all);
    return Status::Ok();
}

Status AddUniverseParameters(StringList& store, const std::string& name,
                             const std::vector<UniverseParameter>& params, const UniverseSession& session,
                             const std::string& now) {
    Status st = CheckParameters(params);
    if (!st.ok()) return st;
    UniverseMarkers m;
    st = Markers(store, m);
    if (!st.ok()) return st;
    std::vector<std::string> records = ParameterRecords(name, params, session, now);
    for (size_t i = 0; i < records.size(); ++i) store.Insert(m.paramEnd + static_cast<int>(i), records[i]);
    return Status::Ok();
}

Status ReplaceUniverseParameters(StringList& store, const std::string& name,
                                 const std::vector<UniverseParameter>& params,
                                 const UniverseSession& session, const std::string& now) {
    Status st = CheckParameters(params);
    if (!st.ok()) return st;
    UniverseMarkers m;
    st = Markers(store, m);
    if (!st.ok()) return st;
    std::vector<int> lines = RecordsOf(store, m.paramStart, m.paramEnd, name);
    int at = lines.empty() ? m.paramEnd : lines.front();
    RemoveLines(store, lines);
    std::vector<std::string> records = ParameterRecords(name, params, session, now);
    for (size_t i = 0; i < records.size(); ++i) store.Insert(at + static_cast<int>(i), records[i]);
    return Status::Ok();
}

Status DeleteUniverseParameters(StringList& store, const std::string& name) {
    UniverseMarkers m;
    Status st = Markers(store, m);
    if (!st.ok()) return st;
    RemoveLines(store, RecordsOf(store, m.paramStart, m.paramEnd, name));
    return Status::Ok();
}

const std::vector<std::string>& UniverseOperators() {
    static const std::vector<std::string> ops = {"=",    "!=",       ">=", ">",      "<=", "<",
                                                 "like", "not like", "in", "not in", "or"};
    return ops;
}

bool HasWhereMark(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return UpperCase(l).find("WHERE ") != std::string::npos;
    });
}

Status BuildUniverseSelectText(const std::vector<std::string>& lines, bool hasWhere,
                               const std::vector<UniverseParameter>& params,
                               std::vector<std::string>& out) {
    std::vector<std::string> text = lines;
    for (const UniverseParameter& p : params) {
        if (p.name.empty()) break;
        const std::string op = LowerCase(Trim(p.op));
        const auto& ops = UniverseOperators();
        if (std::find(ops.begin(), ops.end(), op) == ops.end())
            return Status::Error("Parameter " + p.name + ": the operator \"" + p.op +
                                 "\" is not one of the list; nothing was handed over.");
        const std::string type = UpperCase(Trim(p.type));
        const bool quoted = type == "CHAR" || type == "VARCHAR" || type == "DATETIME";
        auto literal = [&](const std::string& v, std::string& lit) {
            if (quoted) {
                lit = QuotedStr(v);
                return true;
            }
            if (!IsNumber(v)) return false;
            lit = Trim(v);
            return true;
        };
        std::string value;
        if (op == "in" || op == "not in") {
            std::vector<std::string> items;
            if (!ListItems(p.value, items))
                return Status::Error("Parameter " + p.name + ": \"" + p.value +
                                     "\" is not a list of values; nothing was handed over.");
            for (const std::string& item : items) {
                std::string lit;
                if (!literal(item, lit))
                    return Status::Error("Parameter " + p.name + ": \"" + item +
                                         "\" is not a number; nothing was handed over.");
                value += (value.empty() ? "(" : ",") + lit;
            }
            value += ")";
        } else if (!literal(p.value, value)) {
            return Status::Error("Parameter " + p.name + ": \"" + p.value +
                                 "\" is not a number; nothing was handed over.");
        }
        if (!hasWhere) {
            text.push_back("Where 1=1");
            hasWhere = true;
        }
        const bool orRow = op == "or";
        text.push_back(std::string(orRow ? "or " : "and ") + p.name + " " + (orRow ? "=" : op) + " " +
                       value);
    }
    out = text;
    return Status::Ok();
}

Status LoadUniverse(const std::string& path, StringList& store) {
    std::string bytes;
    Status st = ReadFileText(path, bytes);
    if (!st.ok()) return Status::Error("Cannot open file \"" + path + "\". " + st.message());
    store = ReadRtfOrPlain(bytes);
    return Status::Ok();
}

Status CreateUniverseIfMissing(const std::string& path) {
    SharedFileLock lock(path);
    if (FileExists(path)) return Status::Ok();
    return WriteFileAtomic(path, WriteRtf(EmptyUniverse()), kSecretFileMode);
}

Status UpdateUniverse(const std::string& path, const std::function<Status(StringList&)>& change,
                      StringList& store) {
    SharedFileLock lock(path);
    if (!lock.ok()) return Status::Error("Unable to lock the query universe " + path);
    Status st = LoadUniverse(path, store);
    if (!st.ok()) return st;
    UniverseMarkers m;
    st = FindUniverseMarkers(store, m);
    if (!st.ok()) return st;
    StringList changed = store;
    st = change(changed);
    if (!st.ok()) return st;
    st = WriteFileAtomic(path, WriteRtf(changed), kSecretFileMode);
    if (!st.ok()) return st;
    store = changed;
    return Status::Ok();
}
