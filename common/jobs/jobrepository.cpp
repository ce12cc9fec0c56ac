#include "common/jobs/jobrepository.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "common/jobs/reposql.h"
#include "common/kvo/kvorunner.h"
#include "common/kvo/repotables.h"
#include "common/odbc/odbc.h"
#include "common/session/connectionstrings.h"
#include "common/sqltext/sqltext.h"
#include "platform/process/workers.h"
#include "platform/text/strings.h"

namespace {

std::string JoinFields(const std::vector<std::string>& values) {
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) line += (i ? "~" : "") + values[i];
    return line;
}

std::string FirstError(const OdbcRunResult& result) {
    if (!result.diagnostics.empty()) return StripDriverPrefix(result.diagnostics.front().message);
    return StripDriverPrefix(result.status.message());
}

std::string FirstState(const OdbcRunResult& result) {
    return result.diagnostics.empty() ? std::string() : result.diagnostics.front().state;
}

// An exclusive lock on a file of its own, held while the object lives.
class LockFile {
  public:
    ~LockFile() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    // Waits for the lock; gives up when `stop` is set or `limit` passes.
    Status Take(const std::string& path, const RepoStop& stop, std::chrono::milliseconds limit) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return Status::Error("Unable to open " + path + ": " + std::strerror(errno));
        const auto until = std::chrono::steady_clock::now() + limit;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return Status::Error("Unable to lock " + path + ": " + std::strerror(errno));
            if (stop.flag && stop.flag->load()) return Status::Error("Cancelled");
            if (std::chrono::steady_clock::now() >= until)
                return Status::Error("Another workbench holds " + path + "; the job was not added");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return Status::Ok();
    }

  private:
    int fd_ = -1;
};

// A server's refusal of a duplicate key (SQL Server 2627/2601, ASE 2601, ORA-00001).
bool DuplicateKey(const RepoAnswer& answer) {
    return !answer.status.ok() && answer.state.rfind("23", 0) == 0;
}

}  // namespace

std::string RepoConnectionString(const RepoRecord& record) {
    // The data source names its driver; the kind's login settings are named here too, for a data
    // source made before the set-up wrote them.
    const std::string type = UpperCase(Trim(record.type));
    const std::string typeCode = type == "SQLSERVER" ? "SQL" : type == "SYBASE" ? "SYB" : "";
    std::string text = "DSN=" + ConnValue(record.alias) + ";UID=" + ConnValue(record.user) +
                       ";PWD=" + ConnValue(record.password);
    for (const TdsLoginSetting& s : TdsLoginSettings(typeCode, "", ""))
        text += ";" + s.odbcKey + "=" + s.value;
    return text;
}

std::string ServerBatchText(const std::vector<std::string>& batch) {
    std::string text;
    for (size_t i = 0; i < batch.size(); ++i) text += (i ? "\r\n" : "") + batch[i];
    // ORA-00911: a statement sent over ODBC carries no terminator.
    while (!text.empty() && (text.back() == ';' || static_cast<unsigned char>(text.back()) <= ' '))
        text.pop_back();
    return text;
}

JobRepository::JobRepository(JobRepoSettings settings) : settings_(std::move(settings)) {}
JobRepository::~JobRepository() = default;

bool JobRepository::FileStore() const { return FileRepo(settings_.record.type); }

RepoAnswer JobRepository::Run(const std::vector<std::string>& batch, bool selectMode,
                              const RepoStop& stop) {
    if (FileStore()) return RunFile(settings_.repositoryFile, batch, stop);
    std::lock_guard<std::mutex> lock(mutex_);
    return RunServer(batch, selectMode, stop);
}

RepoAnswer JobRepository::RunFile(const std::string& dbFile, const std::vector<std::string>& batch,
                                  const RepoStop& stop) {
    RepoAnswer answer;
    KvoRunOptions options;
    options.program = settings_.program;
    options.installDir = settings_.installDir;
    options.timeout = settings_.engineTimeout;
    if (stop.flag) options.cancelled = [flag = stop.flag] { return flag->load(); };
    KvoResult result;
    answer.status = RunKvoSql(dbFile, settings_.workFile, batch, options, result);
    answer.cancelled = stop.flag && stop.flag->load();
    if (!answer.status.ok()) return answer;
    answer.lines = std::move(result.lines);
    return answer;
}

