// Test fixture for the stub ODBC driver: a temporary folder with an odbcinst.ini that registers
// the stub under driver names of real servers, a script (see README.md) and the statement log the
// driver writes. While the fixture lives, ODBCSYSINI points at the folder and VELMORA_STUB_SCRIPT /
// VELMORA_STUB_LOG at its script and log, so code that builds its own connection strings reaches
// the stub too; the previous environment comes back on destruction.
//
// Threading: one fixture per test, created and read on the test's thread. The environment
// variables are process-wide, so fixtures must not overlap in time.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace odbcstub {

// The built driver library (VELMORA_TEST_SUPPORT/libvelmoraodbcstub.so).
std::string DriverPath();

// One record of the driver's log.
struct LogEntry {
    std::string kind;  // "CONNECT", "EXEC", "PREPARE", "CANCEL", "DISCONNECT"
    std::string text;  // connection string or statement text
};

class StubFixture {
public:
    // Registers the stub under each of `driverNames` ("Adaptive Server Enterprise", "SQL Server",
    // "Oracle in XE", "FreeTDS", ...).
    explicit StubFixture(std::vector<std::string> driverNames = {"Adaptive Server Enterprise"});
    ~StubFixture();
    StubFixture(const StubFixture&) = delete;
    StubFixture& operator=(const StubFixture&) = delete;

    const std::string& dir() const { return dir_; }
    std::string scriptPath() const;
    std::string logPath() const;

    // Replaces the script.
    void WriteScript(const std::string& text);
    // Adds a data source to odbc.ini (ODBCINI points at it) with the given extra keys.
    void AddDataSource(const std::string& name, const std::string& driver,
                       const std::map<std::string, std::string>& keys = {});
    // Another file in the temporary folder; returns its path.
    std::string WriteFile(const std::string& name, const std::string& text) const;

    // "DRIVER={<first driver>};" + extra. The script and log come from the environment.
    std::string ConnectionString(const std::string& extra = "") const;

    std::vector<LogEntry> Log() const;
    // The texts of the EXEC records, in order.
    std::vector<std::string> Statements() const;
    std::vector<std::string> ConnectionStrings() const;
    void ClearLog() const;

private:
    void WriteOdbcInst() const;

    std::string dir_;
    std::vector<std::string> drivers_;
    std::string odbcIni_;
    std::map<std::string, std::string> savedEnv_;
    std::map<std::string, bool> hadEnv_;
};

}  // namespace odbcstub
