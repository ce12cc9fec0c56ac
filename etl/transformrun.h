// The transformation run: for every column mapping of a stored transformation, its source rows
// (a SELECT on the session's server, or a delimited file) become INSERTs for the target table, sent
// in committed batches, all on one connection a mapping keeps: one prepared INSERT with parameter
// arrays where the target's driver takes them, else framed text batches. A batch commits only when every
// INSERT went in; a failed batch is counted, saved to files in its text form and never sent again,
// and the run then ends as a failure. Before the first row the run may disable the target's enabled
// triggers, each by name (and on Oracle its enabled foreign keys), and empty the table, once a run however
// many mappings fill it; a step the target refuses ends the run before any row goes in. Whatever it
// disabled is enabled again at every end (done, cancelled, failed, no rows), and what cannot be fails the
// run; a numbered column (an identity, a serial) is set past the rows that went in. Each mapping leaves its
// log, the run its summary in etl9.log.
//
// The source and the target are interfaces, so the run is tested with fakes and with real drivers.
//
// Threading: RunTransformation blocks its caller (a worker) until the run ends; callbacks run on
// that thread. OdbcCancel may be set from any thread: the run stops before its next row, the
// statement in flight is cancelled.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "common/transfer/columnpairing.h"
#include "common/transfer/odbctransfer.h"
#include "etl/definitions.h"
#include "etl/mapping.h"
#include "etl/transform.h"
#include "platform/text/status.h"

// Streams the source rows; `row` returns false to stop.
class EtlSource {
  public:
    virtual ~EtlSource() = default;
    virtual Status Read(const std::function<bool(const OdbcRow&)>& row) = 0;
    // Where the source describes its columns (a SELECT), called with them before the first row;
    // false stops the read there.
    std::function<bool(const std::vector<ColumnInfo>&)> described;
    // Set before `described` is called: the session that reads the source keeps UTC, so an instant of
    // a zone that comes without its offset is UTC (RunSourceSelect).
    bool utcSession = false;
    // A record that cannot be a row (a file's record of another width), with why; the read goes on.
    std::function<void(const std::string& why)> rejected;
};

// Sends to the target. The ODBC target sends every call on the one connection it keeps; a failed or
// cancelled batch is rolled back on it, a lost link drops it for the next call to connect again.
class EtlTarget {
  public:
    virtual ~EtlTarget() = default;
    int version = 0;  // the target's normalised version (0: not known): names as it reads them
    // One batch text (a T-SQL frame, a PL/SQL block, one statement).
    virtual TransferRunResult Run(const std::vector<std::string>& lines) = 0;
    // Statements in one transaction, committed only when every one succeeded (targets that take no
    // T-SQL frame or PL/SQL block).
    virtual TransferRunResult RunTransaction(const std::vector<std::string>& statements) = 0;
    // What undoes the run's preparation (triggers and keys enabled again) goes also after a cancel.
    virtual TransferRunResult Restore(const std::vector<std::string>& lines) { return Run(lines); }
    // The target table's columns, for pairing the mapping's target columns with them by name. By
    // default the kind's catalogue read (TargetColumnsSql) through Run; the ODBC target reads them
    // as every copy does (ReadTargetTableColumns) and turns `kind` into "PostgreSQL" for a target
    // of no listed kind that is one.
    virtual Status Columns(std::string& kind, const std::string& owner, const std::string& table,
                           const std::string& database, std::vector<TargetColumn>& columns);
    // One batch through `insert` prepared with parameter arrays (the markers `binary` flags bound as
    // bytes), after the `setup` statements, in one transaction committed only when every row went in.
    // `sent` false: the target's driver takes no parameter arrays, nothing was sent and the caller
    // sends text batches.
    // `numbers` flags the markers whose values are numbers.
    virtual TransferRunResult RunArray(const std::vector<std::string>& setup, const std::string& insert,
                                       const std::vector<bool>& binary, const std::vector<bool>& numbers,
                                       const std::vector<OdbcRow>& rows, bool& sent) {
        (void)setup, (void)insert, (void)binary, (void)numbers, (void)rows;
        sent = false;
        return {};
    }
};

// A registered target as the run reaches it.
struct EtlTargetConnection {
    std::string kind;              // "S", "M", "O", or empty for a target of no listed kind
    std::string connectionString;  // without the database
    int version = 0;               // the registered version, normalised
};

