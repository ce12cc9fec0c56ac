// The callers' runner against the real kvosql, and against stand-in engines that misbehave.
#include "common/kvo/kvorunner.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/kvo/kvovalues.h"
#include "common/kvo/recordfile.h"
#include "tests/support/kvorun.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

using Lines = std::vector<std::string>;

// kvo_dsns cut to its first two columns.
const Lines kTwoColumnTable = {"create table kvo_dsns", "(", "server\tchar(30)\tnot null,",
                               "dsn\tchar(30)\tnot null", ")"};

class KvoRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        options_.installDir = dir_;
        options_.program = std::string(VELMORA_BIN) + "/kvosql";
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A stand-in engine: a shell script given the same one argument.
    std::string FakeEngine(const std::string& body) const {
        const std::string path = Path("fakekvosql");
        Write("fakekvosql", "#!/bin/sh\nscript=\"${1#*,}\"\n" + body + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    TempDir tmp_{"kvorunner"};
    const std::string dir_ = tmp_.path();
    KvoRunOptions options_;
};

TEST_F(KvoRunnerTest, MainRunReadsTheRegisteredDataSources) {
    ASSERT_TRUE(
        kvo::CreateRepositoryFile(Path("velmora.sdb"), "~SYBASE~s~d~sa~pw~~~14/12/2026 10:00:00").ok());
    KvoResult answer;
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "kvodts9.sql", kTwoColumnTable, options_, answer).ok());
    EXPECT_TRUE(answer.found);
    EXPECT_EQ(answer.lines, Lines{"Rows Affected: 1"});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1)
        << "only the repository: the run removes its work files";

    // The script as the engine got it, kept by a stand-in in front of the real one.
    options_.program = FakeEngine("cp \"$script\" sent.sql; echo \"$1\" > argument; exec " +
                                  std::string(VELMORA_BIN) + "/kvosql \"$@\"");
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "kvodts9.sql",
                          {"insert into kvo_dsns values(\"s1\",\"Rows1\")",
                           "insert into kvo_dsns values(\"s2\",\"d2\")"},
                          options_, answer)
                    .ok());
    EXPECT_EQ(answer.lines, Lines{"Rows Affected: 2"});
    EXPECT_EQ(Read("sent.sql"),
              "insert into kvo_dsns values(\"s1\",\"Rows1\")\r\n"
              "insert into kvo_dsns values(\"s2\",\"d2\")\r\ngo\r\n");
    EXPECT_EQ(Read("argument").rfind("velmora.sdb,kvodts9-" + std::to_string(getpid()) + "-", 0), 0u)
        << Read("argument");
    options_.program = std::string(VELMORA_BIN) + "/kvosql";

    // The main window names the engine "bin\kvosql.exe" below the install directory.
    std::filesystem::create_directory(Path("bin"));
    std::filesystem::create_symlink(std::string(VELMORA_BIN) + "/kvosql", Path("bin/kvosql"));
    KvoRunOptions main = options_;
    main.program = "bin\\kvosql.exe";
    Lines result;
    int status = 1;
    ASSERT_TRUE(RunMainKvoSql({"select * from kvo_dsns "}, result, status, main).ok());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(result, (Lines{"server~dsn", "s1~Rows1", "s2~d2", "Rows Affected: 2"}));
    EXPECT_EQ(KvoResultRows(result), (Lines{"s1~Rows1", "s2~d2"})) << "a value holding Rows is still a row";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 5)
        << "the repository, the stand-in, its two files and bin/";
}

TEST_F(KvoRunnerTest, StaleDoneFileDoesNotEndTheWait) {
    Write("kvo9.sql.done", "");
    Write("kvo9.sql.out", "old answer\r\n");
    options_.program = FakeEngine("printf 'half written\\r\\n' > \"$script.out\"");
    Status s = RunKvoSql("velmora.sdb", "kvo9.sql", {"repo"}, options_);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message(), "Error: kvosql ended without its done file (kvo9.sql); output: half written");
}

