// The statements the explorer itself sends (server facts, the default database list, Compile) and
// the connection string of its ODBC runs, per server kind: pure functions whose exact text tests
// compare. Names built into statements go through QuoteIdentifier; values in predicates are
// literals with their quotes doubled.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

// The connection string of a run: the session's string, then ";database=" and the database when the
// run asks for one (`databaseArg` when not blank, else `runDatabase` when `runInDatabase`). The
// database is a connection-string value, so a name holding ";" cannot add keywords.
std::string DbeConnectionString(const std::string& connString, bool runInDatabase,
                                const std::string& runDatabase, const std::string& databaseArg);

// The statements of an ODBC run, each sent by itself. Oracle's driver refuses a closing ";"
// (ORA-00911): there the buffer is cut into statements without their terminators; other servers
// get the buffer as one batch, its lines joined by CR LF.
std::vector<std::string> DbeOdbcStatements(const std::string& typePrefix,
                                           const std::vector<std::string>& lines);

// Up-time of ASE and SQL Server: days, hours and minutes since tempdb was created.
std::vector<std::string> UpTimeSql();
// Up-time of Oracle: since PMON logged on (only for a login with the DBA role).
std::vector<std::string> OracleUpTimeSql();
// The facts an Oracle server shows in the grid when opened: v$DATABASE before 9, else the
// database properties.
std::vector<std::string> OracleFactsSql(int serverVersion);
// The Replication Server up-time script, run on the RSSD through isql; the RSSD named as its data
// server's normalised `version` reads it.
std::vector<std::string> RssdUpTimeScript(const std::string& rssdDatabase, int version);

// The default database list: ASE and SQL Server read master..sysdatabases, Oracle V$DATABASE.
std::vector<std::string> DatabaseListSql(const std::string& typePrefix);

// Compile of one Oracle object: "ALTER PACKAGE o.n COMPILE BODY" for a package body, "... COMPILE
// PACKAGE" for a package, else "ALTER <KIND> o.n COMPILE"; then a line ";".
std::vector<std::string> CompileSql(const std::string& objectKind, const std::string& owner,
                                    const std::string& name);

// The kind word the Oracle list refresh passes for an ObjectKind after Compile ("function" gives
// "Function"); empty when the kind is not one of the seven.
std::string OraRefreshTypeWord(const std::string& objectKind);

// "Days: 3,Hours: 2,Minutes: 5" -> "UpTime: Days: 3,Hours: 2,Minutes: 5".
std::string UpTimeCaption(const std::string& value);
