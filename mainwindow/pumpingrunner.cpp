#include "mainwindow/pumpingrunner.h"

#include <chrono>
#include <future>

PumpingQueryRunner::PumpingQueryRunner(std::function<void()> pump) : pump_(pump), inner_(0, pump) {}

MainQueryResult PumpingQueryRunner::RunQuery(const std::string& connStr, const std::string& statement,
                                             int loginTimeout, const std::string& stamp) {
    // The query owns its handles and touches no widget, so it may run on a worker.
    std::future<MainQueryResult> answer = std::async(
        std::launch::async, [=] { return RunMainOdbcQuery(connStr, statement, loginTimeout, stamp); });
    while (answer.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready)
        if (pump_) pump_();
    return answer.get();
}

MainQueryResult PumpingQueryRunner::RunClient(const MainClientLogin& login, const StringList& script,
                                              const std::string& stamp) {
    return inner_.RunClient(login, script, stamp);
}
