// The designer's client runs on the client stand-ins: the command lines and the password on
// standard input, rows apart from error lines ("Msg 2714" on a Create), a run without output, a
// hanging client stopped by the cancel flag, and the server kinds the designer does not serve.
#include "design/tableclient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/support/clients/failingclients.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/waitfor.h"

namespace {

ClientLogin Login(ClientKind kind) {
    ClientLogin login;
    login.kind = kind;
    login.program = clientstandin::ToolPath(kind == ClientKind::Sybase ? "isql" : "osql");
    login.login = "sa";
    login.password = "s3cret";
    login.server = kind == ClientKind::Sybase ? "SYB1" : "MSS1";
    login.version = kind == ClientKind::Sybase ? 150 : 20000;
    return login;
}

DesignerRun RunOn(const clientstandin::StandinFixture& fx, ClientKind kind,
                  const std::vector<std::string>& sql, const std::atomic<bool>* cancel = nullptr) {
    auto request = DesignerScriptRequest(Login(kind), "pubs2", sql, "Table19.sql", "Table19.sql.out");
    EXPECT_TRUE(request.has_value());
    ClientRunOptions options;
    options.workDir = fx.Dir();
    options.cancel = cancel;
    options.timeout = std::chrono::seconds(20);
    return RunDesignerScript(*request, options);
}

}  // namespace

TEST(DesignerClient, RowsOfBothClientsAndTheirCommandLines) {
    clientstandin::StandinFixture fx(
        "[isql]\nmatch sysusers\nresult name\nrow dbo\nrow joe^smith\n"
        "[osql]\nmatch sysusers\nresult name uid\nrow dbo | 1\n");
    DesignerRun ase = RunOn(fx, ClientKind::Sybase, {"select name from sysusers"});
    ASSERT_TRUE(ase.status.ok()) << ase.status.message();
    ASSERT_EQ(ase.rows.size(), 2u);
    EXPECT_EQ(DesignerFields(ase.rows[0]), (std::vector<std::string>{"dbo"}));
    DesignerRun mss = RunOn(fx, ClientKind::SqlServer, {"select name,uid from sysusers"});
    ASSERT_TRUE(mss.status.ok()) << mss.status.message();
    ASSERT_EQ(mss.rows.size(), 1u);
    EXPECT_EQ(DesignerFields(mss.rows[0]), (std::vector<std::string>{"dbo", "1"}));
    const auto log = fx.Log();
    ASSERT_EQ(log.size(), 2u);
    for (const auto& record : log) {
        EXPECT_EQ(record.passwordFrom, "stdin") << record.tool;
        for (const std::string& a : record.args) EXPECT_EQ(a.find("-P"), std::string::npos) << a;
    }
    auto has = [](const std::vector<std::string>& args, const std::string& a) {
        for (const std::string& x : args)
            if (x == a) return true;
        return false;
    };
    EXPECT_TRUE(has(log[0].args, "-s^") || has(log[0].args, "-s"));
    EXPECT_TRUE(has(log[0].args, "-b"));
    EXPECT_TRUE(has(log[1].args, "-h-1"));
    EXPECT_TRUE(has(log[1].args, "-n"));
    ASSERT_TRUE(log[0].File("Table19.sql").has_value());
    EXPECT_EQ(log[0].File("Table19.sql")->front(), "use pubs2");
}

TEST(DesignerClient, ServerErrorsAreNoRows) {
    clientstandin::StandinFixture fx(
        "[isql osql]\nmatch create table\nmsg 2714 16 1 There is already an object named 't' in the "
        "database.\n");
    for (ClientKind kind : {ClientKind::Sybase, ClientKind::SqlServer}) {
        DesignerRun run = RunOn(fx, kind, {"create table dbo.t (id int)"});
        EXPECT_FALSE(run.status.ok());
        EXPECT_TRUE(run.rows.empty());
        ASSERT_EQ(run.errors.size(), 1u);
        EXPECT_EQ(run.errors[0].rfind("Error: Msg 2714", 0), 0u) << run.errors[0];
        EXPECT_NE(run.errors[0].find("There is already an object named 't'"), std::string::npos)
            << run.errors[0];
    }
}

// A client that failed by itself (FreeTDS's two lines on its console, exit 0 or not) shows its own
// header and the line that says why, never a bare "the client reported a failure".
TEST(DesignerClient, AFailedClientShowsItsOwnLines) {
    for (const clientstandin::FailingClient& c : clientstandin::FailingClients()) {
        SCOPED_TRACE(c.name);
        clientstandin::StandinFixture fx(c.scenario);
        const DesignerRun run = RunOn(fx, ClientKind::Sybase, {"select 1"});
        EXPECT_FALSE(run.status.ok());
        EXPECT_NE(run.status.message().find(c.line), std::string::npos) << run.status.message();
        EXPECT_NE(run.status.message().find(c.why), std::string::npos) << run.status.message();
    }
}

