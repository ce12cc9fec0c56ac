// Asks a server, now and then, how far the work of another session has come (a backup or restore
// that prints nothing for hours: ServerProgressSql of common/sqltext's dumpprogress.h), so that a
// client's stall bound can tell a server still working from a hung client. Each ask connects, reads
// the one row and lets go, on a thread of the probe's own, so the wait it serves never blocks on the
// server; Measure() changes whenever the answer does, and an ask that fails leaves it as it was (no
// sign of work).
//
// Threading: Measure() from any thread. The destructor stops the asking and waits for an ask under
// way, which its login time-out and its statement's bound keep short.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class ServerProgressProbe {
  public:
    ServerProgressProbe(std::string connectionString, std::string sql, std::chrono::milliseconds every);
    ~ServerProgressProbe();
    ServerProgressProbe(const ServerProgressProbe&) = delete;
    ServerProgressProbe& operator=(const ServerProgressProbe&) = delete;

    long long Measure() const { return measure_.load(); }
    // The answers read so far.
    int Answers() const { return answers_.load(); }
    std::function<long long()> Measurer() const {
        return [this] { return Measure(); };
    }

  private:
    void Ask();
    std::string connectionString_, sql_;
    std::chrono::milliseconds every_;
    std::atomic<long long> measure_{0};
    std::atomic<int> answers_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

// How often a probe asks for a run under a stall bound of `bound`: a few times within it, at most once
// a minute. None (a null probe) where there is nothing to ask (`sql` empty, no connection) or no stall
// bound (`bound` 0).
std::unique_ptr<ServerProgressProbe> StartServerProgressProbe(const std::string& connectionString,
                                                              const std::string& sql,
                                                              std::chrono::milliseconds bound);
