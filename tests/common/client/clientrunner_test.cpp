#include "common/client/clientrunner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "tests/support/clients/failingclients.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/releasedchild.h"
#include "tests/support/rescue.h"
#include "tests/support/scopedenv.h"
#include "tests/support/waitfor.h"

using clientstandin::StandinFixture;
using clientstandin::ToolPath;
using Lines = std::vector<std::string>;

namespace {

ClientLogin Login(ClientKind kind, const std::string& tool, const std::string& flags = "NN") {
    ClientLogin l;
    l.kind = kind;
    l.program = ToolPath(tool);
    l.login = "sa";
    l.password = "s3cret";
    l.server = "PROD1";
    l.host = "dbhost";
    l.version = kind == ClientKind::Oracle ? 92 : 20050;
    SetLoginFlags(l, flags);
    return l;
}

ClientScriptRequest Request(const ClientLogin& login, Lines statements) {
    ClientScriptRequest r;
    r.login = login;
    r.statements = std::move(statements);
    r.scriptFile = "SQL19.sql";
    r.outputFile = "SQL19.sql.out";
    return r;
}

ClientRunOptions InDir(const StandinFixture& fx) {
    ClientRunOptions o;
    o.workDir = fx.Dir();
    return o;
}

bool AnyArgHolds(const clientstandin::LogRecord& r, const std::string& text) {
    for (const std::string& a : r.args)
        if (a.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(ClientRunnerTest, AseScriptRunsThroughIsqlWithThePasswordOnStdin) {
    StandinFixture fx(
        "[isql]\n"
        "password s3cret\n"
        "result name id:n\n"
        "row abc | 1\n"
        "row de | 22\n");
    ClientScriptRequest req = Request(Login(ClientKind::Sybase, "isql"), {"select name, id from t"});
    req.headings = true;
    req.database = "pubs2";
    ClientRunResult r = RunClientScript(req, InDir(fx));

    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.lines, (Lines{"name^id", "abc ^ 1", "de  ^22"}));
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.exitCode, 0);
    // The database switch alone, then the script: each a session of the same login.
    auto log = fx.Log();
    ASSERT_EQ(log.size(), 2u);
    for (const clientstandin::LogRecord& run : log) {
        EXPECT_EQ(run.tool, "isql");
        EXPECT_EQ(run.args,
                  (Lines{"-Usa", "-SPROD1", "-X", "-s^", "-w8000", "-iSQL19.sql", "-oSQL19.sql.out"}));
        EXPECT_EQ(run.passwordFrom, "stdin");
        EXPECT_EQ(run.stdinLines, (Lines{"s3cret"}));
    }
    EXPECT_EQ(log[0].File("SQL19.sql"), (Lines{"use pubs2", "go"}));
    EXPECT_EQ(log[1].File("SQL19.sql"), (Lines{"use pubs2", "go", "select name, id from t", "go"}));
}

TEST(ClientRunnerTest, ThePasswordNeverReachesTheCommandLine) {
    struct Case {
        std::string name;
        ClientLogin login;
        bool ownLogin;
        std::string passwordFrom;
    };
    const Case cases[] = {
        {"isql own", Login(ClientKind::Sybase, "isql"), true, "stdin"},
        {"isql rep session", Login(ClientKind::RepServer, "isql"), false, "stdin"},
        {"osql own", Login(ClientKind::SqlServer, "osql"), true, "stdin"},
        {"osql named instance", Login(ClientKind::SqlServer, "osql", "LN"), false, "stdin"},
        {"osql trusted", Login(ClientKind::SqlServer, "osql", "NY"), false, "none"},
        {"sqlplus own", Login(ClientKind::Oracle, "sqlplus"), true, "connect"},
        {"sqlplus sysdba", Login(ClientKind::Oracle, "sqlplus", "NY"), false, "connect"},
    };
    for (const Case& c : cases) {
        StandinFixture fx("[*]\npassword s3cret\nresult value\nrow 1\n");
        ClientScriptRequest req = Request(c.login, {"select 1"});
        req.ownLogin = c.ownLogin;
        ClientRunResult r = RunClientScript(req, InDir(fx));
        EXPECT_TRUE(r.status.ok()) << c.name << ": " << r.status.message();
        EXPECT_FALSE(r.error) << c.name;
        EXPECT_EQ(r.commandLine.find("s3cret"), std::string::npos) << c.name;
        auto log = fx.Log();
        ASSERT_EQ(log.size(), 1u) << c.name;
        EXPECT_FALSE(AnyArgHolds(log[0], "s3cret")) << c.name;
        EXPECT_EQ(log[0].passwordFrom, c.passwordFrom) << c.name;
    }
}

TEST(ClientRunnerTest, OracleReadsTheSpoolAndReportsARefusedConnect) {
    StandinFixture fx("[sqlplus]\npassword s3cret\nresult NAME\nrow abc\n");
    ClientScriptRequest req = Request(Login(ClientKind::Oracle, "sqlplus"), {"select name from t;"});
    ClientRunResult ok = RunClientScript(req, InDir(fx));
    ASSERT_TRUE(ok.status.ok()) << ok.status.message();
    EXPECT_EQ(ok.lines, (Lines{"abc"}));
    EXPECT_FALSE(ok.error);
    auto log = fx.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].args, (Lines{"/nolog"}));
    // No "&" substitution, blank lines kept in a statement, LONG text whole: ahead of the script.
    EXPECT_EQ(log[0].stdinLines, (Lines{"connect sa/\"s3cret\"@PROD1", "set define off", "set sqlblanklines on",
                                        "set long 2000000000", "set longchunksize 2000000000", "@SQL19.sql"}));
    auto script = log[0].File("SQL19.sql");
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(script->at(4), "spool SQL19.sql.out");
    EXPECT_EQ(script->back(), "exit");

    req.login.password = "wrong";
    ClientRunResult refused = RunClientScript(req, InDir(fx));
    ASSERT_TRUE(refused.status.ok()) << refused.status.message();
    EXPECT_TRUE(refused.error);
    EXPECT_EQ(refused.errorLines, (Lines{"SP2-0640: Not connected",
                                         "ERROR:", "ORA-01017: invalid username/password; logon denied"}));
}

