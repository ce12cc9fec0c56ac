#include "session/clientdiscovery.h"

#include <filesystem>

#include "common/session/freetdsconfig.h"
#include "common/session/serverlocation.h"
#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "platform/text/strings.h"

DiscoveryResult DiscoverClientTools(const std::string& installDir, const ClientEnvironment& env) {
    std::string envFile = ClientLocationsPath(installDir);
    if (FileExists(envFile)) {
        DiscoveryResult r;
        ClientLocations found;
        // A file that cannot be read is reported once, when it is published.
        if (ReadClientLocations(installDir, found).ok()) r.lines = found.lines;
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
    if (!std::filesystem::exists(ClientLocationsPath(installDir))) return report;
    ClientLocations found;
    if (Status read = ReadClientLocations(installDir, found); !read.ok()) {
        report.push_back("Error:" + read.message());
        return report;
    }
    params.MClient.Clear();
    clientLocationLines.Clear();
    for (const std::string& line : found.lines) {
        params.MClient.Add(line);
        clientLocationLines.Add(line);
    }
    // A file written before sql.ini had a place in the install directory names none.
    data.SqlIniSlot = SqlIniPathOf(installDir, found);
    data.IsqlSlot = found.isql;
    data.TnsNamesSlot = found.tnsNames;
    data.SqlPlusSlot = found.sqlPlus;
    data.SqlMsSlot = found.sqlMs;
    data.OsqlSlot = found.osql;
    // FreeTDS's fisql and freebcp find the servers of sql.ini and sql.ms through a file of ours.
    if (Status tds = WriteFreeTdsConfigFor(installDir, found); !tds.ok())
        report.push_back("Error:" + tds.message());
    // A client that cannot reach its server is told with the address its entry gives.
    NameServerAddressesFrom(ClientEntryFilesOf(installDir, found));
    for (const std::string* client : {&found.isql, &found.sqlPlus, &found.osql}) {
        std::string path = Trim(*client);
        if (!path.empty() && !IsClientProgram(path)) {
            report.push_back("Info:The client " + path + " named in " + kClientLocationsFile +
                             " is not a program here; it will not be run");
        }
    }
    return report;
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
