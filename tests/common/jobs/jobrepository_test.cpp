// The job repository runner on a real brisajob.sdb made by velmora-newrepo, and on the stub driver
// as ASE, SQL Server and Oracle repositories behind a data source name.
#include "common/jobs/jobrepository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "common/jobs/reposql.h"
#include "common/odbc/odbc.h"
#include "platform/process/process.h"
#include "platform/process/workers.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"
#include "tests/support/waitfor.h"

using Lines = std::vector<std::string>;

namespace {

size_t Count(const Lines& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

class FileRepositoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ProcessLaunch launch;
        launch.program = std::string(VELMORA_BIN) + "/velmora-newrepo";
        launch.args = {dir_ / "brisajob.sdb", "BRISABASE"};
        const ProcessResult made = RunProcess(launch);
        ASSERT_TRUE(made.status.ok() && made.exitCode == 0);
        JobRepoSettings settings;
        settings.record.type = "BRISABASE";
        settings.installDir = dir_.path();
        settings.program = std::string(VELMORA_BIN) + "/kvosql";
        repo_ = std::make_unique<JobRepository>(settings);
    }
    Lines Run(const Lines& batch, bool select = false) {
        RepoAnswer a = repo_->Run(batch, select);
        EXPECT_TRUE(a.status.ok()) << a.status.message();
        return a.lines;
    }

    TempDir dir_{"jobrepo"};
    std::unique_ptr<JobRepository> repo_;
};

}  // namespace

TEST_F(FileRepositoryTest, RunsTheJobTablesThroughTheEngine) {
    EXPECT_EQ(
        Run({"insert into qj_hosts values (\"Unix\",", "\"h1\",\"root\",\"pw\",\"12/15/2026 07:00:00\")"}),
        Lines{"Rows Affected: 1"});
    const Lines rows = Run({"select * from qj_hosts where type=\"Unix\""}, true);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "type~name~login~host_pass~created");
    EXPECT_EQ(DataLines(rows), Lines{"Unix~h1~root~pw~12/15/2026 07:00:00"});
    // "where 1=1" holds for every row; the update echoes the old row, which the window drops.
    const Lines updated = Run({"update qj_hosts", "set login=\"admin\"", "where 1=1"});
    EXPECT_EQ(updated.size(), 2u);
    EXPECT_EQ(WithoutEchoedRows(updated), Lines{"Rows Affected: 1"});
    EXPECT_EQ(WithoutEchoedRows(Run({"delete from qj_hosts", "where type =\"Unix\"", "and name   =\"h1\"",
                                     "and login  =\"admin\""})),
              Lines{"Rows Affected: 1"});
    EXPECT_EQ(DataLines(Run({"select * from qj_hosts "}, true)), Lines{});
    // A row wider than the engine's record is refused with its own line.
    const Lines wide = Run(
        {"insert into qj_hosts values (\"Unix\",\"" + std::string(41, 'n') + "\",\"root\",\"pw\",\"x\")"});
    EXPECT_NE(wide[0].find("exceeds limit"), std::string::npos) << wide[0];
}

TEST_F(FileRepositoryTest, TheRepoAnswerIsTheRecord) {
    RepoRecord r;
    ASSERT_TRUE(ReadRepoRecord(Run({"repo"}), r).ok());
    EXPECT_EQ(r.type, "BRISABASE");
    EXPECT_EQ(r.line.rfind("~BRISABASE~~~~~~~", 0), 0u);
    // A missing store answers with the engine's line, which is no answer: the run failed, saying so.
    RepoAnswer missing = repo_->RunFile("nothere.sdb", {"repo"});
    ASSERT_FALSE(missing.status.ok());
    EXPECT_NE(missing.status.message().find("Database <nothere.sdb> is missing..."), std::string::npos)
        << missing.status.message();
    EXPECT_TRUE(missing.lines.empty());
}

