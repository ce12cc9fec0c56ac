#include "common/ftp/ftphosts.h"

#include <algorithm>
#include <cctype>

#include "platform/files/files.h"
#include "platform/files/sharedfile.h"
#include "platform/text/strings.h"

namespace {

bool NeedsQuotes(const std::string& field) {
    for (unsigned char c : field)
        if (c <= ' ' || c == ',' || c == '"') return true;
    return false;
}

std::string Quoted(const std::string& field) {
    if (!NeedsQuotes(field)) return field;
    std::string q = "\"";
    for (char c : field) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

Status FtpPortNumber(const std::string& text, int& port) {
    int value = 0;
    if (!TryStrToInt(Trim(text), value) || value < 1 || value > 65535)
        return Status::Error("'" + text + "' is not a port number from 1 to 65535");
    port = value;
    return Status::Ok();
}

bool SplitHostPort(const std::string& text, std::string& host, std::string& port) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || text.find(':', colon + 1) != std::string::npos)
        return false;
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    host = text.substr(0, colon);
    port = digits;
    return true;
}

StringList FtpParamLines(const FtpConnParams& p) {
    StringList lines{p.host, p.port, p.login, p.password, p.file};
    if (!p.key.empty()) lines.Add(p.key);
    return lines;
}

FtpConnParams ReadFtpParamLines(const StringList& lines) {
    return {lines.LineOrEmpty(0), lines.LineOrEmpty(1), lines.LineOrEmpty(2),
            lines.LineOrEmpty(3), lines.LineOrEmpty(4), lines.LineOrEmpty(5)};
}

StringList FtpFetchRequestLines(const FtpConnParams& p) {
    return {"ftpparam99", p.host, p.port, p.login, p.password, p.file};
}

StringList FtpConnectionRecordLines(const FtpConnParams& p, const std::string& directory) {
    return {p.host, p.port, p.login, "", directory};
}

std::string FtpHostLine(const FtpConnParams& p) {
    std::string line =
        Quoted(p.host) + "," + Quoted(p.port) + "," + Quoted(p.login) + "," + Quoted(p.password) + ",";
    // An empty last field stays empty after the comma, as the lists have always held it.
    return line + (p.file.empty() ? std::string() : Quoted(p.file));
}

FtpConnParams ReadFtpHostLine(const std::string& line) {
    StringList fields;
    fields.SetCommaText(line);
    return {fields.LineOrEmpty(0), fields.LineOrEmpty(1), fields.LineOrEmpty(2),
            fields.LineOrEmpty(3), fields.LineOrEmpty(4), ""};
}

std::vector<std::string> ListFtpHosts(const std::string& hostsFile, const std::string& skip) {
    std::vector<std::string> hosts;
    StringList lines;
    if (!FileExists(hostsFile) || !lines.LoadFromFile(hostsFile).ok()) return hosts;
    for (const std::string& line : lines) {
        const std::string host = ReadFtpHostLine(line).host;
        if (host != skip) hosts.push_back(host);
    }
    return hosts;
}

bool LoadFtpHost(const std::string& hostsFile, const std::string& host, FtpConnParams& entry) {
    StringList lines;
    if (!FileExists(hostsFile) || !lines.LoadFromFile(hostsFile).ok()) return false;
    for (const std::string& line : lines) {
        FtpConnParams p = ReadFtpHostLine(line);
        if (p.host == host) {
            entry = p;
            return true;
        }
    }
    return false;
}

Status SaveFtpHost(const std::string& hostsFile, StringList& lines, const FtpConnParams& params) {
    // The file as it is now, not the copy read when the dialog opened: hosts another workbench saved
    // meanwhile stay.
    StringList current;
    Status saved = UpdateSharedFile(
        hostsFile,
        [&](std::string& bytes, bool& write) {
            for (const std::string& line : SplitTextLines(bytes)) current.Add(line);
            for (int i = current.Count() - 1; i >= 0; --i) {
                if (ReadFtpHostLine(current[i]).host == params.host) {
                    current.Delete(i);
                    break;
                }
            }
            FtpConnParams kept = params;
            kept.key.clear();
            current.Add(FtpHostLine(kept));
            bytes = JoinCrLf(current.Lines());
            write = true;
            return Status::Ok();
        },
        kSecretFileMode);
    if (saved.ok()) lines = current;
    return saved;
}

namespace {

bool AllDigits(const std::string& s, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return from < to;
}

// A field of a Windows host's listing: "12-16-26" or "12-16-2026".
bool DosDate(const std::string& f) {
    return (f.size() == 8 || f.size() == 10) && AllDigits(f, 0, 2) && f[2] == '-' && AllDigits(f, 3, 5) &&
           f[5] == '-' && AllDigits(f, 6, f.size());
}

// "10:02PM", "09:15AM" or "22:02".
bool DosTime(const std::string& f) {
    const size_t colon = f.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || !AllDigits(f, 0, colon)) return false;
    const std::string rest = f.substr(colon + 1);
    if (rest.size() == 2) return AllDigits(rest, 0, 2);
    if (rest.size() != 4) return false;
    const std::string half = UpperCase(rest.substr(2));
    return AllDigits(rest, 0, 2) && (half == "AM" || half == "PM");
}

