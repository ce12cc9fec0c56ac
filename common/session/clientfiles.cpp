#include "common/session/clientfiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

bool IsSectionKind(ClientFileKind kind) { return kind != ClientFileKind::TnsNames; }

bool IsSectionHeader(const std::string& line) { return !Trim(line).empty() && Trim(line)[0] == '['; }

// sql.ini and sql.ms take ";" and "#" comments, tnsnames.ora "#".
bool IsComment(ClientFileKind kind, const std::string& line) {
    const std::string t = Trim(line);
    return !t.empty() && (t[0] == '#' || (IsSectionKind(kind) && t[0] == ';'));
}

// A header whose name, trimmed, is the trimmed server name in its own case; auxiliary sections skipped.
int FindExactSection(const std::vector<std::string>& lines, const std::string& server) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.size() < 2 || line[0] != '[') continue;
        const std::string up = UpperCase(line);
        if (Pos("_MS", up) > 0 || Pos("_BS", up) > 0 || Pos("_XP", up) > 0) continue;
        if (Trim(line.substr(1, line.size() - 2)) == Trim(server)) return static_cast<int>(i);
    }
    return -1;
}

// An address line of a section: its key ("QUERY", "MASTER") and its comma-separated fields after "=".
struct AddressLine {
    std::string key;
    std::vector<std::string> fields;
};
// The one reader of a section's address lines, for every connection, the editor's form and its
// changes: the key is the text before the first "=" (a comment or another key such as win3_query is
// none of them), host and port its second and third fields; a line of fewer fields is no address.
bool ReadAddressLine(const std::string& line, AddressLine& out) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    out.key = UpperCase(Trim(line.substr(0, eq)));
    if (out.key != "QUERY" && out.key != "MASTER") return false;
    out.fields.clear();
    const std::string rest = line.substr(eq + 1);
    size_t start = 0;
    for (size_t comma = rest.find(',');; comma = rest.find(',', start)) {
        out.fields.push_back(
            rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out.fields.size() >= 3;
}

// "IFILE = path": another file's entries read in this one's place, no entry of its own.
bool IsTnsInclude(const std::string& line) {
    const size_t eq = line.find('=');
    return eq != std::string::npos && UpperCase(Trim(line.substr(0, eq))) == "IFILE";
}

// The names a tnsnames.ora line gives its entry: the aliases before its first "=", comma-separated.
std::vector<std::string> TnsLineNames(const std::string& line) {
    std::vector<std::string> names;
    if (!StartsTnsEntry(line) || IsTnsInclude(line)) return names;
    const std::string head = line.substr(0, line.find('='));
    size_t start = 0;
    for (size_t comma = head.find(','); ; comma = head.find(',', start)) {
        const std::string name = Trim(head.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!name.empty()) names.push_back(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

// A tnsnames.ora entry's text as one string (comment lines left out), with where each line starts,
// so that a value found in it can be changed in its own line.
struct TnsText {
    std::string flat;
    std::vector<std::pair<size_t, int>> starts;  // offset in `flat`, line index
};

TnsText FlattenTnsEntry(const std::vector<std::string>& lines, int start, int end) {
    TnsText t;
    for (int i = start; i < end; ++i) {
        if (IsComment(ClientFileKind::TnsNames, lines[i])) continue;
        t.starts.push_back({t.flat.size(), i});
        t.flat += lines[i] + "\n";
    }
    return t;
}

// A value "(KEY = value)" in the text from `from` on, the key in any case and not part of a longer
// word: where the value starts and how long it is (blanks around it left out); npos when none.
struct TnsValue {
    size_t at = std::string::npos, length = 0;
    bool found() const { return at != std::string::npos; }
};
TnsValue FindTnsValue(const std::string& flat, const std::string& key, size_t from = 0,
                      size_t to = std::string::npos) {
    const std::string up = UpperCase(flat);
    if (to > flat.size()) to = flat.size();
    for (size_t open = flat.find('(', from); open != std::string::npos && open < to; open = flat.find('(', open + 1)) {
        size_t k = open + 1;
        while (k < to && (flat[k] == ' ' || flat[k] == '\t' || flat[k] == '\n')) ++k;
        if (up.compare(k, key.size(), key) != 0) continue;
        size_t e = k + key.size();
        while (e < to && (flat[e] == ' ' || flat[e] == '\t' || flat[e] == '\n')) ++e;
        if (e >= to || flat[e] != '=') continue;
        size_t v = e + 1;
        while (v < to && (flat[v] == ' ' || flat[v] == '\t')) ++v;
        size_t stop = v;
        while (stop < to && flat[stop] != ')' && flat[stop] != '(' && flat[stop] != '\n') ++stop;
        size_t last = stop;
        while (last > v && (flat[last - 1] == ' ' || flat[last - 1] == '\t')) --last;
        return {v, last - v};
    }
    return {};
}

// Where the parenthesis opened at `open` closes (or the end of the text).
size_t TnsClose(const std::string& flat, size_t open) {
    int depth = 0;
    for (size_t i = open; i < flat.size(); ++i) {
        if (flat[i] == '(') ++depth;
        if (flat[i] == ')' && --depth == 0) return i;
    }
    return flat.size();
}

// The primary address of an entry: HOST and PORT of its first ADDRESS (the others are its
// standbys); an entry of one address without an ADDRESS key, of its first HOST and PORT.
struct TnsAddress {
    TnsValue host, port;
};
TnsAddress PrimaryTnsAddress(const std::string& flat) {
    TnsAddress a;
    size_t from = 0, to = flat.size();
    // "(ADDRESS =", never ADDRESS_LIST: the key ends where "=" follows.
    const TnsValue address = FindTnsValue(flat, "ADDRESS");
    if (address.found()) {
        from = flat.rfind('(', address.at - 1);
        to = TnsClose(flat, from);
    }
    a.host = FindTnsValue(flat, "HOST", from, to);
    a.port = FindTnsValue(flat, "PORT", from, to);
    return a;
}

std::string TnsValueText(const std::string& flat, const TnsValue& v) {
    return v.found() ? flat.substr(v.at, v.length) : std::string();
}

// Whether Easy Connect (host:port/service) says all that the entry says: one address, over plain
// TCP, to a service, and nothing else (no TCPS, no failover or load balance over an address list,
// no SID, instance or security settings).
bool OnePlainTcpAddress(const std::string& flat) {
    static const std::set<std::string> plain = {"DESCRIPTION", "ADDRESS_LIST", "ADDRESS", "PROTOCOL",
                                                "HOST",        "PORT",         "CONNECT_DATA", "SERVICE_NAME",
                                                "SERVER"};
    const std::string up = UpperCase(flat);
    int addresses = 0;
    for (size_t open = up.find('('); open != std::string::npos; open = up.find('(', open + 1)) {
        size_t k = open + 1;
        while (k < up.size() && (up[k] == ' ' || up[k] == '\t' || up[k] == '\n')) ++k;
        size_t e = k;
        while (e < up.size() && (std::isalnum(static_cast<unsigned char>(up[e])) || up[e] == '_')) ++e;
        const std::string key = up.substr(k, e - k);
        if (!plain.count(key)) return false;
        if (key == "ADDRESS") ++addresses;
    }
    // An address without a protocol is taken as TCP, as it has always been reached.
    const std::string protocol = UpperCase(Trim(TnsValueText(flat, FindTnsValue(flat, "PROTOCOL"))));
    return addresses == 1 && (protocol.empty() || protocol == "TCP") &&
           !Trim(TnsValueText(flat, FindTnsValue(flat, "SERVICE_NAME"))).empty();
}

}  // namespace

std::vector<std::string> EntryLines(ClientFileKind kind, const std::string& server, const std::string& host,
                                    const std::string& port, const std::string& service, bool dedicated) {
    const std::string address = "TCP," + host + "," + port;
    switch (kind) {
        case ClientFileKind::SqlIni:
            return {"", "[" + server + "]", "MASTER=" + address, "QUERY=" + address};
        case ClientFileKind::SqlMs:
            return {"", "[" + server + "]", "QUERY=" + address};
        case ClientFileKind::TnsNames: {
            std::vector<std::string> lines = {
                "",
                server + " =",
                " (DESCRIPTION =",
                "     (ADDRESS_LIST =",
                "         (ADDRESS = (PROTOCOL = TCP)(HOST = " + host + ")(PORT = " + port + "))",
                "     )",
                "     (CONNECT_DATA ="};
            if (dedicated) lines.push_back("         (SERVER = DEDICATED)");
            lines.push_back("         (SERVICE_NAME = " + service + ")");
            lines.insert(lines.end(), {"     )", " )", ""});
            return lines;
        }
    }
    return {};
}

std::vector<std::string> EditorEntryNames(ClientFileKind kind, const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& raw : lines) {
        const std::string line = Trim(raw);
        if (IsSectionKind(kind)) {
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
                names.push_back(line.substr(1, line.size() - 2));
        } else {
            // An entry starts at the beginning of a line with its names and "=", whatever follows:
            // the whole entry may stand on that line.
            for (const std::string& name : TnsLineNames(raw)) names.push_back(name);
        }
    }
    return names;
}

int FindEntryStart(ClientFileKind kind, const std::vector<std::string>& lines, const std::string& name) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (IsSectionKind(kind)) {
            if (SameText(line, "[" + name + "]")) return static_cast<int>(i);
        } else {
            for (const std::string& alias : TnsLineNames(lines[i]))
                if (SameText(alias, name)) return static_cast<int>(i);
        }
    }
    return -1;
}