TEST_F(FileRepositoryTest, ANewJobIdIsAboveEveryTableHoldingOne) {
    Run(
        {"insert into qj_procs values "
         "(1,\"SYBASE\",\"S1\",\"AUDITING\",\"a\",\"Y\",\"A\",\"ALL\",\"->ALL\",\"x\",1,\".htm\")"});
    Run(
        {"insert into qj_procs values "
         "(2,\"SYBASE\",\"S1\",\"AUDITING\",\"b\",\"Y\",\"A\",\"ALL\",\"->ALL\",\"x\",1,\".htm\")"});
    Run(
        {"insert into qj_schs values (2,\"D\",\"0 1 2 3 4 5 "
         "6\",\"00:00:00\",\"23:59:00\",1,\"00:00:00\",\"*\",0,\"x\")"});
    Run({"delete from qj_procs", "where jobid =2"});
    long long most = 0;
    for (const std::string& table : JobIdTables())
        most = std::max(most, HighestJobId(DataLines(Run({JobIdStatement("BRISABASE", table)}, true))));
    // qj_procs alone would give 1, and job 3... would inherit job 2's schedule as job 2.
    EXPECT_EQ(most, 2);
}

namespace {

struct KindCase {
    std::string kind;
    std::string driver;
    Lines expected;  // the statements the stub receives for one select
};

class ServerRepositoryTest : public ::testing::TestWithParam<KindCase> {
  protected:
    ServerRepositoryTest() : stub_({GetParam().driver}) {
        stub_.AddDataSource("jobdsn", GetParam().driver);
        stub_.WriteScript(R"(
match regex ^use
end
match prefix select max(jobid)
  columns INT
  row \N
end
match prefix select * from qj_hosts
  columns type VARCHAR(10) | name VARCHAR(40) | login VARCHAR(30)
  row Unix | h1 | \N
end
match prefix select * from qj_notis
  columns jobid INT | subject VARCHAR(80) | attach VARCHAR(1)
  row 1 | Nightly dump ~ pubs2 | F
end
match prefix select resultstr
  columns jobid INT | resultstr VARCHAR(150)
  row 4 | USERS~1000~200~80~4000
end
match prefix insert
  rowcount 1
end
match prefix update
  error 42000 102 [FreeTDS][SQL Server]Incorrect syntax near 'x'.
end
match prefix delete
  sleep 30000
  rowcount 1
end
)");
        MakeRepository();
    }
    void MakeRepository(std::chrono::milliseconds bound = std::chrono::milliseconds(60000)) {
        JobRepoSettings settings;
        settings.record = {"", GetParam().kind, "jobdsn", "jobdb", "sa", "pw"};
        settings.engineTimeout = bound;
        settings.cancelGrace = std::chrono::milliseconds(500);
        repo_ = std::make_unique<JobRepository>(settings);
    }
    int Connects() const {
        int connects = 0;
        for (const odbcstub::LogEntry& e : stub_.Log()) connects += e.kind == "CONNECT";
        return connects;
    }
    odbcstub::StubFixture stub_;
    std::unique_ptr<JobRepository> repo_;
};

}  // namespace

// A job repository on a server is reached through its data source with its kind's login: an ASE's
// asks for password encryption as every other ASE login does.
TEST(RepoConnectionString, NamesTheKindsLoginSettings) {
    struct Case {
        const char* type;
        const char* expected;
    } cases[] = {
        {"SYBASE", "DSN=job dsn;UID=sa;PWD={p;w};TDS_Version=5.0;Encryption=request"},
        {"SQLSERVER", "DSN=job dsn;UID=sa;PWD={p;w};TDS_Version=7.4"},
        {"ORACLE", "DSN=job dsn;UID=sa;PWD={p;w}"},
    };
    for (const Case& c : cases) {
        RepoRecord record;
        record.type = c.type;
        record.alias = "job dsn";
        record.user = "sa";
        record.password = "p;w";
        EXPECT_EQ(RepoConnectionString(record), c.expected) << c.type;
    }
}

