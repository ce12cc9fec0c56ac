// Where a registered server is now: the entry its kind's client file holds for it (sql.ini for ASE
// and Replication Server, sql.ms for SQL Server, tnsnames.ora for Oracle), read at connect time by
// every connection of the workbench and the job agent, so that a server moved in its client entry
// is reached where it stands now, by every window and job alike. The host and port a registration
// stored are a copy, used only where no client file is there to read.
//
// Threading: any thread; reads files only.
#pragma once

#include <string>

#include "common/session/connectionstrings.h"
#include "platform/text/status.h"

class TFData;
struct ClientLocations;

struct ClientEntryFiles {
    std::string sqlIni, sqlMs, tnsNames;
};
// The workbench's files (its session slots), and those velmora.env names to the agent.
ClientEntryFiles ClientEntryFilesOf(const TFData& data);
ClientEntryFiles ClientEntryFilesOf(const std::string& installDir, const ClientLocations& locations);

// The file a kind's entries are in ("SYB", "REP": sql.ini; "SQL": sql.ms; "ORA": tnsnames.ora).
std::string ClientEntryFileOf(const std::string& typeCode, const ClientEntryFiles& files);

// Sets `in.host` and `in.port` to the address `in.server`'s entry names now. Where the kind's file
// is not there (none configured, or missing) they stay as given. Refused, naming the server and the
// file, where the file holds no entry of the server or one without an address: connecting to the
// address a registration once read would reach a server the entry no longer names.
// Oracle's names are reached as its client reaches them, and none is refused for want of an entry:
// an Easy Connect name by its own host, port and service; a net service name by its entry's primary
// address and SERVICE_NAME (its file's IFILE includes read, NAMES.DEFAULT_DOMAIN of the sqlnet.ora
// beside it added to a name without a domain); any other name with no host, port or service, so that
// it goes to the client as it is.
Status LocateServerNow(ConnectionInput& in, const ClientEntryFiles& files);

// Has every client run say where the entry in `files` puts a server its client could not reach,
// as the entry reads when the failure is read (the client runner's SetServerAddressSource).
void NameServerAddressesFrom(const ClientEntryFiles& files);

struct DataSourceEntry;
// What reaches a registered entry's server now: the type code of its group, `driver`, its login
// flags, server, login, password and normalised version, and the address its client entry names now
// (LocateServerNow on `files`). Refused as LocateServerNow refuses, or for an entry of no server group.
Status EntryConnectionInput(const DataSourceEntry& entry, const std::string& driver,
                            const ClientEntryFiles& files, ConnectionInput& in);
// The same with the workbench's files (FData); without FData the entry's copy serves.
Status EntryConnectionInput(const DataSourceEntry& entry, const std::string& driver, ConnectionInput& in);

// A registered entry with the address its server's client entry names now, read from the workbench's
// files (FData), for the windows that connect to a second registered server. Refused, the entry left
// as it was, where the session's connect refuses it: an entry gone from the file, or one without an
// address. The registration's copy serves only where no client file is there to read.
// An Oracle entry's service (empty where its name goes to the client as it is) in `service`.
Status EntryWhereNow(DataSourceEntry& entry, std::string* service = nullptr);

struct SessionCopy;
// A window's copy of the session at the address its server's client entry names now: where the entry
// has moved since the session was published, Host and Port take the new address and ConnStr is built
// again for it (with `data`'s driver of the kind), so that one data source never reaches two servers.
// Refused, the copy left as it was, as LocateServerNow refuses (an entry gone, one without address).
Status SessionWhereNow(SessionCopy& session, const TFData& data);

// The driver a session of `typeCode` uses, from the session record's driver slots.
std::string SessionDriverOf(const TFData& data, const std::string& typeCode);