bool StartsTnsEntry(const std::string& line) {
    if (line.empty()) return false;
    const char c = line[0];
    if (c == ' ' || c == '\t' || c == '(' || c == ')' || c == '#') return false;
    return line.find('=') != std::string::npos;
}

int EntryEnd(ClientFileKind kind, const std::vector<std::string>& lines, int start) {
    int i = start + 1;
    if (!IsSectionKind(kind)) {
        // A tnsnames.ora entry ends where its parentheses close, or at the next entry's line when
        // they never do.
        int depth = 0;
        bool opened = false;
        for (int j = start; j < static_cast<int>(lines.size()); ++j) {
            if (j > start && StartsTnsEntry(lines[j])) return j;
            if (IsComment(kind, lines[j])) continue;
            for (char c : lines[j]) {
                if (c == '(') ++depth, opened = true;
                if (c == ')') --depth;
            }
            if (opened && depth <= 0) return j + 1;
        }
        i = static_cast<int>(lines.size());
    }
    for (; i < static_cast<int>(lines.size()); ++i) {
        if (IsSectionKind(kind) && IsSectionHeader(lines[i])) break;
    }
    // Comment lines right above the next entry, and the blank lines among them, describe that entry.
    if (i == static_cast<int>(lines.size()) || (!IsSectionKind(kind) && Trim(lines[i]).empty())) return i;
    int end = i;
    for (int j = i - 1; j > start; --j) {
        if (IsComment(kind, lines[j])) {
            end = j;
        } else if (!Trim(lines[j]).empty()) {
            break;
        }
    }
    return end;
}

