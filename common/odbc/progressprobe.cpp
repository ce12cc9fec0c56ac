#include "common/odbc/progressprobe.h"

#include <algorithm>

#include "common/odbc/boundedrun.h"
#include "common/odbc/odbc.h"

ServerProgressProbe::ServerProgressProbe(std::string connectionString, std::string sql,
                                         std::chrono::milliseconds every)
    : connectionString_(std::move(connectionString)), sql_(std::move(sql)), every_(every) {
    thread_ = std::thread([this] {
        while (!stop_) {
            Ask();
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, every_, [this] { return stop_.load(); });
        }
    });
}

ServerProgressProbe::~ServerProgressProbe() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ServerProgressProbe::Ask() {
    OdbcConnection connection;
    // A server that does not answer a login soon says nothing of the work: the next ask tries again.
    const int loginSeconds = static_cast<int>(std::clamp<long long>(every_.count() / 1000, 1, 10));
    if (!connection.Connect(connectionString_, loginSeconds)) return;
    CollectingSink sink;
    // The stop cancels an ask under way: the run it served has ended.
    const BoundedRunResult r =
        ExecuteWithin(connection, sql_, sink, std::max(every_, std::chrono::milliseconds(5000)), &stop_);
    if (!r.run.status || r.timedOut || r.stopped || sink.resultSets.empty() ||
        sink.resultSets[0].rows.empty())
        return;
    std::string answer;
    for (const OdbcValue& v : sink.resultSets[0].rows[0]) answer += (v ? *v : std::string("\x01")) + "\x1f";
    measure_ = static_cast<long long>(std::hash<std::string>{}(answer));
    ++answers_;
}

std::unique_ptr<ServerProgressProbe> StartServerProgressProbe(const std::string& connectionString,
                                                              const std::string& sql,
                                                              std::chrono::milliseconds bound) {
    if (sql.empty() || connectionString.empty() || bound.count() <= 0) return nullptr;
    const std::chrono::milliseconds every =
        std::clamp(bound / 4, std::chrono::milliseconds(100), std::chrono::milliseconds(60000));
    return std::make_unique<ServerProgressProbe>(connectionString, sql, every);
}