// sqlplus's line rules decide what the stand-in is handed: a prompt's or remark's apostrophe opens no
// literal, a comment ending in ";" ends its statement (no "/" runs it again), and a ";" with a comment
// after it, which sqlplus would never run, is refused before anything runs.
TEST(ClientRunnerTest, OracleScriptsAreFramedByTheLinesSqlplusReads) {
    struct Case {
        const char* what;
        Lines statements;
        bool runs;
    };
    const Case cases[] = {
        {"prompt and remark",
         {"prompt Creating the user's tables", "rem don't stop", "create table t (a int);",
          "insert into t values (1);", "commit;"},
         true},
        {"a comment ending in ;", {"update emp set sal = sal * 1.1 -- and job = 'CLERK';"}, true},
        {"a ; then a comment", {"delete from audit_log where id = 7; -- done"}, false},
        {"control: a literal line ending in ; before a host call",
         {"prompt it's", "insert into t values ('note;", "!touch x", "');"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandinFixture fx("[sqlplus]\npassword s3cret\nresult NAME\nrow abc\n");
        const ClientRunResult r =
            RunClientScript(Request(Login(ClientKind::Oracle, "sqlplus"), c.statements), InDir(fx));
        const auto log = fx.Log();
        if (!c.runs) {
            EXPECT_FALSE(r.status.ok());
            EXPECT_NE(r.status.message().find("refused, nothing was run"), std::string::npos)
                << r.status.message();
            EXPECT_TRUE(log.empty());
            continue;
        }
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        ASSERT_EQ(log.size(), 1u);
        const auto script = log[0].File("SQL19.sql");
        ASSERT_TRUE(script.has_value());
        // The statements as written, then only the exit: nothing is run twice.
        ASSERT_GE(script->size(), c.statements.size() + 1);
        EXPECT_EQ(
            Lines(script->end() - static_cast<std::ptrdiff_t>(c.statements.size()) - 1, script->end()),
            [&] {
                Lines want = c.statements;
                want.push_back("exit");
                return want;
            }());
    }
}

TEST(ClientRunnerTest, OracleTakesAPasswordHoldingAtSlashAndBlank) {
    StandinFixture fx("[sqlplus]\npassword p@ss/w rd\nresult NAME\nrow abc\n");
    ClientLogin login = Login(ClientKind::Oracle, "sqlplus");
    login.password = "p@ss/w rd";
    ClientRunResult r = RunClientScript(Request(login, {"select name from t;"}), InDir(fx));
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_FALSE(r.error) << (r.errorLines.empty() ? "" : r.errorLines.front());
    EXPECT_EQ(r.lines, (Lines{"abc"}));
    auto log = fx.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].stdinLines.front(), "connect sa/\"p@ss/w rd\"@PROD1");
}

TEST(ClientRunnerTest, AnErrorInAnyLineFailsTheRunAndALaterCountDoesNotClearIt) {
    StandinFixture fx(
        "[isql]\n"
        "result n:n\nrow 1\nrow 2\nrow 3\nrow 4\nrow 5\nrow 6\nrow 7\n"
        "msg 208 16 1 Invalid object name 'nosuch'.\n"
        "result x\nrow y\n");
    ClientRunResult r =
        RunClientScript(Request(Login(ClientKind::Sybase, "isql"), {"select 1"}), InDir(fx));
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.errorLines,
              (Lines{"Msg 208, Level 16, State 1:", "Server 'PROD1', Line 1:", "Invalid object name 'nosuch'."}));
    EXPECT_EQ(r.lines, (Lines{"1", "2", "3", "4", "5", "6", "7", "Msg 208, Level 16, State 1:",
                              "Server 'PROD1', Line 1:", "Invalid object name 'nosuch'.", "y"}));
}

// A listing whose value holds an error word is data, not a failure.
TEST(ClientRunnerTest, ARowHoldingAnErrorWordIsNoError) {
    StandinFixture fx("[isql]\nresult message\nrow no error: none\n");
    ClientRunResult r =
        RunClientScript(Request(Login(ClientKind::Sybase, "isql"), {"select message from t"}), InDir(fx));
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.lines, (Lines{"no error: none"}));
}

// Headings and the database line are the caller's choice whatever the login.
TEST(ClientRunnerTest, HeadingsAndDatabaseHoldForAnOwnLogin) {
    StandinFixture fx("[isql]\nresult name\nrow abcde\n");
    ClientScriptRequest req = Request(Login(ClientKind::Sybase, "isql"), {"select name from t"});
    req.ownLogin = true;
    req.headings = true;
    req.database = "pubs2";
    ClientRunResult r = RunClientScript(req, InDir(fx));
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.lines, (Lines{"name ", "abcde"}));
    auto log = fx.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].args,
              (Lines{"-s^", "-w8000", "-Usa", "-SPROD1", "-X", "-iSQL19.sql", "-oSQL19.sql.out"}));
    EXPECT_EQ(log[1].File("SQL19.sql"), (Lines{"use pubs2", "go", "select name from t", "go"}));
}

// A "use" that fails must not leave the statements to run in the login's default database: a client
// that runs on after a failed statement gets the switch alone first and the script only after it
// succeeded; one that stops by itself (osql -b, isql --retserverror) ends the script there.
TEST(ClientRunnerTest, AFailedUseRunsNoStatement) {
    const std::string scenario =
        "[isql osql]\nmatch use nosuch\nmsg 911 11 2 Attempt to locate entry in sysdatabases for database "
        "'nosuch' by name failed.\n[isql osql]\nresult n\nrow 1\n";
    struct Case {
        ClientKind kind;
        std::string tool;
        bool stopOnError;
        Lines firstScript;
    };
    const Lines alone = {"use nosuch", "go"}, whole = {"use nosuch", "go", "delete from orders", "go"};
    // osql's script marks where its own output starts, after what the "use" printed.
    const Lines marked = {"use nosuch", "go", "print '[the script starts here]'", "go",
                          "delete from orders", "go"};
    const Case cases[] = {
        {ClientKind::Sybase, "isql", false, alone},
        {ClientKind::SqlServer, "osql", false, alone},
        {ClientKind::Sybase, "isql", true, whole},
        {ClientKind::SqlServer, "osql", true, marked},
    };
    for (const Case& c : cases) {
        StandinFixture fx(scenario);
        ClientScriptRequest req = Request(Login(c.kind, c.tool), {"delete from orders"});
        req.database = "nosuch";
        req.stopOnError = c.stopOnError;
        const ClientRunResult r = RunClientScript(req, InDir(fx));
        const std::string name = c.tool + (c.stopOnError ? " stopping" : "");
        EXPECT_TRUE(ClientRunFailed(r)) << name;
        EXPECT_TRUE(r.error) << name;
        ASSERT_FALSE(r.errorLines.empty()) << name;
        EXPECT_NE(r.errorLines.front().find("Msg 911"), std::string::npos) << name;
        EXPECT_EQ(std::find(r.lines.begin(), r.lines.end(), "1"), r.lines.end()) << name;
        const auto log = fx.Log();
        ASSERT_EQ(log.size(), 1u) << name;
        EXPECT_EQ(log[0].File("SQL19.sql"), c.firstScript) << name;
    }
}

