// The main window's way to the servers: the session routines' queries run on a worker thread while
// the user-interface thread keeps painting (user input is held back, so no second request starts
// inside the first). Client runs already pump the event loop themselves. The caller's pump also
// tells the main window that a wait is under way, so its dispatcher does not tick inside it.
//
// Threading: RunQuery and RunClient are called on the user-interface thread.
#pragma once

#include <functional>

#include "session/queryrunner.h"

class PumpingQueryRunner : public QueryRunner {
  public:
    // pump: called repeatedly on the calling thread while a query runs.
    explicit PumpingQueryRunner(std::function<void()> pump);

    MainQueryResult RunQuery(const std::string& connStr, const std::string& statement, int loginTimeout,
                             const std::string& stamp) override;
    MainQueryResult RunClient(const MainClientLogin& login, const StringList& script,
                              const std::string& stamp) override;

  private:
    std::function<void()> pump_;
    DefaultQueryRunner inner_;
};
