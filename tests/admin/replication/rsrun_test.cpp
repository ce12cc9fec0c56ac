// The window's isql run against the stand-in: the target's login with the password on standard
// input, "use" in front for the RSSD and primary targets, the closing rule, the output filter (a
// data row holding "selected" stays, the clients' count lines go), errors and a client without
// output reported, and the work files removed afterwards.
#include "admin/replication/rsrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "admin/replication/rsread.h"
#include "platform/text/strings.h"
#include "tests/support/clients/standinfixture.h"

namespace {

using Lines = std::vector<std::string>;

const char* kScenario = R"(
[isql]
match admin rssd_name
| ^SRV1   ^rssd1   ^

[isql]
match select name from sysdatabases
password pw
result name
row master
row a row selected here

[isql]
match admin who
| ^Spid^Name^
| ^----^----^
| ?-----------
| ^1   ^DSI ^
| ^?-x ^DSI ^

[isql]
match broken
| CT-LIBRARY error:
| 	ct_connect(): network packet layer: internal net library error
exit 1

[isql]
match silent
nooutput

[isql]
match hangme
| ^partial^
hang

[isql]
match any
)";

class RsRunTest : public ::testing::Test {
  protected:
    RsRunRequest Request(RsRunTarget target, const Lines& statements) {
        RsRunRequest r;
        r.isql = clientstandin::ToolPath("isql");
        r.target = target;
        r.login = {"SRV1", "rssd_sa", "pw"};
        r.database = "rssd1";
        r.statements = statements;
        r.scriptFile = "SRDBAdmin19.sql";
        r.outputFile = "SRDBAdmin19.sql.out";
        return r;
    }
    RsRunOutcome Run(const RsRunRequest& r) {
        ClientRunOptions o;
        o.workDir = fixture_.Dir();
        return RunRsClient(r, o);
    }
    clientstandin::StandinFixture fixture_{kScenario};
};

TEST_F(RsRunTest, RssdRunWithUseAndThePasswordOnStandardInput) {
    const RsRunOutcome out =
        Run(Request(RsRunTarget::Rssd, {"select name from sysdatabases ", "order by 1"}));
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_FALSE(out.error);
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(RsFields(out.lines[0])[0], "master");
    EXPECT_EQ(RsFields(out.lines[1])[0], "a row selected here");
    // The switch to the RSSD alone first, then the script.
    const auto log = fixture_.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(*log[0].File("SRDBAdmin19.sql"), (Lines{"use rssd1", "go"}));
    EXPECT_EQ(log[1].passwordFrom, "stdin");
    const Lines& args = log[1].args;
    for (const std::string& a : args) EXPECT_NE(a.rfind("-P", 0), 0u) << a;
    for (const char* want : {"-Urssd_sa", "-SSRV1", "-s^", "-b", "-w8000"})
        EXPECT_NE(std::find(args.begin(), args.end(), want), args.end()) << want;
    EXPECT_EQ(out.commandLine.find("pw"), std::string::npos);
    EXPECT_EQ(*log[1].File("SRDBAdmin19.sql"),
              (Lines{"use rssd1", "go", "select name from sysdatabases ", "order by 1", "go"}));
    // Script and output are gone after the run.
    EXPECT_FALSE(std::filesystem::exists(fixture_.Path("SRDBAdmin19.sql")));
    EXPECT_FALSE(std::filesystem::exists(fixture_.Path("SRDBAdmin19.sql.out")));
}

