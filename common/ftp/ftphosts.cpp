#include "common/ftp/ftphosts.h"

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

std::string ExtractListingName(const std::string& line) {
    if (line.rfind("total", 0) == 0) return {};
    size_t at = 0;
    for (int field = 0; field < 8; ++field) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at >= line.size()) return line;  // not a long listing line: the line is the name
        while (at < line.size() && !IsBlank(line[at])) ++at;
    }
    // One separator after the eighth field; a name may itself begin with blanks.
    if (at < line.size()) ++at;
    std::string name = line.substr(at);
    if (!line.empty() && line[0] == 'l') {
        const size_t arrow = name.find(" -> ");
        if (arrow != std::string::npos) name.resize(arrow);
    }
    return name;
}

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
