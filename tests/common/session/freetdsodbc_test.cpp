// The real FreeTDS ODBC driver against a loopback listener, in a process of its own: unixODBC keeps
// the driver list it read first, which the other tests of the folder point at the stub driver.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "common/odbc/odbc.h"
#include "common/odbc/scriptrunner.h"
#include "common/session/connectionstrings.h"
#include "common/session/drivers.h"
#include "tests/support/endswithin.h"
#include "tests/support/logincatcher.h"
#include "tests/support/loopbacklistener.h"
#include "tests/support/waitfor.h"

namespace {

bool FreeTdsRegistered() {
    std::vector<std::string> drivers;
    return ListOdbcDrivers(drivers).ok() && DriverListed("FreeTDS", drivers);
}

// A login of kind `type` through FreeTDS to `server`.
std::string LoginTo(const char* type, const RecordingListener& server) {
    return BuildConnectionString(
        {type, "FreeTDS", "NN", "SRV1", "127.0.0.1", std::to_string(server.Port()), "sa", "Secret123"});
}

}  // namespace

// The FreeTDS ODBC driver, as Debian installs it, reaches a SQL Server at the host and port of its
// entry: the string it gets names them (given the entry's name as Server, it takes that for a host
// and finds none).
TEST(FreeTdsOdbc, ReachesTheSqlServerAtItsEntrysHostAndPort) {
    if (!FreeTdsRegistered()) GTEST_SKIP() << "FreeTDS's ODBC driver is not registered";
    LoopbackListener server;
    ASSERT_GT(server.Port(), 0);
    const std::string conn = BuildConnectionString(
        {"SQL", "FreeTDS", "NN", "MS1", "127.0.0.1", std::to_string(server.Port()), "sa", "pw"});
    EXPECT_EQ(conn, "Driver={FreeTDS};TDS_Version=7.4;Server=127.0.0.1;Port=" +
                        std::to_string(server.Port()) + ";Uid=sa;Pwd=pw");
    OdbcConnection connection;
    // The listener hangs up: the login fails, but only after the driver reached the address.
    (void)connection.Connect(conn, 5);
    EXPECT_TRUE(server.Accepted());
}

// A SQL Server login that gets no answer (a listener that stays silent), or whose connection is
// reset after its first packet, fails at its time-out: it is never sent again as a TDS 5.0 login
// (packet type 0x02), which carries the login and password in clear. Each listener sees the TDS 7
// prelogin (0x12) and nothing of the password.
TEST(FreeTdsOdbc, AnUnansweredSqlServerLoginIsNeverSentAgainInClear) {
    if (!FreeTdsRegistered()) GTEST_SKIP() << "FreeTDS's ODBC driver is not registered";
    for (const RecordingListener::Mode mode :
         {RecordingListener::Mode::Silent, RecordingListener::Mode::HangUpAfterFirstPacket}) {
        const char* what = mode == RecordingListener::Mode::Silent ? "silent" : "hangs up";
        RecordingListener server(mode);
        ASSERT_GT(server.Port(), 0);
        const std::string conn = BuildConnectionString(
            {"SQL", "FreeTDS", "NN", "MS1", "127.0.0.1", std::to_string(server.Port()), "sa", "Secret123"});
        OdbcConnection connection;
        EXPECT_FALSE(connection.Connect(conn, 2).ok()) << what;
        const std::vector<std::string> received = server.Received();
        ASSERT_FALSE(received.empty()) << what;
        for (const std::string& bytes : received) {
            ASSERT_FALSE(bytes.empty()) << what;
            EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x12) << what;
            EXPECT_EQ(bytes.find("Secret123"), std::string::npos) << what;
        }
    }
}

// An ASE or Replication Server login through the real driver asks for password encryption: the TDS
// 5.0 login packet (type 0x02) names the login and holds no password in clear, so a server that
// requires encryption is reached (it sends its key and gets the password encrypted).
TEST(FreeTdsOdbc, AnAseOrReplicationServerLoginHoldsNoPasswordInClear) {
    if (!FreeTdsRegistered()) GTEST_SKIP() << "FreeTDS's ODBC driver is not registered";
    for (const char* type : {"SYB", "REP"}) {
        LoginCatcher server;
        ASSERT_GT(server.port(), 0);
        const std::string conn =
            BuildConnectionString({type, "FreeTDS", "NN", "ASE1", "127.0.0.1",
                                   std::to_string(server.port()), "velmora_dba", "Secret123"});
        OdbcConnection connection;
        // No time-out of the driver's: the catcher hangs up once the login has come.
        EXPECT_FALSE(connection.Connect(conn, 0).ok()) << type;
        const std::string login = server.Received();
        ASSERT_FALSE(login.empty()) << type;
        EXPECT_EQ(static_cast<unsigned char>(login[0]), 0x02) << type;
        EXPECT_NE(login.find("velmora_dba"), std::string::npos) << type;
        EXPECT_EQ(login.find("Secret123"), std::string::npos) << type;
    }
}

