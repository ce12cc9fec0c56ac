// A throw-away PostgreSQL 15 server for tests and benchmarks: a cluster in a temporary folder,
// listening on a free loopback port (and a socket in the same folder), trust authentication for the
// one login "velmora", and an odbcinst.ini of its own that registers the odbc-postgresql driver.
// PostgreSQL refuses to run as root, so under root (as in CI) initdb and pg_ctl run as the
// "postgres" user the package creates. Stopped and removed on destruction.
//
// When the server cannot start Start() says why. Tests skip with that text where PostgreSQL is not
// installed (its programs, its driver or, under root, its user) and CI is not set; anywhere else a
// server that does not start is a failure (PGSERVER_MISSING).
//
// Threading: one server per process is enough; create, start and stop it on one thread.
#pragma once

#include <string>

#include "platform/text/status.h"

namespace pgserver {

class PgServer {
  public:
    PgServer() = default;
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // initdb, pg_ctl start, odbcinst.ini. Idempotent: a started server stays.
    Status Start();
    void Stop();
    bool running() const { return running_; }

    int port() const { return port_; }
    const std::string& dir() const { return dir_; }
    // "Driver={Velmora PostgreSQL};Server=127.0.0.1;Port=N;Database=postgres;Uid=velmora;Pwd=velmora;"
    // plus `extra`. Needs ODBCSYSINI at dir() (see UseOdbcInst) or the driver named in full (below).
    std::string ConnectionString(const std::string& extra = "") const;
    // The same with the driver library's path in place of its name: works without any odbcinst.ini.
    std::string DirectConnectionString(const std::string& extra = "") const;
    // Points ODBCSYSINI at the server's folder, whose odbcinst.ini also holds the drivers registered
    // before; RestoreOdbcInst (or Stop) brings the previous value back. unixODBC reads the setting
    // once per process, at its first call: set it before any ODBC call (a global test environment).
    void UseOdbcInst();
    void RestoreOdbcInst();
    // Runs SQL through psql as the server's login in `database`; output captured into `output`.
    Status Psql(const std::string& sql, std::string* output = nullptr,
                const std::string& database = "postgres") const;
    // psql's path, next to initdb.
    std::string PsqlPath() const;

  private:
    std::string dir_;
    int port_ = 0;
    bool running_ = false;
    bool odbcInstSet_ = false;
    bool hadSysIni_ = false;
    std::string oldSysIni_;
};

// The odbc-postgresql ANSI driver library, empty when not installed.
std::string PostgresDriverPath();
// The folder of PostgreSQL 15's programs, empty when not installed.
std::string PostgresBinDir();

// One server shared by every test of a process, started at the first call; nullptr with `why` set
// when it cannot start.
PgServer* SharedServer(std::string* why = nullptr);

// Whether a test may skip when the server did not start: PostgreSQL is not installed and the
// environment variable CI is not set (CI installs it).
bool MaySkip();

}  // namespace pgserver

// In a GoogleTest body (or SetUp) whose server did not start: skipped with `why` where MaySkip,
// failed otherwise.
#define PGSERVER_MISSING(why)                                    \
    do {                                                         \
        if (pgserver::MaySkip()) GTEST_SKIP() << (why);          \
        FAIL() << (why);                                         \
    } while (0)

// In a GoogleTest body: the shared server into `var`, or PGSERVER_MISSING with the reason.
#define PGSERVER_OR_SKIP(var)                                    \
    std::string var##Why;                                        \
    pgserver::PgServer* var = pgserver::SharedServer(&var##Why); \
    if (!var) PGSERVER_MISSING(var##Why)