// Data-source scripts carry scrambled passwords: private while the engine reads them, and gone
// after the run, a failed one too.
TEST_F(KvoRunnerTest, AFailedRunLeavesNoWorkFile) {
    options_.program = FakeEngine("stat -c %a \"$script\" > mode; echo half > \"$script.out\"; exit 1");
    ASSERT_FALSE(
        RunKvoSql("velmora.sdb", "kvo9.sql", {"insert into kvo_dsns values(\"s1\",\"x7#q\")"}, options_)
            .ok());
    EXPECT_EQ(Read("mode"), "600\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2) << "the stand-in and mode";
}

TEST_F(KvoRunnerTest, WaitIsBoundedAndPumps) {
    options_.program = FakeEngine("printf 'still busy\\r\\n' > \"$script.out\"; exec sleep 30");
    options_.timeout = std::chrono::milliseconds(300);
    int pumped = 0;
    options_.pump = [&] { ++pumped; };
    Status s = RunKvoSql("velmora.sdb", "kvo9.sql", {"repo"}, options_);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message(), "Error: kvosql did not finish within 0.3 s (kvo9.sql); output: still busy");
    EXPECT_GT(pumped, 0);
}

TEST_F(KvoRunnerTest, CancelEndsTheWait) {
    options_.program = FakeEngine("exec sleep 30");
    options_.cancelled = [] { return true; };
    Status s = RunKvoSql("velmora.sdb", "kvo9.sql", {"repo"}, options_);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message(), "Error: kvosql run cancelled (kvo9.sql)");
}

TEST_F(KvoRunnerTest, StartAndSaveFailures) {
    options_.program = Path("no-such-kvosql");
    EXPECT_EQ(RunKvoSql("velmora.sdb", "kvo9.sql", {"repo"}, options_).message(),
              "Velmora Client Not Found...");
    options_.installDir = Path("missing-dir");
    Status s = RunKvoSql("velmora.sdb", "kvo9.sql", {"repo"}, options_);
    EXPECT_EQ(s.message().rfind("Unable to SaveFile: kvo9.sql, Error: ", 0), 0u) << s.message();
}

TEST_F(KvoRunnerTest, MissingRepositoryIsReportedAndTheWaitEnds) {
    Lines result;
    int status = 0;
    const Status s = RunMainKvoSql({"select * from kvo_dsns "}, result, status, options_);
    // The engine's line is no answer of rows: the run failed, saying why.
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("Database <velmora.sdb> is missing..."), std::string::npos) << s.message();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(result.empty());
}

TEST_F(KvoRunnerTest, TheAnswerComesBackAsWritten) {
    ASSERT_TRUE(
        kvo::CreateRepositoryFile(Path("velmora.sdb"), "~SYBASE~s~d~sa~pw~~~14/12/2026 10:00:00").ok());
    KvoResult answer;
    ASSERT_TRUE(
        RunKvoSql("velmora.sdb", "qja9.sql", {"create table t ( a char(9) null )"}, options_, answer).ok());
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "qja9.sql", {"select * from t"}, options_, answer).ok());
    EXPECT_TRUE(answer.found);
    EXPECT_EQ(answer.lines, (Lines{"a", "Rows Affected: 0"}));

    // Long lines and blank lines come back whole, without their line ends.
    const std::string wide(9000, 'w');
    Write("answer", "h~x\r\n" + wide + "~ \r\n\r\n  \nRows Affected: 1\r\n");
    options_.program = FakeEngine("cp answer \"$script.out\"; : > \"$script.done\"");
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "qja9.sql", {"select * from t"}, options_, answer).ok());
    EXPECT_EQ(answer.lines, (Lines{"h~x", wide + "~ ", "", "  ", "Rows Affected: 1"}));

    // An answer is whole or the run failed: one cut before its count line, an empty one, or none
    // beside the done file is never an empty list.
    struct Case {
        const char* name;
        std::string engine, says;
    };
    Write("cut", "h~x\r\nrow one~1\r\n");
    const std::vector<Case> cases = {
        {"cut short", "cp cut \"$script.out\"; : > \"$script.done\"",
         "Error: kvosql's answer ends before its count line (qja9.sql); output: h~x | row one~1"},
        {"empty", ": > \"$script.out\"; : > \"$script.done\"",
         "Error: kvosql's answer ends before its count line (qja9.sql)"},
        {"none", ": > \"$script.done\"", "Error: kvosql left no answer (qja9.sql)"},
        {"unsaved, exit 1", "exit 1",
         "Error: kvosql ended with exit code 1 without its done file (its answer was not saved) (qja9.sql)"},
    };
    for (const Case& c : cases) {
        options_.program = FakeEngine(c.engine);
        const Status s = RunKvoSql("velmora.sdb", "qja9.sql", {"select * from t"}, options_, answer);
        EXPECT_FALSE(s.ok()) << c.name;
        EXPECT_EQ(s.message(), c.says) << c.name;
        EXPECT_FALSE(answer.found) << c.name;
        EXPECT_TRUE(answer.lines.empty()) << c.name;
    }
}