// A login its server accepts and never answers ends at its time-out whatever its protocol, saying so,
// and its socket is closed: ASE's and Replication Server's TDS 5.0, whose time-out FreeTDS itself never
// ends (its logout waits for the silent server), and SQL Server's TDS 7.4 as the control.
TEST(FreeTdsOdbc, AnUnansweredLoginEndsAtItsTimeOutAndClosesItsSocket) {
    if (!FreeTdsRegistered()) GTEST_SKIP() << "FreeTDS's ODBC driver is not registered";
    for (const char* type : {"SYB", "REP", "SQL"}) {
        RecordingListener server(RecordingListener::Mode::Silent);
        ASSERT_GT(server.Port(), 0);
        const std::string conn = LoginTo(type, server);
        auto status = std::make_shared<Status>();
        auto records = std::make_shared<std::vector<Diagnostic>>();
        ASSERT_TRUE(EndsWithin([conn, status, records] {
            OdbcConnection connection;
            *status = connection.Connect(conn, 2);
            *records = connection.diagnostics();
        })) << type
            << ": the login never ended";
        EXPECT_FALSE(status->ok()) << type;
        ASSERT_EQ(records->size(), 1u) << type << " " << status->message();
        EXPECT_EQ(records->front().state, "HYT00") << type;
        EXPECT_EQ(records->front().message, "The server did not answer the login within 2 s.") << type;
        EXPECT_TRUE(WaitFor([&] { return server.ClosedByClient() == 1; }, std::chrono::seconds(60)))
            << type << ": the login's socket stayed open";
        ASSERT_EQ(server.Received().size(), 1u) << type;
        EXPECT_FALSE(server.Received().front().empty()) << type;
    }
}

// A login its server takes and never answers ends at a stop, well before its time-out, whatever its
// protocol (the driver's own time-out for TDS 7.4, the watch's for TDS 5.0), saying so, and its
// socket is closed. A whole run's cancel is its login's stop too: the run ends cancelled. A stop given
// before the login sends nothing.
TEST(FreeTdsOdbc, AStopEndsAnUnansweredLoginAndClosesItsSocket) {
    if (!FreeTdsRegistered()) GTEST_SKIP() << "FreeTDS's ODBC driver is not registered";
    struct Rows : OdbcSink {
        void BeginResultSet(const std::vector<ColumnInfo>&) override {}
        bool Row(const OdbcRow&) override { return true; }
    };
    // The connect's own stop, a run's cancel, and a script run's cancel (the windows' script runs).
    enum class Way { Connect, Run, Script };
    for (const Way way : {Way::Connect, Way::Run, Way::Script})
        for (const char* type : {"SYB", "REP", "SQL"}) {
            const bool run = way != Way::Connect;
            SCOPED_TRACE(way == Way::Connect ? "the connect's stop"
                         : way == Way::Run   ? "a run's cancel"
                                             : "a script run's cancel");
            RecordingListener server(RecordingListener::Mode::Silent);
            ASSERT_GT(server.Port(), 0);
            const std::string conn = LoginTo(type, server);
            auto stop = std::make_shared<std::atomic<bool>>(false);
            auto cancel = std::make_shared<OdbcCancel>();
            auto status = std::make_shared<Status>();
            auto records = std::make_shared<std::vector<Diagnostic>>();
            auto cancelled = std::make_shared<bool>(false);
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::thread([conn, way, stop, cancel, status, records, cancelled, done] {
                // A time-out no run of the suite reaches: only the stop ends the login.
                if (way == Way::Script) {
                    OdbcScriptRunner runner;
                    const ScriptRunResult result =
                        runner.Run({"select 1"}, OdbcScriptRunner::Choice::Own, conn, 3600, cancel.get());
                    *status = result.status == 0 ? Status() : Status::Error(result.errorText);
                    *cancelled = result.cancelled && !result.refused;
                } else if (way == Way::Run) {
                    Rows sink;
                    const OdbcRunResult result = RunOdbc(conn, 3600, "select 1", sink, cancel.get());
                    *status = result.status;
                    *cancelled = result.cancelled;
                } else {
                    OdbcConnection connection;
                    *status = connection.Connect(conn, 3600, stop.get());
                    *records = connection.diagnostics();
                }
                *done = true;
            }).detach();
            ASSERT_TRUE(WaitFor(
                [&] {
                    const std::vector<std::string> received = server.Received();
                    return !received.empty() && !received.front().empty();
                },
                std::chrono::seconds(60)))
                << type;
            EXPECT_FALSE(done->load()) << type;
            if (run) {
                SendOdbcCancel(cancel);
            } else {
                *stop = true;
            }
            // Should the stop not end the login, the server hangs up: the test fails instead of waiting.
            const bool ended = WaitFor([&] { return done->load(); }, std::chrono::seconds(60));
            if (!ended) server.HangUp();
            ASSERT_TRUE(ended || WaitFor([&] { return done->load(); }, std::chrono::seconds(60))) << type;
            EXPECT_TRUE(ended) << type << ": the stop did not end the login";
            EXPECT_FALSE(status->ok()) << type;
            if (run) {
                EXPECT_TRUE(*cancelled) << type << " " << status->message();
            } else {
                ASSERT_EQ(records->size(), 1u) << type << " " << status->message();
                EXPECT_EQ(records->front().state, "HY008") << type;
                EXPECT_EQ(records->front().message, "The login was stopped.") << type;
            }
            EXPECT_TRUE(WaitFor([&] { return server.ClosedByClient() == 1; }, std::chrono::seconds(60)))
                << type << ": the login's socket stayed open";
            ASSERT_EQ(server.Received().size(), 1u) << type;
        }
    RecordingListener server(RecordingListener::Mode::Silent);
    const std::atomic<bool> stopped{true};
    OdbcConnection connection;
    const Status status = connection.Connect(LoginTo("SYB", server), 30, &stopped);
    EXPECT_EQ(status.message(), "The login was stopped.");
    EXPECT_TRUE(server.Received().empty());
}

