// How the connect routines reach a server: the main window's single ODBC query and, for
// Replication Server, its client-tool run. An interface so the main window can add progress or a
// worker thread, and tests can count calls; the default goes to the real ODBC driver and client.
//
// Threading: as the implementation; the default blocks the calling thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "platform/text/stringlist.h"
#include "session/odbcquery.h"

// A login for the main window's client run (RunMainClientScript).
struct MainClientLogin {
    std::string clientPath;  // ClientToolPath (isql for REP)
    std::string login;
    std::string password;  // goes to the client's standard input, never its command line
    std::string server;
    std::string installDir;  // where the work files go; empty: the current directory
    std::string sqlFile = "kvomain9.sql";
};

class QueryRunner {
  public:
    virtual ~QueryRunner() = default;
    virtual MainQueryResult RunQuery(const std::string& connStr, const std::string& statement,
                                     int loginTimeout, const std::string& stamp) = 0;
    // Runs the script lines with isql's flags "-s~ -b -w8000" and reads the output as ReadMainOutput
    // does: non-blank lines, status 1 when one of the first five holds "error:", "ct_connect" or
    // "ORA-". A client that cannot start, or does not end in time, is status 1 with its message.
    virtual MainQueryResult RunClient(const MainClientLogin& login, const StringList& script,
                                      const std::string& stamp) = 0;
};

class DefaultQueryRunner : public QueryRunner {
  public:
    // clientTimeoutMs bounds a client run (0: the client runner's default setting). The pump, when
    // set, keeps the caller's event loop alive while a client runs; a set cancel flag stops the
    // client (it is killed) and the run fails.
    explicit DefaultQueryRunner(int clientTimeoutMs = 0, std::function<void()> pump = {},
                                const std::atomic<bool>* cancel = nullptr)
        : clientTimeoutMs_(clientTimeoutMs), pump_(std::move(pump)), cancel_(cancel) {}
    MainQueryResult RunQuery(const std::string& connStr, const std::string& statement, int loginTimeout,
                             const std::string& stamp) override;
    MainQueryResult RunClient(const MainClientLogin& login, const StringList& script,
                              const std::string& stamp) override;

  private:
    int clientTimeoutMs_;
    std::function<void()> pump_;
    const std::atomic<bool>* cancel_;
};

