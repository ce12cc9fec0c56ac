#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "common/session/datasourceentry.h"
#include "crossserver/globalview.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/rescue.h"
#include "tests/support/waitfor.h"

namespace {

using clientstandin::StandinFixture;
using clientstandin::ToolPath;

GlobalViewTarget Target(const std::string& server, const std::string& password = "pw") {
    GlobalViewTarget t;
    t.entry.server = server;
    t.entry.key = server + "_DSN";
    t.entry.login = "sa";
    t.entry.password = password;
    t.entry.loginFlags = "NN";
    t.entry.serverGroup = "SYBASE";
    t.version = 157;
    return t;
}

GlobalViewRunSetup RunSetup(const StandinFixture& fx, const std::string& kind = "SYB") {
    GlobalViewRunSetup setup;
    setup.kind = kind;
    setup.programs = {ToolPath("isql"), ToolPath("osql"), ToolPath("sqlplus")};
    setup.script = {"use master", "go", "select name, size from t"};
    setup.workDir = fx.Dir();
    setup.fileStem = "GlobView19";
    return setup;
}

struct Messages {
    std::mutex mutex;
    std::vector<std::string> lines;
    GlobalViewEvents Events() {
        return {[this](const std::string& l) {
            std::lock_guard lock(mutex);
            lines.push_back(l);
        }};
    }
    bool Has(const std::string& text) {
        std::lock_guard lock(mutex);
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

GlobalViewPlan Plan(std::vector<GlobalViewTarget> targets) { return {std::move(targets), {}}; }

TEST(GlobalViewRun, TwoServersMergedPasswordsOnStandardInput) {
    StandinFixture fx("[isql]\nresult name size:n\nrow a | 1\nrow b | -5\n");
    GlobalViewGrid grid;
    Messages m;
    RunGlobalView(Plan({Target("S1"), Target("S2")}), RunSetup(fx), 4, nullptr, grid, m.Events());
    ASSERT_EQ(grid.rows.size(), 5u);
    EXPECT_EQ(grid.rows[0], (std::vector<std::string>{"Sr#", "Server", "name", "size"}));
    EXPECT_EQ(grid.rows[2], (std::vector<std::string>{"2", "S1", "b", "-5"}));
    EXPECT_EQ(grid.rows[4], (std::vector<std::string>{"4", "S2", "b", "-5"}));
    EXPECT_TRUE(m.Has(" Connecting : S1"));
    EXPECT_TRUE(m.Has(" Connecting : S2"));
    for (const auto& rec : fx.Log()) {
        EXPECT_EQ(rec.passwordFrom, "stdin");
        for (const auto& a : rec.args) EXPECT_EQ(a.rfind("-P", 0), std::string::npos) << a;
    }
}

TEST(GlobalViewRun, EveryDatabaseOfEachServer) {
    StandinFixture fx(
        "[isql]\nmatch sysdatabases\nresult dbname\nrow master\nrow pubs2\n"
        "[isql]\nresult n:n\nrow 7\n");
    GlobalViewRunSetup setup = RunSetup(fx);
    setup.allDatabases = true;
    setup.objectQuery = {"select n=count(*) from sysobjects"};
    GlobalViewGrid grid;
    Messages m;
    RunGlobalView(Plan({Target("S1")}), setup, 2, nullptr, grid, m.Events());
    ASSERT_EQ(grid.rows.size(), 3u);
    EXPECT_EQ(grid.rows[0], (std::vector<std::string>{"Sr#", "Server", "Database", "n"}));
    EXPECT_EQ(grid.rows[1], (std::vector<std::string>{"1", "S1", "master", "7"}));
    EXPECT_EQ(grid.rows[2], (std::vector<std::string>{"2", "S1", "pubs2", "7"}));
    const auto log = fx.Log();
    ASSERT_EQ(log.size(), 3u);
    bool pubs = false;
    for (const auto& rec : log)
        for (const auto& f : rec.files)
            for (const auto& l : f.second) pubs = pubs || l == "use pubs2";
    EXPECT_TRUE(pubs);
}

// The command line per kind and flags: never "-P", the password on standard input.
TEST(GlobalViewRun, ArgvPerKindHoldsNoPassword) {
    struct Case {
        std::string kind, tool, flags;
        int version;
        bool headings;
        std::vector<std::string> args;
        std::string passwordFrom;
    } cases[] = {
        {"SYB",
         "isql",
         "NN",
         150,
         true,
         {"-Usa", "-SS1", "-X", "-s~", "-w9000", "-iGV9p0.sql", "-oGV9p0.sql.out"},
         "stdin"},
        {"REP",
         "isql",
         "NN",
         150,
         false,
         {"-Usa", "-SS1", "-X", "-s~", "-b", "-w9000", "-iGV9p0.sql", "-oGV9p0.sql.out"},
         "stdin"},
        {"SQL",
         "osql",
         "NN",
         20050,
         false,
         {"-Usa", "-SS1", "-s~", "-n", "-h-1", "-w2000", "-iGV9p0.sql", "-oGV9p0.sql.out"},
         "stdin"},
        {"SQL",
         "osql",
         "NN",
         20050,
         true,
         {"-Usa", "-SS1", "-s~", "-n", "-w9000", "-iGV9p0.sql", "-oGV9p0.sql.out"},
         "stdin"},
        {"SQL",
         "osql",
         "LN",
         19999,
         true,
         {"-Usa", "-S.\\S1", "-s~", "-n", "-w9000", "-iGV9p0.sql", "-oGV9p0.sql.out"},
         "stdin"},
        {"ORA", "sqlplus", "NN", 92, true, {"/nolog"}, "connect"},
    };
    for (const Case& c : cases) {
        StandinFixture fx("[*]\nresult v\nrow 1\n");
        GlobalViewRunSetup setup = RunSetup(fx, c.kind);
        setup.fileStem = "GV9";
        setup.headings = c.headings;
        GlobalViewTarget t = Target("S1");
        t.entry.loginFlags = c.flags;
        t.version = c.version;
        GlobalViewGrid grid;
        Messages m;
        RunGlobalView(Plan({t}), setup, 1, nullptr, grid, m.Events());
        const auto log = fx.Log();
        ASSERT_EQ(log.size(), 1u) << c.kind;
        EXPECT_EQ(log[0].tool, c.tool);
        EXPECT_EQ(log[0].args, c.args) << c.kind << c.flags;
        EXPECT_EQ(log[0].passwordFrom, c.passwordFrom) << c.kind << c.flags;
        // Without headings the first row stands as the header.
        ASSERT_EQ(grid.rows.size(), c.headings ? 2u : 1u) << c.kind << c.flags;
    }
}

// A refused login, a client that cannot start and one that writes nothing: each its server's error
// batch, the others' rows kept.
TEST(GlobalViewRun, FailuresBecomeTheirServersErrorBatch) {
    StandinFixture fx("[isql]\nmatch BAD\nnooutput\n[isql]\npassword pw\nresult v\nrow 1\n");
    GlobalViewRunSetup setup = RunSetup(fx);
    GlobalViewGrid grid;
    Messages m;
    GlobalViewTarget refused = Target("S2", "wrong");
    RunGlobalView(Plan({Target("S1"), refused, Target("S3")}), setup, 3, nullptr, grid, m.Events());
    ASSERT_EQ(grid.rows.size(), 3u);
    EXPECT_EQ(grid.rows[2][1], "S3");
    EXPECT_TRUE(m.Has(" Connecting : S2"));
    EXPECT_FALSE(m.Has("wrong"));

    setup.script = {"select BAD"};
    GlobalViewGrid empty;
    Messages m2;
    RunGlobalView(Plan({Target("S1")}), setup, 1, nullptr, empty, m2.Events());
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_TRUE(m2.Has("Unable to Execute: "));

    setup.programs.isql = fx.Path("no-such-isql");
    Messages m3;
    RunGlobalView(Plan({Target("S1")}), setup, 1, nullptr, empty, m3.Events());
    EXPECT_TRUE(m3.Has("Unable to Execute: "));
}

// The typed query's "use" runs alone first on each server: where a server lacks the database nothing
// of the query runs there (not in the login's default database), and its error batch says so; the
// servers that have it answer. A database of "All DBs" whose switch fails is passed over the same way.
TEST(GlobalViewRun, ARefusedUseRunsNothingOnThatServer) {
    StandinFixture fx(
        "[isql]\nmatch use sales\nmatch pwS2\nmsg 911 11 2 Attempt to locate entry in sysdatabases for "
        "database 'sales' by name failed.\n[isql]\nmatch use pubs2\nmsg 921 14 1 Database 'pubs2' has not "
        "been recovered yet.\n[isql]\nmatch sysdatabases\nresult dbname\nrow master\nrow pubs2\n"
        "[isql]\nresult n:n\nrow 1\n");
    GlobalViewRunSetup setup = RunSetup(fx);
    setup.typed = true;
    setup.script = GlobalViewScript("SYB", {"delete from audit_log where day < '20240101'", "select n = 1"},
                                    "sales", false, 157);
    GlobalViewGrid grid;
    Messages m;
    RunGlobalView(Plan({Target("S1", "pwS1"), Target("S2", "pwS2")}), setup, 1, nullptr, grid, m.Events());
    ASSERT_EQ(grid.rows.size(), 2u);
    EXPECT_EQ(grid.rows[1], (std::vector<std::string>{"1", "S1", "1"}));
    EXPECT_TRUE(m.Has(kSwitchFailedLine));
    EXPECT_TRUE(m.Has("'sales'"));
    std::vector<clientstandin::LogRecord> log = fx.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].stdinLines, (std::vector<std::string>{"pwS2"}));
    EXPECT_EQ(*log[2].File("GlobView19p0.sql"), (std::vector<std::string>{"use sales", "go"}));