namespace {

// A connect on a thread of its own, the outcome kept for the test.
struct PendingConnect {
    std::atomic<bool> done{false};
    std::vector<Diagnostic> records;
};

std::shared_ptr<PendingConnect> StartConnect(const std::string& conn, int timeout) {
    auto pending = std::make_shared<PendingConnect>();
    std::thread([conn, timeout, pending] {
        OdbcConnection connection;
        (void)connection.Connect(conn, timeout);
        pending->records = connection.diagnostics();
        pending->done = true;
    }).detach();
    return pending;
}

}  // namespace

// Two logins to one silent ASE, the second started once the first is on its way and with a longer
// time-out (a second window opened on a hung server): the first's bound shuts only the first's
// socket, and each ends at its own time-out.
TEST(FreeTdsOdbc, TwoLoginsToOneSilentServerEachEndAtTheirOwnTimeOut) {
    if (!FreeTdsRegistered()) GTEST_SKIP() << "FreeTDS's ODBC driver is not registered";
    RecordingListener server(RecordingListener::Mode::Silent);
    ASSERT_GT(server.Port(), 0);
    const std::string conn = BuildConnectionString(
        {"SYB", "FreeTDS", "NN", "SRV1", "127.0.0.1", std::to_string(server.Port()), "sa", "Secret123"});
    auto arrived = [&](size_t n) {
        return WaitFor(
            [&] {
                const std::vector<std::string> received = server.Received();
                return received.size() == n && !received.back().empty();
            },
            std::chrono::seconds(60));
    };
    const auto first = StartConnect(conn, 2);
    ASSERT_TRUE(arrived(1));
    const auto second = StartConnect(conn, 20);
    ASSERT_TRUE(arrived(2));
    ASSERT_TRUE(WaitFor([&] { return first->done.load(); }, std::chrono::minutes(2)))
        << "the first never ended";
    EXPECT_FALSE(second->done) << "the second ended with the first";
    ASSERT_EQ(first->records.size(), 1u);
    EXPECT_EQ(first->records.front().message, "The server did not answer the login within 2 s.");
    ASSERT_TRUE(WaitFor([&] { return second->done.load(); }, std::chrono::minutes(2)))
        << "the second never ended";
    ASSERT_EQ(second->records.size(), 1u);
    EXPECT_EQ(second->records.front().message, "The server did not answer the login within 20 s.");
    EXPECT_TRUE(WaitFor([&] { return server.ClosedByClient() == 2; }, std::chrono::seconds(60)));
}