TEST_P(ServerRepositoryTest, RunsOverOneKeptConnection) {
    RepoAnswer rows =
        repo_->Run({"select * from qj_hosts ", "where type=" + RepoText(GetParam().kind, "Unix")}, true);
    ASSERT_TRUE(rows.status.ok()) << rows.status.message();
    EXPECT_EQ(rows.lines, (Lines{"type~name~login", "Unix~h1~"}));
    RepoAnswer max = repo_->Run({JobIdStatement(GetParam().kind, "qj_procs")}, true);
    ASSERT_TRUE(max.status.ok());
    EXPECT_EQ(HighestJobId(DataLines(max.lines)), 0);  // NULL of an empty table
    RepoAnswer added = repo_->Run({"insert into qj_notis values (1,", "'a')"}, false);
    EXPECT_EQ(added.lines, Lines{"Rows Affected: 1"});
    EXPECT_EQ(stub_.Statements(), GetParam().expected);
    int connects = 0;
    for (const odbcstub::LogEntry& e : stub_.Log()) connects += e.kind == "CONNECT";
    EXPECT_EQ(connects, 1);
    EXPECT_NE(stub_.ConnectionStrings().at(0).find("DSN=jobdsn;UID=sa;PWD=pw"), std::string::npos);

    RepoAnswer refused = repo_->Run({"update qj_procs", "set x=1"}, false);
    EXPECT_FALSE(refused.status.ok());
    EXPECT_EQ(refused.status.message(), "Incorrect syntax near 'x'.");
    EXPECT_TRUE(refused.lines.empty());
}

// A value holding "~" (stored before entry refused it, or by hand) would come back in pieces, every
// later value of its row under the wrong column: the answer is refused, saying where.
TEST_P(ServerRepositoryTest, AStoredValueHoldingTheSeparatorIsNeverReadInPieces) {
    const RepoAnswer read = repo_->Run({"select * from qj_notis"}, true);
    EXPECT_FALSE(read.status.ok());
    EXPECT_EQ(read.status.message(),
              "The job repository holds a \"~\" in column subject of row 1 of the answer, which cannot be "
              "read back whole; change it in the repository");
    EXPECT_TRUE(read.lines.empty());
    // A row's last value is read as the rest of its line: a report line keeps its fields there.
    const RepoAnswer report = repo_->Run({"select resultstr from qj_hist_details"}, true);
    ASSERT_TRUE(report.status.ok()) << report.status.message();
    EXPECT_EQ(report.lines, (Lines{"jobid~resultstr", "4~USERS~1000~200~80~4000"}));
}

// The server would answer the delete after half a minute, a success: a failed, cancelled answer is
// the cancel's.
TEST_P(ServerRepositoryTest, ACancelEndsAHeldStatement) {
    OdbcCancel cancel;
    std::thread stopper([&] {
        WaitFor([&] { return Count(stub_.Statements(), "delete from qj_hists\r\nwhere jobid=1") > 0; },
                std::chrono::seconds(60));
        cancel.Cancel();
    });
    RepoAnswer a = repo_->Run({"delete from qj_hists", "where jobid=1"}, false, {nullptr, &cancel});
    stopper.join();
    EXPECT_FALSE(a.status.ok());
    EXPECT_TRUE(a.cancelled);
}

TEST_P(ServerRepositoryTest, ALostLinkIsOpenedAgainByTheNextRun) {
    // The link breaks: ASE and SQL Server see it at their "use", Oracle at the statement.
    stub_.WriteScript(R"(
match regex ^use
  error 08S01 0 [FreeTDS][SQL Server]Communication link failure
end
match any
  error 08S01 0 [Oracle][ODBC]Communication link failure
end
)");
    const RepoAnswer broken = repo_->Run({"select * from qj_hosts"}, true);
    EXPECT_FALSE(broken.status.ok());
    EXPECT_EQ(broken.state, "08S01");
    // The server is back: the next run opens a new link and gets its rows.
    stub_.WriteScript(R"(
match regex ^use
end
match prefix select * from qj_hosts
  columns name VARCHAR(40)
  row h1
end
)");
    const RepoAnswer again = repo_->Run({"select * from qj_hosts"}, true);
    ASSERT_TRUE(again.status.ok()) << again.status.message();
    EXPECT_EQ(again.lines, (Lines{"name", "h1"}));
    EXPECT_EQ(Connects(), 2);
}