// osql says "Changed database context to 'pubs'." for a switch the program puts in front of a script,
// the framing's database or the script's own leading switch: that is no row. A mark printed after the
// switch tells where the script's own output starts; an error ahead of it is still shown.
TEST(ClientRunnerTest, WhatOsqlSaysForTheSwitchIsNoRow) {
    const std::string scenario =
        "[osql]\nbatch use pubs\n| Changed database context to 'pubs'.\nbatch use nosuch\n"
        "msg 911 16 1 Could not locate entry in sysdatabases for database 'nosuch'.\nbatch select name\n"
        "result name\nrow abc\nrow def\n";
    for (const bool leading : {false, true}) {
        SCOPED_TRACE(leading);
        StandinFixture fx(scenario);
        ClientScriptRequest req = Request(Login(ClientKind::SqlServer, "osql"), {"select name from t"});
        if (leading) {
            req.statements.insert(req.statements.begin(), {"use pubs", "go"});
            req.leadingSwitch = true;
        } else {
            req.database = "pubs";
        }
        ClientRunResult r = RunClientScript(req, InDir(fx));
        ASSERT_FALSE(ClientRunFailed(r)) << r.status.message();
        EXPECT_EQ(r.lines, (Lines{"abc ", "def "}));
        const auto log = fx.Log();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1].File("SQL19.sql"), (Lines{"use pubs", "go", "print '[the script starts here]'",
                                                   "go", "select name from t", "go"}));
    }
    // Stopped at a failed switch: the error is shown, and nothing of the script runs.
    StandinFixture fx(scenario);
    ClientScriptRequest req = Request(Login(ClientKind::SqlServer, "osql"), {"select name from t"});
    req.database = "nosuch";
    req.stopOnError = true;
    ClientRunResult r = RunClientScript(req, InDir(fx));
    EXPECT_TRUE(ClientRunFailed(r));
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.front().rfind("Msg 911", 0), 0u) << r.lines.front();
    EXPECT_EQ(std::find(r.lines.begin(), r.lines.end(), "abc"), r.lines.end());
}

// With stopOnError the client ends at the first failed statement: nothing after it runs, and the
// run reports the error and the exit code.
TEST(ClientRunnerTest, StopOnErrorEndsTheClientAtTheFirstFailure) {
    const std::string scenario =
        "[isql osql]\nresult a\nrow before\nmsg 208 16 1 Invalid object name 'x'.\nresult b\nrow after\n"
        "[sqlplus]\nresult A\nrow before\nora 942 table or view does not exist\nresult B\nrow after\n";
    struct Case {
        ClientKind kind;
        std::string tool;
    };
    const Case cases[] = {
        {ClientKind::Sybase, "isql"}, {ClientKind::SqlServer, "osql"}, {ClientKind::Oracle, "sqlplus"}};
    for (const Case& c : cases) {
        for (bool stop : {false, true}) {
            StandinFixture fx(scenario);
            ClientScriptRequest req = Request(Login(c.kind, c.tool), {"select 1", "select 2"});
            req.stopOnError = stop;
            ClientRunResult r = RunClientScript(req, InDir(fx));
            ASSERT_TRUE(r.status.ok()) << c.tool << ": " << r.status.message();
            EXPECT_TRUE(r.error) << c.tool;
            bool after = std::find(r.lines.begin(), r.lines.end(), "after") != r.lines.end();
            EXPECT_EQ(after, !stop) << c.tool << " stop " << stop;
            EXPECT_EQ(r.exitCode, stop ? 1 : 0) << c.tool;
        }
    }
}

TEST(ClientRunnerTest, AClientThatCannotStartIsAFailure) {
    StandinFixture fx;
    struct Case {
        std::string program;
        std::string messageStart;
    };
    // A bare name is looked for in the work folder, never in PATH.
    const Case cases[] = {{"/nonexistent/isql", "Unable to Execute: /nonexistent/isql -s^ -b -w8000 -Usa"},
                          {"isql", "Unable to Execute: isql -s^ -b -w8000 -Usa"}};
    for (const Case& c : cases) {
        ClientLogin login = Login(ClientKind::Sybase, "isql");
        login.program = c.program;
        ClientScriptRequest req = Request(login, {"select 1"});
        req.ownLogin = true;
        ClientRunResult r = RunClientScript(req, InDir(fx));
        EXPECT_FALSE(r.status.ok()) << c.program;
        EXPECT_EQ(r.status.message().rfind(c.messageStart, 0), 0u) << r.status.message();
        EXPECT_EQ(r.status.message().find("s3cret"), std::string::npos);
        EXPECT_TRUE(r.lines.empty());
    }
    EXPECT_TRUE(fx.Log().empty());
}

TEST(ClientRunnerTest, NoOutputFileIsAFailureAndAStaleOneIsNeverRead) {
    StandinFixture fx("[isql]\nnooutput\n! isql: cannot reach the server\n");
    std::ofstream(fx.Path("SQL19.sql.out")) << "^stale^\n";
    ClientRunResult r =
        RunClientScript(Request(Login(ClientKind::Sybase, "isql"), {"select 1"}), InDir(fx));
    EXPECT_FALSE(r.status.ok());
    EXPECT_NE(r.status.message().find("Unable to Execute: "), std::string::npos);
    EXPECT_NE(r.status.message().find("wrote no output file SQL19.sql.out (isql: cannot reach the server)"),
              std::string::npos)
        << r.status.message();
    EXPECT_TRUE(r.lines.empty());
}

// A client that answers with pages of usage: the box shows its first lines and its name, not pages.
TEST(ClientRunnerTest, AFailureShowsTheFirstLinesAndTheClientsName) {
    std::string scenario = "[isql]\nnooutput\n";
    for (int i = 1; i <= 40; ++i) scenario += "! usage line " + std::to_string(i) + "\n";
    StandinFixture fx(scenario);
    ClientRunResult r = RunClientScript(Request(Login(ClientKind::Sybase, "isql"), {"select 1"}), InDir(fx));
    ASSERT_FALSE(r.status.ok());
    const std::string message = r.status.message();
    EXPECT_NE(message.find("(usage line 1 usage line 2 usage line 3 ...)"), std::string::npos) << message;
    EXPECT_EQ(message.find("usage line 4"), std::string::npos) << message;
    EXPECT_EQ(ClientFailureText(r), message);

    ClientRunResult rows;
    rows.commandLine = "/opt/sap/OCS/bin/isql -Usa -SPROD1 -iSQL19.sql -oSQL19.sql.out";
    rows.error = true;
    for (int i = 1; i <= 13; ++i) rows.lines.push_back("line " + std::to_string(i));
    std::string expected = "isql failed:";
    for (int i = 1; i <= 10; ++i) expected += "\nline " + std::to_string(i);
    EXPECT_EQ(ClientFailureText(rows), expected + "\n... 3 more lines");
    rows.lines.clear();
    rows.errorLines = {"Msg 208, Level 16, State 1:", "pubs2..nosuch not found."};
    EXPECT_EQ(ClientFailureText(rows), "isql failed:\nMsg 208, Level 16, State 1:\npubs2..nosuch not found.");
}

