// The rebuild's bcp copy: argument vectors without a password, batch sizes, error-file lines, the
// space and settings SQL, and runs of the bcp stand-in (password on standard input, the empty-load
// retry, error files, a missing program, a hang).
#include "rebuild/bulkcopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "platform/files/files.h"
#include "rebuild/dboptions.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/tempdir.h"
#include "tests/support/unreachedentry.h"
#include "tests/support/waitfor.h"

namespace {

using Lines = std::vector<std::string>;

TEST(BcpArgs, OutAndInWithoutPassword) {
    const BcpLogin src{"SRC", "sa", "s3cret"}, tgt{"TGT", "sb", "t;pw"};
    BulkCopyTableDef t{"fred", "orders", true, true};
    ClientInvocation out = BcpOutInvocation("/opt/ase/bin/bcp", src, "pubs2", t);
    EXPECT_EQ(out.args, (Lines{"pubs2.fred.orders", "out", "orders.bcp", "-Usa", "-SSRC", "-X", "-n", "-T",
                               "2147483647", "-e", "orders.bcp.out.err", "-E"}));
    EXPECT_EQ(out.stdinText, "s3cret\n");
    ClientInvocation in = BcpInInvocation("/opt/ase/bin/bcp", tgt, "newdb", t, 2048, 30);
    EXPECT_EQ(in.args, (Lines{"newdb.fred.orders", "in", "orders.bcp", "-Usb", "-STGT", "-X", "-n", "-T",
                              "2147483647", "-E", "-A", "2048", "-b", "30", "-e", "orders.bcp.in.err"}));
    EXPECT_EQ(in.stdinText, "t;pw\n");
    BulkCopyTableDef plain{"dbo", "syscolumns", false, false};
    EXPECT_EQ(BcpOutInvocation("bcp", src, "db", plain).args[0], "db.dbo.syscolumns_v2");
    EXPECT_FALSE(BcpLoadsBack("syscolumns"));
    EXPECT_TRUE(BcpLoadsBack("sysprotects"));
    // A name ASE's bcp would cut at its dots is refused; freebcp reads it delimited.
    Status named;
    EXPECT_TRUE(
        BcpInInvocation("bcp", tgt, "db", {"dbo", "../x", false, false}, 512, 0, 150, &named).args.empty());
    EXPECT_NE(named.message().find("'../x'"), std::string::npos) << named.message();
    const Lines small =
        BcpInInvocation("freebcp", tgt, "db", {"dbo", "../x", false, false}, 512, 0, 150).args;
    EXPECT_EQ(small, (Lines{"db.dbo.[../x]", "in", ".._x.bcp", "-Usb", "-STGT", "-n", "-P", "-", "-b", "1",
                            "-e", ".._x.bcp.in.err"}));
    for (const auto& a : {out.args, in.args}) {
        for (const std::string& w : a) EXPECT_EQ(w.find("-P"), std::string::npos) << w;
    }
}

// FreeTDS's freebcp reads the password from standard input only when -P says "-"; it never goes on
// the command line.
TEST(BcpArgs, FreeBcpIsToldToReadThePassword) {
    const BcpLogin src{"SRC", "sa", "s3cret"};
    const BulkCopyTableDef t{"dbo", "orders", false, false};
    for (const ClientInvocation& inv : {BcpOutInvocation("/usr/bin/freebcp", src, "pubs2", t),
                                        BcpInInvocation("/usr/bin/freebcp", src, "pubs2", t, 512, 10)}) {
        const auto p = std::find(inv.args.begin(), inv.args.end(), "-P");
        ASSERT_NE(p, inv.args.end());
        ASSERT_NE(p + 1, inv.args.end());
        EXPECT_EQ(*(p + 1), "-");
        EXPECT_EQ(inv.stdinText, "s3cret\n");
        for (const std::string& w : inv.args) EXPECT_EQ(w.find("s3cret"), std::string::npos) << w;
    }
}

TEST(BcpArgs, ProgramAndBatchSizes) {
    EXPECT_EQ(BcpProgram("/opt/sybase/OCS/bin/isql"), "/opt/sybase/OCS/bin/bcp");
    EXPECT_EQ(BcpProgram("/usr/bin/fisql"), "/usr/bin/freebcp");
    EXPECT_EQ(BcpBatchSize(false, "t", 100, 30), 30);
    EXPECT_EQ(BcpBatchSize(false, "t", 100, 500), 100);
    EXPECT_EQ(BcpBatchSize(false, "t", 100, 0), 1);
    EXPECT_EQ(BcpBatchSize(true, "sysprotects", 100, 50), 1);
    EXPECT_EQ(BcpBatchSize(true, "sysattributes", 100, 50), 1000);
}

TEST(BcpErrors, FromTheFirstErrorLineOn) {
    EXPECT_EQ(BcpErrorLines({"Starting copy", "msg 102, level 15", "next line"}, "Error: bcp-in *** "),
              (Lines{"Error: bcp-in *** MSG 102, LEVEL 15", "Error: bcp-in *** NEXT LINE"}));
    EXPECT_TRUE(BcpErrorLines({"1000 rows copied."}, "x").empty());
}

TEST(RebuildSql, SpaceAndSettings) {
    EXPECT_EQ(
        RebuildSpaceSql(1, "o'db"),
        (Lines{"select convert(int,sum(curunreservedpgs(b.dbid,b.lstart,b.unreservedpgs))*(@@maxpagesize/1024.)/1024)",
               "from master.dbo.sysdatabases a, master.dbo.sysusages b",
               "where a.dbid = b.dbid and b.segmap <> 4", "and a.name = 'o''db'"}));
    EXPECT_EQ(PrepareTargetSql("new db", 0), (Lines{"use master", "exec sp_configure 'allow updates',1",
                                                    "exec sp_dboption 'new db','select into/bulkcopy',true",
                                                    "exec sp_dboption 'new db','trunc log on chkpt',true",
                                                    "use [new db]", "checkpoint "}));
    const auto old = ReadTargetSettings({{"0", "4", "0"}});
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(RestoreTargetSql("t", *old, 0)[1], "exec sp_configure 'allow updates',0");
    EXPECT_EQ(RestoreTargetSql("t", *old, 0)[2], "exec sp_dboption 't','select into/bulkcopy',true");
    EXPECT_EQ(RestoreTargetSql("t", *old, 0)[3], "exec sp_dboption 't','trunc log on chkpt',false");
    EXPECT_FALSE(ReadTargetSettings({}).has_value());
    EXPECT_FALSE(ReadTargetSettings({{"x", "0", "0"}}).has_value());
}

class BulkCopyRunTest : public ::testing::Test {
  protected:
    BulkCopyRequest Request() const {
        BulkCopyRequest r;
        r.program = clientstandin::ToolPath("bcp");
        r.source = {"SRC", "sa", "s3cret"};
        r.target = {"TGT", "sb", "s3cret"};
        r.sourceDatabase = "pubs2";
        r.targetDatabase = "pubs3";
        r.table = {"dbo", "authors", false, false};
        r.expectedRows = 23;
        r.workDir = dir_.path();
        return r;
    }
    TempDir dir_{"velmora-bcp-"};
};

TEST_F(BulkCopyRunTest, PasswordOnStdinAndTheEmptyLoadRetry) {
    clientstandin::StandinFixture clients("[bcp]\npassword s3cret\n| 23 rows copied.\n");
    BcpTrace trace(dir_ / "bcp");
    trace.lines = {"earlier PWD=pw;"};
    int counts = 0;
    const BulkCopyResult r = RunBulkCopy(
        Request(), trace, nullptr, [&]() -> std::optional<long long> { return counts++ == 0 ? 0 : 23; },
        nullptr);
    EXPECT_TRUE(r.paneLines.empty()) << r.paneLines[0];
    EXPECT_TRUE(r.loaded);
    const auto log = clients.Log();
    ASSERT_EQ(log.size(), 3u);
    for (const auto& run : log) EXPECT_EQ(run.passwordFrom, "stdin");
    auto batch = [](const Lines& args) {
        auto b = std::find(args.begin(), args.end(), "-b");
        return b == args.end() || b + 1 == args.end() ? std::string() : *(b + 1);
    };
    EXPECT_EQ(batch(log[1].args), "23");
    EXPECT_EQ(batch(log[2].args), "100");
    Lines file;
    ASSERT_TRUE(ReadTextLines(dir_ / "bcp", file).ok());
    ASSERT_EQ(file.size(), 4u);
    EXPECT_EQ(file[0], "earlier PWD=pw;");
    for (const std::string& l : file) EXPECT_EQ(l.find("s3cret"), std::string::npos) << l;
    EXPECT_EQ(std::filesystem::status(dir_ / "bcp").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(BulkCopyRunTest, ErrorFilesAreReadInFirst) {
    clientstandin::StandinFixture clients(
        "[bcp]\n| 23 rows copied.\n! row 3: Msg 2601, Level 14: duplicate\n! more\n");
    BcpTrace trace(dir_ / "bcp");
    const BulkCopyResult r = RunBulkCopy(Request(), trace, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.paneLines,
              (Lines{"Error: bcp-in *** ROW 3: MSG 2601, LEVEL 14: DUPLICATE", "Error: bcp-in *** MORE"}));
    EXPECT_FALSE(r.loaded);
    EXPECT_TRUE(FileExists(dir_ / "authors.bcp.in.err"));
}

// What each outcome of a copy gives the pane: the exit code decides, the console's and the error
// file's lines say why.
TEST_F(BulkCopyRunTest, EachOutcomeGivesItsPaneLines) {
    struct Case {
        const char* name;
        std::string scenario;
        Lines pane;
    };
    const std::string in = "[bcp]\nmatch pubs3.dbo.authors in\n";
    const std::string rest = "[bcp]\n| 23 rows copied.\n";
    const std::string failed = "Error: bcp-in *** pubs3.dbo.authors: bcp in failed (exit code 1)";
    const std::vector<Case> cases = {
        {"exit 0", rest, {}},
        {"exit 1, login failed on the console",
         in + "password another\n" + rest,
         {failed, "Error: bcp-in *** MSG 4002, LEVEL 14, STATE 1:",
          "Error: bcp-in *** SERVER 'TGT', LINE 1:", "Error: bcp-in *** LOGIN FAILED.",
          "Error: bcp-in *** CT-LIBRARY ERROR:",
          "Error: bcp-in *** \tCT_CONNECT(): PROTOCOL SPECIFIC LAYER: EXTERNAL ERROR: THE ATTEMPT TO "
          "CONNECT TO "
          "THE SERVER FAILED."}},
        {"exit 1, nothing said", in + "exit 1\n" + rest, {failed}},
        {"exit 0, error in the -e file",
         in + "! row 3: Msg 2601, Level 14: duplicate\n| 22 rows copied.\n" + rest,
         {"Error: bcp-in *** ROW 3: MSG 2601, LEVEL 14: DUPLICATE"}},
        {"exit 1, error in the -e file",
         in + "! Msg 2601, Level 14: duplicate\nexit 1\n" + rest,
         {failed, "Error: bcp-in *** MSG 2601, LEVEL 14: DUPLICATE"}},
        // bcp exits 0 when the server refuses a batch: the client-run rule still fails the load.
        {"exit 0, a batch refused on the console",
         in + "msg 2601 14 1 Attempt to insert duplicate key row in object 'authors'.\n" + rest,
         {"Error: bcp-in *** pubs3.dbo.authors: bcp in reported errors",
          "Error: bcp-in *** Msg 2601, Level 14, State 1:", "Error: bcp-in *** Server 'TGT', Line 1:",
          "Error: bcp-in *** Attempt to insert duplicate key row in object 'authors'."}},
        // bcp's own failure line, or a count of 0 rows from the rows copied out, and exit 0.
        {"exit 0 after bcp's own failure line", in + "| bcp copy in failed\n" + rest,
         {"Error: bcp-in *** pubs3.dbo.authors: bcp in reported errors", "Error: bcp-in *** bcp copy in failed"}},
        {"exit 0, no row of the file copied in",
         "[bcp]\nmatch pubs2.dbo.authors out\n> a row\n| 1 rows copied.\n" + in + "| 0 rows copied.\n" + rest,
         {"Error: bcp-in *** pubs3.dbo.authors: bcp in reported errors",
          "Error: bcp-in *** 0 rows copied from a data file of 6 bytes"}},
        {"copy out exit 0, a read refused on the console",
         "[bcp]\nmatch pubs2.dbo.authors out\nmsg 1105 17 2 Can't allocate space in tempdb.\n" + rest,
         {"Error: bcp-out*** pubs2.dbo.authors: bcp out reported errors, nothing loaded",
          "Error: bcp-out*** Msg 1105, Level 17, State 2:", "Error: bcp-out*** Server 'SRC', Line 1:",
          "Error: bcp-out*** Can't allocate space in tempdb."}},
        {"copy out exit 1, login failed on the console",
         "[bcp]\nmatch pubs2.dbo.authors out\npassword another\n" + rest,
         {"Error: bcp-out*** pubs2.dbo.authors: bcp out failed (exit code 1), nothing loaded",
          "Error: bcp-out*** MSG 4002, LEVEL 14, STATE 1:", "Error: bcp-out*** SERVER 'SRC', LINE 1:",
          "Error: bcp-out*** LOGIN FAILED.", "Error: bcp-out*** CT-LIBRARY ERROR:",
          "Error: bcp-out*** \tCT_CONNECT(): PROTOCOL SPECIFIC LAYER: EXTERNAL ERROR: THE ATTEMPT TO "
          "CONNECT TO "
          "THE SERVER FAILED."}},
    };
    for (const Case& c : cases) {
        clientstandin::StandinFixture clients(c.scenario);
        BcpTrace trace(dir_ / "bcp");
        const BulkCopyResult r = RunBulkCopy(Request(), trace, nullptr, nullptr, nullptr);
        EXPECT_EQ(r.paneLines, c.pane) << c.name;
        EXPECT_EQ(r.failed, !c.pane.empty()) << c.name;
        EXPECT_EQ(r.loaded, c.pane.empty()) << c.name;
    }
}

// A bcp that never reached its server (FreeTDS's msgno 20009, no server message): the pane's first
// line, which the run's list of failures takes, names the server and the address its entry gives.
// FreeTDS's own freebcp against a closed loopback port copies out; the stand-in saying what freebcp
// says there copies in.
TEST_F(BulkCopyRunTest, ACopyThatReachesNoServerNamesItAndItsAddress) {
    const UnreachedAseEntries entries({"SRC", "TGT"});
    {
        clientstandin::StandinFixture clients(
            "[bcp]\nmatch pubs3.dbo.authors in\n| Msg 20009, Level 9\n"
            "| Unable to connect: Adaptive Server is unavailable or does not exist (TGT)\n"
            "| Can't connect to server \"TGT\".\nexit 1\n[bcp]\n| 23 rows copied.\n");
        BcpTrace trace(dir_ / "bcp");
        const BulkCopyResult r = RunBulkCopy(Request(), trace, nullptr, nullptr, nullptr);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.paneLines, (Lines{"Error: bcp-in *** " + entries.Named("TGT") +
                                          ": pubs3.dbo.authors: bcp in failed (exit code 1)",
                                      "Error: bcp-in *** MSG 20009, LEVEL 9",
                                      "Error: bcp-in *** UNABLE TO CONNECT: ADAPTIVE SERVER IS UNAVAILABLE "
                                      "OR DOES NOT EXIST (TGT)",
                                      "Error: bcp-in *** CAN'T CONNECT TO SERVER \"TGT\"."}));
    }
    if (!std::filesystem::exists("/usr/bin/freebcp")) GTEST_SKIP() << "FreeTDS's freebcp is not installed";
    BulkCopyRequest request = Request();
    request.program = "/usr/bin/freebcp";
    BcpTrace trace(dir_ / "bcp");
    const BulkCopyResult r = RunBulkCopy(request, trace, nullptr, nullptr, nullptr);
    EXPECT_TRUE(r.failed);
    EXPECT_FALSE(r.loaded);
    ASSERT_FALSE(r.paneLines.empty());
    EXPECT_EQ(r.paneLines.front(), "Error: bcp-out*** " + entries.Named("SRC") +
                                       ": pubs2.dbo.authors: bcp out failed (exit code 1), nothing loaded");
    EXPECT_NE(
        std::find(
            r.paneLines.begin(), r.paneLines.end(),
            "Error: bcp-out*** UNABLE TO CONNECT: ADAPTIVE SERVER IS UNAVAILABLE OR DOES NOT EXIST (SRC)"),
        r.paneLines.end())
        << r.paneLines.back();
}

// A reload of a table the copy emptied first that the server refuses (exit 0, Msg 1105 log full):
// the rows the target lost are reported with the table's name, whatever the retry did.
TEST_F(BulkCopyRunTest, ARefusedReloadOfAnEmptiedTableReportsTheRowsLost) {
    clientstandin::StandinFixture clients(
        "[bcp]\nmatch pubs3.dbo.systypes in\nmsg 1105 17 4 Can't allocate space for object 'syslogs'.\n"
        "[bcp]\n| 23 rows copied.\n");
    for (const std::optional<long long> left : {std::optional<long long>(0), std::optional<long long>(5),
                                                 std::optional<long long>()}) {
        BulkCopyRequest request = Request();
        request.table = {"dbo", "systypes", false, false};
        request.systemPhase = true;
        request.reloadsEmptiedTable = true;
        int emptied = 0;
        BcpTrace trace(dir_ / "bcp");
        const BulkCopyResult r = RunBulkCopy(
            request, trace,
            [&] {
                ++emptied;
                return true;
            },
            [&] { return left; }, nullptr);
        EXPECT_EQ(emptied, 1);
        EXPECT_TRUE(r.failed);
        EXPECT_FALSE(r.loaded);
        ASSERT_FALSE(r.paneLines.empty());
        const std::string lost = !left ? "its rows are lost" : std::to_string(23 - *left) + " of 23 rows lost";
        EXPECT_EQ(r.paneLines.front(),
                  "Error: bcp-in *** pubs3.dbo.systypes: emptied for the load, which failed: " + lost);
        EXPECT_NE(std::find(r.paneLines.begin(), r.paneLines.end(),
                            "Error: bcp-in *** Can't allocate space for object 'syslogs'."),
                  r.paneLines.end());
    }
}

TEST_F(BulkCopyRunTest, AMissingProgramIsReported) {
    BulkCopyRequest req = Request();
    req.program = dir_ / "nosuch-bcp";
    BcpTrace trace(dir_ / "bcp");
    const BulkCopyResult r = RunBulkCopy(req, trace, nullptr, nullptr, nullptr);
    ASSERT_EQ(r.paneLines.size(), 1u);
    EXPECT_EQ(r.paneLines[0].rfind("Error: bcp not started: Unable to Execute: ", 0), 0u) << r.paneLines[0];
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(trace.lines.size(), 1u);
}

TEST_F(BulkCopyRunTest, AHangIsCancelled) {
    clientstandin::StandinFixture clients("[bcp]\nhang\n");
    std::atomic<bool> cancel{false};
    // Cancel once the client has logged its start: on a loaded machine it may
    // take longer than any fixed delay to get there.
    std::thread stopper([&] {
        WaitFor([&] { return !clients.Log().empty(); }, std::chrono::seconds(20));
        cancel = true;
    });
    BcpTrace trace(dir_ / "bcp");
    const BulkCopyResult r = RunBulkCopy(Request(), trace, nullptr, nullptr, &cancel);
    stopper.join();
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(clients.Log().size(), 1u);
}

// A cancel right after the target's table was emptied: the load still runs (the table would stay
// empty), and the copy reports the cancel so that the run stops after it. A table not emptied first
// is not loaded once cancelled.
TEST_F(BulkCopyRunTest, ACancelAfterTheTableWasEmptiedLetsItsReloadRunToItsEnd) {
    for (const bool emptied : {true, false}) {
        clientstandin::StandinFixture clients("[bcp]\n| 23 rows copied.\n");
        BcpTrace trace(dir_ / "bcp");
        std::atomic<bool> cancel{false};
        BulkCopyRequest request = Request();
        request.reloadsEmptiedTable = emptied;
        const BulkCopyResult r = RunBulkCopy(
            request, trace,
            [&] {
                cancel = true;
                return true;
            },
            nullptr, &cancel);
        EXPECT_TRUE(r.cancelled) << emptied;
        EXPECT_EQ(r.loaded, emptied);
        ASSERT_EQ(clients.Log().size(), emptied ? 2u : 1u);
        if (emptied) EXPECT_NE(std::find(clients.Log()[1].args.begin(), clients.Log()[1].args.end(), "in"),
                               clients.Log()[1].args.end());
    }
}

TEST(HostileBcpNames, LongNamesGoWholeAndKeepFilesOfTheirOwn) {
    ASSERT_EQ(hostile::kTable255.size(), 255u);
    std::string twin = hostile::kTable255;
    twin.back() = twin.back() == 'x' ? 'y' : 'x';
    const BcpLogin src{"SRC", "sa", "s3cret"};
    const Lines out = BcpOutInvocation("bcp", src, "pubs2", {"dbo", hostile::kTable255, false, false}).args;
    EXPECT_EQ(out[0], "pubs2.dbo." + hostile::kTable255);
    EXPECT_NE(BcpDataFile(hostile::kTable255), BcpDataFile(twin));
    TempDir dir("velmora-bcpname-");
    for (const std::string& name : {hostile::kTable255, twin, hostile::Padded("t", 243)}) {
        const std::string file = BcpDataFile(name);
        EXPECT_LE(file.size() + std::string(".out.err").size(), 255u) << file;
        EXPECT_TRUE(WriteFileAtomic(dir / (file + ".out.err"), "x").ok()) << file;
    }
    // Names that fit stay as they are.
    EXPECT_EQ(BcpDataFile(hostile::Padded("t", 243)), hostile::Padded("t", 243) + ".bcp");
    // Reserved words: ASE's bcp takes none; freebcp reads them delimited for the server's version.
    EXPECT_TRUE(BcpOutInvocation("bcp", src, "key", {"user", "order", false, false}).args.empty());
    EXPECT_EQ(BcpOutInvocation("freebcp", src, "key", {"user", "order", false, false}, 150).args[0],
              "[key].[user].[order]");
    const Lines old = BcpOutInvocation("freebcp", src, "key", {"user", "order", false, false}, 125).args;
    EXPECT_EQ(Lines(old.begin(), old.begin() + 7),
              (Lines{"\"key\".\"user\".\"order\"", "out", "order.bcp", "-Usa", "-SSRC", "-O",
                     "set quoted_identifier on"}));
}

// A table ASE's bcp would cut or misread on either side is said before any copy runs: nothing is
// copied out that could not be loaded.
TEST_F(BulkCopyRunTest, ANameBcpCannotReadRunsNothing) {
    struct Case {
        std::string source, target, table, firstLine;
    };
    const Case cases[] = {
        {"pubs2", "pubs3", "order details",
         "Error: bcp-out*** bcp cannot name the table pubs2.dbo.order details: 'order details' would need "
         "delimiting, which ASE's bcp does not read"},
        {"pubs2", "key", "authors",
         "Error: bcp-in *** bcp cannot name the table key.dbo.authors: 'key' would need delimiting, which "
         "ASE's bcp does not read"},
    };
    for (const Case& c : cases) {
        clientstandin::StandinFixture clients("[bcp]\n| 23 rows copied.\n");
        BulkCopyRequest r = Request();
        r.sourceDatabase = c.source;
        r.targetDatabase = c.target;
        r.table.table = c.table;
        r.sourceVersion = r.targetVersion = 150;
        BcpTrace trace(dir_ / "bcp");
        const BulkCopyResult result = RunBulkCopy(r, trace, nullptr, nullptr, nullptr);
        EXPECT_TRUE(result.failed) << c.table;
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(result.paneLines, Lines{c.firstLine});
        EXPECT_TRUE(clients.Log().empty());
    }
}

// A read refused on either side: the source's leaves a data file of another owner's table of the same
// name in the folder, which must not be loaded; the target's is reported.
TEST_F(BulkCopyRunTest, ARefusedReadLoadsNothingAndIsReported) {
    struct Case {
        const char* name;
        const char* scenario;
        size_t runs;
        std::string firstLine;
    };
    const std::vector<Case> cases = {
        {"source",
         "[bcp]\nmatch s3cret\n! Msg 229, Level 14, State 1:\n! SELECT permission denied on object orders\n"
         "exit 1\nnooutput\n[bcp]\n| 5 rows copied.\n",
         1, "Error: bcp-out*** pubs2.fred.orders: bcp out failed (exit code 1), nothing loaded"},
        {"target",
         "[bcp]\nmatch t;pw\n! Msg 229, Level 14, State 1:\n! INSERT permission denied\nexit 1\n"
         "[bcp]\n| 5 rows copied.\n",
         2, "Error: bcp-in *** pubs3.fred.orders: bcp in failed (exit code 1)"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileAtomic(dir_ / "orders.bcp", "dbo's rows\n").ok());
        clientstandin::StandinFixture clients(c.scenario);
        BulkCopyRequest r = Request();
        r.target.password = "t;pw";
        r.table = {"fred", "orders", false, false};
        r.expectedRows = 5;
        BcpTrace trace(dir_ / "bcp");
        const BulkCopyResult result = RunBulkCopy(r, trace, nullptr, nullptr, nullptr);
        EXPECT_FALSE(result.loaded) << c.name;
        ASSERT_FALSE(result.paneLines.empty()) << c.name;
        EXPECT_EQ(result.paneLines.front(), c.firstLine) << c.name;
        const auto log = clients.Log();
        ASSERT_EQ(log.size(), c.runs) << c.name;
        EXPECT_EQ(log.front().args[1], "out");
        // The other owner's rows never reach this table.
        for (const auto& run : log) {
            const auto file = run.File("orders.bcp");
            if (file)
                EXPECT_TRUE(std::find(file->begin(), file->end(), "dbo's rows") == file->end()) << c.name;
        }
    }
}

TEST(HostileNamesSql, ReservedDatabaseNamesInTheSettingsAndOptions) {
    EXPECT_EQ(PrepareTargetSql("order", 0),
              (Lines{"use master", "exec sp_configure 'allow updates',1",
                     "exec sp_dboption 'order','select into/bulkcopy',true",
                     "exec sp_dboption 'order','trunc log on chkpt',true", "use [order]", "checkpoint "}));
    EXPECT_EQ(TargetSettingsSql("user").back(), "from master..sysdatabases d where d.name = 'user'");
    EXPECT_EQ(SetDbOptionSql("SYB", "select", "dbo use only", true),
              (Lines{"use master", "go", "sp_dboption 'select','dbo use only',true", "go", "use [select]",
                     "go", "checkpoint"}));
    EXPECT_EQ(SetDbOptionSql("SQL", hostile::Padded("db_", 128), "read only", false)[4],
              "use " + hostile::Padded("db_", 128));
}

// Source database "select", target "key"; the owner "user" holds a table "order" with the columns
// "key" and "select", and dbo a table of 255 characters whose rows the source refuses to read. The
// target refuses to count user.order.

}  // namespace
