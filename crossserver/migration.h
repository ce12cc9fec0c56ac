// The table data migration: one table's rows copied from the session's server into a table of a
// registered ASE, SQL Server or Oracle server. Here the catalogue queries of the window's lists, the
// checks of its choices, the target's connection and preparation statements, the run (the common
// transfer engine streaming the source into blocks over one kept target connection) and the later
// pass that sends the rows of the failed-block files again one by one. Typed and catalogue texts go
// into literals with quotes doubled and into names through QuoteIdentifier.
//
// Threading: the SQL builders and checks are pure. RunMigration and RetryFailedBlocks block their
// caller (a worker) and report lines through a callback on that thread; the stop flag and the
// OdbcCancel may be set from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "common/session/datasourceentry.h"
#include "common/transfer/odbctransfer.h"
#include "common/transfer/rowtransfer.h"
#include "platform/text/status.h"

// "SYB" -> "SYBASE", "SQL" -> "SQLSERVER", "ORA" -> "ORACLE"; "" for any other code.
std::string MigrationKindWord(const std::string& code);

enum class MigrationList {
    SourceDatabases,
    SourceOwners,
    SourceTables,
    TargetDatabases,
    TargetOwners,
    TargetTables
};

// The statement of one catalogue list and the database its run names ("" for none). `kind`: the
// side's server kind ("SYB", "SQL", "ORA"); `version`: the side's normalised version, as its "use"
// names the database. An empty statement: the list's guard holds (an owner list without a database),
// nothing runs.
struct MigrationListQuery {
    std::vector<std::string> lines;
    std::string database;
};
MigrationListQuery MigrationListSql(MigrationList list, const std::string& kind,
                                    const std::string& database, const std::string& owner, int version = 0);

// The window's one path to either side for its lists and reads: the lines as one batch, or on
// Oracle one statement at a time without its terminator (a PL/SQL block whole). Ends at the first
// statement that fails.
TransferRunResult RunMigrationQuery(OdbcTransferContext& context, const std::string& connectionString,
                                    const std::vector<std::string>& lines, bool oracle,
                                    int loginTimeoutSeconds, OdbcCancel* cancel = nullptr);

// The connection string of a registered target of the kind word, with its database (ASE, SQL
// Server), at the address its client entry names now. Empty for a kind word other than the three,
// and, with the reason in `refusal`, for a target whose entry is gone or names no address.
std::string MigrationTargetConnection(const DataSourceEntry& target, const std::string& kindWord,
                                      const std::string& aseDriver, const std::string& mssDriver,
                                      const std::string& oraDriver, const std::string& database,
                                      std::string* refusal = nullptr);

// What the window's boxes hold when Run is clicked.
struct MigrationChoices {
    std::string sourceKind;  // CBSServerType: "SYBASE", "SQLSERVER", "ORACLE"
    std::string sourceServer;
    std::string sourceDatabase, sourceOwner, sourceTable;
    std::string targetKind;  // CBTServerType
    std::string targetDataSource;
    std::string targetServer;  // the looked-up entry's server; empty when none was looked up
    std::string targetDatabase, targetOwner, targetTable;
    // Each side's normalised version (0: not known): the session's and the target's registered one.
    // Every statement names its objects as the side it goes to reads them.
    int sourceVersion = 0, targetVersion = 0;
    std::string batchSize = "100";
    bool switchConstraints = false;  // CBoxCons
    bool truncate = false;           // CBoxTruncate
    // The labels' captions, for the messages.
    std::string sourceDatabaseCaption = "Database", sourceOwnerCaption = "Owner",
                targetOwnerCaption = "Owner";
};

// The first failed check's message ("Select Target DataSource " also when no target was looked up;
// a batch size that is no whole number from 1; a target that is the source table while Truncate is
// checked), or OK with the batch size.
Status CheckMigrationChoices(const MigrationChoices& choices, size_t& batchSize);