// On a disk with room for the work script but not for the answer (a small tmpfs, filled up), the
// engine writes no done file and the caller gets a failure, never an empty answer.
TEST_F(KvoRunnerTest, AnAnswerTheDiskHasNoRoomForFailsTheRun) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string mnt = Path("small");
    std::filesystem::create_directory(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mnt};
    ASSERT_TRUE(kvo::CreateRepositoryFile(mnt + "/velmora.sdb", "~SYBASE~s~d~sa~pw~~~14/12/2026 10:00:00").ok());
    KvoRunOptions options = options_;
    options.installDir = mnt;
    KvoResult answer;
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "kvo9.sql", kTwoColumnTable, options, answer).ok());
    // Fill the disk page by page, then free one page: the script fits, its answer does not.
    int pages = 0;
    for (;; ++pages) {
        const std::string page = mnt + "/fill" + std::to_string(pages);
        std::ofstream out(page, std::ios::binary);
        out << std::string(4096, 'x');
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(page);
            break;
        }
    }
    ASSERT_GT(pages, 0);
    std::filesystem::remove(mnt + "/fill0");
    const Status s = RunKvoSql("velmora.sdb", "kvo9.sql", {"select * from kvo_dsns"}, options, answer);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("without its done file"), std::string::npos) << s.message();
    EXPECT_FALSE(answer.found);
    EXPECT_TRUE(answer.lines.empty());
}

// A run killed while it writes its files (here by the file size limit, whose signal ends it midway
// through a write) leaves a part of one, the stored passwords or the statements in it: under a name
// the runner removes with the run's files. Reading the repository writes nothing to it.
TEST_F(KvoRunnerTest, ARunKilledWhileItWritesItsFilesLeavesNone) {
    ASSERT_TRUE(
        kvo::CreateRepositoryFile(Path("velmora.sdb"), "~SYBASE~s~d~sa~pw~~~14/12/2026 10:00:00").ok());
    KvoResult answer;
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "kvodts9.sql", kTwoColumnTable, options_, answer).ok());
    Lines inserts, updates;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        inserts.push_back("insert into kvo_dsns values(\"server" + n + "\",\"pw" + n + "\")");
        updates.push_back("update kvo_dsns set dsn = \"pw\" where server = \"none" + n + "\"");
    }
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "kvodts9.sql", inserts, options_, answer).ok());
    const std::string repository = Read("velmora.sdb");
    struct Case {
        const char* what;
        std::string debug;
        Lines statements;
    } cases[] = {
        {"a select's answer of 300 rows", "", {"select * from kvo_dsns"}},
        {"the trace of 300 updates that change no row", " -d", updates},
    };
    for (const Case& c : cases) {
        // 4 KB: the answer of the select is larger, as is the trace of the updates.
        options_.program = FakeEngine("ulimit -f 4; exec " + std::string(VELMORA_BIN) + "/kvosql \"$1\"" + c.debug);
        const Status s = RunKvoSql("velmora.sdb", "kvodts9.sql", c.statements, options_, answer);
        EXPECT_FALSE(s.ok()) << c.what;
        EXPECT_NE(s.message().find("kvosql ended abnormally"), std::string::npos) << c.what << s.message();
        Lines left;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (Lines{"fakekvosql", "velmora.sdb"})) << c.what;
        EXPECT_TRUE(Read("velmora.sdb") == repository) << c.what;
    }
}