namespace {

// One server run, shared by the caller and the thread that makes the driver's calls. The caller
// may leave that thread, with the connection it holds, when the driver stops answering (its cancel
// included): the thread then ends whenever the driver returns, and frees the connection itself.
struct ServerRun {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    RepoAnswer answer;
    bool linkLost = false;  // the connection is of no further use
    std::shared_ptr<OdbcConnection> connection;
    // The call under way, and how long it may take.
    std::chrono::steady_clock::time_point since;
    std::chrono::milliseconds bound{0};
    bool statement = false;  // a statement (which a cancel may end), not the login
    // The run's own cancel: the caller's stop handles go with the caller.
    std::shared_ptr<OdbcCancel> cancel = std::make_shared<OdbcCancel>();
};

void Begin(ServerRun& run, std::chrono::milliseconds bound, bool statement) {
    std::lock_guard<std::mutex> lock(run.mutex);
    run.since = std::chrono::steady_clock::now();
    run.bound = bound;
    run.statement = statement;
}

// The driver's calls of a batch: the login where there is no connection, "use", the batch.
RepoAnswer ServerCalls(ServerRun& run, std::shared_ptr<OdbcConnection>& connection,
                       const JobRepoSettings& settings, const std::vector<std::string>& batch,
                       bool selectMode, bool& linkLost) {
    const RepoRecord& r = settings.record;
    RepoAnswer answer;
    if (!connection || !connection->connected()) {
        Begin(run, std::chrono::seconds(std::max(1, settings.loginTimeoutSeconds)), false);
        connection = std::make_shared<OdbcConnection>();
        Status connected = connection->Connect(RepoConnectionString(r), settings.loginTimeoutSeconds);
        if (!connected.ok()) {
            const std::string message = connection->diagnostics().empty()
                                            ? connected.message()
                                            : connection->diagnostics().front().message;
            linkLost = true;
            answer.status = Status::Error(StripDriverPrefix(message));
            return answer;
        }
    }
    auto execute = [&](const std::string& sql, CollectingSink& sink) {
        Begin(run, settings.engineTimeout, true);
        const OdbcRunResult ran = connection->Execute(sql, sink, run.cancel.get());
        RepoAnswer result;
        if (ran.status.ok()) return result;
        result.cancelled = ran.cancelled;
        result.state = FirstState(ran);
        result.status = Status::Error(ran.cancelled ? "Cancelled" : FirstError(ran));
        linkLost = ran.linkLost || HasLinkFailure(ran.diagnostics);
        return result;
    };
    const std::string typeCode = r.type == "SQLSERVER" ? "SQL" : r.type == "SYBASE" ? "SYB" : "ORA";
    const std::string use = UseDatabaseSql(typeCode, r.database, 0);
    if (!use.empty()) {
        CollectingSink sink;
        if (RepoAnswer used = execute(use, sink); !used.status.ok()) return used;
    }
    CollectingSink sink;
    answer = execute(ServerBatchText(batch), sink);
    if (!answer.status.ok()) return answer;
    bool rows = false;
    for (const CollectingSink::ResultSet& set : sink.resultSets) {
        if (set.rows.empty()) continue;
        std::vector<std::string> names;
        for (const ColumnInfo& c : set.columns) names.push_back(c.name);
        answer.lines.push_back(JoinFields(names));
        for (size_t r = 0; r < set.rows.size(); ++r) {
            std::vector<std::string> values;
            for (size_t c = 0; c < set.rows[r].size(); ++c) {
                const OdbcValue& v = set.rows[r][c];
                // Entry refuses "~" (CheckRepoValue); one stored before, or by hand, would shift every
                // later value of its row, and an edit would write them back so: not read at all. The
                // last value is read as the rest of its line (a report line's fields, qj_hist_details).
                if (v && c + 1 < set.rows[r].size() && v->find('~') != std::string::npos) {
                    RepoAnswer refused;
                    refused.status = Status::Error(
                        "The job repository holds a \"~\" in column " +
                        (c < names.size() ? names[c] : std::to_string(c + 1)) + " of row " +
                        std::to_string(r + 1) +
                        " of the answer, which cannot be read back whole; change it in the repository");
                    return refused;
                }
                values.push_back(v ? *v : std::string());
            }
            answer.lines.push_back(JoinFields(values));
        }
        rows = true;
    }
    if (!selectMode && !rows) {
        long long count = 0;
        for (long long n : sink.rowCounts) count += n > 0 ? n : 0;
        answer.lines.push_back("Rows Affected: " + std::to_string(count));
    }
    return answer;
}

std::string NoAnswerText(std::chrono::milliseconds bound) {
    return "The job repository did not answer within " + std::to_string(bound.count() / 1000) + " s";
}

}  // namespace

