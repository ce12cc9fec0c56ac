// The database rebuild without its window: one ASE database copied into a database of another
// registered ASE server object by object (system rows, user datatypes, tables through the DDL
// generators, defaults, rules and keys, procedures, views and triggers as staged catalogue rows, data
// by bcp, indexes), then the index, object and row counts of both sides compared. The target's
// settings that the copy needs are switched on at its start and put back at every end.
//
// Threading: RunRebuild blocks its thread (a worker) and reports through its sink from that thread;
// the check and text functions are pure. One rebuild runs at a time in the process (RebuildSlot).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "platform/text/status.h"
#include "rebuild/bulkcopy.h"

// One side of the rebuild: its ODBC connection string without a database, and its bcp login.
struct RebuildSide {
    std::string connectionString;
    BcpLogin bcp;
    std::string host, port;  // where the server listens (the source-is-target check)
};

struct RebuildRequest {
    std::string sourceName;  // the source data source as the window shows it
    std::string sourceDatabase;
    std::string targetName;  // the target data source
    std::string targetDatabase;
    std::string sourceVersion;  // as the DDL generators take it ("125", "150")
    // The target's registered version, normalised: every statement the target runs names its objects
    // as that version reads them. Empty or "0": not known (brackets).
    std::string targetVersion;
    RebuildSide source, target;
    std::string bcpProgram;
    std::string workDir;  // data, error, trace and log files
    int loginTimeout = 30;
    int packetSize = 0;  // the target's default network packet size
    bool useBcp = true;  // user tables by bcp; otherwise by INSERT batches
    std::string workSuffix;  // names this run's work tables, so no other run drops them
    std::optional<std::chrono::milliseconds> clientTimeout;
    // The date and time of the pane's lines, and the elapsed-time text of the last line.
    std::function<std::string()> now;
    std::function<std::string()> elapsed;
};

// What the window shows while the run goes on; called on the run's thread.
class RebuildSink {
  public:
    virtual ~RebuildSink() = default;
    virtual void Pane(const std::string& line) = 0;
    virtual void Phase(const std::string& text) = 0;
    virtual void Current(const std::string& text) = 0;
    virtual void Progress(int position, int maximum) = 0;
};

struct RebuildOutcome {
    bool completed = false;  // the run reached its end
    bool cancelled = false;
    // Each step that failed (a statement refused, a bcp that failed, rows that failed): the run ends
    // listing them under "Process Failed", never "Process Complete".
    std::vector<std::string> failures;
    std::string message;  // a box for the user ("DataTypes Mismatch ...", a refusal); empty: none
    std::vector<std::string> pane;
};

// The check before anything is asked of a server: "Empty ", "Select Target DataSource ", the
// refusal of a target that is the source database itself; empty when the run may start.
std::string RebuildRefusal(const RebuildRequest& request, const std::string& sourceServer,
                           const std::string& targetServer);

// Held while a rebuild runs: two rebuilds would share their data files and the trace "bcp".
class RebuildSlot {
  public:
    static RebuildSlot TryTake();
    RebuildSlot(RebuildSlot&& other) noexcept;
    RebuildSlot& operator=(RebuildSlot&&) = delete;
    ~RebuildSlot();
    explicit operator bool() const { return held_; }

  private:
    explicit RebuildSlot(bool held) : held_(held) {}
    bool held_ = false;
};
inline constexpr const char* kRebuildBusy = "A database rebuild is already running in the workbench.";

// What a run shares with the window that may give it up while the server ignores its cancel: the
// target's settings as the run found them (known once read, before anything is changed) and the
// one-at-a-time slot. Once given up the run changes, sends and writes nothing more; whoever gave it
// up puts the settings back on a connection of its own (RestoreTargetSettings) and then frees the
// slot. Any thread.
class RebuildHandover {
  public:
    explicit RebuildHandover(RebuildSlot slot) { slot_.emplace(std::move(slot)); }

    // The run: the settings it is about to change; it has put them back itself.
    void SettingsRead(const TargetSettings& settings);
    void SettingsRestored();
    bool GivenUp() const;
    // The run has returned: the slot is free unless the run was given up (the restore frees it then).
    void RunEnded();
    // Marks the run given up; the settings still to put back (none when the run changed none or put
    // them back itself).
    std::optional<TargetSettings> GiveUp();
    // After a give-up: the settings are back (or could not be put back), the slot is free.
    void FreeSlot();

  private:
    mutable std::mutex mutex_;
    std::optional<TargetSettings> settings_;
    bool givenUp_ = false;
    std::optional<RebuildSlot> slot_;
};

// The target's settings put back on a connection of its own (a run given up still holds its own);
// an error carries the server's words.
Status RestoreTargetSettings(const RebuildRequest& request, const TargetSettings& settings);

// Lines between "go" lines as separate batches (every batch its own connection): a "setuser 'x'"
// batch is carried into the batches after it until a "setuser" line ends it, and a "set
// quoted_identifier on" batch into each batch after it (ahead of everything, in the same batch) until
// "set quoted_identifier off": a name in double quotes is read as one only so.
std::vector<std::vector<std::string>> GoBatches(const std::vector<std::string>& lines);