// Two programs on one install directory, each making its calls with the same work-script name:
// every call's row is stored exactly once and every call gets its own answer.
TEST_F(KvoRunnerTest, TwoProcessesOnOneInstallDirectoryKeepEveryRow) {
    ASSERT_TRUE(
        kvo::CreateRepositoryFile(Path("velmora.sdb"), "~SYBASE~s~d~sa~pw~~~14/12/2026 10:00:00").ok());
    KvoResult answer;
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "kvomain9.sql", kTwoColumnTable, options_, answer).ok());
    constexpr int kCalls = 40;
    // Each side's count of calls that did not answer its own single row.
    auto side = [&](const std::string& who) {
        int wrong = 0;
        for (int i = 0; i < kCalls; ++i) {
            KvoResult own;
            const Status s = RunKvoSql(
                "velmora.sdb", "kvomain9.sql",
                {"insert into kvo_dsns values(\"" + who + "\",\"" + std::to_string(i) + "\")"}, options_, own);
            if (!s.ok() || own.lines != Lines{"Rows Affected: 1"}) ++wrong;
        }
        return wrong;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(side("child"));
    const int wrongHere = side("parent");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(wrongHere, 0);

    ASSERT_TRUE(RunKvoSql("velmora.sdb", "kvomain9.sql", {"select * from kvo_dsns"}, options_, answer).ok());
    Lines rows = KvoResultRows(answer.lines);
    std::sort(rows.begin(), rows.end());
    Lines expected;
    for (const char* who : {"child", "parent"})
        for (int i = 0; i < kCalls; ++i) expected.push_back(std::string(who) + "~" + std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
}

// A select over several tables repeats its header per table, and its count line counts the rows of
// all: the readers take the later headers out by their form and number, against the real engine.
TEST_F(KvoRunnerTest, ASelectOverSeveralTablesAnswersRowsWithoutTheLaterHeaders) {
    ASSERT_TRUE(
        kvo::CreateRepositoryFile(Path("velmora.sdb"), "~SYBASE~s~d~sa~pw~~~14/12/2026 10:00:00").ok());
    KvoResult answer;
    const Lines setUp = {"create table t1 ( a char(9) null, b char(9) null )", "go",
                         "create table t2 ( a char(9) null, b char(9) null )", "go",
                         "create table t3 ( a char(9) null, b char(9) null )", "go",
                         "insert into t1 values(\"a\",\"b\")", "insert into t1 values(\"x\",\"1\")", "go",
                         "insert into t2 values(\"y\",\"2\")"};
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "qja9.sql", setUp, options_, answer).ok());
    struct Case {
        const char* select;
        Lines rows;  // sorted
    } cases[] = {
        // t1 holds a row that reads as the header; t3 is empty.
        {"select a,b from t1,t2", {"a~b", "x~1", "y~2"}},
        {"select * from t1,t2", {"a~b", "x~1", "y~2"}},
        {"select a,b from t3,t1", {"a~b", "x~1"}},
        {"select a,b from t1,t3,t2", {"a~b", "x~1", "y~2"}},
        {"select b from t1,t2 where b = \"b\"", {"b"}},
        {"select a from t3,t2,t3", {"y"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(RunKvoSql("velmora.sdb", "qja9.sql", {c.select}, options_, answer).ok()) << c.select;
        Lines rows = KvoResultRows(answer.lines);
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows) << c.select;
        // The body is line 0, then the rows.
        const Lines body = KvoAnswerBody(answer.lines);
        ASSERT_FALSE(body.empty()) << c.select;
        EXPECT_EQ(body.front(), answer.lines.front()) << c.select;
        EXPECT_EQ(body.size(), c.rows.size() + 1) << c.select;
    }
}

TEST(KvoReaders, ScanKvoOutputFiltersAndFlags) {
    TempDir tmp("kvoscan");
    const std::string& dir = tmp.path();
    const std::pair<std::string, bool> cases[] = {
        {"~a~b~   \r\nRows Affected: 1\r\n", false},
        {"Msg 208, Level 16, State 1:\r\n", true},
        {"Msg 208, Level 16\r\n", false},
        {"ora-00942: table or view does not exist\r\n", true},
        {"Open Client Message: ct-library error\r\n", true},
        {"login failed.\r\n", true},
        {"error: no such table\r\n", true},
    };
    for (const auto& [text, error] : cases) {
        std::ofstream(dir + "/x9.sql.out", std::ios::binary) << text;
        std::ofstream(dir + "/x9.sql") << "go\n";
        Lines out;
        bool flag = !error;
        ScanKvoOutput("x9.sql", dir, out, flag);
        EXPECT_EQ(flag, error) << text;
        EXPECT_FALSE(std::filesystem::exists(dir + "/x9.sql.out"));
        EXPECT_FALSE(std::filesystem::exists(dir + "/x9.sql"));
    }
    std::ofstream(dir + "/x9.sql.out", std::ios::binary)
        << "~a~b~\r\n-----~-----~\r\n------- --\r\n\r\nc\r\n";
    Lines out;
    bool flag = true;
    ScanKvoOutput("x9.sql", dir, out, flag);
    EXPECT_EQ(out, (Lines{"a~b", "c"}));
}

