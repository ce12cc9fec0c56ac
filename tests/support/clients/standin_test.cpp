// The stand-in's own formats, which tests of the windows and the agent rely on.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process/process.h"
#include "tests/support/clients/standinfixture.h"

using clientstandin::StandinFixture;
using clientstandin::ToolPath;

namespace {

std::string RunTool(const StandinFixture& fx, const std::string& tool, std::vector<std::string> args,
                    const std::string& stdinText, int* exitCode = nullptr) {
    ProcessLaunch launch;
    launch.program = ToolPath(tool);
    launch.args = std::move(args);
    launch.workingDir = fx.Dir();
    launch.stdinText = stdinText;
    launch.stdoutTarget = OutputTarget::Capture();
    ProcessResult r = RunProcess(launch);
    if (exitCode) *exitCode = r.exitCode;
    return r.stdoutText;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(ClientStandinTest, ResultsAndMessagesInEachToolsFormat) {
    struct Case {
        std::string tool;
        std::vector<std::string> args;
        std::string stdinText;
        std::string output;
    };
    const std::string scenario =
        "[*]\nresult name id:n\nrow abc | 1\nmsg 208 16 1 Invalid object name 'x'.\n"
        "ora 942 table or view does not exist\n";
    const Case cases[] = {
        {"isql",
         {"-Usa", "-SSYB1", "-s~", "-w8000", "-ia.sql"},
         "pw\n",
         "Password: ~name~id~\n~----~--~\n~abc ~ 1~\n\n(1 row affected)\n"
         "Msg 208, Level 16, State 1:\nServer 'SYB1', Line 1:\nInvalid object name 'x'.\n"
         "ORA-00942: table or view does not exist\n"},
        {"osql",
         {"-E", "-SMSS1", "-s^", "-n", "-h-1", "-ia.sql"},
         "",
         "abc ^ 1\n\n(1 row affected)\nMsg 208, Level 16, State 1, Server MSS1, Line 1\n"
         "Invalid object name 'x'.\nORA-00942: table or view does not exist\n"},
        {"sqlplus",
         {"-S", "scott/tiger@XE"},
         "set colsep |\nselect 1 from dual;\nexit\n",
         "name|id\n----|--\nabc | 1\n\n1 row selected.\nMsg 208, Level 16, State 1:\nServer 'XE', Line 1:\n"
         "Invalid object name 'x'.\nERROR at line 1:\nORA-00942: table or view does not exist\n"},
    };
    for (const Case& c : cases) {
        StandinFixture fx(scenario);
        std::ofstream(fx.Path("a.sql")) << "select 1\ngo\n";
        EXPECT_EQ(RunTool(fx, c.tool, c.args, c.stdinText), c.output) << c.tool;
    }
}

TEST(ClientStandinTest, OracleUtilitiesTakeKeywordsAndWriteTheirLog) {
    StandinFixture fx(
        "[exp]\npassword tiger\n> dump bytes\n| Export terminated successfully without warnings.\n"
        "[imp]\n| Import terminated successfully without warnings.\n");
    int code = -1;
    RunTool(fx, "exp", {"USERID=scott/tiger@XE", "file=x.dmp", "log=x.log", "owner=scott"}, "", &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(FileText(fx.Path("x.dmp")), "dump bytes\n");
    EXPECT_EQ(FileText(fx.Path("x.log")), "Export terminated successfully without warnings.\n");
    RunTool(fx, "exp", {"userid=scott/wrong@XE", "file=y.dmp", "log=y.log"}, "", &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(
        FileText(fx.Path("y.log")),
        "EXP-00056: ORACLE error 1017 encountered\nORA-01017: invalid username/password; logon denied\n"
        "EXP-00000: Export terminated unsuccessfully\n");
    // Without a password in the logon it is read from standard input; the dump read is recorded.
    RunTool(fx, "imp", {"scott@XE", "file=x.dmp", "full=y"}, "tiger\n", &code);
    EXPECT_EQ(code, 0);
    auto log = fx.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].passwordFrom, "stdin");
    EXPECT_EQ(log[2].File("x.dmp"), (std::vector<std::string>{"dump bytes"}));
}

// With batch answers the script is answered batch by batch, a print batch writing its text.
TEST(ClientStandinTest, BatchesAnsweredInTheScriptsOrder) {
    StandinFixture fx("[isql]\n| first\nbatch select x\nmsg 207 16 1 Invalid column name 'x'.\n"
                      "batch select 1\nresult n:n\nrow 1\n");
    std::ofstream(fx.Path("a.sql")) << "select 1\ngo\nprint 'it''s 2'\ngo\nselect x\ngo 2\n";
    EXPECT_EQ(RunTool(fx, "isql", {"-Usa", "-SSYB1", "-s~", "-ia.sql"}, "pw\n"),
              "Password: first\n~n~\n~-~\n~1~\n\n(1 row affected)\nit's 2\nMsg 207, Level 16, State 1:\n"
              "Server 'SYB1', Line 1:\nInvalid column name 'x'.\n");
}

// A hang with a gate holds its run, through a SIGTERM when stubborn, until the test opens the gate:
// the run is still going once its output is written and the signal sent, and it ends with its exit
// code after the gate's file is there.
TEST(ClientStandinTest, AGatedHangEndsWhenItsGateOpens) {
    StandinFixture fx("[isql]\n| held\nexit 3\nhang stubborn until open-now\n");
    std::ofstream(fx.Path("1.sql")) << "select 1\ngo\n";
    Process run;
    ProcessLaunch launch;
    launch.program = ToolPath("isql");
    launch.args = {"-Usa", "-SSYB1", "-i1.sql", "-oheld.out"};
    launch.workingDir = fx.Dir();
    launch.stdinText = "pw\n";
    ASSERT_TRUE(run.Start(launch).ok());
    bool termed = false, opened = false;
    WaitOptions options;
    options.pump = [&] {
        if (!termed && FileText(fx.Path("held.out")) == "held\n") {
            ::kill(run.Pid(), SIGTERM);
            termed = true;
        } else if (termed && !opened) {
            std::ofstream(fx.Path("open-now")) << "";
            opened = true;
        }
    };
    const ProcessResult r = run.Wait(options);
    EXPECT_TRUE(opened);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.signal, 0);
}

// A gather holds each run until the last of them has come: two runs started one after the other,
// the first waiting for the second, each record that they were alive at once, and print after it.
TEST(ClientStandinTest, AGatherHoldsEachRunUntilAllHaveCome) {
    StandinFixture fx("[isql]\nmatch first\ngather pair 2 one\n| after one\n[isql]\nmatch second\n"
                      "gather pair 2 two\n| after two\n");
    std::ofstream(fx.Path("1.sql")) << "select 'first'\ngo\n";
    std::ofstream(fx.Path("2.sql")) << "select 'second'\ngo\n";
    std::string firstOut;
    std::thread first([&] { firstOut = RunTool(fx, "isql", {"-Usa", "-SSYB1", "-i1.sql"}, "pw\n"); });
    // The first run has come and waits.
    for (int i = 0; i < 3000 && !std::filesystem::exists(fx.Path("gather-pair.1")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(fx.Path("gather-pair.1")));
    EXPECT_FALSE(std::filesystem::exists(fx.Path("gather-pair.1.met")));
    EXPECT_EQ(RunTool(fx, "isql", {"-Usa", "-SSYB1", "-i2.sql"}, "pw\n"), "Password: after two\n");
    first.join();
    EXPECT_EQ(firstOut, "Password: after one\n");
    EXPECT_EQ(FileText(fx.Path("gather-pair.1.met")), "one\n");
    EXPECT_EQ(FileText(fx.Path("gather-pair.2.met")), "two\n");
}

// sqlplus prints a LONG or CLOB cut at "set long", each line in pieces of "set longchunksize", each
// piece wrapped at "set linesize" (cut there under "set wrap off"), and by default a blank line after
// a row that took more than one line.
TEST(ClientStandinTest, SqlplusPrintsALongValueUnderTheSettingsSent) {
    struct Case {
        const char* name;
        std::string settings;
        std::string value;  // "\n" a line break of the value
        std::vector<std::string> lines;
    };
    const std::string a = std::string(30, 'a'), b = std::string(30, 'b');
    const Case cases[] = {
        {"defaults: cut at 80", "", a + a + a, {a + a + a.substr(0, 20)}},
        {"wrapped at the line size",
         "set long 1000\nset longchunksize 1000\nset linesize 40\n",
         a + b,
         {a + b.substr(0, 10), b.substr(0, 20)}},
        {"cut at long",
         "set long 45\nset longchunksize 1000\nset linesize 40\n",
         a + b,
         {a + b.substr(0, 10), b.substr(0, 5)}},
        {"no separator line",
         "set long 1000\nset longchunksize 1000\nset linesize 40\nset recsep off\n",
         a + b,
         {a + b.substr(0, 10), b.substr(0, 20)}},
        {"wrap off cuts",
         "set long 1000\nset longchunksize 1000\nset linesize 40\nset wrap off\n",
         a + b,
         {a + b.substr(0, 10)}},
        {"line breaks kept, each line wrapped",
         "set long 1000\nset longchunksize 1000\nset linesize 40\n",
         a + "\\n" + a + b,
         {a, a + b.substr(0, 10), b.substr(0, 20)}},
        {"one line: no separator", "set long 1000\nset longchunksize 1000\nset linesize 40\n", a, {a}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandinFixture fx("[sqlplus]\nlong " + c.value + "\n");
        std::string want;
        for (const std::string& line : c.lines) want += line + "\n";
        // The blank line after a row that took more than one line.
        if (c.lines.size() > 1 && c.settings.find("recsep off") == std::string::npos) want += "\n";
        want += "\n1 row selected.\n";
        EXPECT_EQ(
            RunTool(fx, "sqlplus", {"-S", "scott/tiger@XE"}, c.settings + "select note from t;\nexit\n"),
            want);
    }
}
