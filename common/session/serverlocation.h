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
Status LocateServerNow(ConnectionInput& in, const ClientEntryFiles& files);

struct DataSourceEntry;
// A registered entry with the address its server's client entry names now, read from the
// workbench's files (FData); where that entry cannot be read it keeps the registration's copy, and
// its connect says what it finds there. For the windows that connect to a second registered server.
DataSourceEntry EntryWhereNow(DataSourceEntry entry);
