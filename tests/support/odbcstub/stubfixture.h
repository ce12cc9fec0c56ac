// Test fixture for the stub ODBC driver: an odbcinst.ini that registers the stub under driver names
// of real servers, a script (see README.md) and the statement log the driver writes. While the
// fixture lives, VELMORA_STUB_SCRIPT / VELMORA_STUB_LOG name its script and log, so code that builds
// its own connection strings reaches the stub too; they are restored on destruction.
//
// unixODBC reads ODBCSYSINI once per process and only then re-reads the files in that folder, so
// every test of a process shares one ini folder (OdbcIniFolder) whose files are rewritten per test.
//
// Threading: one fixture per test, created and read on the test's thread. The environment
// variables are process-wide, so fixtures must not overlap in time.
#pragma once

#include <map>
#include <utility>
#include <string>
#include <vector>

namespace odbcstub {

// The built driver library (VELMORA_TEST_SUPPORT/libvelmoraodbcstub.so).
std::string DriverPath();

// The process-wide folder holding odbcinst.ini and odbc.ini: made on first use, ODBCSYSINI and
// ODBCINI point at it from then on, removed when the process exits.
std::string OdbcIniFolder();

// Rewrites odbcinst.ini in OdbcIniFolder() with these drivers (section name, library path) and
// empties odbc.ini. For tests of real drivers such as SQLite.
void RegisterDrivers(const std::vector<std::pair<std::string, std::string>>& drivers);

// One record of the driver's log.
struct LogEntry {
    // "CONNECT", "EXEC", "PREPARE", "PARAMS", "AUTOCOMMIT", "COMMIT", "ROLLBACK", "CANCEL", "DISCONNECT"
    std::string kind;
    std::string text;  // connection string or statement text
    std::string connection;  // the DSN or server the sending connection named; empty when none
};

class StubFixture {
public:
    // Registers the stub under each of `driverNames` ("Adaptive Server Enterprise", "SQL Server",
    // "Oracle in XE", "FreeTDS", ...).
    explicit StubFixture(std::vector<std::string> driverNames = {"Adaptive Server Enterprise"});
    ~StubFixture();
    StubFixture(const StubFixture&) = delete;
    StubFixture& operator=(const StubFixture&) = delete;

    // This fixture's own temporary folder (script, log, other files); odbcinst.ini and odbc.ini
    // live in OdbcIniFolder().
    const std::string& dir() const { return dir_; }
    std::string scriptPath() const;
    std::string logPath() const;

    // Replaces the script.
    void WriteScript(const std::string& text);
    // Adds a key to a registered driver's odbcinst.ini section, e.g. ("SQL Server", "SetPos", "Yes"):
    // see README.md for the keys the stub reads.
    void SetDriverKey(const std::string& driver, const std::string& key, const std::string& value);
    // Adds a data source to odbc.ini with the given extra keys.
    void AddDataSource(const std::string& name, const std::string& driver,
                       const std::map<std::string, std::string>& keys = {});
    // Another file in the temporary folder; returns its path.
    std::string WriteFile(const std::string& name, const std::string& text) const;

    // "DRIVER={<first driver>};" + extra. The script and log come from the environment.
    std::string ConnectionString(const std::string& extra = "") const;

    std::vector<LogEntry> Log() const;
    // The kinds of the log's records, in order. A cancel is sent again while the statement it was
    // meant for goes on (the first may have come before the driver began to wait): CANCEL records
    // in a row count once.
    std::vector<std::string> Kinds() const;
    // The texts of the EXEC records, in order.
    std::vector<std::string> Statements() const;
    // The texts of the EXEC records a connection to this DSN or server sent (case-insensitive).
    std::vector<std::string> StatementsOf(const std::string& connection) const;
    std::vector<std::string> ConnectionStrings() const;
    // The texts of the PARAMS records (one per parameter row received, in the script's row syntax).
    std::vector<std::string> ParameterRows() const;
    void ClearLog() const;

private:
    std::string dir_;
    std::vector<std::string> drivers_;
    std::string odbcIni_;
    std::map<std::string, std::string> savedEnv_;
    std::map<std::string, bool> hadEnv_;
    std::map<std::string, std::map<std::string, std::string>> driverKeys_;
};

}  // namespace odbcstub
