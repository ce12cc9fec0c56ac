#include "session/clientdiscovery.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "platform/text/strings.h"

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool IsProgram(const std::string& path) { return FileExists(path) && access(path.c_str(), X_OK) == 0; }

// velmora.env in the install directory; the name was written in two cases over the years.
std::string EnvFilePath(const std::string& installDir) {
    std::string dir = installDir.empty() ? std::string() : installDir + "/";
    for (const char* name : {kClientLocationsFile, "Velmora.env"}) {
        if (FileExists(dir + name)) return dir + name;
    }
    return dir + kClientLocationsFile;
}

}  // namespace

ClientEnvironment ClientEnvironment::FromProcess() {
    return {Env("SYBASE"), Env("SYBASE_OCS"), Env("ORACLE_HOME"), Env("TNS_ADMIN"), Env("PATH")};
}

std::string FindInPath(const std::string& name, const std::string& pathVariable, int maxDirs) {
    size_t start = 0;
    for (int seen = 0; seen < maxDirs && start <= pathVariable.size(); ++seen) {
        size_t colon = pathVariable.find(':', start);
        std::string dir =
            pathVariable.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && IsProgram(dir + "/" + name)) return dir + "/" + name;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return {};
}

DiscoveryResult DetectClientLocations(const std::string& installDir, const ClientEnvironment& env) {
    DiscoveryResult r;
    r.lines.assign(6, "");
    r.lines[4] = installDir + "/sql.ms";
    if (!env.sybase.empty()) {
        r.lines[0] = env.sybase + "/ini/sql.ini";
        if (!env.sybaseOcs.empty()) {
            std::string isql = env.sybase + "/" + env.sybaseOcs + "/bin/isql";
            if (!IsProgram(isql)) {
                r.messages.push_back("Sybase Client not found ...");
                r.proceed = false;
                return r;
            }
            r.lines[1] = isql;
        }
    }
    // FreeTDS's fisql takes isql's flags, so a machine without the vendor client still works.
    if (r.lines[1].empty()) r.lines[1] = FindInPath("fisql", env.path);

    if (!env.tnsAdmin.empty() && FileExists(env.tnsAdmin + "/tnsnames.ora")) {
        r.lines[2] = env.tnsAdmin + "/tnsnames.ora";
    } else if (!env.oracleHome.empty() && FileExists(env.oracleHome + "/network/admin/tnsnames.ora")) {
        r.lines[2] = env.oracleHome + "/network/admin/tnsnames.ora";
    }
    if (!env.oracleHome.empty() && IsProgram(env.oracleHome + "/bin/sqlplus")) {
        r.lines[3] = env.oracleHome + "/bin/sqlplus";
    } else {
        r.lines[3] = FindInPath("sqlplus", env.path);
    }
    r.lines[5] = FindInPath("osql", env.path);
    return r;
}

DiscoveryResult DiscoverClientTools(const std::string& installDir, const ClientEnvironment& env) {
    std::string envFile = EnvFilePath(installDir);
    if (FileExists(envFile)) {
        DiscoveryResult r;
        ReadTextLines(envFile, r.lines);
        return r;
    }
    DiscoveryResult r = DetectClientLocations(installDir, env);
    if (!r.proceed) return r;
    Status written = WriteTextLines(envFile, r.lines);
    if (!written) {
        r.messages.push_back(written.message());
        return r;
    }
    r.wroteFile = true;
    // Entries added to an existing sql.ms by the registration windows are kept.
    std::string sqlMs = installDir + "/sql.ms";
    if (!FileExists(sqlMs)) WriteTextLines(sqlMs, {"#[Server]", "#QUERY=TCP,HOST,PORT"});
    return r;
}

std::vector<std::string> PublishClientLocations(const std::string& installDir, TFData& data,
                                                TFParams& params, StringList& clientLocationLines) {
    std::vector<std::string> report;
    std::string envFile = EnvFilePath(installDir);
    if (!FileExists(envFile)) return report;
    std::vector<std::string> lines;
    ReadTextLines(envFile, lines);
    params.MClient.Clear();
    clientLocationLines.Clear();
    for (const std::string& line : lines) {
        params.MClient.Add(line);
        clientLocationLines.Add(line);
    }
    auto line = [&](int i) { return i < static_cast<int>(lines.size()) ? lines[i] : std::string(); };
    data.SqlIniSlot = line(0);
    data.IsqlSlot = line(1);
    data.TnsNamesSlot = line(2);
    data.SqlPlusSlot = line(3);
    data.SqlMsSlot = line(4);
    data.OsqlSlot = line(5);
    for (int i : {1, 3, 5}) {
        std::string path = Trim(line(i));
        if (!path.empty() && !IsProgram(path)) {
            report.push_back("Info:The client " + path + " named in " + kClientLocationsFile +
                             " is not a program here; it will not be run");
        }
    }
    return report;
}

Status ListOdbcDrivers(std::vector<std::string>& names) {
    names.clear();
    Registry registry(RootKey::LocalMachine);
    Status status = registry.OpenKey("SOFTWARE\\ODBC\\ODBCINST.INI", true);
    if (status) status = registry.GetKeyNames(names);
    if (!status) return Status::Error("Unable to read registry, Error7: " + status.message());
    return Status::Ok();
}

Status ClassifyOdbcDrivers(TFData& data, DriverChoice& choice) {
    std::vector<std::string> names;
    Status listed = ListOdbcDrivers(names);
    if (!listed) return listed;
    choice = ClassifyDriverNames(names, ReadDriverSettings());
    data.AseDriverSlot = choice.ase;
    data.MssDriverSlot = choice.mss;
    data.OraDriverSlot = choice.ora;
    return Status::Ok();
}
