#include "datasources/connectiontest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/client/clientrunner.h"
#include "platform/process/workers.h"
#include "platform/registry/registry.h"
#include "tests/datasources/windowfixture.h"
#include "tests/support/clients/failingclients.h"
#include "tests/support/endswithin.h"
#include "tests/support/freetdsdriver.h"
#include "tests/support/loopbacklistener.h"
#include "tests/support/rescue.h"

namespace fs = std::filesystem;

namespace {

ConnectionTestRequest OdbcRequest(const std::string& group, const std::string& driver,
                                  const std::string& server, const std::string& host,
                                  const std::string& port, const std::string& login,
                                  const std::string& password) {
    ConnectionTestRequest r;
    r.group = group;
    r.driver = driver;
    r.server = server;
    r.host = host;
    r.port = port;
    r.login = login;
    r.password = password;
    return r;
}

}  // namespace

class ConnectionTestTest : public RegistryFixture {
  protected:
    NativeTestRequest Native() const {
        NativeTestRequest request;
        request.isql = clientstandin::ToolPath("isql");
        request.login = "sa";
        request.password = "secret";
        request.server = "REP1";
        request.installDir = dir_;
        return request;
    }
};

// Login and password go into the connection string as values: ";", "=", "{" and "}" are braced so
// they cannot end the value or add a keyword.
TEST_F(ConnectionTestTest, ConnectionStringValuesAreBracedWhenTheyNeedIt) {
    struct Case {
        std::string group, driver, server, host, port, login, password, expected;
    } cases[] = {
        {"SYBASE", "Adaptive Server Enterprise", "SYB1", "HOST1", "5000", "a=b", "p;w}d",
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=HOST1;Port=5000;Uid={a=b};Pwd={p;w}}d}"},
        {"SQLSERVER", "SQL Server", "MS1", "mshost", "1433", "sa", "x;Trusted=1",
         "Driver={SQL Server};TDS_Version=7.4;Uid=sa;Server=mshost,1433;Pwd={x;Trusted=1}"},
        {"ORACLE", "Oracle in XE", "ORA1", "dbhost", "1521", "scott", "{tiger}",
         "Driver={Oracle in XE};Uid=scott;Dbq=ORA1;Pwd={{tiger}}}"},
        {"SYBASE", "Adaptive Server Enterprise", "SYB1", "HOST1", "5000", "sa", "plain",
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=HOST1;Port=5000;Uid=sa;Pwd=plain"},
    };
    for (const Case& c : cases) {
        const ConnectionTestRequest r =
            OdbcRequest(c.group, c.driver, c.server, c.host, c.port, c.login, c.password);
        EXPECT_EQ(TestConnectionString(r), c.expected) << c.group << " " << c.password;
    }

    // Through the driver manager: the driver receives the braced value whole.
    stub_->WriteScript("match exact select @@version\n  columns VARCHAR(99)\n  row ASE/15.7/x\nend\n");
    ConnectionTestRequest r =
        OdbcRequest("SYBASE", "Adaptive Server Enterprise", "SYB1", "HOST1", "5000", "sa", "p;w=d");
    r.statement = "select @@version";
    TestOutcome outcome = TestOdbcConnection(r);
    EXPECT_FALSE(outcome.failed) << (outcome.lines.empty() ? "" : outcome.lines[0]);
    ASSERT_EQ(stub_->ConnectionStrings().size(), 1u);
    EXPECT_EQ(stub_->ConnectionStrings()[0],
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=HOST1;Port=5000;Uid=sa;Pwd={p;w=d}");
}

// A client run that does not end well is a failure, never "Connection Successful...", and leaves
// none of its work files behind.
TEST_F(ConnectionTestTest, NativeTestFailures) {
    Registry registry(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0", true).ok());
    ASSERT_TRUE(registry.WriteString("ClientTimeout", "1").ok());
    struct Case {
        std::string name, scenario, isql, password, reason;
    } cases[] = {
        {"missing client", "", Path("nosuch/isql"), "secret", ""},
        {"no output file", "[isql]\nnooutput\n", "", "secret", "wrote no output file kvodts9.sql.out"},
        {"hangs past the time-out setting", "[isql]\nhang\n", "", "secret", "no answer within 1"},
        {"crashes", "[isql]\ncrash\n", "", "secret", ""},
        {"line break in the password", "", "", "secret\ngo", "holds a line break"},
    };
    for (const Case& c : cases) {
        standin_->SetScenario(c.scenario);
        NativeTestRequest request = Native();
        if (!c.isql.empty()) request.isql = c.isql;
        request.password = c.password;
        std::string commandLine;
        TestOutcome outcome = RunNativeTest(request, commandLine);
        EXPECT_TRUE(outcome.failed) << c.name;
        ASSERT_FALSE(outcome.lines.empty()) << c.name;
        EXPECT_EQ(outcome.lines[0].rfind("Unable to Execute: ", 0), 0u)
            << c.name << ": " << outcome.lines[0];
        EXPECT_NE(outcome.lines[0].find(c.reason), std::string::npos) << c.name << ": " << outcome.lines[0];
        EXPECT_EQ(commandLine.find("secret"), std::string::npos) << c.name;
        for (const char* f : {"kvodts9.sql", "kvodts9.sql.out", "kvodts9.sql.done"})
            EXPECT_FALSE(fs::exists(Path(f))) << c.name << " left " << f;
    }
}

// A client that ran and failed without a server error in its output: a failure showing its line.
TEST_F(ConnectionTestTest, AFailedClientIsAFailedTestWithItsOwnLine) {
    for (const clientstandin::FailingClient& c : clientstandin::FailingClients()) {
        standin_->SetScenario(c.scenario);
        std::string commandLine;
        const TestOutcome outcome = RunNativeTest(Native(), commandLine);
        EXPECT_TRUE(outcome.failed) << c.name;
        std::string said;
        for (const std::string& l : outcome.lines) said += l + "\n";
        EXPECT_NE(said.find(c.line), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << c.name << ": " << said;
        for (const char* f : {"kvodts9.sql", "kvodts9.sql.out"})
            EXPECT_FALSE(fs::exists(Path(f))) << c.name << " left " << f;
    }
}

TEST_F(ConnectionTestTest, TheClientTimeOutIsASetting) {
    Registry registry(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0", true).ok());
    struct Case {
        std::string setting;
        std::chrono::milliseconds expected;
    } cases[] = {
        {"90", std::chrono::seconds(90)},
        {" 5 ", std::chrono::seconds(5)},
        // Nothing usable: the client runner's default, which is never unbounded.
        {"", std::chrono::milliseconds(DefaultClientTimeout())},
        {"0", std::chrono::milliseconds(DefaultClientTimeout())},
        {"soon", std::chrono::milliseconds(DefaultClientTimeout())},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(registry.WriteString("ClientTimeout", c.setting).ok());
        EXPECT_EQ(ClientTimeoutSetting(), c.expected) << "'" << c.setting << "'";
    }
    const std::chrono::seconds old = DefaultClientTimeout();
    SetDefaultClientTimeout(std::chrono::seconds(0));
    EXPECT_EQ(ClientTimeoutSetting(), std::chrono::hours(1));
    SetDefaultClientTimeout(old);
}

// A server that accepts the login and then never answers: the statement is cancelled at the time-out.
// The time-out bounds the whole test: a server that answers the cancel, one that ignores it, and a
// stop asked by the user (Cancel, a close) each end the wait in time.
TEST_F(ConnectionTestTest, AnOdbcTestThatGetsNoAnswerIsCancelledOrGivenUp) {
    const std::string gate = stub_->dir() + "/gate";
    struct Case {
        std::string answer;  // how the server answers the statement
        bool stop;           // the user stops the test after 200 ms
        std::string line;
    } cases[] = {
        {"sleep 60000", false, "No answer from the server within 1 s, the statement was cancelled"},
        {"hold " + gate, false, "No answer from the server within 1 s, the test was given up"},
        {"hold " + gate, true, "Cancelled"},
        {"sleep 60000", true, "Cancelled"},
    };
    ConnectionTestRequest r =
        OdbcRequest("SYBASE", "Adaptive Server Enterprise", "SYB1", "HOST1", "5000", "sa", "secret");
    r.statement = "select @@version";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer + (c.stop ? " stopped" : ""));
        std::filesystem::remove(gate);
        stub_->WriteScript("match exact select @@version\n  " + c.answer +
                           "\n  columns VARCHAR(99)\n  row x\nend\n");
        int pumped = 0;
        const TestWait pumping = PumpingTestWait([&pumped] { ++pumped; });
        TestWait wait = pumping;
        if (c.stop) {
            wait = [&](const std::function<bool()>& done, std::chrono::milliseconds) {
                pumping(done, std::chrono::milliseconds(200));
                return done();
            };
        }
        // A sleeping server answers with a row after a minute, a held one only once its gate opens: a
        // test that waited for either would get the row, or need the gate opened.
        TestOutcome outcome;
        {
            Rescue rescue([&] { std::ofstream(gate).put('x'); });
            outcome = TestOdbcConnectionWithin(r, std::chrono::seconds(1), wait);
            EXPECT_TRUE(rescue.Done()) << "the test waited for the server";
        }
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.lines, std::vector<std::string>{c.line});
        EXPECT_GT(pumped, 0);
        // A given-up test ends once the server lets it go.
        std::ofstream(gate).put('x');
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(60)));
    }

    // An answer in time is the rows, as without the bound.
    stub_->WriteScript("match exact select @@version\n  columns VARCHAR(99)\n  row ASE/15.7/x\nend\n");
    TestOutcome outcome = TestOdbcConnectionWithin(r, std::chrono::seconds(30), PumpingTestWait({}));
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.lines.back(), "ASE/15.7/x");
}