TEST(KvoReaders, ReadMainOutputLooksForErrorsInTheFirstFiveLines) {
    TempDir tmp("kvomain");
    const std::string& dir = tmp.path();
    Lines result;
    int status = 0;
    std::ofstream(dir + "/m9.sql.out", std::ios::binary) << "1\r\n2\r\n  \r\n4\r\nct_connect(): failed\r\n";
    ReadMainOutput("m9.sql", dir, result, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(result, (Lines{"1", "2", "4", "ct_connect(): failed"}));
    std::ofstream(dir + "/m9.sql.out", std::ios::binary)
        << "1\r\n2\r\n3\r\n4\r\n5\r\nct_connect(): failed\r\n";
    ReadMainOutput("m9.sql", dir, result, status);
    EXPECT_EQ(status, 0);
}

TEST(KvoReaders, Rows) {
    // The count line is the answer's last line in its form; anywhere else, a line is a row.
    EXPECT_EQ(KvoResultRows({"a", "x", "Rows Affected: 1", "Rows Affected: 2"}),
              (Lines{"x", "Rows Affected: 1"}));
    EXPECT_EQ(KvoResultRows({"a", "x", "Rows Affected: 1 or more"}), (Lines{"x", "Rows Affected: 1 or more"}));
    EXPECT_EQ(KvoResultRows({"a", "7"}), Lines{"7"}) << "a count select answers its count";
    EXPECT_EQ(KvoResultRows({"a", "Rows Affected: 0"}), Lines{});
    EXPECT_TRUE(IsKvoCountLine("Rows Affected: 12"));
    for (const char* line : {"Rows Affected: ", "Rows Affected: 1x", "x Rows Affected: 1", "", "42", "s~Rows Affected: 1"})
        EXPECT_FALSE(IsKvoCountLine(line)) << line;
    EXPECT_TRUE(KvoAnswerWhole({"count", "42"}));
    EXPECT_TRUE(KvoAnswerWhole({"a", "Rows Affected: 0"}));
    EXPECT_FALSE(KvoAnswerWhole({"a", "x"}));
    EXPECT_FALSE(KvoAnswerWhole({}));
}

// The rule for names the repository must find again holds on the real engine: a name it lets
// through is found, updated and deleted by a condition. (The engine now also finds the names the rule
// refuses, blanks and parentheses included: the rule is stricter than it needs to be, never looser.)
TEST_F(KvoRunnerTest, ConditionValuesTheRuleAcceptsAreFoundAgain) {
    const std::string names[] = {"prod1", "PROD_1.db-x",
                                 "Gr\xC3\xB6\xC3\x9F"
                                 "e",
                                 "tab\tx", "x=y", "a,b", "50%", "o'brien", "a<b", "and", "like", "or",
                                 "[x]", "a;b", "a\\b", "a/b", "a*b",
                                 // Refused by the rule: a blank anywhere, a parenthesis anywhere.
                                 "prod 1", " prod1", "prod1 ", "a and b", "like x", "p(1)", "(p", "p)"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::filesystem::remove(Path("velmora.sdb"));
        ASSERT_TRUE(
            kvo::CreateRepositoryFile(Path("velmora.sdb"), "~SYBASE~s~d~sa~pw~~~14/12/2026 10:00:00").ok());
        auto run = [&](const Lines& statements) {
            Lines out;
            bool error = false;
            KvoResult answer;
            EXPECT_TRUE(RunKvoSql("velmora.sdb", "kvodts9.sql", statements, options_, answer).ok());
            FilterKvoOutput(answer.lines, out, error);
            return out;
        };
        run(kTwoColumnTable);
        run({"insert into kvo_dsns values(\"s1\",\"" + name + "\")"});
        const std::string where = " where server = \"s1\" and dsn = \"" + name + "\"";
        const bool found = run({"select * from kvo_dsns" + where}).back() == "Rows Affected: 1";
        const bool updated =
            run({"update kvo_dsns set server = \"s1\"" + where}).back() == "Rows Affected: 1";
        const bool deleted = run({"delete from kvo_dsns" + where}).back() == "Rows Affected: 1";
        const Status rule = CheckConditionValue("DataSource", name);
        EXPECT_TRUE(found && updated && deleted)
            << "found " << found << " updated " << updated << " deleted " << deleted;
        if (!rule.ok()) EXPECT_NE(rule.message().find("\"DataSource\""), std::string::npos);
    }
}
