// The statements of the Replication Server administration window: the RSSD reads (definition and
// subscription lists and readers), the primary ASE server's catalogue reads, and the Replication
// Server commands (RCL) for database replication definitions, table replication definitions and
// subscriptions. Every function returns script lines and runs nothing.
//
// Names from boxes go into queries as quoted literals (quotes doubled); the RCL names them as its
// grammar allows (a name with a blank or a reserved word in double quotes), for the user to review
// and edit before Run.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

using RsLines = std::vector<std::string>;

// The lines that frame a run's answers in the script pane: what a run sent stands above them, what
// a later Generate appends comes below the end line.
inline const char* kRsResultMarker = "----- Result-----";
inline const char* kRsResultEndMarker = "----- End Result-----";

// The closing rule of a run's script: a list of at most one line always gets "go"; a longer one
// gets "go" unless its last line, in capitals, is exactly "GO".
RsLines CloseRsBatch(const RsLines& lines);
// The script a Run sends: the lines after the last answers' end line (from the top when there is
// none), up to the next result marker (letter case ignored). What was sent and answered before is
// never sent again.
RsLines UnsentScript(const RsLines& pane);

// --- RSSD reads ------------------------------------------------------------------------------
// The database replication definitions of the site `server` (rs_dbreps): name, dsname, dbname, date.
RsLines DbRepDefListQuery(const std::string& server);
// One database replication definition with its subsets, one row per subset.
RsLines DbRepDefReadQuery(const std::string& server, const std::string& name);
// The table replication definitions whose primary database belongs to `server` (rs_objects).
RsLines RepDefListQuery(const std::string& server);
// The same rows, led by objname, dsname and phys_tablename (the subscriptions' "ALL" loop).
RsLines RepDefLoopQuery(const std::string& server);
// The publications of `server`: pubname, dsname, dbname, create_date, status.
RsLines PublicationListQuery(const std::string& server);
// The columns of one table replication definition of `server`, in column order; the delivered column
// name marked (ClientNullMarkedSql).
RsLines RepDefReadQuery(const std::string& server, const std::string& name);
// The definitions of one primary database, for a drop of "ALL".
RsLines DropAllRepDefsQuery(const std::string& server, const std::string& pserver,
                            const std::string& pdatabase);
// The database subscriptions (every site).
RsLines DbSubscriptionQuery();
// One database subscription by name.
RsLines DbSubscriptionReadQuery(const std::string& name);
// The subscriptions whose replicate database belongs to `server`.
RsLines SubscriptionListQuery(const std::string& server);
// One subscription of the table or publication kind, in the reading column order.
RsLines SubscriptionReadQuery(const std::string& server, const std::string& name);

// --- primary server reads ----------------------------------------------------------------------
RsLines PrimaryDatabasesQuery();
// User tables (or, `procedures`, stored procedures) of the primary database.
RsLines ObjectNamesQuery(bool procedures);
RsLines TableListQuery(const std::string& owner);
RsLines OwnerListQuery();
RsLines MarkedTablesQuery();
RsLines TableColumnsQuery(const std::string& table, const std::string& owner);
// The declared primary key's eight column places, each marked (ClientNullMarkedSql).
RsLines DeclaredKeyQuery(const std::string& table, const std::string& owner);
RsLines UniqueIndexQuery(const std::string& table, const std::string& owner);
// Sixteen index_col selects, each marked (ClientNullMarkedSql); the table is named with its owner
// when one is given.
RsLines IndexColumnsQuery(const std::string& table, const std::string& owner, const std::string& indexId);

// --- database replication definitions ----------------------------------------------------------
struct DbRepDefFlags {
    bool ddl = false, functions = false, transactions = false, sysProcs = false, tables = false;
};
// The remembered settings: "T" or "F" per flag, in the order DDL, functions, transactions, system
// procedures, tables.
std::string DbRepDefFlagWord(const DbRepDefFlags& f);

struct DbRepDefInput {
    std::string name, pserver, pdatabase;
    DbRepDefFlags flags;
    std::vector<std::string> source, selection;  // the two lists as they stand (marks included)
};
// The create command: DDL when ticked, and each set (functions, transactions, system procedures,
// tables) replicated or not as its box says, the tables in the selection's list when it holds names.
RsLines DbRepDefCreateText(const DbRepDefInput& in);
// One alter command per change since the reading (`remembered` as DbRepDefFlagWord gave it), "go"
// between them, as the server takes one clause a command: tables taken out, DDL, functions,
// transactions, system procedures, tables switched, tables added. Empty when nothing changed.
RsLines DbRepDefAlterText(const DbRepDefInput& in, const std::string& remembered);
RsLines DbRepDefDropText(const DbRepDefInput& in);

// --- table replication definitions -------------------------------------------------------------
// The grid: row 0 the titles, rows of nine cells (Sr#, TableColumn, RepDefColumn, DataType, Length,
// IsNULL, IsPrimaryKey, IsSearchable, TextReplicateWhen).
using RsGrid = std::vector<std::vector<std::string>>;
enum RsCol { kSr = 0, kTableCol, kRepDefCol, kDataType, kLength, kIsNull, kIsKey, kSearchable, kTextWhen };
const std::vector<std::string>& RepDefGridTitles();

struct RepDefOptions {
    bool standbyAll = false, standbyRepDef = false, minimal = false, all = false;
};
// "SSAT"/"SSAF", "SSBT"/"SSBF", "RCAT"/"RCAF", "RCBT"/"RCBF".
std::vector<std::string> RepDefOptionWords(const RepDefOptions& o);

struct RepDefInput {
    std::string name, pserver, pdatabase, owner, table, rowner, rtable;
    RepDefOptions options;
};
// The create text of one definition, "go" and an empty line; only those two without `create`.
RsLines RepDefCreateText(const RepDefInput& in, const RsGrid& grid, bool create);
struct RepDefAlter {
    bool changed = false;
    RsLines lines;
};
// One "alter replication definition" command per change (the server takes one clause a command,
// and no primary clause), each ended by "go".
RepDefAlter RepDefAlterText(const RepDefInput& in, const RsGrid& grid,
                            const std::vector<std::string>& rememberedWords);
RsLines RepDefDropText(const std::string& name);

// --- subscriptions ------------------------------------------------------------------------------
enum class SubKind { RepDef, DbRepDef, Publication };
enum class SubOperation { None, Create, Define, Drop };
struct SubscriptionInput {
    SubKind kind = SubKind::RepDef;
    SubOperation op = SubOperation::None;
    std::string name, repdef, pserver, pdatabase, rserver, rdatabase;
    bool withoutMaterialization = false, truncateTable = false, withoutPurge = true;
    // Create's materialization: "without holdlock" (the primary's rows read without holding its
    // locks) or "incrementally".
    bool withoutHoldlock = false, incrementally = false;
};
struct SubscriptionText {
    RsLines pane;         // appended to the script pane
    RsLines validate;     // Define: collected and appended after every block of the click
    std::string problem;  // a choice the command cannot take: said, nothing appended
};
SubscriptionText SubscriptionCommands(const SubscriptionInput& in);