// Register's test through the real FreeTDS driver, of an ASE that accepts the connection and never
// answers the login: it ends at the login time-out, saying so, and the login's socket is closed,
// whatever longer bound the window keeps for the whole test.
TEST_F(ConnectionTestTest, ALoginTheServerNeverAnswersEndsAtItsTimeOut) {
    const std::string driver = FreeTdsDriverLibrary();
    if (driver.empty()) GTEST_SKIP() << "FreeTDS's ODBC driver is not installed";
    RecordingListener server(RecordingListener::Mode::Silent);
    ASSERT_GT(server.Port(), 0);
    ConnectionTestRequest r =
        OdbcRequest("SYBASE", driver, "SYB1", "127.0.0.1", std::to_string(server.Port()), "sa", "secret");
    r.statement = "select @@version";
    r.loginTimeout = 2;
    auto outcome = std::make_shared<TestOutcome>();
    ASSERT_TRUE(EndsWithin([r, outcome] {
        *outcome = TestOdbcConnectionWithin(r, std::chrono::hours(1), PumpingTestWait({}));
    })) << "the test never ended";
    EXPECT_TRUE(outcome->failed);
    EXPECT_EQ(outcome->lines, std::vector<std::string>{"The server did not answer the login within 2 s."});
    EXPECT_TRUE(WaitFor([&] { return server.ClosedByClient() == 1; }, std::chrono::seconds(60)))
        << "the login's socket stayed open";
    EXPECT_EQ(server.Received().size(), 1u);
}