RepoAnswer JobRepository::RunServer(const std::vector<std::string>& batch, bool selectMode,
                                    const RepoStop& stop) {
    // An empty batch sends nothing and counts nothing, as the engine answers it.
    if (ServerBatchText(batch).empty()) {
        RepoAnswer answer;
        if (!selectMode) answer.lines.push_back("Rows Affected: 0");
        return answer;
    }
    auto run = std::make_shared<ServerRun>();
    Begin(*run, settings_.engineTimeout, false);
    StartWorkerThread([run, connection = connection_, settings = settings_, batch, selectMode]() mutable {
        bool linkLost = false;
        RepoAnswer answer = ServerCalls(*run, connection, settings, batch, selectMode, linkLost);
        std::lock_guard<std::mutex> lock(run->mutex);
        run->answer = std::move(answer);
        run->linkLost = linkLost;
        run->connection = std::move(connection);
        run->done = true;
        run->ended.notify_all();
    });
    // A server that never answers, nor its driver's cancel, must not hold the window or the agent:
    // past its bound a call is cancelled, and the grace after that it is left with its connection.
    const auto stopped = [&stop] {
        return (stop.odbc && stop.odbc->cancelled()) || (stop.flag && stop.flag->load());
    };
    bool timedOut = false, cancelSent = false;
    std::chrono::steady_clock::time_point giveUpAt{};
    std::chrono::milliseconds bound{0};
    std::unique_lock<std::mutex> lock(run->mutex);
    while (!run->done) {
        run->ended.wait_for(lock, std::chrono::milliseconds(20));
        if (run->done) break;
        const auto now = std::chrono::steady_clock::now();
        const bool pastBound = now >= run->since + run->bound;
        if (!cancelSent && (pastBound || stopped())) {
            cancelSent = true;
            timedOut = pastBound;
            bound = run->bound;
            giveUpAt = now + settings_.cancelGrace;
            // Sent from a thread of its own: the driver's cancel may wait for the server too.
            if (run->statement) SendOdbcCancel(run->cancel);
        }
        if (cancelSent && now >= giveUpAt) break;
    }
    if (!run->done) {
        connection_.reset();
        RepoAnswer answer;
        answer.cancelled = !timedOut;
        answer.unanswered = true;
        answer.status =
            Status::Error(timedOut ? NoAnswerText(bound) + "; its connection was given up" : "Cancelled");
        return answer;
    }
    RepoAnswer answer = std::move(run->answer);
    connection_ = run->connection;
    if (!answer.status.ok() && timedOut) {
        answer.cancelled = false;
        answer.unanswered = true;
        answer.status = Status::Error(NoAnswerText(bound));
    }
    if (timedOut || run->linkLost) connection_.reset();
    return answer;
}

NewJobAnswer JobRepository::InsertNewJob(long long floor, const NewJobBatch& batchFor,
                                         const RepoStop& stop) {
    NewJobAnswer out;
    const std::string kind = settings_.record.type;
    LockFile lock;
    if (FileStore()) {
        const std::string dir = settings_.installDir.empty() ? std::string() : settings_.installDir + "/";
        out.answer.status =
            lock.Take(dir + settings_.repositoryFile + ".lock", stop, settings_.engineTimeout);
        out.answer.cancelled = stop.flag && stop.flag->load();
        if (!out.answer.status.ok()) return out;
    }
    constexpr int kAttempts = 5;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        long long highest = floor;
        for (const std::string& table : JobIdTables()) {
            RepoAnswer read = Run({JobIdStatement(kind, table)}, true, stop);
            if (!read.status.ok()) {
                out.answer = std::move(read);
                return out;
            }
            highest = std::max(highest, HighestJobId(DataLines(read.lines)));
        }
        out.jobId = highest + 1;
        out.answer = Run(batchFor(std::to_string(out.jobId)), false, stop);
        if (FileStore() || !DuplicateKey(out.answer)) break;
        floor = out.jobId;
    }
    return out;
}