TEST_P(ServerRepositoryTest, AStatementPastItsBoundIsCancelledAndTheLinkOpenedAgain) {
    MakeRepository(std::chrono::milliseconds(1000));
    // The server answers after half a minute, a success: the failure is the bound's.
    const RepoAnswer slow = repo_->Run({"delete from qj_hists", "where jobid=1"}, false);
    EXPECT_FALSE(slow.status.ok());
    EXPECT_FALSE(slow.cancelled);
    EXPECT_EQ(slow.status.message(), "The job repository did not answer within 1 s");
    const RepoAnswer next = repo_->Run({"insert into qj_notis values (1,", "'a')"}, false);
    ASSERT_TRUE(next.status.ok()) << next.status.message();
    EXPECT_EQ(Connects(), 2);
}

// A server that answers neither the statement nor its cancel: past the bound and the grace the call
// is left with its connection, and the next run opens a new one.
TEST_P(ServerRepositoryTest, AStatementTheServerHoldsPastItsCancelIsLeftWithItsConnection) {
    const std::string release = stub_.dir() + "/release";
    stub_.WriteScript("match regex ^use\nend\nmatch prefix delete\n  hold " + release +
                      "\n  rowcount 1\nend\nmatch prefix insert\n  rowcount 1\nend\n");
    std::atomic<bool> stop{false};
    for (const bool stopped : {false, true}) {
        // Past a bound of 1 s, or at a stop long before a bound of a minute.
        MakeRepository(std::chrono::milliseconds(stopped ? 60000 : 1000));
        auto held = std::async(std::launch::async, [&] {
            return repo_->Run({"delete from qj_hists", "where jobid=1"}, false,
                              {stopped ? &stop : nullptr, nullptr});
        });
        if (stopped) {
            ASSERT_TRUE(WaitFor(
                [&] { return Count(stub_.Statements(), "delete from qj_hists\r\nwhere jobid=1") == 2; },
                std::chrono::seconds(60)));
            stop = true;
        }
        // A guard against the old endless wait, far beyond the bound and the grace.
        ASSERT_EQ(held.wait_for(std::chrono::seconds(120)), std::future_status::ready) << stopped;
        const RepoAnswer a = held.get();
        EXPECT_FALSE(a.status.ok());
        EXPECT_EQ(a.cancelled, stopped);
        EXPECT_EQ(a.status.message(), stopped
                                          ? "Cancelled"
                                          : "The job repository did not answer within 1 s; its connection "
                                            "was given up");
        const RepoAnswer next = repo_->Run({"insert into qj_notis values (1,", "'a')"}, false);
        ASSERT_TRUE(next.status.ok()) << next.status.message();
    }
    EXPECT_EQ(Connects(), 4);
    // The server answers at last: the calls left behind end and free what they hold.
    stub_.WriteFile("release", "");
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));
}

TEST_P(ServerRepositoryTest, AStopFlagEndsAStatementOnTheServer) {
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        WaitFor([&] { return Count(stub_.Statements(), "delete from qj_hists\r\nwhere jobid=1") > 0; },
                std::chrono::seconds(60));
        stop = true;
    });
    const RepoAnswer a = repo_->Run({"delete from qj_hists", "where jobid=1"}, false, {&stop, nullptr});
    stopper.join();
    EXPECT_FALSE(a.status.ok());
    EXPECT_TRUE(a.cancelled);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ServerRepositoryTest,
    ::testing::Values(KindCase{"SYBASE",
                               "Adaptive Server Enterprise",
                               {"use jobdb", "select * from qj_hosts \r\nwhere type=\"Unix\"", "use jobdb",
                                "select max(jobid) from qj_procs", "use jobdb",
                                "insert into qj_notis values (1,\r\n'a')"}},
                      KindCase{"SQLSERVER",
                               "SQL Server",
                               {"use jobdb", "select * from qj_hosts \r\nwhere type='Unix'", "use jobdb",
                                "select max(jobid) from qj_procs", "use jobdb",
                                "insert into qj_notis values (1,\r\n'a')"}},
                      KindCase{
                          "ORACLE",
                          "Oracle in XE",
                          {"select * from qj_hosts \r\nwhere type='Unix'",
                           "select max(jobid) from qj_procs", "insert into qj_notis values (1,\r\n'a')"}}),
    [](const auto& info) { return info.param.kind; });