TEST(ClientRunnerTest, ExitCodeAndCrash) {
    {
        StandinFixture fx("[isql]\nresult v\nrow 1\nexit 3\n");
        ClientRunResult r = RunClientScript(Request(Login(ClientKind::Sybase, "isql"), {"x"}), InDir(fx));
        EXPECT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_TRUE(r.error);
        ASSERT_FALSE(r.errorLines.empty());
        EXPECT_EQ(r.errorLines.back(), ToolPath("isql") + " ended with exit code 3");
    }
    {
        StandinFixture fx("[isql]\n| ^partial^\ncrash\n");
        ClientRunResult r = RunClientScript(Request(Login(ClientKind::Sybase, "isql"), {"x"}), InDir(fx));
        EXPECT_FALSE(r.status.ok());
        EXPECT_EQ(r.status.message().rfind("Unable to Execute: " + ToolPath("isql"), 0), 0u)
            << r.status.message();
    }
}

// A client that ends with an exit code after saying why in words no error rule knows (FreeTDS names
// a message number): its words come with the code, once each, without the password prompt, and the
// failure text shows them; a run that ends well keeps its console to itself.
TEST(ClientRunnerTest, AFailedExitKeepsWhatTheClientSaid) {
    const std::string freeTds = "FreeTDS: db-lib: exiting because client error handler returned INT_EXIT for msgno 20012";
    const std::string ended = ToolPath("isql") + " ended with exit code 1";
    struct Case {
        std::string scenario;
        Lines errorLines;
    };
    const Case cases[] = {
        // A server not found in the client's configuration: the server is named first.
        {"[isql]\n! " + freeTds + "\nexit 1\n", {"cannot connect to PROD1:", freeTds, ended}},
        {"[isql]\n! Msg 4002, Level 14, State 1:\n! Login failed.\nexit 1\n",
         {"Msg 4002, Level 14, State 1:", "Login failed.", ended}},
        {"[isql]\n! Loaded\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        StandinFixture fx(c.scenario);
        ClientRunResult r = RunClientScript(Request(Login(ClientKind::Sybase, "isql"), {"select 1"}), InDir(fx));
        EXPECT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.errorLines, c.errorLines);
        if (c.errorLines.empty()) continue;
        EXPECT_TRUE(r.error);
        // The server never reached heads the box, then the client's lines.
        const bool named = c.errorLines.front().rfind("cannot connect to ", 0) == 0;
        std::string text = (named ? c.errorLines.front() + "\n" : "") + "isql failed:";
        for (size_t i = named ? 1 : 0; i < c.errorLines.size(); ++i) text += "\n" + c.errorLines[i];
        EXPECT_EQ(ClientFailureText(r), text);
    }
}

TEST(ClientRunnerTest, AHangingClientIsStoppedByCancelEvenWhenItIgnoresTerminate) {
    for (const std::string end : {"hang", "hang stubborn"}) {
        // The gate opens only should the cancel not end the client: the test then fails, not hangs.
        StandinFixture fx("[isql]\n| ^started^\n" + end + " until release\n");
        std::atomic<bool> cancel{false};
        ClientRunOptions options = InDir(fx);
        options.cancel = &cancel;
        options.timeout = std::chrono::milliseconds(0);  // no limit: only the cancel ends it
        options.progressInterval = std::chrono::milliseconds(20);
        options.progress = [&](const ClientProgress& p) {
            if (p.outputBytes > 0) cancel = true;
        };
        Rescue rescue([&] { std::ofstream(fx.Path("release")) << ""; });
        ClientRunResult r = RunClientScript(Request(Login(ClientKind::Sybase, "isql"), {"x"}), options);
        EXPECT_TRUE(rescue.Done()) << end << ": the cancel did not end the client";
        EXPECT_TRUE(r.cancelled) << end;
        EXPECT_FALSE(r.status.ok()) << end;
        EXPECT_NE(r.status.message().find("cancelled"), std::string::npos) << r.status.message();
        EXPECT_EQ(r.lines, (Lines{"started"})) << end;
    }
}

TEST(ClientRunnerTest, AHangingClientIsStoppedByTheTimeOut) {
    StandinFixture fx("[isql]\nhang\n");
    ClientRunOptions options = InDir(fx);
    options.timeout = std::chrono::milliseconds(300);
    ClientRunResult r = RunClientScript(Request(Login(ClientKind::Sybase, "isql"), {"x"}), options);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.status.ok());
    EXPECT_NE(r.status.message().find("no answer within 300 ms, the client was stopped"), std::string::npos)
        << r.status.message();
}

// The default bound is a stall bound: a client still writing (rows to its output file, lines to its
// console or captured pipes) runs on past it; a silent one is ended. A limit on the whole run ends
// even a working client.
TEST(ClientRunnerTest, TheDefaultBoundEndsAStalledRunNotAWorkingOne) {
    std::string progress = "[isql]\ndelay 300\n";
    std::string console = "[isql]\ndelay 300\n";
    for (int i = 0; i < 20; ++i) {
        progress += "| Backup Server: 4.188.1.1: Database pubs2: " + std::to_string(i * 5) + " percent.\n";
        console += "! Backup Server: 4.58.1.1: Database pubs2: " + std::to_string(i * 5) + " percent.\n";
    }
    struct Case {
        const char* what;
        std::string scenario;
        std::optional<ClientRunBound> bound;  // none: the default
        std::string consoleFile;
        std::string stopped;  // empty: the run ends by itself
    };
    const std::chrono::seconds three(3);
    const Case cases[] = {
        {"rows to its output file", progress, std::nullopt, "", ""},
        {"lines to its console file", console, std::nullopt, "console.txt", ""},
        {"lines to its captured console", console, std::nullopt, "", ""},
        {"silent", "[isql]\nhang\n", std::nullopt, "", "no progress for 3 s, the client was stopped"},
        {"silent after some rows", "[isql]\n| one\n| two\nhang\n", std::nullopt, "console.txt",
         "no progress for 3 s, the client was stopped"},
        {"working past a limit on the whole run", progress, ClientRunBound{three, true}, "",
         "no answer within 3 s, the client was stopped"},
    };
    const ClientRunBound before = DefaultClientBound();
    SetDefaultClientTimeout(three);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandinFixture fx(c.scenario);
        ClientRunOptions options = InDir(fx);
        options.bound = c.bound;
        options.consoleFile = c.consoleFile;
        const ClientRunResult r = RunClientScript(Request(Login(ClientKind::Sybase, "isql"), {"dump database pubs2"}), options);
        if (c.stopped.empty()) {
            EXPECT_TRUE(r.status.ok()) << r.status.message();
            EXPECT_FALSE(r.timedOut);
            EXPECT_FALSE(ClientRunFailed(r));
        } else {
            EXPECT_TRUE(r.timedOut);
            EXPECT_NE(r.status.message().find(c.stopped), std::string::npos) << r.status.message();
        }
    }
    SetDefaultClientBound(before);
}