bool ParseQueryLine(const std::string& line, std::string& host, std::string& port, bool keepCase) {
    AddressLine a;
    if (!ReadAddressLine(line, a) || a.key != "QUERY") return false;
    host = Trim(keepCase ? a.fields[1] : UpperCase(a.fields[1]));
    port = Trim(keepCase ? a.fields[2] : UpperCase(a.fields[2]));
    return true;
}

int SectionQueryLine(const std::vector<std::string>& lines, int start, int end) {
    for (int i = start + 1; i < end && i < static_cast<int>(lines.size()); ++i) {
        AddressLine a;
        if (ReadAddressLine(lines[i], a) && a.key == "QUERY") return i;
    }
    return -1;
}

EditorLookup LookupEditorEntry(ClientFileKind kind, const std::vector<std::string>& lines,
                               const std::string& name) {
    EditorLookup out;
    const int start = FindEntryStart(kind, lines, Trim(name));
    if (start < 0) return out;
    const int end = EntryEnd(kind, lines, start);
    if (IsSectionKind(kind)) {
        // A section without a QUERY line is still an entry the editor can change or remove.
        out.result = 1;
        // The host as the entry writes it: the form shows it, an Edit writes it back.
        const int query = SectionQueryLine(lines, start, end);
        if (query >= 0) ParseQueryLine(lines[query], out.host, out.port, true);
        return out;
    }
    // The entry's text from the "=" after its names on: the first line may hold the whole entry.
    const TnsText t = FlattenTnsEntry(lines, start, end);
    const std::string flat = t.flat.substr(std::min(t.flat.size(), t.flat.find('=') + 1));
    const TnsAddress a = PrimaryTnsAddress(flat);
    const TnsValue service = FindTnsValue(flat, "SERVICE_NAME");
    out.dedicated = UpperCase(TnsValueText(flat, FindTnsValue(flat, "SERVER"))) == "DEDICATED";
    out.result = a.host.found() ? (a.port.found() ? 2 : 1) : 0;
    if (a.host.found() && a.port.found() && service.found()) {
        out.result = 3;
        out.host = TnsValueText(flat, a.host);
        out.port = TnsValueText(flat, a.port);
        out.service = TnsValueText(flat, service);
    }
    return out;
}