// The target's catalogue rows the system phase copied, before any table is made there: the copied
// constraint rows of the source's tables (`sourceTableIds`) go, since each table's CREATE makes its
// own (the rows that link triggers from 16.0 are put back with the table's links, TriggerLinksSql);
// every copied grant and dependency is parked under the negative of its object's id, where no object
// of the target shares it while tables, procedures, views and triggers take their ids there.
std::vector<std::string> ParkCopiedRowsSql(const std::vector<std::string>& sourceTableIds);
// After a table's CREATE: the grants and dependencies parked under its source id name the new table.
std::vector<std::string> TableIdRemapSql(const std::string& sourceId, const std::string& newId);
// A staged procedure, view or trigger renumbered from `oldId` to `newId`: its staged rows, and its
// parked grants and dependencies in the target database `database` (as the target names it).
std::vector<std::string> RenumberStagedSql(const std::vector<std::string>& stagedTables,
                                           const std::string& database, const std::string& oldId,
                                           const std::string& newId);
// Once every object is in place: the parked rows still parked are those of objects that kept their
// ids (system tables, procedures, views and triggers not renumbered): they get them back.
std::vector<std::string> UnparkSql();
// A run that ends before that: the system tables' rows (ids below 100) get their ids back, the
// others, which would name objects the target does not hold, go.
std::vector<std::string> DropParkedSql();
// The staged triggers' tables (sysobjects' deltrig of a trigger) parked, then each set to the new
// table's id: one statement each, in the staged sysobjects table.
std::vector<std::string> ParkTriggerTablesSql(const std::string& stagedObjects);
std::vector<std::string> TriggerTableSql(const std::string& stagedObjects, const std::string& sourceId,
                                         const std::string& newId);
// A new table's links to its triggers (insert, update, delete), their ids as the target holds them,
// and which of them are disabled: the source table's sysstat2 bits of kAseDisabledTriggerBits, which a
// new table has clear (every trigger would fire).
std::vector<std::string> TableTriggersSql(const std::string& newId, const std::string& insertTrigger,
                                          const std::string& updateTrigger, const std::string& deleteTrigger,
                                          long long disabledBits = 0);
// ASE 16 on (AseLinksTriggersByConstraints of the source's version): the user tables' triggers that
// sysconstraints rows link to them (the second and later of an action, those made with an order):
// table owner, table, the trigger's id, its order (colid), status (action, disabled), error, spare2.
std::vector<std::string> LinkedTriggersSql();
// One such row: the trigger as the source numbers it, the other cells as they were (error and spare2
// NULL where NULL).
struct TriggerLink {
    long long triggerId = 0, order = 0, status = 0;
    std::optional<long long> error, spare;
};
// The rows of LinkedTriggersSql by "owner.table"; a row whose trigger, order or status is no number is
// passed over (the last phase's constraint count then differs).
std::map<std::string, std::vector<TriggerLink>> LinkedTriggersOf(const std::vector<OdbcRow>& rows);
// A new table's sysconstraints rows linking those triggers (their ids as the target holds them), each
// with its order, action and disabled bit as on the source: a new table has none, so they would never
// fire, or fire though disabled.
std::vector<std::string> TriggerLinksSql(const std::string& newId, const std::vector<TriggerLink>& links);
// Per user table: owner, name, grants (sysprotects rows), constraints (sysconstraints rows),
// triggers, common keys (syskeys rows), the disabled-trigger bits and the count of disabled triggers
// linked by sysconstraints (none before 16.0): what the last phase compares table by table, the
// table's companions among them.
std::vector<std::string> TableCatalogueCountsSql();
// The part names of TableCatalogueCountsSql's cells from 2 on, as the report names them.
const std::vector<std::string>& TableCataloguePartNames();
// Per user-table column bound to a rule or a default: owner, table, column, the rule's name (empty
// when none) and the default's (its name for a default object, "DEFAULT" for one declared with the
// column, whose name the server makes anew): compared column by column.
std::vector<std::string> ColumnBindingsSql();

// The counts report: an object kind, or a table, with its source and target counts.
std::string ObjectCountLine(const std::string& kind, const std::string& source, const std::string& target);
std::string RowCountLine(const std::string& table, const std::string& source, const std::string& target);

// One count the last phase compares: an object kind ("I" for indexes), a table, or a table's grants,
// constraints or triggers ("owner.table grants"), with its counts on the source and the target as the
// servers gave them (empty: none came back).
struct CountCheck {
    std::string name, source, target;
};
// The verdict of the comparison: nothing when every count agrees; else first how many objects and
// rows the target is short, then one line per count that differs (each line the report marks
// " *****"), the indexes naming those missing from the target.
std::vector<std::string> VerificationFailures(const std::vector<CountCheck>& objects,
                                              const std::vector<std::string>& missingIndexes,
                                              const std::vector<CountCheck>& rows,
                                              const std::vector<CountCheck>& tableParts = {});

// The work objects named for one run.
std::string StagingTable(const std::string& catalogue, const std::string& suffix);
// Drops a run's work table in the connection's database when it exists, by its exact name.
std::vector<std::string> DropShrinkTempTable(const std::string& name);

// The whole run. The target's settings are read first and put back at every end; `cancel` and
// `stop` end it between steps (and the statement or bcp going on). With `handover`, a window may give
// the run up while a statement hangs.
RebuildOutcome RunRebuild(const RebuildRequest& request, RebuildSink& sink, OdbcCancel* cancel,
                          const std::atomic<bool>* stop, RebuildHandover* handover = nullptr);
