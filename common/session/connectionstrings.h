// Connection strings and client commands per server kind: pure functions that return the text and
// never connect or run anything. Values that would change the meaning of an ODBC connection string
// (holding ";", "{", "}" or "=") are brace-quoted; plain values come out exactly as given.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

// "L" as the first character of login flags: named instance; second character "Y": trusted
// connection (SQL Server) or as sysdba (Oracle). Any other character means no.
bool LocalFlag(const std::string& loginFlags);
bool TrustedFlag(const std::string& loginFlags);

// A value for a connection string: unchanged unless it holds ; { } or = or starts or ends with a
// blank, then "{...}" with "}" doubled.
std::string ConnValue(const std::string& value);

struct ConnectionInput {
    std::string typeCode;  // "SYB", "SQL", "ORA" or "REP"
    std::string driver;    // ODBC driver name of the kind
    std::string loginFlags;
    std::string server;
    std::string host;
    std::string port;
    std::string login;
    std::string password;
    // The normalised version read at registration ("20050"); empty or "0" when not known.
    std::string version;
    // Oracle: the service its entry names (SERVICE_NAME, or an Easy Connect name's); empty when the
    // net service name goes to the client as it is.
    std::string service;
};

// The protocol version a server kind speaks ("SYB", "REP": "5.0"; "SQL": by the version read at
// registration, "7.4" when none), named in every connection string and client section of the kind:
// a client left to guess tries one after the other, and a SQL Server login that got no answer went
// out again as a TDS 5.0 login with the password in clear. Empty for another code.
std::string TdsVersionFor(const std::string& typeCode, const std::string& normalisedVersion);

// The setting that names a kind's ODBC driver: "MssDriver" for "SQL", "OraDriver" for "ORA",
// "AseDriver" for the others (ASE, Replication Server).
std::string DriverSettingOf(const std::string& typeCode);

// No login goes out without the kind's own driver: a blank driver would reach whichever driver the
// driver manager lists first, password and all. The refusal names the setting (MissingDriverText).
// Every builder below returns an empty string for such a driver.
Status CheckKindDriver(const std::string& typeCode, const std::string& driver);

// What every TDS login of a kind carries, however it is made: the protocol (TdsVersionFor) and, where
// the kind asks for it (AsksPasswordEncryption: ASE, Replication Server), the request that the
// password travel encrypted. Each setting by the name its reader knows: a connection string or
// odbc.ini (`odbcKey`), a freetds.conf section (`configKey`, empty where FreeTDS reads none). The
// request is FreeTDS's "Encryption=request" ("encryption = request"), or "EncryptPassword=2" for
// another driver (SAP's ASE driver: encrypted where the server can, else as before). FreeTDS's keys
// serve a `driver` holding "FreeTDS" or "tdsodbc" and an empty one (a data source, whose driver is
// not named); each driver ignores the other's key. None for a kind that speaks no TDS.
struct TdsLoginSetting {
    std::string odbcKey;
    std::string configKey;
    std::string value;
    bool operator==(const TdsLoginSetting&) const = default;
};
std::vector<TdsLoginSetting> TdsLoginSettings(const std::string& typeCode,
                                              const std::string& normalisedVersion,
                                              const std::string& driver);

// "Driver={driver}" and the kind's TdsLoginSettings as ";key=value": how every connection string of
// the programs begins.
std::string ConnectionDriverPart(const std::string& driver, const std::string& typeCode,
                                 const std::string& normalisedVersion);

// The session connection string (the form every session and window uses). Empty for another
// type code.
std::string BuildConnectionString(const ConnectionInput& in);

// The variant of the registration window's connection test; `kind` is the server type word
// ("SYBASE", "SQLSERVER", "ORACLE"); empty for another word.
std::string BuildTestConnectionString(const std::string& kind, const ConnectionInput& in);

struct RegisteredServerOptions {
    // For "SQL" and "SYB" the database follows whatever it holds, blank or "ALL" too: the form of the
    // administration windows, whose every run names the database it connects to, as their runs on
    // the session's own server do.
    bool databaseAsGiven = false;
};

// The connection string of another registered server, for the runs that a window sends there (the
// compare server, a replicate target: connection choice 9 of the ODBC script runner). The form is
// that of BuildTestConnectionString for the entry's type code ("SQL" SQL Server, "ORA" Oracle, any
// other code ASE), `in.driver` being the driver of that kind. For "SQL" and "SYB" a `database`
// that, trimmed, is neither empty nor "ALL" (any case) follows as ";database=", unless the options
// say otherwise.
std::string RegisteredServerConnectionString(const ConnectionInput& in, const std::string& database,
                                             const RegisteredServerOptions& options = {});

struct ClientCommandInput {
    std::string typeCode;
    std::string clientPath;  // isql, osql or sqlplus
    std::string loginFlags;
    int version = 0;  // normalised version (20050 for SQL Server 2005)
    std::string server;
    std::string host;
    std::string login;
    std::string password;
};

// The client command prefix kept in ClientCmdSlot: client path plus login arguments (with
// PasswordEncryptionOptions for ASE and Replication Server). It holds the
// password in its "-P" argument (or "user/password@"), so it is never run as it stands: windows build
// their client runs from the session's values (common/client), which hand the password over on
// standard input, and every trace masks it. Empty for another type code.
std::string BuildClientCommand(const ClientCommandInput& in);

// getclient: the client path of a type code ("SQL" osql, "SYB"/"REP" isql, "ORA" sqlplus);
// `current` for any other code.
std::string ClientToolFor(const std::string& typeCode, const std::string& isql, const std::string& osql,
                          const std::string& sqlplus, const std::string& current);

// Whether an ASE driver takes "Server=...;Port=..." (the drivers whose name begins with "ADAPTIVE",
// and FreeTDS) rather than "NA=host,port".
bool AseDriverTakesServerPort(const std::string& driver);