namespace {

Status ChangeSection(ClientFileKind kind, std::vector<std::string>& lines, int start, int end,
                     const EntryValues& v) {
    const int query = SectionQueryLine(lines, start, end);
    if (query < 0) {
        // No address yet: the lines a new entry has, after the header.
        std::vector<std::string> entry = EntryLines(kind, "", v.host, v.port, "", false);
        lines.insert(lines.begin() + start + 1, entry.begin() + 2, entry.end());
        return Status::Ok();
    }
    AddressLine first;
    ReadAddressLine(lines[query], first);
    const std::string oldHost = Trim(first.fields[1]), oldPort = Trim(first.fields[2]);
    // The address line the connection reads, and every other line naming the same address (the
    // MASTER line beside it), whatever that address is, an empty host included.
    for (int i = start + 1; i < end; ++i) {
        AddressLine a;
        if (!ReadAddressLine(lines[i], a)) continue;
        if (i != query && (!SameText(Trim(a.fields[1]), oldHost) || Trim(a.fields[2]) != oldPort)) continue;
        a.fields[1] = v.host;
        a.fields[2] = v.port;
        std::string line = lines[i].substr(0, lines[i].find('=') + 1);
        for (size_t f = 0; f < a.fields.size(); ++f) line += (f ? "," : "") + a.fields[f];
        lines[i] = line;
    }
    return Status::Ok();
}

// The line and column of an offset of a flattened entry.
std::pair<int, size_t> TnsPlace(const TnsText& t, size_t offset) {
    size_t k = 0;
    while (k + 1 < t.starts.size() && t.starts[k + 1].first <= offset) ++k;
    return {t.starts[k].second, offset - t.starts[k].first};
}

Status ChangeTnsEntry(std::vector<std::string>& lines, const std::string& name, int start, int end,
                      const EntryValues& v) {
    const TnsText t = FlattenTnsEntry(lines, start, end);
    const size_t body = std::min(t.flat.size(), t.flat.find('=') + 1);
    const std::string flat = t.flat.substr(body);
    const TnsAddress a = PrimaryTnsAddress(flat);
    if (!a.host.found() || !a.port.found())
        return Status::Error(name + " has no HOST and PORT the form can change: edit it in the file");
    const TnsValue service = FindTnsValue(flat, "SERVICE_NAME");
    if (!service.found())
        return Status::Error(name + " names its database otherwise than by SERVICE_NAME (SID?): edit it in the file");
    const TnsValue server = FindTnsValue(flat, "SERVER");
    const bool dedicated = UpperCase(TnsValueText(flat, server)) == "DEDICATED";
    const TnsValue connect = FindTnsValue(flat, "CONNECT_DATA");
    if (v.dedicated && !dedicated && (server.found() || !connect.found()))
        return Status::Error(name + " names no dedicated server the form can add: edit it in the file");
    // The changes, last in the text first, so that each offset still holds.
    struct Change {
        size_t at, length;
        std::string text;
    };
    std::vector<Change> changes = {{a.host.at, a.host.length, v.host},
                                   {a.port.at, a.port.length, v.port},
                                   {service.at, service.length, v.service}};
    if (dedicated && !v.dedicated) {
        // "(SERVER = DEDICATED)" goes as a whole.
        const size_t open = flat.rfind('(', server.at);
        changes.push_back({open, TnsClose(flat, open) + 1 - open, ""});
    } else if (v.dedicated && !dedicated) {
        changes.push_back({connect.at, 0, "(SERVER = DEDICATED)"});
    }
    std::sort(changes.begin(), changes.end(), [](const Change& x, const Change& y) { return x.at > y.at; });
    int emptied = -1;
    for (const Change& c : changes) {
        const auto [line, column] = TnsPlace(t, body + c.at);
        lines[line].replace(column, c.length, c.text);
        if (c.text.empty() && Trim(lines[line]).empty()) emptied = line;
    }
    // The dedicated server's own line goes with it.
    if (emptied >= 0) lines.erase(lines.begin() + emptied);
    return Status::Ok();
}

}  // namespace