    setup.allDatabases = true;
    setup.objectQuery = {"delete from audit_log"};
    GlobalViewGrid all;
    Messages m2;
    RunGlobalView(Plan({Target("S1", "pwS1")}), setup, 1, nullptr, all, m2.Events());
    ASSERT_EQ(all.rows.size(), 2u);
    EXPECT_EQ(all.rows[1], (std::vector<std::string>{"1", "S1", "master", "1"}));
    EXPECT_TRUE(m2.Has(kSwitchFailedLine));
    log = fx.Log();
    // The list, master's switch and query, pubs2's switch alone.
    ASSERT_EQ(log.size(), 3u + 4u);
    EXPECT_EQ(*log.back().File("GlobView19p0.sql"), (std::vector<std::string>{"use pubs2", "go"}));
}

// Twenty servers, one slow: the grid equals the one-at-a-time walk.
TEST(GlobalViewRun, ParallelGridEqualsSequential) {
    StandinFixture fx(
        "[isql]\nmatch SLOW5\ndelay 300\nresult s\nrow slow\n[isql]\nresult s\nrow x\nrow y\n");
    std::vector<GlobalViewTarget> targets;
    for (int i = 0; i < 20; ++i) targets.push_back(Target("SRV" + std::to_string(i)));
    GlobalViewRunSetup setup = RunSetup(fx);
    auto runFor = [&](int clients) {
        GlobalViewGrid grid;
        Messages m;
        RunGlobalView(Plan(targets), setup, clients, nullptr, grid, m.Events(),
                      [](ClientScriptRequest r, const ClientRunOptions& o) {
                          // The slow server's script names it.
                          if (r.login.server == "SRV5") r.statements.push_back("-- SLOW5");
                          return RunClientScript(r, o);
                      });
        AppendTotalRow(grid);
        return grid.rows;
    };
    const auto parallel = runFor(8);
    EXPECT_EQ(parallel, runFor(1));
    ASSERT_GT(parallel.size(), 12u);
    EXPECT_EQ(parallel[11], (std::vector<std::string>{"11", "SRV5", "slow"}));
}

// A client that hangs (and one that ignores SIGTERM): cancel ends the run, merged rows stay; no
// server is started after it, and one line names those not run.
TEST(GlobalViewRun, CancelEndsHangingClients) {
    for (const char* hang : {"hang", "hang stubborn"}) {
        // The hanging client's gate opens only should the cancel not end it: the test then fails
        // instead of hanging.
        StandinFixture fx(std::string("[isql]\nmatch HANG\nresult v\nrow 1\ngather hanging 1 s2\n") + hang +
                          " until release\n[isql]\nresult v\nrow 2\n");
        std::atomic<bool> cancel{false};
        GlobalViewGrid grid;
        Messages m;
        GlobalViewRunSetup setup = RunSetup(fx);
        // One client at a time: S1 has answered once S2's client has written its row and hangs.
        std::thread canceller([&] {
            WaitFor([&] { return std::filesystem::exists(fx.Path("gather-hanging.1.met")); },
                    std::chrono::seconds(60));
            cancel = true;
        });
        Rescue rescue([&] { std::ofstream(fx.Path("release")) << ""; });
        RunGlobalView(Plan({Target("S1"), Target("S2"), Target("S3")}), setup, 1, &cancel, grid, m.Events(),
                      [](ClientScriptRequest r, const ClientRunOptions& o) {
                          if (r.login.server == "S2") r.statements.push_back("-- HANG");
                          return RunClientScript(r, o);
                      });
        EXPECT_TRUE(rescue.Done()) << hang << ": the cancel did not end the client";
        canceller.join();
        ASSERT_GE(grid.rows.size(), 2u) << hang;
        EXPECT_EQ(grid.rows[1], (std::vector<std::string>{"1", "S1", "2"})) << hang;
        EXPECT_FALSE(m.Has(" Connecting : S3")) << hang;
        EXPECT_EQ(std::count_if(m.lines.begin(), m.lines.end(),
                                [](const std::string& l) { return l.find("not run on : S3") != std::string::npos; }),
                  1)
            << hang;
    }
}

// Rows holding the words of the client's messages reach the grid and the totals; the messages do not.
TEST(GlobalViewRun, RowsHoldingMessageWords) {
    StandinFixture fx(
        "[isql]\nresult name size:n\nrow dbowner_app | 4\nrow Backup completed. | 5\n"
        "| DBCC execution completed. If DBCC printed error messages, contact a user with SA role.\n");
    GlobalViewGrid grid;
    Messages m;
    RunGlobalView(Plan({Target("S1")}), RunSetup(fx), 1, nullptr, grid, m.Events());
    AppendTotalRow(grid);
    ASSERT_EQ(grid.rows.size(), 4u);
    EXPECT_EQ(grid.rows[1], (std::vector<std::string>{"1", "S1", "dbowner_app", "4"}));
    EXPECT_EQ(grid.rows[2], (std::vector<std::string>{"2", "S1", "Backup completed.", "5"}));
    EXPECT_EQ(grid.rows[3], (std::vector<std::string>{"", "*** Total *** ", "0", "9"}));
}

// The lines of the input files the stand-ins read, over every run.
std::vector<std::string> ScriptLines(const StandinFixture& fx) {
    std::vector<std::string> lines;
    for (const auto& rec : fx.Log())
        for (const auto& f : rec.files) lines.insert(lines.end(), f.second.begin(), f.second.end());
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A Replication Server's option runs on its RSSD with the RSSD's registered login; one whose RSSD
// is not registered gives a line naming it and no rows.
TEST(GlobalViewRun, ReplicationServersThroughTheirRssd) {
    StandinFixture fx(
        "[isql]\nmatch admin rssd_name\nmatch SECOND\nresult s d\nrow RSSD2 | rep2_rssd\n"
        "[isql]\nmatch admin rssd_name\nresult s d\nrow RSSD1 | rep_rssd\n"
        "[isql]\nmatch rs_config\npassword rssdpw\nresult ConfigName RunValue\nrow sqm_cache_size | 16\n");
    GlobalViewRunSetup setup = RunSetup(fx, "REP");
    setup.perServer = "Rssd";
    setup.option = "Configuration";
    setup.objectText = "sqm%";
    setup.headings = true;
    DataSourceEntry rssd;
    rssd.server = "RSSD1";
    rssd.key = "RSSD1_DSN";
    rssd.login = "rssd_sa";
    rssd.password = "rssdpw";
    rssd.serverGroup = "SYBASE";
    AppendDataSourceEntry(setup.dataSrc, rssd);
    GlobalViewGrid grid;
    Messages m;
    RunGlobalView(Plan({Target("REP1"), Target("REP2")}), setup, 2, nullptr, grid, m.Events(),
                  [](ClientScriptRequest r, const ClientRunOptions& o) {
                      if (r.login.server == "REP2") r.statements.push_back("-- SECOND");
                      return RunClientScript(r, o);
                  });
    ASSERT_EQ(grid.rows.size(), 2u);
    EXPECT_EQ(grid.rows[0], (std::vector<std::string>{"Sr#", "Server", "ConfigName", "RunValue"}));
    EXPECT_EQ(grid.rows[1], (std::vector<std::string>{"1", "REP1", "sqm_cache_size", "16"}));
    EXPECT_TRUE(m.Has("The RSSD server RSSD2 of REP2 is not a registered data source"));
    const auto lines = ScriptLines(fx);
    EXPECT_TRUE(HasLine(lines, "use rep_rssd"));
    EXPECT_TRUE(HasLine(lines, "and optionname  like 'sqm%'"));
    EXPECT_FALSE(HasLine(lines, "use rep2_rssd"));
    bool onRssd = false;
    for (const auto& rec : fx.Log()) {
        EXPECT_EQ(rec.passwordFrom, "stdin");
        for (const auto& a : rec.args) EXPECT_EQ(a.rfind("-P", 0), std::string::npos) << a;
        onRssd |= std::find(rec.args.begin(), rec.args.end(), "-SRSSD1") != rec.args.end() &&
                  std::find(rec.args.begin(), rec.args.end(), "-Urssd_sa") != rec.args.end();
    }
    EXPECT_TRUE(onRssd);
}

// SQL Server's space: each database's sizes summed per server (a field that is no number counts 0),
// the sums asked back as one row.
TEST(GlobalViewRun, SqlServerSpaceSumsPerServer) {
    // osql says the "use master" ahead of the list as a line of its own.
    StandinFixture fx(
        "[osql]\nmatch sysdatabases\n| Changed database context to 'master'.\nresult dbname\nrow master\n"
        "row my db\n"
        "[osql]\nmatch master..sysfiles\nresult a b c d\nrow 100 | 80 | 30 | 20\n"
        "[osql]\nmatch [my db]..sysfiles\nresult a b c d\nrow 10 | 8 | x | 2\n"
        "[osql]\nmatch total_MB\nresult total_MB:n datasize_MB:n datafree_MB:n logsize_MB:n\n"
        "row 110 | 88 | 30 | 22\n");
    GlobalViewRunSetup setup = RunSetup(fx, "SQL");
    setup.perServer = "DBSpace";
    GlobalViewTarget target = Target("MSS1");
    target.version = 20050;
    GlobalViewGrid grid;
    Messages m;
    RunGlobalView(Plan({target}), setup, 2, nullptr, grid, m.Events());
    ASSERT_EQ(grid.rows.size(), 2u);
    EXPECT_EQ(grid.rows[0], (std::vector<std::string>{"Sr#", "Server", "total_MB", "datasize_MB",
                                                      "datafree_MB", "logsize_MB"}));
    EXPECT_EQ(grid.rows[1], (std::vector<std::string>{"1", "MSS1", "110", "88", "30", "22"}));
    EXPECT_TRUE(HasLine(ScriptLines(fx),
                        "select 'total_MB'=110,'datasize_MB'=88,'datafree_MB'=30,'logsize_MB'=22"));
    // The client's message was no database of the list.
    for (const std::string& line : ScriptLines(fx))
        EXPECT_EQ(line.find("Changed database"), std::string::npos) << line;
}

bool HasLineHolding(const std::vector<std::string>& lines, const std::string& a, const std::string& b) {
    for (const std::string& l : lines)
        if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
    return false;
}

// A database name longer than a char() column holds comes whole from both database lists: the
// stand-in cuts it where the server would, and a cut name would reach "use" and lose its rows.
TEST(GlobalViewRun, WholeDatabaseNamesFromBothDatabaseLists) {
    const std::string db = hostile::Padded("sales_history_", 255);
    // SQL Server's names end at 128 characters.
    const std::string mss = db.substr(0, 128);
    StandinFixture fx("[isql]\nmatch char(50),name\nresult dbname\nrow " + db.substr(0, 50) +
                      "\n[isql]\nmatch varchar(255),name\nresult dbname\nrow " + db +
                      "\n[osql]\nmatch char(30),name\nresult name\nrow " + db.substr(0, 30) +
                      "\n[osql]\nmatch nvarchar(128),name\nresult name\nrow " + mss +
                      "\n[osql]\nmatch total_MB\nresult total_MB:n\nrow 1\n"
                      "[*]\nresult n:n\nrow 7\n");
    GlobalViewRunSetup all = RunSetup(fx);
    all.allDatabases = true;
    all.objectQuery = {"select n=count(*) from sysobjects"};
    GlobalViewGrid grid;
    Messages m;
    RunGlobalView(Plan({Target("S1")}), all, 2, nullptr, grid, m.Events());
    ASSERT_EQ(grid.rows.size(), 2u);
    EXPECT_EQ(grid.rows[1], (std::vector<std::string>{"1", "S1", db, "7"}));
    EXPECT_TRUE(HasLineHolding(ScriptLines(fx), "use ", db));

    GlobalViewRunSetup space = RunSetup(fx, "SQL");
    space.perServer = "DBSpace";
    GlobalViewTarget target = Target("MSS1");
    target.version = 20050;
    GlobalViewGrid spaceGrid;
    RunGlobalView(Plan({target}), space, 2, nullptr, spaceGrid, m.Events());
    EXPECT_TRUE(HasLineHolding(ScriptLines(fx), mss, "..sysfiles"));
}

// The configuration script follows each server's own version.
TEST(GlobalViewRun, ConfigurationPerServerVersion) {
    StandinFixture fx("[isql]\nresult parameter run_value\nrow max memory | 65536\n");
    GlobalViewRunSetup setup = RunSetup(fx);
    setup.perServer = "Configuration";
    setup.objectText = "max%";
    GlobalViewTarget old = Target("S120");
    old.version = 120;
    GlobalViewGrid grid;
    Messages m;
    RunGlobalView(Plan({old, Target("S157")}), setup, 2, nullptr, grid, m.Events());
    ASSERT_EQ(grid.rows.size(), 3u);
    EXPECT_EQ(grid.rows[2], (std::vector<std::string>{"2", "S157", "max memory", "65536"}));
    const auto lines = ScriptLines(fx);
    EXPECT_TRUE(HasLine(lines, "where b.config = c.config "));
    EXPECT_TRUE(HasLine(lines, "where b.config = c.config and b.parent != 19 and b.config != 19"));
    EXPECT_TRUE(HasLine(lines, "and b.name  like 'max%'"));
}

// SQL Server 2000 and 2008 answer "Configuration" with other columns: each value stands under its own
// title, and the window says which server answered with other columns.
TEST(GlobalViewRun, AnswersOfOtherColumnsArePlacedByTitleAndSaid) {
    StandinFixture fx("[osql]\n");
    GlobalViewRunSetup setup = RunSetup(fx, "SQL");
    auto runner = [](const ClientScriptRequest& r, const ClientRunOptions&) {
        ClientRunResult result;
        result.exitCode = 0;
        result.lines = r.login.server == "MS2000"
                           ? std::vector<std::string>{"name~minimum~maximum~config_value~run_value",
                                                      "fill factor~0~100~0~0"}
                           : std::vector<std::string>{"name~config_value~run_value", "fill factor~80~80"};
        return result;
    };
    GlobalViewGrid grid;
    Messages m;
    RunGlobalView(Plan({Target("MS2000"), Target("MS2008")}), setup, 1, nullptr, grid, m.Events(), runner);
    ASSERT_EQ(grid.rows.size(), 3u);
    EXPECT_EQ(grid.rows[2], (std::vector<std::string>{"2", "MS2008", "fill factor", "", "", "80", "80"}));
    EXPECT_TRUE(m.Has("Info: MS2008 answered with other columns than the first server"));
    EXPECT_FALSE(m.Has("Info: MS2000 answered"));
}

// Oracle's memory: the one output line unfolds into names and values, the total appended.
TEST(GlobalViewRun, OracleMemoryUnfolds) {
    StandinFixture fx(
        "[sqlplus]\n| "
        "buffer_cache,fixed_sga,log_buffer,java_pool,large_pool,shared_pool,total_MB~10,2,1,0,4,50\n");
    GlobalViewRunSetup setup = RunSetup(fx, "ORA");
    setup.perServer = "Memory";
    setup.unfold = setup.splitComma = true;
    GlobalViewGrid grid;
    Messages m;
    RunGlobalView(Plan({Target("ORA1")}), setup, 1, nullptr, grid, m.Events());
    ASSERT_EQ(grid.rows.size(), 2u);
    EXPECT_EQ(grid.rows[0].back(), "total_MB");
    EXPECT_EQ(grid.rows[1], (std::vector<std::string>{"1", "ORA1", "10", "2", "1", "0", "4", "50", "67"}));
    EXPECT_TRUE(HasLine(ScriptLines(fx), "end;"));
}

}  // namespace
