#include "common/session/clientfiles.h"

#include "platform/text/strings.h"

namespace {

bool IsSectionKind(ClientFileKind kind) { return kind != ClientFileKind::TnsNames; }

bool IsSectionHeader(const std::string& line) { return !Trim(line).empty() && Trim(line)[0] == '['; }

// sql.ini and sql.ms take ";" and "#" comments, tnsnames.ora "#".
bool IsComment(ClientFileKind kind, const std::string& line) {
    const std::string t = Trim(line);
    return !t.empty() && (t[0] == '#' || (IsSectionKind(kind) && t[0] == ';'));
}

// Cuts the value of a tnsnames.ora key out of `rest`: everything up to the key and the character after
// it, then up to the next "=", and the value is the text before the next ")", trimmed. `rest` keeps
// what follows the value, so a host named "portal" is not read as a PORT.
bool CutTnsValue(std::string& rest, const std::string& key, std::string& value) {
    const int at = Pos(key, UpperCase(rest));
    if (at == 0) return false;
    std::string s = rest.substr(std::min(rest.size(), static_cast<size_t>(at - 1 + key.size() + 1)));
    const size_t eq = s.find('=');
    s = eq == std::string::npos ? std::string() : s.substr(eq + 1);
    const size_t close = s.find(')');
    value = Trim(s.substr(0, close));
    rest = close == std::string::npos ? std::string() : s.substr(close);
    return true;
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
        } else if (!line.empty() && line[0] != '(' && line.find(')') == std::string::npos) {
            const std::string name = Trim(line.substr(0, line.find('=')));
            if (!name.empty()) names.push_back(name);
        }
    }
    return names;
}

int FindEntryStart(ClientFileKind kind, const std::vector<std::string>& lines, const std::string& name) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (IsSectionKind(kind)) {
            if (SameText(line, "[" + name + "]")) return static_cast<int>(i);
        } else if (SameText(line, name + " =") || SameText(line, name + "=")) {
            return static_cast<int>(i);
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
    for (; i < static_cast<int>(lines.size()); ++i) {
        if (IsSectionKind(kind) ? IsSectionHeader(lines[i])
                                : (Trim(lines[i]).empty() || StartsTnsEntry(lines[i])))
            break;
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
    if (Pos("QUERY", UpperCase(line)) == 0) return false;
    const std::string up = keepCase ? line : UpperCase(line);
    const size_t eq = up.find('=');
    const std::string address = eq == std::string::npos ? up : up.substr(eq + 1);
    const size_t first = address.find(',');
    if (first == std::string::npos) return false;
    const size_t second = address.find(',', first + 1);
    host = Trim(
        address.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
    port = second == std::string::npos ? std::string() : Trim(address.substr(address.rfind(',') + 1));
    return true;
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
        for (int i = start + 1; i < end; ++i) {
            if (ParseQueryLine(lines[i], out.host, out.port)) break;
        }
        return out;
    }
    std::string host, port, service;
    bool dedicated = false;
    int result = 0;
    for (int i = start + 1; i < end; ++i) {
        std::string rest = lines[i];
        const std::string up = UpperCase(rest);
        if (Pos("DEDICATED", up) > 0) dedicated = true;
        if (CutTnsValue(rest, "HOST", host)) result = 1;
        if (CutTnsValue(rest, "PORT", port)) result = 2;
        // The value after SERVICE_NAME's own "=": a one-line CONNECT_DATA holds another "=" first.
        if (CutTnsValue(rest, "SERVICE_NAME", service)) {
            out = {3, host, port, service, dedicated};
            return out;
        }
    }
    out.result = result;
    out.dedicated = dedicated;
    return out;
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
    std::string host, port;
    for (int i = start + 1; i < end; ++i) {
        if (ParseQueryLine(lines[i], host, port, lookup.keepCase)) {
            out.host = host;
            out.port = port;
            break;
        }
    }
    return out;
}

ServerAddress FindTnsAddress(const std::vector<std::string>& lines, const std::string& server) {
    ServerAddress out;
    const int start = FindEntryStart(ClientFileKind::TnsNames, lines, server);
    if (start < 0) return out;
    out.entryFound = true;
    const int end = EntryEnd(ClientFileKind::TnsNames, lines, start);
    std::string host;
    for (int i = start + 1; i < end; ++i) {
        std::string rest = lines[i];
        CutTnsValue(rest, "HOST", host);
        std::string port;
        if (CutTnsValue(rest, "PORT", port)) {
            if (!host.empty()) out.host = host;
            out.port = port;
            break;
        }
    }
    return out;
}

bool AppendLocalInstance(std::vector<std::string>& lines, const std::string& local,
                         const std::string& computer, const std::string& port) {
    if (Trim(local).empty() || FindEntryStart(ClientFileKind::SqlMs, lines, local) >= 0) return false;
    lines.push_back("[" + local + "]");
    lines.push_back("QUERY=TCP," + computer + "," + port);
    return true;
}
