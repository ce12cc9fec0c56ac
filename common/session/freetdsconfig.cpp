#include "common/session/freetdsconfig.h"

#include <cstdlib>
#include <set>

#include "common/client/clientrunner.h"
#include "common/session/clientfiles.h"
#include "common/session/clientlocations.h"
#include "common/session/connectionstrings.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

std::string FileText(const std::string& path) {
    std::string text;
    if (path.empty() || !FileExists(path) || !ReadFileText(path, text).ok()) return {};
    return text;
}

std::vector<std::string> FileLinesOf(const std::string& path) {
    std::vector<std::string> lines;
    if (!path.empty() && FileExists(path)) (void)ReadTextLines(path, lines);
    return lines;
}

// FreeTDS takes everything between "[" and the next "]" as the name; a line starting with ";" or
// "#" is a comment.
bool WritableName(const std::string& name) {
    return !name.empty() && name.find_first_of("[]\r\n") == std::string::npos && name[0] != ';' &&
           name[0] != '#';
}

}  // namespace

FreeTdsUserFiles FreeTdsUserFiles::FromProcess() {
    FreeTdsUserFiles files;
    if (const char* env = std::getenv("FREETDSCONF")) files.envFile = env;
    if (const char* home = std::getenv("HOME")) files.homeFile = std::string(home) + "/.freetds.conf";
    files.systemFile = "/etc/freetds/freetds.conf";
    return files;
}

std::vector<std::string> FreeTdsSectionNames(const std::string& text) {
    std::vector<std::string> names;
    for (const std::string& raw : SplitTextLines(text)) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] != '[') continue;
        const size_t close = line.find(']');
        if (close != std::string::npos) names.push_back(Trim(line.substr(1, close - 1)));
    }
    return names;
}

std::string FreeTdsConfigText(const std::vector<std::string>& sqlIniLines,
                              const std::vector<std::string>& sqlMsLines, const std::string& userConfig,
                              const std::vector<std::string>& taken) {
    std::set<std::string> named;
    for (const std::string& n : taken) named.insert(UpperCase(Trim(n)));
    for (const std::string& n : FreeTdsSectionNames(userConfig)) named.insert(UpperCase(Trim(n)));
    std::string text = userConfig;
    if (!text.empty() && text.back() != '\n') text += "\n";
    const auto add = [&](ClientFileKind kind, const std::vector<std::string>& lines,
                         const std::string& tds) {
        for (const std::string& raw : EditorEntryNames(kind, lines)) {
            const std::string name = Trim(raw);
            if (!WritableName(name) || !named.insert(UpperCase(name)).second) continue;
            const ServerAddress address = FindSectionAddress(lines, name, {.keepCase = true});
            if (!address.entryFound || address.host == "X" || Trim(address.host).empty()) continue;
            text += "\n[" + name + "]\n\thost = " + Trim(address.host) + "\n\tport = " + Trim(address.port) + "\n";
            text += "\ttds version = " + tds + "\n";
        }
    };
    // Each kind's protocol named: a client left to guess goes from one to the next, and a SQL Server
    // login without an answer went out again as a TDS 5.0 login, password in clear.
    add(ClientFileKind::SqlIni, sqlIniLines, TdsVersionFor("SYB", ""));
    add(ClientFileKind::SqlMs, sqlMsLines, TdsVersionFor("SQL", ""));
    return text;
}

std::string SqlIniPathOf(const std::string& installDir, const ClientLocations& clients) {
    return Trim(clients.sqlIni).empty() ? PathInDir(installDir, "sql.ini") : clients.sqlIni;
}

Status WriteFreeTdsConfigFor(const std::string& installDir, const ClientLocations& clients,
                             const FreeTdsUserFiles& userFiles) {
    return WriteFreeTdsConfig(installDir, SqlIniPathOf(installDir, clients), clients.sqlMs, userFiles);
}

Status WriteFreeTdsConfig(const std::string& installDir, const std::string& sqlIniPath,
                          const std::string& sqlMsPath, const FreeTdsUserFiles& userFiles) {
    // Our own file may be the one FREETDSCONF names (a child of ours that starts the workbench).
    const std::string path = PathInDir(installDir, kFreeTdsConfigFile);
    const bool envIsOurs = !userFiles.envFile.empty() && userFiles.envFile == path;
    const std::string userConfig = envIsOurs ? std::string() : FileText(userFiles.envFile);
    std::vector<std::string> taken;
    for (const std::string& file : {userFiles.homeFile, userFiles.systemFile})
        for (const std::string& n : FreeTdsSectionNames(FileText(file))) taken.push_back(n);
    const std::string text =
        FreeTdsConfigText(FileLinesOf(sqlIniPath), FileLinesOf(sqlMsPath), userConfig, taken);
    Status written = WriteFileAtomic(path, text);
    if (!written.ok()) return written;
    SetFreeTdsConfigFile(path);
    return Status::Ok();
}
