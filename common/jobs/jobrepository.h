// One runner of the job repository for the job window and the agent. The file store (kind
// "BRISABASE") goes through the engine with the caller's work file (the window's "qja9.sql"); a
// server repository goes over one kept ODBC connection to the data source named by the record's
// alias, with "use <database>" first on ASE and SQL Server. Either way the answer is lines: a select
// gives the column names joined by "~", then its rows (NULL as empty text); a statement without
// rows gives "Rows Affected: n". Errors come back as a status with the server's message after its
// last "]".
//
// Threading: a runner is used by one run at a time (a server run locks the runner; an engine run has
// work files of its own), from a worker thread; the stop handles of a run may be set from any
// thread. A server run makes the driver's calls on a thread of its own, which it may leave.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/jobs/repofiles.h"
#include "platform/text/status.h"

class OdbcConnection;
class OdbcCancel;

struct JobRepoSettings {
    RepoRecord record;
    std::string installDir;
    std::string program = "bin/kvosql";
    std::string repositoryFile = "brisajob.sdb";
    std::string workFile = "qja9.sql";
    // The bound of one engine run, and of each statement on a server (cancelled once it passes).
    std::chrono::milliseconds engineTimeout{60000};
    int loginTimeoutSeconds = 30;
    // How long a server call past its bound or stopped may take to end once its cancel was sent
    // (the login: once its bound passed); then the call is left with its connection.
    std::chrono::milliseconds cancelGrace{3000};
};

struct RepoAnswer {
    Status status;
    std::vector<std::string> lines;
    bool cancelled = false;
    std::string state;  // a server's SQLSTATE of a failed statement
    // No answer came in time (given up, or cancelled at its bound): what the batch did is not known.
    bool unanswered = false;
};

// What a run looks at to stop: `flag` ends an engine run, `odbc` a server statement.
struct RepoStop {
    const std::atomic<bool>* flag = nullptr;
    OdbcCancel* odbc = nullptr;
};

// "DSN=<alias>;UID=<user>;PWD=<password>", each value through ConnValue, then the kind's
// TdsLoginSettings (SYBASE, SQLSERVER) as ";key=value".
std::string RepoConnectionString(const RepoRecord& record);
// The batch as one statement text for a server: lines joined by CR LF, a trailing ";" dropped.
std::string ServerBatchText(const std::vector<std::string>& batch);

// The insert of a new job for the job id it is given.
using NewJobBatch = std::function<std::vector<std::string>(const std::string& jobId)>;

struct NewJobAnswer {
    RepoAnswer answer;
    long long jobId = 0;  // the id the last insert ran with; 0 when none ran
};

class JobRepository {
  public:
    explicit JobRepository(JobRepoSettings settings);
    ~JobRepository();
    JobRepository(const JobRepository&) = delete;
    JobRepository& operator=(const JobRepository&) = delete;

    const JobRepoSettings& Settings() const { return settings_; }
    bool FileStore() const;

    // Runs `batch` on the repository. `selectMode`: the batch returns rows.
    RepoAnswer Run(const std::vector<std::string>& batch, bool selectMode, const RepoStop& stop = {});
    // Runs `batch` through the engine against another file of the install directory (velmora.sdb),
    // with the same work file.
    RepoAnswer RunFile(const std::string& dbFile, const std::vector<std::string>& batch,
                       const RepoStop& stop = {});

    // A new job: its id one above `floor` and every job id the repository holds (JobIdTables), and
    // its insert. On the file store the reads and the insert run under the job-id lock beside the
    // repository, which every workbench takes for this, so two never read the same highest id. On a
    // server, an insert the job table's unique key refuses (another workbench took the id meanwhile)
    // goes again with the next id, a few times.
    NewJobAnswer InsertNewJob(long long floor, const NewJobBatch& batchFor, const RepoStop& stop = {});

    // A job's row of a table that holds one row per job (its schedule), inserted only where the job
    // has none: on the file store the look and `fileBatch` run under the job-id lock every workbench
    // takes, on a server as one statement that inserts `values` (the row's SQL texts) where no row of
    // the job is there. A job that has its row is refused, saying so, and nothing is written.
    RepoAnswer InsertJobRow(const std::string& table, const std::string& jobId,
                            const std::vector<std::string>& fileBatch, const std::vector<std::string>& values,
                            const RepoStop& stop = {});

    // A server repository made before holds some columns narrower (WidenedColumns): each of the job
    // tables' is altered to today's width, once for this runner. A width that does not read (the
    // login's own tables do not hold it) is left alone. A refused alter is no failure: its message
    // comes back as a line, and a value that does not fit is then refused by the server itself.
    // Nothing on the file store, whose upgrade widens its catalogue.
    RepoAnswer WidenColumns(const RepoStop& stop = {});
    bool ColumnsWidened() const { return FileStore() || widened_; }
    // The columns WidenColumns found narrower and could not widen, as "table.column": their width.
    std::map<std::string, int> NarrowColumns() const;

  private:
    // The batch on the kept connection ("use" first), its calls on a thread of their own: a
    // statement that outlasts its bound (or a stop) is cancelled, and a call that has not returned
    // the grace after that is left with its connection. A lost link (SQLSTATE class 08), a statement
    // past its bound or a call left drops the connection: the next run opens a new one.
    RepoAnswer RunServer(const std::vector<std::string>& batch, bool selectMode, const RepoStop& stop);

    JobRepoSettings settings_;
    std::mutex mutex_;
    std::shared_ptr<OdbcConnection> connection_;
    std::atomic<bool> widened_{false};
    mutable std::mutex narrowMutex_;
    std::map<std::string, int> narrow_;
};