Status ChangeEntry(ClientFileKind kind, std::vector<std::string>& lines, const std::string& name,
                   const EntryValues& values) {
    const int start = FindEntryStart(kind, lines, Trim(name));
    if (start < 0) return Status::Error("There is no entry " + Trim(name));
    const int end = EntryEnd(kind, lines, start);
    return IsSectionKind(kind) ? ChangeSection(kind, lines, start, end, values)
                               : ChangeTnsEntry(lines, Trim(name), start, end, values);
}

bool DeleteEntry(ClientFileKind kind, std::vector<std::string>& lines, const std::string& name) {
    const int start = FindEntryStart(kind, lines, Trim(name));
    if (start < 0) return false;
    lines.erase(lines.begin() + start, lines.begin() + EntryEnd(kind, lines, start));
    return true;
}

ServerAddress FindSectionAddress(const std::vector<std::string>& lines, const std::string& server,
                                 const SectionLookup& lookup) {
    ServerAddress out;
    const int start = lookup.exactName ? FindExactSection(lines, server)
                                       : FindEntryStart(ClientFileKind::SqlIni, lines, server);
    if (start < 0) return out;
    out.entryFound = true;
    const int end = EntryEnd(ClientFileKind::SqlIni, lines, start);
    const int query = SectionQueryLine(lines, start, end);
    if (query >= 0) ParseQueryLine(lines[query], out.host, out.port, lookup.keepCase);
    return out;
}

ServerAddress FindTnsAddress(const std::vector<std::string>& lines, const std::string& server) {
    ServerAddress out;
    const int start = FindEntryStart(ClientFileKind::TnsNames, lines, server);
    if (start < 0) return out;
    out.entryFound = true;
    const int end = EntryEnd(ClientFileKind::TnsNames, lines, start);
    const TnsText t = FlattenTnsEntry(lines, start, end);
    const std::string flat = t.flat.substr(std::min(t.flat.size(), t.flat.find('=') + 1));
    // The primary address, read across the entry's lines; a standby's never.
    const TnsAddress a = PrimaryTnsAddress(flat);
    if (a.host.found() && a.port.found() && a.host.length && a.port.length) {
        out.host = TnsValueText(flat, a.host);
        out.port = TnsValueText(flat, a.port);
        out.service = TnsValueText(flat, FindTnsValue(flat, "SERVICE_NAME"));
        out.easyConnect = OnePlainTcpAddress(flat);
    }
    return out;
}