// A client silent for longer than the stall bound runs on while the caller's own measure of its work
// moves (a dump file growing, the server's account of a restore), and is ended once that stands still
// too.
TEST(ClientRunnerTest, TheCallersMeasureOfTheWorkKeepsASilentClientRunning) {
    StandinFixture fx("[osql]\n| 100 percent processed.\nhang\n");
    ClientRunOptions options = InDir(fx);
    options.bound = ClientRunBound{std::chrono::seconds(3), false};
    std::atomic<int> looks{0};
    // Moves for its first 20 looks (a look each 200 ms or so: past the bound), then stands still.
    options.activity = [&looks] { return static_cast<long long>(std::min(++looks, 20)); };
    const ClientRunResult r =
        RunClientScript(Request(Login(ClientKind::SqlServer, "osql"), {"restore database sales"}), options);
    EXPECT_TRUE(r.timedOut);
    EXPECT_NE(r.status.message().find("no progress for 3 s"), std::string::npos) << r.status.message();
    // It was not ended while the measure moved.
    EXPECT_GE(looks.load(), 20);
}

TEST(ClientRunnerTest, SlowOutputIsReportedAsItGrows) {
    StandinFixture fx("[isql]\ndelay 100\n| ^a^\n| ^b^\n| ^c^\n| ^d^\n");
    ClientRunOptions options = InDir(fx);
    options.progressInterval = std::chrono::milliseconds(20);
    std::vector<long long> sizes;
    options.progress = [&](const ClientProgress& p) { sizes.push_back(p.outputBytes); };
    ClientRunResult r = RunClientScript(Request(Login(ClientKind::Sybase, "isql"), {"x"}), options);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.lines, (Lines{"a", "b", "c", "d"}));
    ASSERT_FALSE(sizes.empty());
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
}

TEST(ClientRunnerTest, ALineBreakInTheLoginIsRefusedBeforeAnythingRuns) {
    StandinFixture fx;
    ClientLogin login = Login(ClientKind::Oracle, "sqlplus");
    login.password = "x\nhost rm -rf /";
    ClientRunResult r = RunClientScript(Request(login, {"select 1 from dual;"}), InDir(fx));
    EXPECT_FALSE(r.status.ok());
    EXPECT_NE(r.status.message().find("line break"), std::string::npos);
    EXPECT_TRUE(fx.Log().empty());
}

// A name or value that holds a line the client reads as a command of its own is refused by the one
// runner every client script goes through, before anything runs (the database switch too), however
// the caller wrote the script: through RunClientScript, or by hand for RunClientCommand with isql's
// "-i" file or sqlplus's "@" line.
TEST(ClientRunnerTest, AScriptWhoseQuotedTextHoldsAClientCommandNeverRuns) {
    StandinFixture fx("[*]\nresult value\nrow 1\n");
    ClientScriptRequest req =
        Request(Login(ClientKind::SqlServer, "osql"),
                {"select * from sysobjects where name = N't", "go", "drop database prod", "go", "--'"});
    req.database = "pubs";
    ClientRunResult r = RunClientScript(req, InDir(fx));
    EXPECT_TRUE(ClientRunFailed(r));
    EXPECT_EQ(
        r.status.message(),
        "Unable to Execute: " + r.commandLine +
            ", Error: SQL19.sql: line 6 of the script (\"go\") starts inside a literal, a quoted name or a "
            "comment, and isql and osql would read it as a command of its own: refused, nothing was run.");
    EXPECT_TRUE(fx.Log().empty());

    struct Case {
        const char* what;
        ClientInvocation invocation;
        std::string script;
    };
    const Case cases[] = {
        {"isql -i",
         {ToolPath("isql"), {"-Usa", "-SPROD1", "-iwork9.sql", "-owork9.out"}, "s3cret\n"},
         "drop table dbo.[orders\n!! touch pwned #]\ngo\n"},
        {"isql -i apart",
         {ToolPath("isql"), {"-Usa", "-SPROD1", "-i", "work9.sql", "-owork9.out"}, "s3cret\n"},
         "drop table dbo.[orders\n!! touch pwned #]\ngo\n"},
        {"sqlplus @",
         {ToolPath("sqlplus"), {"/nolog"}, "connect sa/\"s3cret\"@PROD1\nset define off\n@work9\n"},
         "spool work9.out\ninsert into t values ('note;\n!touch pwned\n');\nexit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandinFixture each("[*]\nresult value\nrow 1\n");
        std::ofstream(each.Path("work9.sql")) << c.script;
        ClientRunResult run = RunClientCommand(c.invocation, InDir(each), "work9.out");
        EXPECT_FALSE(run.status.ok());
        EXPECT_NE(run.status.message().find("work9.sql: line "), std::string::npos) << run.status.message();
        EXPECT_FALSE(run.started);
        EXPECT_TRUE(each.Log().empty());
    }
    // The user's own program is not a client of ours: its files are its own.
    StandinFixture own("[*]\nresult value\nrow 1\n");
    std::ofstream(own.Path("work9.sql")) << "drop table dbo.[orders\ngo]\n";
    ClientRunOptions o = InDir(own);
    o.usersProgram = true;
    EXPECT_TRUE(
        RunClientCommand({ToolPath("isql"), {"-Usa", "-SPROD1", "-iwork9.sql"}, "s3cret\n"}, o).started);
}

TEST(ClientRunnerTest, ReplicationServerVersionWithOwnLoginAndTilde) {
    StandinFixture fx(
        "[isql]\nmatch admin version\nresult Version\nrow Replication Server/15.7.1/EBF 25405\n"
        "[isql]\nmsg 1 1 1 unexpected\n");
    ClientScriptRequest req = Request(Login(ClientKind::RepServer, "isql"), {"admin version"});
    req.ownLogin = true;
    req.separator = "~";
    ClientRunResult r = RunClientScript(req, InDir(fx));
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.lines, (Lines{"~Replication Server/15.7.1/EBF 25405~"}));
    EXPECT_EQ(fx.Log().at(0).args,
              (Lines{"-s~", "-b", "-w8000", "-Usa", "-SPROD1", "-X", "-iSQL19.sql", "-oSQL19.sql.out"}));
}

