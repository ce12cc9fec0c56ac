#include "datasources/connectiontest.h"

#include <thread>

#include "common/client/clientrunner.h"
#include "common/client/clienttimeout.h"
#include "common/kvo/kvorunner.h"
#include "common/session/connectionstrings.h"
#include "common/session/diagnostictext.h"
#include "common/session/drivers.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/registry/registry.h"
#include "platform/text/strings.h"

namespace {

// Joins every value of a result set with "^", titles first.
class CaretSink : public OdbcSink {
  public:
    explicit CaretSink(std::vector<std::string>& lines) : lines_(lines) {}
    void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
        std::string line;
        for (size_t i = 0; i < columns.size(); ++i) line += (i ? "^" : "") + columns[i].name;
        lines_.push_back(line);
    }
    bool Row(const OdbcRow& row) override {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) line += (i ? "^" : "") + row[i].value_or("NULL");
        lines_.push_back(line);
        return true;
    }

  private:
    std::vector<std::string>& lines_;
};

}  // namespace

std::string TestConnectionString(const ConnectionTestRequest& r) {
    ConnectionInput in;
    in.driver = r.driver;
    in.loginFlags = std::string(r.local ? "L" : "N") + (r.trusted ? "Y" : "N");
    in.server = r.server;
    in.host = r.host;
    in.port = r.port;
    in.login = r.login;
    in.password = r.password;
    in.service = r.service;
    return BuildTestConnectionString(r.group, in);
}

TestOutcome TestOdbcConnection(const ConnectionTestRequest& request, OdbcCancel* cancel) {
    TestOutcome out;
    std::vector<std::string> rows;
    CaretSink sink(rows);
    OdbcRunResult run =
        RunOdbc(TestConnectionString(request), request.loginTimeout, request.statement, sink, cancel);
    if (!run.status || run.cancelled) {
        out.failed = true;
        out.cancelled = run.cancelled;
        const std::string text =
            run.diagnostics.empty() ? run.status.message() : run.diagnostics.front().message;
        out.lines.push_back(DiagnosticText(text.empty() ? "Cancelled" : text, true));
        return out;
    }
    out.lines = std::move(rows);
    return out;
}

std::chrono::milliseconds ClientTimeoutSetting() {
    if (auto seconds = ReadClientTimeoutSetting()) return *seconds;
    const std::chrono::seconds fallback = DefaultClientTimeout();
    return fallback.count() > 0 ? std::chrono::milliseconds(fallback) : std::chrono::hours(1);
}

TestWait PumpingTestWait(std::function<void()> pump) {
    return [pump = std::move(pump)](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            if (pump) pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    };
}

namespace {

// How long a test may take to return once its driver was sent the cancel at the time-out.
constexpr std::chrono::milliseconds kCancelGrace{500};

// What a test's worker holds: it may outlive the window that gave it up.
struct TestShared {
    OdbcCancel cancel;
    std::atomic<bool> done{false};
    TestOutcome outcome;  // written by the worker before `done`
};

}  // namespace

TestOutcome TestOdbcConnectionWithin(const ConnectionTestRequest& request,
                                     std::chrono::milliseconds timeout, const TestWait& wait) {
    auto shared = std::make_shared<TestShared>();
    StartWorkerThread([shared, request] {
        shared->outcome = TestOdbcConnection(request, &shared->cancel);
        shared->done = true;
    });
    auto done = [shared] { return shared->done.load(); };
    const bool goOn = wait(done, timeout);
    if (done()) return std::move(shared->outcome);
    // The driver's cancel may wait for the server: sent from a thread of its own.
    SendOdbcCancel(std::shared_ptr<OdbcCancel>(shared, &shared->cancel));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
    const std::string late = "No answer from the server within " + std::to_string(seconds) + " s";
    TestOutcome outcome;
    outcome.failed = true;
    if (!goOn) {
        outcome.cancelled = true;
        outcome.lines = {"Cancelled"};
        return outcome;
    }
    wait(done, kCancelGrace);
    if (done()) {
        outcome = std::move(shared->outcome);
        if (outcome.failed) outcome.lines = {late + ", the statement was cancelled"};
        return outcome;
    }
    outcome.lines = {late + ", the test was given up"};
    return outcome;
}

ClientInvocation NativeTestInvocation(const NativeTestRequest& r) {
    ClientInvocation inv;
    inv.program = r.isql;
    inv.args = {"-s~", "-w8000", "-U" + r.login, "-S" + r.server};
    for (const std::string& option : PasswordEncryptionOptions(ClientKind::RepServer, r.isql))
        inv.args.push_back(option);
    inv.args.insert(inv.args.end(), {"-i" + r.workScript, "-o" + r.workScript + ".out"});
    inv.stdinText = r.password + "\n";
    return inv;
}

TestOutcome RunNativeTest(const NativeTestRequest& request, std::string& commandLine) {
    TestOutcome out;
    const ClientInvocation inv = NativeTestInvocation(request);
    commandLine = CommandLineText(inv);
    // The password travels on standard input: a line break in it, or in the login or server name,
    // would hand the client a line of its own.
    for (const std::string* value : {&request.login, &request.password, &request.server}) {
        if (value->find_first_of("\r\n") != std::string::npos) {
            out.failed = true;
            out.lines.push_back("Unable to Execute: " + commandLine +
                                ", Error: the login, password or server name holds a line break");
            return out;
        }
    }
    const std::string script = PathInDir(request.installDir, request.workScript);
    Status saved = WriteTextLines(script, {"admin version", "go"});
    if (!saved) {
        out.failed = true;
        out.lines.push_back("Unable to SaveFile: " + request.workScript + ", Error: " + saved.message());
        return out;
    }
    ClientRunOptions options;
    options.workDir = request.installDir;
    options.timeout = request.timeout ? *request.timeout : ClientTimeoutSetting();
    options.cancel = request.cancel;
    options.pump = request.pump;
    options.server = request.server;
    options.serverKind = ClientKind::RepServer;
    ClientRunResult run = RunClientCommand(inv, options, request.workScript + ".out");
    bool error = false;
    // The output of a client that ended (well or not) holds the server's own words first.
    if (run.status) ScanKvoOutput(request.workScript, request.installDir, out.lines, error);
    if (ClientRunFailed(run)) {
        // A client that failed without an error in its output says why itself.
        if (!error) out.lines = ClientFailureLines(run);
        error = true;
        DeleteFileIfExists(script);
        DeleteFileIfExists(script + ".out");
    }
    out.failed = error;
    out.cancelled = run.cancelled;
    return out;
}

