#include "common/jobs/jobrepository.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <thread>

#include "common/jobs/reposql.h"
#include "common/kvo/kvorunner.h"
#include "common/odbc/odbc.h"
#include "common/session/connectionstrings.h"
#include "common/sqltext/sqltext.h"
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
    return "DSN=" + ConnValue(record.alias) + ";UID=" + ConnValue(record.user) +
           ";PWD=" + ConnValue(record.password);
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

RepoAnswer JobRepository::RunServer(const std::vector<std::string>& batch, bool selectMode,
                                    const RepoStop& stop) {
    RepoAnswer answer;
    // An empty batch sends nothing and counts nothing, as the engine answers it.
    if (ServerBatchText(batch).empty()) {
        if (!selectMode) answer.lines.push_back("Rows Affected: 0");
        return answer;
    }
    const RepoRecord& r = settings_.record;
    if (!connection_ || !connection_->connected()) {
        connection_ = std::make_unique<OdbcConnection>();
        Status connected = connection_->Connect(RepoConnectionString(r), settings_.loginTimeoutSeconds);
        if (!connected.ok()) {
            const std::string message = connection_->diagnostics().empty()
                                            ? connected.message()
                                            : connection_->diagnostics().front().message;
            connection_.reset();
            answer.status = Status::Error(StripDriverPrefix(message));
            return answer;
        }
    }
    const std::string typeCode = r.type == "SQLSERVER" ? "SQL" : r.type == "SYBASE" ? "SYB" : "ORA";
    const std::string use = UseDatabaseSql(typeCode, r.database, 0);
    if (!use.empty()) {
        CollectingSink sink;
        if (RepoAnswer used = ExecuteBounded(use, sink, stop); !used.status.ok()) return used;
    }
    CollectingSink sink;
    answer = ExecuteBounded(ServerBatchText(batch), sink, stop);
    if (!answer.status.ok()) return answer;
    bool rows = false;
    for (const CollectingSink::ResultSet& set : sink.resultSets) {
        if (set.rows.empty()) continue;
        std::vector<std::string> names;
        for (const ColumnInfo& c : set.columns) names.push_back(c.name);
        answer.lines.push_back(JoinFields(names));
        for (const OdbcRow& row : set.rows) {
            std::vector<std::string> values;
            for (const OdbcValue& v : row) values.push_back(v ? *v : std::string());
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

RepoAnswer JobRepository::ExecuteBounded(const std::string& sql, CollectingSink& sink, const RepoStop& stop) {
    // The run's own cancel: the caller's is only read, so a passed bound leaves it as it was.
    OdbcCancel cancel;
    std::mutex m;
    std::condition_variable ended;
    bool done = false, timedOut = false;
    auto stopped = [&stop] {
        return (stop.odbc && stop.odbc->cancelled()) || (stop.flag && stop.flag->load());
    };
    // A server that never answers must not hold the window or the agent.
    std::thread watchdog([&] {
        const auto until = std::chrono::steady_clock::now() + settings_.engineTimeout;
        std::unique_lock<std::mutex> lock(m);
        while (!done) {
            if (stopped()) break;
            if (std::chrono::steady_clock::now() >= until) {
                timedOut = true;
                break;
            }
            ended.wait_for(lock, std::chrono::milliseconds(20));
        }
        if (done) return;
        lock.unlock();
        cancel.Cancel();
    });
    const OdbcRunResult ran = connection_->Execute(sql, sink, &cancel);
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    ended.notify_all();
    watchdog.join();
    RepoAnswer answer;
    if (ran.status.ok()) return answer;
    answer.cancelled = ran.cancelled && !timedOut;
    answer.state = FirstState(ran);
    if (timedOut)
        answer.status = Status::Error("The job repository did not answer within " +
                                      std::to_string(settings_.engineTimeout.count() / 1000) + " s");
    else
        answer.status = Status::Error(ran.cancelled ? "Cancelled" : FirstError(ran));
    if (timedOut || ran.linkLost || HasLinkFailure(ran.diagnostics)) connection_.reset();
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
