#include "common/session/freetdsconfig.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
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

struct EnteredServer {
    std::string name;
    std::string host;
    std::string port;
};

// The servers an interfaces file enters with an address FreeTDS can be given, in file order.
std::vector<EnteredServer> EnteredServers(ClientFileKind kind, const std::vector<std::string>& lines) {
    std::vector<EnteredServer> servers;
    for (const std::string& raw : EditorEntryNames(kind, lines)) {
        const std::string name = Trim(raw);
        if (!WritableName(name)) continue;
        const ServerAddress address = FindSectionAddress(lines, name, {.keepCase = true});
        if (!address.entryFound || address.host == "X" || Trim(address.host).empty()) continue;
        servers.push_back({name, Trim(address.host), Trim(address.port)});
    }
    return servers;
}

// The server a client is started for: isql's, fisql's and freebcp's "-S" argument, attached or next.
std::string ServerNamed(const ClientInvocation& invocation) {
    const std::vector<std::string>& args = invocation.args;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("-S", 0) != 0) continue;
        if (args[i].size() > 2) return Trim(args[i].substr(2));
        return i + 1 < args.size() ? Trim(args[i + 1]) : std::string();
    }
    return {};
}

struct FreeTdsInputs {
    std::string installDir;
    std::string sqlIniPath;
    std::string sqlMsPath;
    FreeTdsUserFiles userFiles;
};

// Writes the configuration from the files as they are now; `entered` gets the servers sql.ini and
// sql.ms enter (upper case) with the file each is in, `userNames` the names of the user's FreeTDS files.
Status WriteConfigNow(const FreeTdsInputs& in, std::map<std::string, std::string>& entered,
                      std::set<std::string>& userNames, std::string& path) {
    // Our own file may be the one FREETDSCONF names (a child of ours that starts the workbench).
    path = PathInDir(in.installDir, kFreeTdsConfigFile);
    const bool envIsOurs = !in.userFiles.envFile.empty() && in.userFiles.envFile == path;
    const std::string userConfig = envIsOurs ? std::string() : FileText(in.userFiles.envFile);
    std::vector<std::string> taken;
    for (const std::string& file : {in.userFiles.homeFile, in.userFiles.systemFile})
        for (const std::string& n : FreeTdsSectionNames(FileText(file))) taken.push_back(n);
    for (const std::string& n : taken) userNames.insert(UpperCase(Trim(n)));
    for (const std::string& n : FreeTdsSectionNames(userConfig)) userNames.insert(UpperCase(Trim(n)));
    const std::vector<std::string> sqlIni = FileLinesOf(in.sqlIniPath), sqlMs = FileLinesOf(in.sqlMsPath);
    for (const EnteredServer& s : EnteredServers(ClientFileKind::SqlMs, sqlMs))
        entered[UpperCase(s.name)] = in.sqlMsPath;
    for (const EnteredServer& s : EnteredServers(ClientFileKind::SqlIni, sqlIni))
        entered[UpperCase(s.name)] = in.sqlIniPath;
    return WriteFileAtomic(path, FreeTdsConfigText(sqlIni, sqlMs, userConfig, taken));
}

// What every client start reads: the inputs of the last WriteFreeTdsConfig and each server the entry
// files entered since the program started, with its file.
struct FreeTdsSourceState {
    std::mutex mutex;
    FreeTdsInputs inputs;
    std::map<std::string, std::string> everEntered;
};

FreeTdsSourceState& SourceState() {
    static FreeTdsSourceState state;
    return state;
}

// A client starting now: the file written again from the entries as they are, and a server whose
// entry was taken out since refused, as a connection through ODBC refuses it (FreeTDS would try the
// name as a host, or an older file's entry).
Status FreeTdsConfigForClient(const ClientInvocation& invocation, std::string& path) {
    FreeTdsSourceState& state = SourceState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // An install directory taken away leaves no file to name: the client gets its environment as it is.
    if (!DirectoryExists(state.inputs.installDir)) {
        path.clear();
        return Status::Ok();
    }
    std::map<std::string, std::string> entered;
    std::set<std::string> userNames;
    if (Status written = WriteConfigNow(state.inputs, entered, userNames, path); !written.ok())
        return Status::Error("The FreeTDS configuration " + path + " could not be written: " + written.message());
    const std::string server = ServerNamed(invocation);
    const std::string key = UpperCase(server);
    const auto before = state.everEntered.find(key);
    const bool gone = before != state.everEntered.end() && !entered.count(key) && !userNames.count(key);
    for (const auto& [name, file] : entered) state.everEntered[name] = file;
    if (gone) return Status::Error("Server entry missing for " + server + " in " + before->second);
    return Status::Ok();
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
                         const std::string& typeCode) {
        for (const EnteredServer& s : EnteredServers(kind, lines)) {
            if (!named.insert(UpperCase(s.name)).second) continue;
            text += "\n[" + s.name + "]\n\thost = " + s.host + "\n\tport = " + s.port + "\n";
            for (const TdsLoginSetting& setting : TdsLoginSettings(typeCode, "", "FreeTDS"))
                if (!setting.configKey.empty())
                    text += "\t" + setting.configKey + " = " + setting.value + "\n";
        }
    };
    // Each kind's login as every ODBC string of it: a client left to guess the protocol goes from one
    // to the next (a SQL Server login without an answer went out again as a TDS 5.0 login, password
    // in clear), and an ASE or Replication Server login asks for password encryption.
    add(ClientFileKind::SqlIni, sqlIniLines, "SYB");
    add(ClientFileKind::SqlMs, sqlMsLines, "SQL");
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
    FreeTdsSourceState& state = SourceState();
    std::string path;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Servers entered in other files are no concern of these.
        if (state.inputs.installDir != installDir || state.inputs.sqlIniPath != sqlIniPath ||
            state.inputs.sqlMsPath != sqlMsPath)
            state.everEntered.clear();
        state.inputs = {installDir, sqlIniPath, sqlMsPath, userFiles};
        std::map<std::string, std::string> entered;
        std::set<std::string> userNames;
        Status written = WriteConfigNow(state.inputs, entered, userNames, path);
        if (!written.ok()) return written;
        for (const auto& [name, file] : entered) state.everEntered[name] = file;
    }
    SetFreeTdsConfigFile(path);
    // Every client started from now on gets it as the entries are at its start.
    SetFreeTdsConfigSource(FreeTdsConfigForClient);
    return Status::Ok();
}