RepoAnswer JobRepository::InsertJobRow(const std::string& table, const std::string& jobId,
                                       const std::vector<std::string>& fileBatch,
                                       const std::vector<std::string>& values, const RepoStop& stop) {
    RepoAnswer out;
    const Status one = Status::Error("JobID " + jobId + " has a row in " + table +
                                     " already, and a job has one; choose the job and Edit it");
    if (FileStore()) {
        // Under the lock of every workbench's insert: two windows never both find no row.
        LockFile lock;
        const std::string dir = settings_.installDir.empty() ? std::string() : settings_.installDir + "/";
        out.status = lock.Take(dir + settings_.repositoryFile + ".lock", stop, settings_.engineTimeout);
        out.cancelled = stop.flag && stop.flag->load();
        if (!out.status.ok()) return out;
        RepoAnswer held = Run({"select jobid from " + table + " where jobid=" + jobId}, true, stop);
        if (!held.status.ok()) return held;
        if (!DataLines(held.lines).empty()) {
            out.status = one;
            return out;
        }
        return Run(fileBatch, false, stop);
    }
    std::string row;
    for (const std::string& v : values) row += (row.empty() ? "" : ",") + v;
    const std::string from = settings_.record.type == "ORACLE" ? " from dual" : "";
    out = Run({"insert into " + table + " select " + row + from, "where not exists (select 1 from " + table +
               " where jobid=" + jobId + ")"},
              false, stop);
    // "Rows Affected: 0": the job had its row.
    bool inserted = false;
    for (const std::string& line : out.lines)
        inserted = inserted || (line.rfind("Rows Affected: ", 0) == 0 && Trim(line.substr(15)) != "0");
    if (out.status.ok() && !inserted) out.status = one;
    return out;
}

RepoAnswer JobRepository::WidenColumns(const RepoStop& stop) {
    RepoAnswer out;
    if (ColumnsWidened()) return out;
    const std::string& kind = settings_.record.type;
    const std::vector<std::string>& jobTables = JobRepositoryTableNames();
    for (const WidenedColumn& w : WidenedColumns()) {
        if (std::find(jobTables.begin(), jobTables.end(), w.table) == jobTables.end()) continue;
        RepoAnswer read = Run({ServerColumnWidthSql(kind, w.table, w.column)}, true, stop);
        if (!read.status.ok()) return read;
        const std::vector<std::string> rows = DataLines(read.lines);
        const std::string have = rows.empty() ? std::string() : Trim(rows.front());
        if (have.empty() || have.size() > 9 || have.find_first_not_of("0123456789") != std::string::npos)
            continue;
        int wanted = 0;
        for (const RepositoryColumn& c : RepositoryTableColumns(w.table))
            if (c.name == w.column) wanted = c.width;
        if (std::stoi(have) >= wanted) continue;
        const RepoAnswer altered = Run({ServerWidenColumnSql(kind, w.table, w.column)}, false, stop);
        if (altered.cancelled) return altered;
        if (!altered.status.ok()) {
            out.lines.push_back("The job repository's column " + w.table + "." + w.column + " holds " +
                                have + " characters and could not be widened to " + std::to_string(wanted) +
                                ": " + altered.status.message());
            // A value wider than it stays is refused before it goes: ASE would cut it without a word.
            std::lock_guard<std::mutex> lock(narrowMutex_);
            narrow_[w.table + "." + w.column] = std::stoi(have);
        }
    }
    widened_ = true;
    return out;
}

std::map<std::string, int> JobRepository::NarrowColumns() const {
    std::lock_guard<std::mutex> lock(narrowMutex_);
    return narrow_;
}
