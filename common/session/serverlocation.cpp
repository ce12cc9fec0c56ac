#include "common/session/serverlocation.h"

#include "common/client/clientrunner.h"
#include "common/session/clientfiles.h"
#include "common/session/clientlocations.h"
#include "common/session/datasourceentry.h"
#include "common/session/freetdsconfig.h"
#include "common/session/servertype.h"
#include "common/session/sessioncopy.h"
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

std::string SessionDriverOf(const TFData& data, const std::string& typeCode) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "SQL") return data.MssDriverSlot;
    if (type == "ORA") return data.OraDriverSlot;
    return data.AseDriverSlot;
}

Status EntryConnectionInput(const DataSourceEntry& entry, const std::string& driver,
                            const ClientEntryFiles& files, ConnectionInput& in) {
    if (!IsServerGroup(Trim(entry.serverGroup)))
        return Status::Error("The data source " + entry.Name() + " names no server kind ('" +
                             entry.serverGroup + "')");
    ConnectionInput where{TypeCodeOf(Trim(entry.serverGroup)),
                          driver,
                          entry.loginFlags,
                          entry.server,
                          entry.host,
                          entry.port,
                          entry.login,
                          entry.password,
                          NormaliseVersionOrZero(entry.version)};
    if (Status located = LocateServerNow(where, files); !located.ok()) return located;
    in = where;
    return Status::Ok();
}

Status EntryConnectionInput(const DataSourceEntry& entry, const std::string& driver, ConnectionInput& in) {
    return EntryConnectionInput(entry, driver, FData ? ClientEntryFilesOf(*FData) : ClientEntryFiles{}, in);
}

void NameServerAddressesFrom(const ClientEntryFiles& files) {
    SetServerAddressSource([files](ClientKind kind, const std::string& server) {
        ConnectionInput in;
        in.typeCode = kind == ClientKind::SqlServer   ? "SQL"
                      : kind == ClientKind::Oracle    ? "ORA"
                      : kind == ClientKind::RepServer ? "REP"
                                                      : "SYB";
        in.server = server;
        if (!LocateServerNow(in, files).ok() || Trim(in.host).empty()) return std::string();
        return in.port.empty() ? in.host : in.host + ":" + in.port;
    });
}

Status EntryWhereNow(DataSourceEntry& entry, std::string* service) {
    if (!FData || !IsServerGroup(Trim(entry.serverGroup))) return Status::Ok();
    ConnectionInput where;
    if (Status located = EntryConnectionInput(entry, "", where); !located.ok()) return located;
    entry.host = where.host;
    entry.port = where.port;
    if (service) *service = where.service;
    return Status::Ok();
}

Status SessionWhereNow(SessionCopy& session, const TFData& data) {
    const std::string type = UpperCase(session.TypeCode.substr(0, 3));
    if (ServerGroupOf(type).empty() || Trim(session.Server).empty()) return Status::Ok();
    ConnectionInput in{type,
                       SessionDriverOf(data, type),
                       session.LoginFlags,
                       session.Server,
                       session.Host,
                       session.Port,
                       session.Login,
                       session.Password,
                       session.Version};
    if (Status located = LocateServerNow(in, ClientEntryFilesOf(data)); !located.ok()) return located;
    if (in.host == session.Host && in.port == session.Port) return Status::Ok();
    // The string is built again: never with a blank driver (the connect refused such a session).
    if (Status driver = CheckKindDriver(type, in.driver); !driver.ok()) return driver;
    session.Host = in.host;
    session.Port = in.port;
    session.ConnStr = BuildConnectionString(in);
    return Status::Ok();
}

namespace {

// An Oracle name is reached as the client reaches it: an Easy Connect name by its own address, a
// net service name by its entry (its IFILE includes too, and with the default domain sqlnet.ora
// adds), and a name the file does not hold by the client itself (LDAP, another file). Nothing is
// refused for want of an entry.
Status LocateOracleName(ConnectionInput& in, const std::string& file) {
    in.service.clear();
    if (ParseEasyConnect(in.server, in.host, in.port, in.service)) return Status::Ok();
    if (Trim(file).empty() || !FileExists(file)) return Status::Ok();
    std::vector<std::string> check;
    if (Status read = ReadTextLines(file, check); !read.ok())
        return Status::Error("The address of " + in.server + " could not be read: " + read.message());
    const std::vector<std::string> lines = TnsNamesLines(file);
    ServerAddress a = FindTnsAddress(lines, in.server);
    const std::string domain = TnsDefaultDomain(file);
    if (!a.entryFound && !domain.empty() && in.server.find('.') == std::string::npos)
        a = FindTnsAddress(lines, in.server + "." + domain);
    if (a.entryFound && a.host != "X" && a.port != "X") {
        in.host = Trim(a.host);
        in.port = Trim(a.port);
        // Without a service the drivers get the net service name, which the client resolves whole.
        if (a.easyConnect) in.service = Trim(a.service);
    } else {
        // The client resolves the name itself: no address of a registration is taken for it.
        in.host.clear();
        in.port.clear();
    }
    return Status::Ok();
}

}  // namespace

Status LocateServerNow(ConnectionInput& in, const ClientEntryFiles& files) {
    const std::string file = ClientEntryFileOf(in.typeCode, files);
    if (UpperCase(in.typeCode.substr(0, 3)) == "ORA") return LocateOracleName(in, file);
    if (Trim(file).empty() || !FileExists(file)) return Status::Ok();
    std::vector<std::string> lines;
    if (Status read = ReadTextLines(file, lines); !read.ok())
        return Status::Error("The address of " + in.server + " could not be read: " + read.message());
    // The host as the entry writes it: FreeTDS and the drivers resolve it, a case-sensitive name too.
    const ServerAddress a = FindSectionAddress(lines, in.server, {.keepCase = true});
    if (!a.entryFound) return Status::Error("Server entry missing for " + in.server + " in " + file);
    if (a.host == "X" || Trim(a.host).empty() || a.port == "X" || Trim(a.port).empty())
        return Status::Error("The entry of " + in.server + " in " + file + " names no host and port");
    in.host = Trim(a.host);
    in.port = Trim(a.port);
    return Status::Ok();
}