// What the run needs from its window and session.
struct EtlRunEnvironment {
    std::string folder = ".";  // the install directory: definition files, logs, failed files
    DefinitionScope scope;
    std::string sessionConnection;  // the session's own connection string (the source)
    std::string sessionKind;        // "S", "M", "O" or empty
    int sessionVersion = 0;         // normalised: the source's names as its server reads them
    // Looks a target data source up; an error when it is not registered or of no usable kind.
    std::function<Status(const std::string& dataSource, EtlTargetConnection&)> lookupTarget;
    // Makes the source and target of one mapping; the defaults go over ODBC and read files.
    std::function<std::unique_ptr<EtlSource>(const std::string& connection, const std::string& select)>
        odbcSource;
    std::function<std::unique_ptr<EtlTarget>(const std::string& connection, const std::string& kind)>
        target;
    std::function<std::string()> now;  // date and time text for the start and end lines
    int loginTimeoutSeconds = 30;
    // Batches as parameter arrays where the target's driver takes them; false: text batches always
    // (what a comparison of the two senders needs).
    bool parameterArrays = true;
};

enum class EtlPane { Result, Sql, Msg };

struct EtlRunCallbacks {
    std::function<void(EtlPane, const std::string&)> line;
    // Rows turned into INSERTs so far and the source's row count (-1 until it is known).
    std::function<void(long long processed, long long sourceRows)> progress;
};

struct EtlRunReport {
    long long insertedRows = 0;  // whole run
    long long failedRows = 0;
    // Read but never sent: a target that could no longer be reached stopped the run.
    long long notSentRows = 0;
    int failedBatches = 0;
    std::vector<std::string> result;  // the summary pane
    std::vector<std::string> sql;     // the last mapping's SQL pane
    std::vector<std::string> msg;     // the last mapping's log
    Status status;                    // error: the run ended early, with the reason
    bool cancelled = false;
    // Triggers and keys the run switched off and could not switch on again, and numbered columns it
    // could not set past the copied rows, each said whole: the run failed for them, cancelled or not.
    std::vector<std::string> leftDisabled;
};

// One mapping made ready to run from the stored definitions.
struct EtlMappingPlan {
    std::string name;
    LoadedColumnMapping mapping;
    std::vector<std::string> select;  // the SELECT with its WHERE lines
    std::string sourceDatabase;
    std::string flatFilePath, flatFileDelimiter;  // set for a flat-file source
    std::vector<std::string> flatFileColumns;     // per select item, the file's column by its title
    std::string targetServer, targetDatabase, targetOwner, targetTable;
    EtlTargetConnection target;
};

// Reads the mapping's definitions and checks them: a target table row, a registered target of a
// listed kind (nothing is sent otherwise), a flat file's columns for its select items, no lookup
// column or condition (the run reads no lookup table: such a mapping is refused, nothing is sent).
Status PlanMapping(const EtlRunEnvironment& env, const std::string& mappingName, EtlMappingPlan& plan);

// The target-side statements, per kind letter, as exact text.
// The target's owner as its version keeps it: the schema on SQL Server 2005 and later.
std::vector<std::string> IdentityProbeSql(const std::string& kind, const std::string& owner,
                                          const std::string& table, int version = 0);
// Names as the target of the normalised `version` (0: not known) reads them.
std::string PrepareTableSql(const std::string& kind, const std::string& owner, const std::string& table,
                            const RunParameters& parameters, int version = 0);

// Runs the named transformation's mappings in stored order with `parameters`.
EtlRunReport RunTransformation(const EtlRunEnvironment& env, const std::vector<std::string>& mappings,
                               const RunParameters& parameters, OdbcCancel* cancel = nullptr,
                               const EtlRunCallbacks& callbacks = {});

// A delimited file as a source: its header's titles give the columns of `columns` by name (exactly,
// else alike but for case where only one is), and a header that names one of them not refuses the
// read before any row; a record of another width than its header is rejected with its line.
std::unique_ptr<EtlSource> FileEtlSource(const std::string& path, const std::string& delimiter,
                                         const std::vector<std::string>& columns);

// The default source and target over ODBC.
std::unique_ptr<EtlSource> OdbcEtlSource(const std::string& connection, const std::string& select,
                                         int loginTimeoutSeconds, OdbcCancel* cancel);
// `kind`: the target's kind letter, for the rollback after a failed or cancelled text batch.
std::unique_ptr<EtlTarget> OdbcEtlTarget(const std::string& connection, int loginTimeoutSeconds,
                                         OdbcCancel* cancel, const std::string& kind = {});
