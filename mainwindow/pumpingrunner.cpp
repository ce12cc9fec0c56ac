#include "mainwindow/pumpingrunner.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/process/workers.h"

namespace {

// Brackets one run with the waiting hook, also when the run ends early.
class WaitScope {
  public:
    explicit WaitScope(const std::function<void(bool)>& waiting) : waiting_(waiting) {
        if (waiting_) waiting_(true);
    }
    ~WaitScope() {
        if (waiting_) waiting_(false);
    }

  private:
    const std::function<void(bool)>& waiting_;
};

}  // namespace

PumpingQueryRunner::PumpingQueryRunner(std::function<void()> pump, std::function<void(bool)> waiting,
                                       const std::atomic<bool>* cancel,
                                       std::chrono::milliseconds cancelGrace)
    : pump_(pump),
      waiting_(std::move(waiting)),
      cancel_(cancel),
      cancelGrace_(cancelGrace),
      inner_(0, pump, cancel) {}

namespace {

// What the query's worker holds: it may outlive the run that gave it up.
struct QueryShared {
    OdbcCancel cancel;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    MainQueryResult result;
};

}  // namespace

MainQueryResult PumpingQueryRunner::RunQuery(const std::string& connStr, const std::string& statement,
                                             int loginTimeout, const std::string& stamp) {
    WaitScope scope(waiting_);
    auto shared = std::make_shared<QueryShared>();
    // The query owns its handles and touches no widget, so it may run on a worker; it gets copies of
    // what it reads, as a server that ignores the cancel keeps it going after this call returns.
    StartWorkerThread([shared, connStr, statement, loginTimeout, stamp] {
        MainQueryResult result = RunMainOdbcQuery(connStr, statement, loginTimeout, stamp, &shared->cancel);
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->result = std::move(result);
        shared->done = true;
        shared->ended.notify_all();
    });
    std::optional<std::chrono::steady_clock::time_point> cancelledAt;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            if (shared->ended.wait_for(lock, std::chrono::milliseconds(15), [&] { return shared->done; }))
                return std::move(shared->result);
        }
        if (pump_) pump_();
        const auto now = std::chrono::steady_clock::now();
        if (!cancelledAt && cancel_ && cancel_->load()) {
            cancelledAt = now;
            // From a thread of its own: a driver may wait for the server's answer to its cancel.
            SendOdbcCancel(std::shared_ptr<OdbcCancel>(shared, &shared->cancel));
        }
        if (cancelledAt && now - *cancelledAt >= cancelGrace_) break;
    }
    // The server did not answer the cancel: the worker is given up with its connection and ends
    // whenever the server lets it; the main window is free again.
    MainQueryResult abandoned;
    abandoned.ran = true;
    abandoned.status = 1;
    abandoned.errorText = "Cancelled: the server did not answer the cancel";
    abandoned.messageLines.push_back("Error:" + stamp + ": Error-2 " + abandoned.errorText +
                                     "; the statement was left to end on its own");
    return abandoned;
}

MainQueryResult PumpingQueryRunner::RunClient(const MainClientLogin& login, const StringList& script,
                                              const std::string& stamp) {
    WaitScope scope(waiting_);
    return inner_.RunClient(login, script, stamp);
}
