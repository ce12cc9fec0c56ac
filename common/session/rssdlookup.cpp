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
    const DataSourceEntry e = EntryWhereNow(found.entry);
    r.server = e.server;
    r.login = e.login;
    r.password = e.password;
    r.host = e.host;
    r.port = e.port;
    r.version = VersionNumber(NormaliseVersionOrZero(e.version));
    ConnectionInput in;
    in.typeCode = "SYB";
    in.driver = aseDriver;
    in.loginFlags = e.loginFlags;
    in.server = e.server;
    in.host = e.host;
    in.port = e.port;
    in.login = e.login;
    in.password = e.password;
    r.connectionString = BuildConnectionString(in);
    r.ok = true;
    return r;
}