std::vector<std::string> TnsNamesLines(const std::string& path) {
    std::vector<std::string> out;
    std::set<std::string> read;
    // An include names a file of its own; one named again (a loop, a second IFILE) is read once.
    std::function<void(const std::string&, int)> add = [&](const std::string& file, int depth) {
        std::error_code ec;
        const std::string key = std::filesystem::weakly_canonical(file, ec).string();
        if (depth > 8 || !read.insert(ec ? file : key).second) return;
        std::vector<std::string> lines;
        if (!FileExists(file) || !ReadTextLines(file, lines).ok()) return;
        for (const std::string& line : lines) {
            if (!IsTnsInclude(line)) {
                out.push_back(line);
                continue;
            }
            std::string named = Trim(line.substr(line.find('=') + 1));
            if (named.size() >= 2 && named.front() == '"' && named.back() == '"')
                named = named.substr(1, named.size() - 2);
            const std::filesystem::path target(named);
            add(target.is_absolute() ? named
                                     : (std::filesystem::path(file).parent_path() / target).string(),
                depth + 1);
        }
    };
    add(path, 0);
    return out;
}

std::string TnsDefaultDomain(const std::string& tnsNamesPath) {
    const std::string sqlnet = (std::filesystem::path(tnsNamesPath).parent_path() / "sqlnet.ora").string();
    std::vector<std::string> lines;
    if (!FileExists(sqlnet) || !ReadTextLines(sqlnet, lines).ok()) return {};
    std::string domain;
    for (const std::string& line : lines) {
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        const size_t eq = t.find('=');
        if (eq != std::string::npos && UpperCase(Trim(t.substr(0, eq))) == "NAMES.DEFAULT_DOMAIN")
            domain = Trim(t.substr(eq + 1));
    }
    return domain;
}

bool ParseEasyConnect(const std::string& name, std::string& host, std::string& port, std::string& service) {
    std::string rest = Trim(name);
    if (rest.rfind("//", 0) == 0) rest = rest.substr(2);
    // An alias holds neither: a name with one is host[:port][/service[:server]][/instance].
    if (rest.find_first_of(":/") == std::string::npos || rest.find_first_of("()= ") != std::string::npos)
        return false;
    const size_t slash = rest.find('/');
    std::string address = rest.substr(0, slash);
    service = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    service = service.substr(0, service.find_first_of(":/"));
    // An IPv6 address stands in brackets: its own colons are no port's.
    const size_t close = address.rfind(']');
    const size_t colon = address.find(':', close == std::string::npos ? 0 : close);
    host = address.substr(0, colon);
    port = colon == std::string::npos ? "1521" : address.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return !host.empty() && !port.empty() && port.find_first_not_of("0123456789") == std::string::npos;
}

bool AppendLocalInstance(std::vector<std::string>& lines, const std::string& local,
                         const std::string& computer, const std::string& port) {
    if (Trim(local).empty() || FindEntryStart(ClientFileKind::SqlMs, lines, local) >= 0) return false;
    lines.push_back("[" + local + "]");
    lines.push_back("QUERY=TCP," + computer + "," + port);
    return true;
}

std::string NoEntryFileText(ClientFileKind kind) {
    const char* line = kind == ClientFileKind::SqlIni ? "1" : kind == ClientFileKind::TnsNames ? "3" : "5";
    const char* what = kind == ClientFileKind::SqlIni     ? "the Sybase interfaces file, e.g. /opt/sybase/interfaces"
                       : kind == ClientFileKind::TnsNames ? "tnsnames.ora, e.g. $ORACLE_HOME/network/admin/tnsnames.ora"
                                                          : "the SQL Server server list, e.g. sql.ms in the install directory";
    return std::string("No file is set for these server entries: line ") + line +
           " of velmora.env in the install directory is empty. Write there the full path of " + what +
           ", then open this window again.";
}
