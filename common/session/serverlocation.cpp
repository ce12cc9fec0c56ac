#include "common/session/serverlocation.h"

#include "common/session/clientfiles.h"
#include "common/session/clientlocations.h"
#include "common/session/datasourceentry.h"
#include "common/session/servertype.h"
#include "common/session/freetdsconfig.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

ClientEntryFiles ClientEntryFilesOf(const TFData& data) {
    return {data.SqlIniSlot, data.SqlMsSlot, data.TnsNamesSlot};
}

ClientEntryFiles ClientEntryFilesOf(const std::string& installDir, const ClientLocations& locations) {
    return {SqlIniPathOf(installDir, locations), locations.sqlMs, locations.tnsNames};
}

std::string ClientEntryFileOf(const std::string& typeCode, const ClientEntryFiles& files) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "SQL") return files.sqlMs;
    if (type == "ORA") return files.tnsNames;
    if (type == "SYB" || type == "REP") return files.sqlIni;
    return {};
}

DataSourceEntry EntryWhereNow(DataSourceEntry entry) {
    if (!FData || !IsServerGroup(entry.serverGroup)) return entry;
    ConnectionInput where{TypeCodeOf(entry.serverGroup), "", entry.loginFlags, entry.server, entry.host, entry.port,
                          "", ""};
    if (LocateServerNow(where, ClientEntryFilesOf(*FData)).ok()) {
        entry.host = where.host;
        entry.port = where.port;
    }
    return entry;
}

Status LocateServerNow(ConnectionInput& in, const ClientEntryFiles& files) {
    const std::string file = ClientEntryFileOf(in.typeCode, files);
    if (Trim(file).empty() || !FileExists(file)) return Status::Ok();
    std::vector<std::string> lines;
    if (Status read = ReadTextLines(file, lines); !read.ok())
        return Status::Error("The address of " + in.server + " could not be read: " + read.message());
    const bool oracle = UpperCase(in.typeCode.substr(0, 3)) == "ORA";
    // The host as the entry writes it: FreeTDS and the drivers resolve it, a case-sensitive name too.
    const ServerAddress a = oracle ? FindTnsAddress(lines, in.server)
                                   : FindSectionAddress(lines, in.server, {.keepCase = true});
    if (!a.entryFound) return Status::Error("Server entry missing for " + in.server + " in " + file);
    if (a.host == "X" || Trim(a.host).empty() || a.port == "X" || Trim(a.port).empty())
        return Status::Error("The entry of " + in.server + " in " + file + " names no host and port");
    in.host = Trim(a.host);
    in.port = Trim(a.port);
    return Status::Ok();
}
