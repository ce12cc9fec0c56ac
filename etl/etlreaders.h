// What the ETL window reads and writes for a table: the registered server a target or lookup names,
// the columns of a source, target or lookup table, and the target script of a source table. SQL
// builders and the script writer are pure; the readers run one table's statements on a worker.
//
// Threading: any thread; a reader uses only what it is given.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "common/sqltext/columntype.h"
#include "etl/etlrun.h"
#include "platform/text/stringlist.h"

// ---- registered servers -------------------------------------------------------------------------

struct EtlServerLookup {
    bool found = false;   // usable: registered, of a kind the window reaches, a version that reads
    std::string message;  // why not, when not found
    EtlServer server;
};

// The entry named `name` in the registered data sources, as a target or lookup server. An entry that
// is not registered, of no kind the window reaches (a Replication Server) or with a version that does
// not read as a number is not used; the message says which.
EtlServerLookup LookupEtlServer(const StringList& dataSources, const std::string& name);

// The names of every registered data source (all kinds), in the list's order.
std::vector<std::string> EtlDataSourceNames(const StringList& dataSources);

// ---- columns ------------------------------------------------------------------------------------

// A target (database empty: the connection names it) or lookup table's columns: name, datatype and
// the position on ASE and SQL Server. Owner and table go in as literals.
std::vector<std::string> EtlTableColumnsSql(const std::string& kind, const std::string& owner,
                                            const std::string& table, const std::string& database,
                                            int version = 0);

// The client script that fills the work table with a source table's columns (ASE, SQL Server), its
// database named as the session's server of the normalised `version` reads it.
std::vector<std::string> EtlColumnTableScript(const std::string& sessionType, const std::string& database,
                                              const std::string& owner, const std::string& table,
                                              const std::string& workTable, int version = 0);
// Its read (then its drop), and an Oracle source's query (of the normalised `version`: identities
// from 12c).
std::vector<std::string> EtlColumnTableReadSql(const std::string& workTable);
std::vector<std::string> EtlOracleColumnTypesSql(const std::string& owner, const std::string& table,
                                                 int version = 0);

struct EtlColumnRead {
    // One row per column: ASE/SQL Server name, datatype, precision, scale, length, "NULL"/"NOT NULL",
    // identity flag, position, default text; Oracle name, datatype, length, precision, scale,
    // nullable, position, default, identity ("YES" from 12c).
    std::vector<std::vector<std::string>> rows;
    bool failed = false;
    std::string error;                  // what to show
    std::vector<std::string> logLines;  // the client's script and dated error line, when it failed
    bool cancelled = false;
};

struct EtlColumnRequest {
    EtlConnections connections;
    std::string sessionDatabase;
    std::string owner, table;
    std::string workTable;    // the window's own name for the work table
    EtlClientRequest client;  // slot 3: program, server, prefix, work folder (statements filled here)
    std::string batchFile;
};

// A source table's columns: on ASE and SQL Server the work table is built by the session's client,
// read over ODBC and dropped; nothing is read after a failed build. Oracle: one query.
EtlColumnRead ReadEtlColumnTypes(const EtlColumnRequest& request, OdbcCancel* cancel,
                                 const std::atomic<bool>* stop);

// The first value of each row, trimmed on the right.
std::vector<std::string> FirstValues(const std::vector<OdbcRow>& rows);
// Every value of each row as text (EtlValue: NULL as no value).
std::vector<std::vector<std::string>> RowTexts(const std::vector<OdbcRow>& rows);

// ---- target table scripts ------------------------------------------------------------------------

// A name as the target's DDL takes it: a plain name as typed (Oracle folds it to capitals, as the user
// expects), anything else delimited as the server of the normalised `version` reads it (0: not known).
std::string EtlName(const std::string& type, const std::string& name, int version = 0);

struct EtlTableScriptInput {
    std::string sessionType;  // "SYB", "SQL", "ORA"
    std::string targetType;
    int targetVersion = 0;     // normalised: names and types as the target reads them
    std::string owner, table;  // the target's
    std::string tablespace;    // Oracle tablespace (an Oracle target's trailer)
    std::vector<std::string> attributes;
    bool dropIfExists = true;
    std::vector<std::vector<std::string>> rows;  // EtlColumnRead::rows
};

struct EtlTableScript {
    std::vector<std::string> lines;
    // What the script cannot carry, each named: a column whose type has no faithful pair (the table
    // is then not scripted), an identity or a default the target cannot take.
    std::vector<std::string> missing;
};

// A source column's type, nullability, identity and default from its row (EtlColumnRead::rows of
// the session's kind), through the shared column model; ASE's nullable type names (intn, datetimn)
// read as the types they stand for.
ColumnType EtlSourceColumnType(const std::string& sessionType, const std::vector<std::string>& row);

// The CREATE TABLE of one source table in the target's syntax, each column of the type that holds
// every value the source's holds (FaithfulColumnType, through the shared column model), with its
// nullability, identity (BY DEFAULT on Oracle, so the copied rows keep their numbers) and default.
// A column without a faithful type leaves the table unscripted: a comment line names each, and so
// does `missing`, before any script runs. A table without column rows gets a comment line too.
EtlTableScript ScriptTargetTable(const EtlTableScriptInput& input);