// The statement that reads the source table ("" for a kind other than the three). Here and below a
// name in double quotes for ASE before 15.0 comes with "set quoted_identifier on" at the head of the
// same batch.
std::string MigrationSourceSelect(const MigrationChoices& choices);
// The target table as the INSERTs and ALTERs name it: owner.table, each part quoted where needed, as
// the target of the normalised `version` reads it.
std::string MigrationTargetName(const std::string& kindWord, const std::string& owner,
                                const std::string& table, int version = 0);
// ASE and SQL Server: the identity test of the target table.
std::vector<std::string> MigrationIdentitySql(const MigrationChoices& choices);
// Oracle: the enabled foreign keys of the target table, and the ALTER of one of them. The enabled
// triggers of every kind's target go off and on too, each by name (common/transfer/targetswitch.h).
std::vector<std::string> MigrationForeignKeySql(const MigrationChoices& choices);
std::string MigrationConstraintSql(const MigrationChoices& choices, const std::string& table,
                                   const std::string& constraint, bool disable);
// The truncate of the target table.
std::string MigrationTruncateSql(const MigrationChoices& choices);
// The lines every text block starts with before its frame ("use", the settings) and the frame.
FrameOptions MigrationFrame(const MigrationChoices& choices, bool identity);

// Everything a run takes, copied on the user-interface thread.
struct MigrationPlan {
    MigrationChoices choices;
    size_t batchSize = 100;
    std::string sourceConnection;  // the session's, without a database
    std::string targetConnection;  // with its database
    std::vector<std::string> mappings;
    int loginTimeoutSeconds = 30;
    std::string folder = ".";  // where failed-block files go
    // Arrays where the target's driver takes them, else text blocks; Text forces text blocks.
    enum class Sender { ByDriver, Text } sender = Sender::ByDriver;
};

using MigrationLine = std::function<void(const TransferLine&)>;

// The target connection a run keeps from its first block to its end, the retry pass included.
struct MigrationTarget {
    OdbcConnection connection;
    std::string kind;  // the kind word
    FrameOptions frame;
    std::string folder;
    std::string table;  // as typed, for the file names
    // What sets the table's numbered columns past its rows: run again after the retry pass.
    std::vector<std::vector<std::string>> continuation;
};

struct MigrationReport {
    long long sourceRows = 0, targetRows = 0, failedRows = 0;
    std::vector<std::string> failedFiles;
    std::vector<std::string> mappingMessages;  // "Mapping not found for datatype ..."
    bool stopped = false;
    bool cancelled = false;
    bool arrays = false;  // the blocks went as parameter arrays
    // Triggers and keys switched off for the rows and not switched on again ("Left disabled: ..."):
    // the run failed for them.
    std::vector<std::string> leftDisabled;
    Status status;
    std::shared_ptr<MigrationTarget> target;  // kept open for the retry pass; null after an early end
};

MigrationReport RunMigration(const MigrationPlan& plan, OdbcCancel* cancel, const std::atomic<bool>* stop,
                             const MigrationLine& line);

// The closing report: the counts, what was left disabled, and the end's date and time.
std::vector<std::string> MigrationFinalLines(const MigrationReport& report, const std::string& endTime);

struct RetryReport {
    long long retried = 0, recovered = 0, failedAgain = 0;
    std::vector<std::string> failedFiles;
};

// Reads a failed-block file's rows from its lines as StatementFileLines gives them (a value's line
// breaks inside its line): each an INSERT's head and values line, after the block's opening line and
// before its closing one. False (nothing read) for a file without its opening line.
bool ReadFailedBlock(const std::vector<std::string>& lines, const std::string& kindWord,
                     std::vector<RowStatement>& rows);

// Sends every row of `files` (names in target.folder) again, each in a transaction of its own; a row
// that fails again is saved with ".FailedAgain.". Ends at the stop flag between rows.
RetryReport RetryFailedBlocks(MigrationTarget& target, const std::vector<std::string>& files,
                              OdbcCancel* cancel, const std::atomic<bool>* stop, const MigrationLine& line);
