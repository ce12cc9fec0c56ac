#include "common/session/rssdlookup.h"

#include "common/session/connectionstrings.h"
#include "common/session/serverlocation.h"
#include "common/session/datasourcelookup.h"
#include "common/session/servertype.h"
#include "platform/text/strings.h"

RssdLogin ReadRssdLogin(const std::vector<std::string>& answer, const StringList& dataSrc,
                        const std::string& aseDriver, const std::string& repServer) {
    RssdLogin r;
    std::string line;
    for (const std::string& l : answer)
        if (!Trim(l).empty()) {
            line = l;
            break;
        }
    if (!line.empty() && line[0] == '^') line = line.size() >= 2 ? line.substr(1, line.size() - 2) : "";
    const size_t sep = line.find('^');
    const std::string server = sep == std::string::npos ? "" : Trim(line.substr(0, sep));
    std::string database = sep == std::string::npos ? "" : line.substr(sep + 1);
    database = Trim(database.substr(0, database.find('^')));
    if (server.empty() || database.empty()) {
        std::string text;
        for (const std::string& l : answer) text += "\n" + l;
        r.error = "The Replication Server " + repServer + " did not name its RSSD" +
                  (text.empty() ? "." : ":" + text);
        return r;
    }
    r.server = server;
    r.database = database;
    const DataSourceLookup found = LookupDataSource(dataSrc, server);
    if (found.status == DataSourceLookupStatus::NotFound) {
        r.error = "The RSSD server " + server + " of " + repServer +
                  " is not a registered data source; register it to reach the RSSD";
        return r;
    }
    // The RSSD is an ASE: its entry in sql.ini, where it says the server is now.
    DataSourceEntry e = found.entry;
    e.serverGroup = "SYBASE";
    ConnectionInput in;
    if (Status located = EntryConnectionInput(e, aseDriver, in); !located.ok()) {
        r.error =
            "The RSSD server " + server + " of " + repServer + " cannot be reached: " + located.message();
        return r;
    }
    r.server = e.server;
    r.login = e.login;
    r.password = e.password;
    r.host = in.host;
    r.port = in.port;
    r.version = VersionNumber(NormaliseVersionOrZero(e.version));
    r.connectionString = BuildConnectionString(in);
    r.ok = true;
    return r;
}