TEST(ClientRunnerTest, PreparedCommandForBcpOut) {
    StandinFixture fx("[bcp]\npassword s3cret\n| Starting copy...\n> abc~1\n> de~22\n| 2 rows copied.\n");
    ClientInvocation bcp{
        ToolPath("bcp"), {"pubs2..t", "out", "t.dat", "-c", "-t~", "-Usa", "-SPROD1"}, "s3cret\n"};
    ClientRunResult r = RunClientCommand(bcp, InDir(fx));
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_FALSE(r.error) << r.consoleText;
    EXPECT_NE(r.consoleText.find("2 rows copied."), std::string::npos);
    std::ifstream data(fx.Path("t.dat"));
    std::string first;
    std::getline(data, first);
    EXPECT_EQ(first, "abc~1");
    EXPECT_EQ(fx.Log().at(0).passwordFrom, "stdin");
}

TEST(ClientRunnerTest, TheLineWidthReachesIsqlAndOsql) {
    for (const auto& [kind, tool] :
         {std::pair{ClientKind::Sybase, "isql"}, {ClientKind::SqlServer, "osql"}}) {
        StandinFixture fx("[*]\npassword s3cret\nresult value\nrow 1\n");
        ClientScriptRequest req = Request(Login(kind, tool), {"select 1"});
        req.width = 2000;
        ClientRunResult r = RunClientScript(req, InDir(fx));
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        const Lines args = fx.Log().at(0).args;
        EXPECT_NE(std::find(args.begin(), args.end(), "-w2000"), args.end()) << tool;
        EXPECT_EQ(std::find(args.begin(), args.end(), "-w8000"), args.end()) << tool;
    }
}

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// isql without -o: its output is its console.
ClientInvocation ConsoleIsql() { return {ToolPath("isql"), {"-Usa", "-SPROD1", "-s^"}, "s3cret\n"}; }

}  // namespace

TEST(ClientRunnerTest, TheConsoleFileFillsWhileTheClientRuns) {
    StandinFixture fx(
        "[isql]\npassword s3cret\n| first\ndelay 150\n| second\n| third\nmsg 208 16 1 t not found\n");
    // An old console file of a looser mode is neither kept nor read.
    std::ofstream(fx.Path("console.txt")) << "stale Msg 1, Level 16, State 1:\n";
    ::chmod(fx.Path("console.txt").c_str(), 0644);
    ClientRunOptions options = InDir(fx);
    options.consoleFile = "console.txt";
    options.progressInterval = std::chrono::milliseconds(20);
    std::vector<std::string> seen;
    options.progress = [&](const ClientProgress&) { seen.push_back(Slurp(fx.Path("console.txt"))); };
    ClientRunResult r = RunClientCommand(ConsoleIsql(), options);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_TRUE(r.consoleText.empty());
    const bool partlyWritten = std::any_of(seen.begin(), seen.end(), [](const std::string& text) {
        return text.find("first") != std::string::npos && text.find("third") == std::string::npos;
    });
    EXPECT_TRUE(partlyWritten);
    const std::string console = Slurp(fx.Path("console.txt"));
    EXPECT_EQ(console.find("stale"), std::string::npos);
    EXPECT_NE(console.find("third"), std::string::npos);
    EXPECT_EQ(ModeOf(fx.Path("console.txt")), 0600u);
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.errorLines, (Lines{"Msg 208, Level 16, State 1:", "Server 'PROD1', Line 1:", "t not found"}));
}

TEST(ClientRunnerTest, AReleasedClientRunsOnAndWritesItsConsoleFile) {
    StandinFixture fx("[isql]\npassword s3cret\n| first\ndelay 300\n| second\nhang\n");
    std::atomic<bool> release{true};
    ClientRunOptions options = InDir(fx);
    options.consoleFile = "console.txt";
    options.release = &release;
    ReleasedChild child;
    ClientRunResult r = RunClientCommand(ConsoleIsql(), options);
    child.pid = r.pid;
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_TRUE(r.released);
    ASSERT_GT(r.pid, 0);
    EXPECT_FALSE(r.error);
    // The runner has returned and its Process is gone: the client still runs, and had its password.
    EXPECT_TRUE(ProcessRuns(r.pid));
    WaitFor([&] { return Slurp(fx.Path("console.txt")).find("second") != std::string::npos; },
            std::chrono::seconds(60));
    EXPECT_NE(Slurp(fx.Path("console.txt")).find("second"), std::string::npos);
    EXPECT_TRUE(ProcessRuns(r.pid));
    EXPECT_EQ(fx.Log().at(0).passwordFrom, "stdin");
    EXPECT_TRUE(EndReleasedChild(std::exchange(child.pid, -1)));
}

TEST(ClientRunnerTest, AReleaseWithoutAConsoleFileIsRefusedBeforeAnythingRuns) {
    StandinFixture fx("[isql]\nhang\n");
    std::atomic<bool> release{true};
    ClientRunOptions options = InDir(fx);
    options.release = &release;
    ClientRunResult r = RunClientCommand(ConsoleIsql(), options);
    EXPECT_FALSE(r.status.ok());
    EXPECT_FALSE(r.released);
    EXPECT_NE(r.status.message().find("a released client needs a console file"), std::string::npos);
    EXPECT_TRUE(fx.Log().empty());
}

// Whatever umask the workbench inherited, no file of a client run is readable by others: the
// output file the client writes holds what it was sent (a maintenance user's password in an
// extract, say).
TEST(ClientRunnerTest, NoFileOfARunIsReadableByOthers) {
    struct Case {
        ClientKind kind;
        std::string tool;
    };
    const Case cases[] = {{ClientKind::Sybase, "isql"}, {ClientKind::SqlServer, "osql"},
                          {ClientKind::Oracle, "sqlplus"}};
    const mode_t inherited = ::umask(022);
    for (const Case& c : cases) {
        StandinFixture fx("[*]\nresult value\nrow 1\n");
        std::set<std::string> before;
        for (const auto& e : std::filesystem::directory_iterator(fx.Dir())) before.insert(e.path().string());
        ClientScriptRequest req = Request(Login(c.kind, c.tool), {"sp_addlogin 'm', 'secret'"});
        ClientRunResult r = RunClientScript(req, InDir(fx));
        ASSERT_TRUE(r.status.ok()) << c.tool << ": " << r.status.message();
        int made = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(fx.Dir())) {
            if (!e.is_regular_file() || before.count(e.path().string())) continue;
            ++made;
            struct stat st {};
            ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 077, 0u) << c.tool << ": " << e.path() << " is " << std::oct
                                            << (st.st_mode & 0777);
        }
        EXPECT_GE(made, 2) << c.tool;  // the script and the client's output at least
    }
    ::umask(inherited);
}

