#include "mainwindow/pumpingrunner.h"

#include <chrono>
#include <future>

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
                                       const std::atomic<bool>* cancel)
    : pump_(pump), waiting_(std::move(waiting)), cancel_(cancel), inner_(0, pump, cancel) {}

MainQueryResult PumpingQueryRunner::RunQuery(const std::string& connStr, const std::string& statement,
                                             int loginTimeout, const std::string& stamp) {
    WaitScope scope(waiting_);
    OdbcCancel odbcCancel;
    // The query owns its handles and touches no widget, so it may run on a worker.
    std::future<MainQueryResult> answer = std::async(std::launch::async, [&] {
        return RunMainOdbcQuery(connStr, statement, loginTimeout, stamp, &odbcCancel);
    });
    while (answer.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) {
        if (pump_) pump_();
        if (cancel_ && cancel_->load()) odbcCancel.Cancel();
    }
    return answer.get();
}

MainQueryResult PumpingQueryRunner::RunClient(const MainClientLogin& login, const StringList& script,
                                              const std::string& stamp) {
    WaitScope scope(waiting_);
    return inner_.RunClient(login, script, stamp);
}