// A long listing's mode: "drwxr-xr-x", "-rw-r--r--", with an ACL or attribute mark after it.
bool ModeField(const std::string& f) {
    if (f.size() < 10 || std::string("-dlbcpsD").find(f[0]) == std::string::npos) return false;
    for (size_t i = 1; i < 10; ++i)
        if (std::string("rwxsStTl-").find(f[i]) == std::string::npos) return false;
    return f.size() == 10 || (f.size() == 11 && std::string(".+@").find(f[10]) != std::string::npos);
}

bool MonthField(const std::string& f) {
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const std::string upper = UpperCase(f);
    for (const char* m : months)
        if (upper == m) return true;
    return false;
}

// "10:02", "9:15", with seconds and a fraction on an ISO listing ("10:02:33.120").
bool ClockField(const std::string& f) {
    const size_t colon = f.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || !AllDigits(f, 0, colon)) return false;
    const size_t end = std::min(f.size(), colon + 3);
    if (end != colon + 3 || !AllDigits(f, colon + 1, end)) return false;
    return end == f.size() || f[end] == ':' || f[end] == '.';
}

// "2026-12-16".
bool IsoDate(const std::string& f) {
    return f.size() == 10 && AllDigits(f, 0, 4) && f[4] == '-' && AllDigits(f, 5, 7) && f[7] == '-' &&
           AllDigits(f, 8, 10);
}

// The fields of `line` up to `count`, each with where it starts, and where the text after them
// starts (past one separator).
std::vector<std::pair<std::string, size_t>> LeadingFields(const std::string& line, int count, size_t& rest) {
    std::vector<std::pair<std::string, size_t>> fields;
    size_t at = 0;
    for (int field = 0; field < count; ++field) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at >= line.size()) break;
        const size_t start = at;
        while (at < line.size() && !IsBlank(line[at])) ++at;
        fields.emplace_back(line.substr(start, at - start), start);
    }
    rest = at < line.size() ? at + 1 : at;
    return fields;
}

}  // namespace

ListingLine ReadListingLine(const std::string& line) {
    ListingLine out;
    if (line.rfind("total", 0) == 0) return out;
    size_t rest = 0;
    // A Windows host: date, time, size or <DIR>, then the name after the blanks that align it.
    if (const auto dos = LeadingFields(line, 3, rest);
        dos.size() == 3 && DosDate(dos[0].first) && DosTime(dos[1].first) &&
        (dos[2].first == "<DIR>" || AllDigits(dos[2].first, 0, dos[2].first.size()))) {
        size_t at = dos[2].second + dos[2].first.size();
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        out.name = line.substr(at);
        out.directory = dos[2].first == "<DIR>";
        return out;
    }
    // A long listing: mode, links, owner, group (some hosts leave it out), size, then the date in
    // one of its forms (month day time-or-year, or ISO date and time); the name is what follows it,
    // past one separator, since a name may itself begin with blanks.
    const auto unix = LeadingFields(line, 12, rest);
    size_t nameAt = std::string::npos;
    if (!unix.empty() && ModeField(unix[0].first)) {
        const auto field = [&unix](size_t i) { return i < unix.size() ? unix[i].first : std::string(); };
        for (size_t i = 3; i < unix.size() && nameAt == std::string::npos; ++i) {
            const std::string& size = unix[i - 1].first;
            if (!AllDigits(size, 0, size.size())) continue;
            size_t last = 0;
            if (MonthField(field(i)) && field(i + 1).size() <= 2 && AllDigits(field(i + 1), 0, field(i + 1).size()) &&
                (ClockField(field(i + 2)) || (field(i + 2).size() == 4 && AllDigits(field(i + 2), 0, 4))))
                last = i + 2;
            else if (IsoDate(field(i)) && ClockField(field(i + 1)))
                last = i + 1;
            if (last == 0 || last >= unix.size()) continue;
            const size_t end = unix[last].second + unix[last].first.size();
            if (end < line.size()) nameAt = end + 1;
        }
    }
    // Not a long listing line: the line is the name.
    if (nameAt == std::string::npos || nameAt >= line.size()) {
        out.name = line;
        return out;
    }
    out.name = line.substr(nameAt);
    out.directory = line[0] == 'd';
    out.link = line[0] == 'l';
    if (out.link) {
        const size_t arrow = out.name.find(" -> ");
        if (arrow != std::string::npos) out.name.resize(arrow);
    }
    return out;
}

std::string ExtractListingName(const std::string& line) { return ReadListingLine(line).name; }

void SplitRemotePath(const std::string& path, std::string& directory, std::string& name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        directory.clear();
        name = path;
    } else {
        directory = path.substr(0, slash + 1);
        name = path.substr(slash + 1);
    }
}