// Each way a client fails without a server error word fails the run, by the one rule, and the
// failure shows the client's own line; the rows it wrote before stay readable.
TEST(ClientRunnerTest, EveryFailureOfTheClientFailsTheRun) {
    for (const clientstandin::FailingClient& c : clientstandin::FailingClients()) {
        for (const std::string tool : {"isql", "osql", "sqlplus"}) {
            SCOPED_TRACE(c.name + " " + tool);
            StandinFixture fx(c.scenario);
            const ClientKind kind = std::string(tool) == "osql"      ? ClientKind::SqlServer
                                    : std::string(tool) == "sqlplus" ? ClientKind::Oracle
                                                                     : ClientKind::Sybase;
            const ClientRunResult r = RunClientScript(Request(Login(kind, tool), {"select 1"}), InDir(fx));
            EXPECT_TRUE(ClientRunFailed(r));
            std::string said;
            for (const std::string& l : ClientFailureLines(r)) said += l + "\n";
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
            // The line that says why comes with it, also when the client exited 0.
            EXPECT_NE(said.find(c.why), std::string::npos) << said;
            EXPECT_NE(ClientFailureText(r).find(c.line), std::string::npos) << ClientFailureText(r);
        }
    }
    StandinFixture fx("[isql]\nresult v\nrow 1\n");
    const ClientRunResult fine = RunClientScript(Request(Login(ClientKind::Sybase, "isql"), {"select 1"}), InDir(fx));
    EXPECT_FALSE(ClientRunFailed(fine));
    EXPECT_TRUE(ClientFailureLines(fine).empty());
}

// A client that never reached its server names the server and where its entry puts it, ahead of
// its own lines, for every reader: the failure's lines, its box text, its first message. A server
// that answered with an error is not said unreached.
TEST(ClientRunnerTest, AClientThatNeverReachedItsServerNamesItAndItsAddress) {
    SetServerAddressSource([](ClientKind kind, const std::string& server) {
        return server == "PROD1" ? std::string(kind == ClientKind::Oracle ? "orahost:1521" : "dbhost:5000")
                                 : std::string();
    });
    const struct Case {
        const char* what;
        std::string tool, scenario;
        std::string named;  // empty: not said unreached
        std::string said;   // the client's own line under it
    } cases[] = {
        {"FreeTDS, closed port", "isql",
         "[isql]\n! FreeTDS: db-lib: exiting because client error handler returned INT_EXIT for msgno 20009\n"
         "exit 1\n",
         "cannot connect to PROD1 at dbhost:5000",
         "FreeTDS: db-lib: exiting because client error handler returned INT_EXIT for msgno 20009"},
        {"Open Client", "isql",
         "[isql]\n! CT-LIBRARY error:\n! \tct_connect(): network packet layer: internal net library error\n"
         "exit 2\n",
         "cannot connect to PROD1 at dbhost:5000", "CT-LIBRARY error:"},
        {"osql login time-out", "osql",
         "[osql]\n! [SQL Server Native Client 11.0]Login timeout expired\nexit 1\n",
         "cannot connect to PROD1 at dbhost:5000", "[SQL Server Native Client 11.0]Login timeout expired"},
        {"sqlplus, no listener", "sqlplus", "[sqlplus]\nora 12541 TNS:no listener\n",
         "cannot connect to PROD1 at orahost:1521", "ORA-12541: TNS:no listener"},
        {"a server's own error", "isql", "[isql]\nmsg 208 16 1 nosuch not found.\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandinFixture fx(c.scenario);
        const ClientKind kind = c.tool == "osql"      ? ClientKind::SqlServer
                                : c.tool == "sqlplus" ? ClientKind::Oracle
                                                      : ClientKind::Sybase;
        const ClientRunResult r = RunClientScript(Request(Login(kind, c.tool), {"select 1"}), InDir(fx));
        ASSERT_TRUE(ClientRunFailed(r));
        EXPECT_EQ(r.unreached, c.named);
        if (c.named.empty()) {
            EXPECT_EQ(ClientFailureText(r).find("cannot connect"), std::string::npos) << ClientFailureText(r);
            continue;
        }
        const Lines lines = ClientFailureLines(r);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.named + ":");
        EXPECT_EQ(FirstErrorMessage(r.errorLines).rfind(c.named + ": " + c.said, 0), 0u)
            << FirstErrorMessage(r.errorLines);
        EXPECT_EQ(ClientFailureText(r).rfind(c.named + ":\n" + c.tool + " failed:", 0), 0u)
            << ClientFailureText(r);
    }
    // Where no entry gives an address, the server is still named.
    SetServerAddressSource(nullptr);
    StandinFixture fx(cases[0].scenario);
    const ClientRunResult r =
        RunClientScript(Request(Login(ClientKind::Sybase, "isql"), {"select 1"}), InDir(fx));
    EXPECT_EQ(r.unreached, "cannot connect to PROD1");
}

