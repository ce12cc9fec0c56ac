// The main window's way to the servers: the session routines' queries run on a worker thread while
// the user-interface thread keeps painting (user input is held back, so no second request starts
// inside the first). Client runs already pump the event loop themselves. The caller's pump also
// tells the main window that a wait is under way, so its dispatcher does not tick inside it; the
// waiting hook brackets each run, and the cancel flag (the main window's Cancel) stops the statement
// with SQLCancel or kills the client. A statement whose server ignores the cancel is given up after
// a short grace: its worker keeps its own connection and ends on its own, and the run fails.
//
// Threading: RunQuery and RunClient are called on the user-interface thread; the cancel flag may be
// set from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include "session/queryrunner.h"

// A driver that honours SQLCancel returns well within it.
inline constexpr std::chrono::milliseconds kQueryCancelGrace{2000};

class PumpingQueryRunner : public QueryRunner {
  public:
    // pump: called repeatedly on the calling thread while a query runs. waiting(true) before each
    // run, waiting(false) after it. cancel: read while a run waits; the owner resets it.
    // cancelGrace: how long a cancelled query may take to return before it is given up.
    explicit PumpingQueryRunner(std::function<void()> pump, std::function<void(bool)> waiting = {},
                                const std::atomic<bool>* cancel = nullptr,
                                std::chrono::milliseconds cancelGrace = kQueryCancelGrace);

    MainQueryResult RunQuery(const std::string& connStr, const std::string& statement, int loginTimeout,
                             const std::string& stamp) override;
    MainQueryResult RunClient(const MainClientLogin& login, const StringList& script,
                              const std::string& stamp) override;

  private:
    std::function<void()> pump_;
    std::function<void(bool)> waiting_;
    const std::atomic<bool>* cancel_;
    std::chrono::milliseconds cancelGrace_;
    DefaultQueryRunner inner_;
};
