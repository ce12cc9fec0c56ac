// The registration window's server checks: the version query or connection test over ODBC for ASE,
// SQL Server and Oracle, and "admin version" through isql for Replication Server, which the ODBC
// drivers do not serve; and the ODBC driver versions read when the window is shown.
//
// Threading: the runs block the calling thread (the ODBC connect is bounded by the login timeout,
// the client by its time-out and cancel flag); the window calls them off its UI thread or with a
// pump. They touch no widget.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/client/clientcommand.h"
#include "common/odbc/odbc.h"
#include "platform/text/status.h"

struct ConnectionTestRequest {
    std::string group;   // "SYBASE", "SQLSERVER" or "ORACLE"
    std::string driver;  // the ODBC driver of the group
    std::string server, host, port, login, password;
    std::string service;   // Oracle: its entry's service; empty where the name goes to the client
    bool local = false;    // named instance (SQL Server)
    bool trusted = false;  // trusted connection (SQL Server) or as sysdba (Oracle)
    std::string statement;
    int loginTimeout = 30;
};

struct TestOutcome {
    bool failed = false;
    bool cancelled = false;  // the user stopped it (a failure too): nothing more is to be asked
    // Column titles, then one line per row, values joined by "^" (NULL as "NULL"); or the error.
    std::vector<std::string> lines;
};

// The connection string of the test, per group and driver name.
std::string TestConnectionString(const ConnectionTestRequest& request);

// Connects, runs the statement and frees everything. A refused connect or statement gives one line:
// the driver's text after its last "]", with ", please check login / password or server may be down"
// when it holds " not open". The cancel stops the login too, however long its time-out.
TestOutcome TestOdbcConnection(const ConnectionTestRequest& request, OdbcCancel* cancel = nullptr);

// The caller's wait for a test on a worker: returns once done() holds or `limit` has passed, with
// the window's events served meanwhile; false when the user asked to stop (Cancel, a close).
using TestWait = std::function<bool(const std::function<bool()>& done, std::chrono::milliseconds limit)>;
// A wait that calls `pump` about every 10 ms and is never asked to stop.
TestWait PumpingTestWait(std::function<void()> pump);

// The same on a worker thread of its own, which owns its copy of the request and its connection.
// The whole test, connect included, is bounded by `timeout`: then the driver's cancel is sent, and
// a test that has not returned shortly after is given up (the worker ends whenever the server lets
// it) with a failure that says so. A stop asked through the wait cancels and gives it up at once; a
// login still unanswered then ends too, its socket closed.
TestOutcome TestOdbcConnectionWithin(const ConnectionTestRequest& request,
                                     std::chrono::milliseconds timeout, const TestWait& wait);

struct NativeTestRequest {
    std::string isql;  // the Sybase client (IsqlSlot)
    std::string login, password, server;
    std::string installDir;  // where the script and its output are written
    std::string workScript = "kvodts9.sql";
    std::optional<std::chrono::milliseconds> timeout;  // none: ClientTimeoutSetting()
    const std::atomic<bool>* cancel = nullptr;
    std::function<void()> pump;
};

// How long a client run or an ODBC test statement of the registration window may take: the setting
// "ClientTimeout" (seconds) of HKEY_LOCAL_MACHINE\SOFTWARE\Velmora2.0, else the client runner's
// default. Never unbounded: without either, an hour.
std::chrono::milliseconds ClientTimeoutSetting();

// isql -s~ -w8000 -U<login> -S<server> -X -i<script> -o<script>.out (-X as PasswordEncryptionOptions
// gives it), the password on standard input.
ClientInvocation NativeTestInvocation(const NativeTestRequest& request);

// Writes "admin version" and "go" as the script, runs isql on it and reads its output. A client that
// cannot start, ends abnormally, times out or is cancelled, or writes no output, is a failure whose
// line starts "Unable to Execute: ". No script, output or done file is left behind.
TestOutcome RunNativeTest(const NativeTestRequest& request, std::string& commandLine);