TEST_F(RsRunTest, ReplicationServerTargetAndTheClosingRule) {
    RsRunRequest r = Request(RsRunTarget::RepServer, {"go"});
    r.login = {"REP1", "sa", "reppw"};
    r.headings = true;
    ASSERT_TRUE(Run(r).ok);
    RsRunRequest lookup = Request(RsRunTarget::RepServer, {"admin rssd_name"});
    lookup.keepFiles = true;
    const RsRunOutcome found = Run(lookup);
    EXPECT_EQ(found.lines, Lines{"^SRV1   ^rssd1   ^"});
    EXPECT_TRUE(std::filesystem::exists(fixture_.Path("SRDBAdmin19.sql")));
    const auto log = fixture_.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(*log[0].File("SRDBAdmin19.sql"), (Lines{"go", "go"}));
    EXPECT_EQ(std::find(log[0].args.begin(), log[0].args.end(), "-b"), log[0].args.end());
    EXPECT_EQ(*log[1].File("SRDBAdmin19.sql"), (Lines{"admin rssd_name", "go"}));
    // A database name that is no plain identifier is delimited after "use".
    RsRunRequest odd = Request(RsRunTarget::Primary, {"select 1", "go"});
    odd.database = "my db";
    Run(odd);
    EXPECT_EQ(*fixture_.Log()[2].File("SRDBAdmin19.sql"), (Lines{"use [my db]", "go"}));
    EXPECT_EQ(*fixture_.Log()[3].File("SRDBAdmin19.sql"), (Lines{"use [my db]", "go", "select 1", "go"}));
    // With headings the answer is read by its structure: the titles apart, isql's "?-" underline
    // gone, a framed "?-" value a row's cell.
    RsRunRequest who = Request(RsRunTarget::RepServer, {"admin who"});
    who.headings = true;
    const RsRunOutcome answered = Run(who);
    EXPECT_TRUE(answered.lines.empty());
    EXPECT_EQ(answered.answer.titles, (std::vector<RsRow>{{"Spid", "Name"}}));
    EXPECT_EQ(answered.answer.rows, (RsRows{{"1   ", "DSI "}, {"?-x ", "DSI "}}));
    const Lines whoArgs = fixture_.Log().back().args;
    EXPECT_EQ(std::find(whoArgs.begin(), whoArgs.end(), "-b"), whoArgs.end());
}

// A page read with headings: a value holding the separator is one cell, a data row holding
// "selected" a row; a row whose cells cannot be told apart fails the run and is said, never read.
TEST_F(RsRunTest, ARunWithHeadingsReadsCellsWhole) {
    fixture_.SetScenario(R"(
[isql]
match rs_subscriptions
result subname rdb
row sub^EU | rdb^EU
row a row selected here | x

[isql]
match broken rows
| ^a  ^b  ^
| ^---^---^
| ^ab^c^d^
)");
    RsRunRequest r = Request(RsRunTarget::Rssd, {"select subname from rs_subscriptions"});
    r.headings = true;
    RsRunOutcome out = Run(r);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_FALSE(out.error);
    ASSERT_EQ(out.answer.rows.size(), 2u);
    EXPECT_EQ(Trim(out.answer.rows[0][0]), "sub^EU");
    EXPECT_EQ(Trim(out.answer.rows[0][1]), "rdb^EU");
    EXPECT_EQ(Trim(out.answer.rows[1][0]), "a row selected here");
    r.statements = {"broken rows"};
    out = Run(r);
    EXPECT_TRUE(out.error);
    EXPECT_TRUE(out.answer.rows.empty());
    EXPECT_EQ(out.errorLines.back(), "A row could not be read into its columns: ab^c^d");
}

TEST_F(RsRunTest, FailuresAreReported) {
    // A wrong password: the client's login failure is an error, not rows.
    RsRunRequest wrong = Request(RsRunTarget::Primary, {"select name from sysdatabases "});
    wrong.login.password = "nope";
    RsRunOutcome out = Run(wrong);
    EXPECT_TRUE(out.ok);
    EXPECT_TRUE(out.error);
    EXPECT_FALSE(out.errorLines.empty());
    // A client that never reached its server names it before its own lines.
    out = Run(Request(RsRunTarget::Rssd, {"broken"}));
    EXPECT_TRUE(out.error);
    ASSERT_GE(out.errorLines.size(), 2u);
    EXPECT_EQ(out.errorLines[0], "cannot connect to SRV1:");
    EXPECT_EQ(out.errorLines[1], "CT-LIBRARY error:");
    // No output file: a failure with the runner's message, and no lines of an earlier run.
    out = Run(Request(RsRunTarget::Rssd, {"silent"}));
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.error);
    EXPECT_EQ(out.message.rfind("Unable to Execute: ", 0), 0u) << out.message;
    EXPECT_TRUE(out.lines.empty());
    // A client that never ends is stopped at the time-out.
    ClientRunOptions o;
    o.workDir = fixture_.Dir();
    o.timeout = std::chrono::milliseconds(300);
    out = RunRsClient(Request(RsRunTarget::Rssd, {"hangme"}), o);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.message.find("no answer within"), std::string::npos) << out.message;
    EXPECT_TRUE(out.lines.empty());
    // A client that cannot be started.
    RsRunRequest missing = Request(RsRunTarget::Rssd, {"x"});
    missing.isql = fixture_.Path("no-such-isql");
    out = Run(missing);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message.rfind("Unable to Execute: ", 0), 0u) << out.message;
}

}  // namespace
