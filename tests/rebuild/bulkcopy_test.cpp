// The rebuild's bcp copy: argument vectors without a password, batch sizes, error-file lines, the
// space and settings SQL, and runs of the bcp stand-in (password on standard input, the empty-load
// retry, error files, a missing program, a hang).
#include "rebuild/bulkcopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "platform/files/files.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

TEST(BcpArgs, OutAndInWithoutPassword) {
    const BcpLogin src{"SRC", "sa", "s3cret"}, tgt{"TGT", "sb", "t;pw"};
    BulkCopyTableSpec t{"fred", "orders", true, true};
    ClientInvocation out = BcpOutInvocation("/opt/ase/bin/bcp", src, "pubs2", t);
    EXPECT_EQ(out.args, (Lines{"pubs2.fred.orders", "out", "orders.bcp", "-Usa", "-SSRC", "-n", "-T",
                               "2147483647", "-e", "orders.bcp.out.err", "-E"}));
    EXPECT_EQ(out.stdinText, "s3cret\n");
    ClientInvocation in = BcpInInvocation("/opt/ase/bin/bcp", tgt, "new db", t, 2048, 30);
    EXPECT_EQ(in.args, (Lines{"new db.fred.orders", "in", "orders.bcp", "-Usb", "-STGT", "-n", "-T",
                              "2147483647", "-E", "-A", "2048", "-b", "30", "-e", "orders.bcp.in.err"}));
    EXPECT_EQ(in.stdinText, "t;pw\n");
    BulkCopyTableSpec plain{"dbo", "syscolumns", false, false};
    EXPECT_EQ(BcpOutInvocation("bcp", src, "db", plain).args[0], "db.dbo.syscolumns_v2");
    EXPECT_FALSE(BcpLoadsBack("syscolumns"));
    EXPECT_TRUE(BcpLoadsBack("sysprotects"));
    const Lines small = BcpInInvocation("bcp", tgt, "db", {"dbo", "../x", false, false}, 512, 0).args;
    EXPECT_EQ(small, (Lines{"db.dbo.../x", "in", ".._x.bcp", "-Usb", "-STGT", "-n", "-b", "1", "-e",
                            ".._x.bcp.in.err"}));
    for (const auto& a : {out.args, in.args}) {
        for (const std::string& w : a) EXPECT_EQ(w.find("-P"), std::string::npos) << w;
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
        (Lines{"select convert(int,sum(curunreservedpgs(b.dbid, b.lstart,0))*(@@maxpagesize/1024.)/1024)",
               "from master.dbo.sysdatabases a, master.dbo.sysusages b",
               "where a.dbid = b.dbid and b.segmap <> 4", "and a.name = 'o''db'"}));
    EXPECT_EQ(PrepareTargetSql("new db"), (Lines{"use master", "exec sp_configure 'allow updates',1",
                                                 "exec sp_dboption 'new db','select into/bulkcopy',true",
                                                 "exec sp_dboption 'new db','trunc log on chkpt',true",
                                                 "use [new db]", "checkpoint "}));
    const auto old = ReadTargetSettings({{"0", "4", "0"}});
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(RestoreTargetSql("t", *old)[1], "exec sp_configure 'allow updates',0");
    EXPECT_EQ(RestoreTargetSql("t", *old)[2], "exec sp_dboption 't','select into/bulkcopy',true");
    EXPECT_EQ(RestoreTargetSql("t", *old)[3], "exec sp_dboption 't','trunc log on chkpt',false");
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
    Lines trace{"earlier PWD=pw;"};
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
        "[bcp]\n| done\n! row 3: Msg 2601, Level 14: duplicate\n! more\n");
    Lines trace;
    const BulkCopyResult r = RunBulkCopy(Request(), trace, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.paneLines,
              (Lines{"Error: bcp-in *** ROW 3: MSG 2601, LEVEL 14: DUPLICATE", "Error: bcp-in *** MORE"}));
    EXPECT_FALSE(r.loaded);
    EXPECT_TRUE(FileExists(dir_ / "authors.bcp.in.err"));
}

TEST_F(BulkCopyRunTest, AMissingProgramIsReported) {
    BulkCopyRequest req = Request();
    req.program = dir_ / "nosuch-bcp";
    Lines trace;
    const BulkCopyResult r = RunBulkCopy(req, trace, nullptr, nullptr, nullptr);
    ASSERT_EQ(r.paneLines.size(), 1u);
    EXPECT_EQ(r.paneLines[0].rfind("Error: bcp not started: Unable to Execute: ", 0), 0u) << r.paneLines[0];
    EXPECT_EQ(trace.size(), 1u);
}

TEST_F(BulkCopyRunTest, AHangIsCancelled) {
    clientstandin::StandinFixture clients("[bcp]\nhang\n");
    std::atomic<bool> cancel{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    Lines trace;
    const BulkCopyResult r = RunBulkCopy(Request(), trace, nullptr, nullptr, &cancel);
    stopper.join();
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(clients.Log().size(), 1u);
}

}  // namespace