// A message's header comes with the lines under it that say why, as each client writes them; a
// blank line, a count, another error or a framed row ends it.
TEST(ClientOutputTest, ErrorLinesKeepTheirMessagesText) {
    OutputFilter filter = RunScriptFilter(ClientKind::Sybase);
    struct Case {
        const char* name;
        Lines raw, errors, messages;
    };
    const std::vector<Case> cases = {
        {"isql",
         {"Msg 208, Level 16, State 1:", "Server 'SYB1', Line 1:", "nosuch not found.", "^1^"},
         {"Msg 208, Level 16, State 1:", "Server 'SYB1', Line 1:", "nosuch not found."},
         {"Msg 208, Level 16, State 1: Server 'SYB1', Line 1: nosuch not found."}},
        {"osql", {"Msg 208, Level 16, State 1, Server MSS1, Line 1", "Invalid object name 'x'.", "y"},
         {"Msg 208, Level 16, State 1, Server MSS1, Line 1", "Invalid object name 'x'."},
         {"Msg 208, Level 16, State 1, Server MSS1, Line 1 Invalid object name 'x'."}},
        {"a framed row right under the header", {"Msg 208, Level 16, State 1:", "^row^"},
         {"Msg 208, Level 16, State 1:"}, {"Msg 208, Level 16, State 1:"}},
        {"a blank line and a count end it", {"Msg 208, Level 16, State 1, Line 1", "", "why", "(1 row affected)"},
         {"Msg 208, Level 16, State 1, Line 1"}, {"Msg 208, Level 16, State 1, Line 1"}},
        {"two messages",
         {"Msg 2601, Level 14, State 1, Line 2", "Duplicate.", "Msg 1105, Level 17, State 2, Line 3", "Full.",
          "after"},
         {"Msg 2601, Level 14, State 1, Line 2", "Duplicate.", "Msg 1105, Level 17, State 2, Line 3", "Full."},
         {"Msg 2601, Level 14, State 1, Line 2 Duplicate.", "Msg 1105, Level 17, State 2, Line 3 Full."}},
        {"information is no error", {"Msg 5701, Level 10, State 1:", "Changed database context."}, {}, {}},
    };
    for (const Case& c : cases) {
        const ClientOutput out = FilterClientOutput(c.raw, filter);
        EXPECT_EQ(out.errorLines, c.errors) << c.name;
        EXPECT_EQ(ErrorMessages(out.errorLines), c.messages) << c.name;
        EXPECT_EQ(FirstErrorMessage(out.errorLines), c.messages.empty() ? "" : c.messages.front()) << c.name;
    }
}

TEST(ClientOutputTest, TheClientsOwnErrorLines) {
    const std::pair<std::string, bool> cases[] = {
        {"Msg 20012, Level 2", true},
        {"FreeTDS: db-lib: exiting because client error handler returned INT_EXIT for msgno 20009", true},
        {"CT-LIBRARY error:", true},
        {"Open Client Message:", true},
        {"SP2-0640: Not connected", true},
        {"ORA-01017: invalid username/password; logon denied", true},
        {"Login failed for user 'sa'.", true},
        {"Can't connect to server \"SYB1\".", true},
        {"Msg 208, Level 16, State 1:", false},
        {"Msg 200123, Level 2", false},
        {"Msg 5701, Level 10, State 1:", false},
        {"^Login failed^", false},
        {"rows copied: 20012", false},
    };
    for (const auto& [line, error] : cases) EXPECT_EQ(IsClientOwnErrorLine(line), error) << line;
}

// A CLOB or LONG as sqlplus prints it under the settings the framing sends comes back whole: one line
// however long, none cut. A value's own line breaks end lines, as in sqlplus's plain output.
TEST(ClientRunnerTest, OracleLongValuesComeBackWhole) {
    const auto text = [](size_t n, char first) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += static_cast<char>(first + static_cast<char>(i % 26));
        return s;
    };
    struct Case {
        const char* name;
        std::string value;  // "\n" a line break
        Lines lines;
    };
    const std::string note200 = text(200, 'a'), note40k = text(40000, 'A');
    const Case cases[] = {
        {"200 characters", note200, {note200}},
        {"40,000 characters", note40k, {note40k}},
        {"line breaks", note200 + "\\n" + note40k + "\\nend", {note200, note40k, "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandinFixture fx("[sqlplus]\npassword s3cret\nlong " + c.value + "\n");
        ClientRunResult r = RunClientScript(
            Request(Login(ClientKind::Oracle, "sqlplus"), {"select note from notes;"}), InDir(fx));
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_FALSE(r.error);
        EXPECT_EQ(r.lines, c.lines);
    }
}

// A DBA's own sqlplus lines never change what is read back: every row comes back a row and every
// error an error, whatever SPOOL or SET lines the script holds.
TEST(ClientRunnerTest, AScriptsOwnSqlplusLinesLeaveRowsAndErrorsToTheReader) {
    const std::string note(70, 'n');
    const std::string scenario = "[sqlplus]\npassword s3cret\nresult ENAME SAL:n NOTE\nrow KING | 5000 | " +
                                 note + "\nrow BLAKE | 2850 | " + note +
                                 "\nora 1031 insufficient privileges\n";
    struct Case {
        const char* what;
        Lines statements;
    };
    const Case cases[] = {
        {"control: a plain query", {"select ename, sal from emp;", "delete from audit_log;"}},
        {"its own spool and spool off",
         {"spool /home/dba/logs/purge.lst", "select ename, sal from emp;", "delete from audit_log;",
          "spool off"}},
        {"spo, never closed", {"spo purge.lst", "select ename, sal from emp;", "delete from audit_log;"}},
        {"a lone spool off", {"select ename, sal from emp;", "spool off", "delete from audit_log;"}},
        {"its own colsep", {"set colsep ,", "select ename, sal from emp;", "delete from audit_log;"}},
        {"its own line size", {"set linesize 80", "select ename, sal from emp;", "delete from audit_log;"}},
        {"its own page size and line size",
         {"set pagesize 0", "set lines 60", "select ename, sal from emp;", "delete from audit_log;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandinFixture fx(scenario);
        const ClientRunResult r =
            RunClientScript(Request(Login(ClientKind::Oracle, "sqlplus"), c.statements), InDir(fx));
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.lines, (Lines{"KING ^5000^" + note, "BLAKE^2850^" + note,
                                  "ERROR at line 1:", "ORA-01031: insufficient privileges"}));
        EXPECT_TRUE(r.error);
        EXPECT_TRUE(ClientRunFailed(r));
        EXPECT_NE(std::find(r.errorLines.begin(), r.errorLines.end(), "ORA-01031: insufficient privileges"),
                  r.errorLines.end());
    }
}

// sqlplus prints its own lines in NLS_LANG's language; every client runs with that language made
// American, its territory and character set kept, so a German or French client's count line is no row.
TEST(ClientRunnerTest, SqlplusSpeaksTheReadersLanguageWhateverNlsLangSays) {
    const Lines rows = {"KING ^5000", "BLAKE^2850"};
    for (const char* nls :
         {"GERMAN_GERMANY.WE8ISO8859P1", "FRENCH_FRANCE.AL32UTF8", "AMERICAN_AMERICA.UTF8"}) {
        SCOPED_TRACE(nls);
        ScopedEnv language("NLS_LANG", nls);
        StandinFixture fx(
            "[sqlplus]\npassword s3cret\nresult ENAME SAL:n\nrow KING | 5000\nrow BLAKE | 2850\n");
        const ClientRunResult r = RunClientScript(
            Request(Login(ClientKind::Oracle, "sqlplus"), {"select ename, sal from emp;"}), InDir(fx));
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.lines, rows);
        EXPECT_FALSE(ClientRunFailed(r));
    }
}