TEST(DesignerClient, NoOutputAndAHangingClient) {
    clientstandin::StandinFixture fx("[isql]\nmatch nooutput\nnooutput\n[isql]\nmatch hang\nhang\n");
    DesignerRun missing = RunOn(fx, ClientKind::Sybase, {"select 'nooutput'"});
    EXPECT_FALSE(missing.status.ok());
    EXPECT_EQ(missing.status.message().rfind("Unable to Execute: ", 0), 0u);
    std::atomic<bool> cancel{false};
    const size_t before = fx.Log().size();
    std::thread stopper([&] {
        // Once the client runs, however slow the machine.
        WaitFor([&] { return fx.Log().size() > before; }, std::chrono::seconds(60));
        cancel = true;
    });
    DesignerRun hung = RunOn(fx, ClientKind::Sybase, {"select 'hang'"}, &cancel);
    stopper.join();
    EXPECT_TRUE(hung.cancelled);
    EXPECT_FALSE(hung.status.ok());
}

TEST(DesignerClient, OnlyAseAndSqlServer) {
    for (ClientKind kind : {ClientKind::Oracle, ClientKind::RepServer}) {
        ClientLogin login = Login(ClientKind::Sybase);
        login.kind = kind;
        EXPECT_FALSE(DesignerScriptRequest(login, "db", {"select 1"}, "a.sql", "a.out").has_value());
    }
}

// On ASE before 15.0 a name in double quotes needs quoted_identifier on, which the framing's switch
// leaves off: the designer's statements set it themselves; from 15.0 (brackets) they need none.
TEST(DesignerClient, NamesInDoubleQuotesSetTheirSettingThemselves) {
    ClientLogin login = Login(ClientKind::Sybase);
    login.version = 125;
    const std::vector<std::string> drop = {"drop table dbo.\"order\""};
    auto request = DesignerScriptRequest(login, "Sales-2024", drop, "Table19.sql", "Table19.out");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->statements, (std::vector<std::string>{"set quoted_identifier on", "go", drop[0]}));
    EXPECT_EQ(DesignerScriptRequest(login, "pubs2", {"drop table dbo.t"}, "a", "b")->statements,
              (std::vector<std::string>{"drop table dbo.t"}));
    login.version = 157;
    EXPECT_EQ(DesignerScriptRequest(login, "pubs2", {"drop table dbo.[order]"}, "a", "b")->statements,
              (std::vector<std::string>{"drop table dbo.[order]"}));
}

// The database is quoted for the kind and version (ASE 12.5 takes no brackets), and the client stops
// at a failed "use" instead of running the statement in the login's default database.
TEST(DesignerClient, UseQuotesTheDatabaseAndAFailedUseStopsTheScript) {
    struct Case {
        ClientKind kind;
        int version;
        std::string database;
        std::vector<std::string> head;
        std::string stopOption;
    };
    const std::vector<Case> cases = {
        {ClientKind::Sybase,
         125,
         "Sales-2024",
         {"set quoted_identifier on", "go", "use \"Sales-2024\"", "go", "set quoted_identifier off", "go",
          "drop table dbo.t"},
         "--retserverror"},
        {ClientKind::Sybase,
         125,
         "order",
         {"set quoted_identifier on", "go", "use \"order\"", "go", "set quoted_identifier off", "go",
          "drop table dbo.t"},
         "--retserverror"},
        {ClientKind::Sybase, 150, "my db", {"use [my db]", "go", "drop table dbo.t"}, "--retserverror"},
        // osql's script marks where its own output starts, after what the "use" printed.
        {ClientKind::SqlServer,
         20000,
         "order",
         {"use [order]", "go", "print '[the script starts here]'", "go", "drop table dbo.t"},
         "-b"},
    };
    for (const Case& c : cases) {
        clientstandin::StandinFixture fx("[isql osql]\n");
        ClientLogin login = Login(c.kind);
        login.version = c.version;
        auto request = DesignerScriptRequest(login, c.database, {"drop table dbo.t"}, "Table19.sql", "Table19.out");
        ASSERT_TRUE(request.has_value());
        ClientRunOptions options;
        options.workDir = fx.Dir();
        options.timeout = std::chrono::seconds(20);
        RunDesignerScript(*request, options);
        const auto log = fx.Log();
        ASSERT_EQ(log.size(), 1u) << c.database;
        const auto script = log[0].File("Table19.sql");
        ASSERT_TRUE(script.has_value()) << c.database;
        EXPECT_EQ(std::vector<std::string>(script->begin(),
                                           script->begin() + std::min(script->size(), c.head.size())),
                  c.head)
            << c.database;
        EXPECT_NE(std::find(log[0].args.begin(), log[0].args.end(), c.stopOption), log[0].args.end())
            << c.database;
    }
}
