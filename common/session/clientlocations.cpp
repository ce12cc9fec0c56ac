#include "common/session/clientlocations.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/client/clientcommand.h"
#include "platform/files/files.h"

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// `name` in the folder of `program`; empty without a program.
std::string Beside(const std::string& program, const std::string& name) {
    if (program.empty()) return {};
    return (std::filesystem::path(program).parent_path() / name).string();
}

}  // namespace

bool IsClientProgram(const std::string& path) {
    return FileExists(path) && access(path.c_str(), X_OK) == 0;
}

bool IsOdbcCheckingScript(const std::string& path) {
    if (path.empty()) return false;
    // Its first lines say so; a vendor's program is read no further than they.
    std::ifstream in(path, std::ios::binary);
    std::string head(2048, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    return head.rfind("#!", 0) == 0 && (head.find("odbcinst") != std::string::npos || head.find("odbc.ini") != std::string::npos);
}

ClientEnvironment ClientEnvironment::FromProcess() {
    return {Env("SYBASE"), Env("SYBASE_OCS"), Env("ORACLE_HOME"), Env("TNS_ADMIN"), Env("PATH")};
}

std::string FindInPath(const std::string& name, const std::string& pathVariable, int maxDirs) {
    size_t start = 0;
    for (int seen = 0; seen < maxDirs && start <= pathVariable.size(); ++seen) {
        size_t colon = pathVariable.find(':', start);
        std::string dir =
            pathVariable.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && IsClientProgram(dir + "/" + name)) return dir + "/" + name;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return {};
}

DiscoveryResult DetectClientLocations(const std::string& installDir, const ClientEnvironment& env,
                                      const DetectionProfile& profile) {
    DiscoveryResult r;
    r.lines.assign(6, "");
    r.lines[4] = profile.line4.empty() ? installDir + "/sql.ms" : profile.line4;
    // Without a vendor client the ASE server entries live beside sql.ms, where ServerEntry writes them.
    if (profile.sqlIniInInstallDir) r.lines[0] = installDir + "/sql.ini";
    if (!env.sybase.empty()) {
        r.lines[0] = env.sybase + "/ini/sql.ini";
        if (!env.sybaseOcs.empty()) {
            std::string isql = env.sybase + "/" + env.sybaseOcs + "/bin/isql";
            if (!IsClientProgram(isql)) {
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
    if (!env.oracleHome.empty() && IsClientProgram(env.oracleHome + "/bin/sqlplus")) {
        r.lines[3] = env.oracleHome + "/bin/sqlplus";
    } else {
        r.lines[3] = FindInPath("sqlplus", env.path);
    }
    r.lines[5] = FindInPath("osql", env.path);
    if (IsOdbcCheckingScript(r.lines[5])) r.lines[5].clear();
    // A client gets the passwords: one that another user could replace is not taken.
    for (size_t i : {1, 3, 5}) {
        if (r.lines[i].empty()) continue;
        if (Status trusted = CheckProgramPath(r.lines[i]); !trusted) {
            r.messages.push_back(trusted.message());
            r.lines[i].clear();
        }
    }
    return r;
}

std::string ClientLocationsPath(const std::string& installDir) {
    std::string dir = installDir.empty() ? std::string() : installDir + "/";
    for (const char* name : {kClientLocationsFile, "Velmora.env"}) {
        if (FileExists(dir + name)) return dir + name;
    }
    return dir + kClientLocationsFile;
}

Status ReadClientLocations(const std::string& installDir, ClientLocations& locations) {
    const std::string file = ClientLocationsPath(installDir);
    std::vector<std::string> lines;
    if (Status read = ReadTextLines(file, lines); !read.ok())
        return Status::Error("Unable to read the client locations " + read.message());
    auto line = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    locations = {line(0), line(1), line(2), line(3), line(4), line(5), lines};
    if (IsOdbcCheckingScript(locations.osql)) locations.osql.clear();
    return Status::Ok();
}

std::string ClientLocations::Bcp() const {
    return BcpBesideIsql(isql);
}

std::string ClientLocations::Exp() const { return Beside(sqlPlus, "exp"); }

std::string ClientLocations::Imp() const { return Beside(sqlPlus, "imp"); }
