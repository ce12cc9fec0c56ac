// The engine's file format, its protocol with the callers and its batch runner, through the real binary.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/kvo/recordfile.h"
#include "common/kvo/repotables.h"
#include "platform/process/process.h"
#include "repository/engine.h"
#include "tests/repository/kvofixture.h"
#include "tests/support/testpaths.h"
#include "tests/support/waitfor.h"

using Lines = std::vector<std::string>;

TEST_F(KvoSqlTest, NewFileHoldsHeaderIndexAndCatalogue) {
    NewRepository("SYBASE");
    EXPECT_EQ(FileSize("velmora.sdb"), 146558);
    struct stat st {};
    ASSERT_EQ(stat(Path("velmora.sdb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    Lines r = Records();
    ASSERT_EQ(r.size(), 577u);
    EXPECT_EQ(r[0], "~SYBASE~repsrv~repdb~sa~secret~~~14/12/2026 10:00:00");
    EXPECT_EQ(r[1], "idx");
    EXPECT_EQ(r[500], "idx");
    EXPECT_EQ(r[501], "idxend");
    EXPECT_EQ(
        Lines(r.begin() + 502, r.begin() + 507),
        (Lines{"101 sysdatabases", "102 sysobjects", "103 syscolumns", "104 sysusers", "105 systypes"}));
    EXPECT_EQ(r[507], "sysobjid1000");
    EXPECT_EQ(r[536], "sysobjid1029");
    EXPECT_EQ(r[537], "sysobjend");
    EXPECT_EQ(Lines(r.begin() + 538, r.begin() + 543),
              (Lines{"101 type fname sizemb", "102 id name typ uid", "103 id colid name type len isnull",
                     "104 uid name", "105 name"}));
    EXPECT_EQ(r[543], "syscolid");
    EXPECT_EQ(r[572], "syscolid");
    EXPECT_EQ(Lines(r.begin() + 573, r.end()),
              (Lines{"syscolend", "datarows", "105~char~int~double~float", "104~1~quelfin"}));

    NewRepository("BRISABASE", "brisajob.sdb");
    EXPECT_EQ(FileSize("brisajob.sdb"), 2559558);
    Lines b = Records("brisajob.sdb");
    ASSERT_EQ(b.size(), 10077u);
    EXPECT_EQ(b[10000], "idx");
    EXPECT_EQ(b[10001], "idxend");
    EXPECT_EQ(b[10076], "104~1~quelfin");

    EXPECT_FALSE(kvo::CreateRepositoryFile(Path("velmora.sdb"), "~SYBASE~x").ok())
        << "never replaces a file";
    EXPECT_EQ(FileSize("velmora.sdb"), 146558);
}

TEST_F(KvoSqlTest, RepoReturnsTheHeaderUnchanged) {
    NewRepository("BRISABASE", "brisajob.sdb");
    KvoAnswer a = Run({"repo", "go"}, "brisajob.sdb", "qja9.sql");
    EXPECT_EQ(a.outRaw, "~BRISABASE~repsrv~repdb~sa~secret~~~14/12/2026 10:00:00\r\nRows Affected: 0\r\n");
    EXPECT_TRUE(a.doneExists);
    EXPECT_EQ(a.doneRaw, "");
}

TEST_F(KvoSqlTest, SelectAnswerIsCrLfWithDoneWrittenLast) {
    NewRepository();
    CreateKvoDsns();
    Run(
        {"insert into kvo_dsns "
         "values(\"s1\",\"d1\",\"sa\",\"123456\",\"DEV\",\"Y\",\"N\",\"\",\"SYBASE\",\"15\","
         "\"h1\",\"5000\")",
         "go"});
    KvoAnswer a = Run({"select * from kvo_dsns", "go"});
    EXPECT_EQ(a.outRaw,
              "server~dsn~user~pass~envtype~autoconn~confirmact~savehist~srvrgrp~version~hostip~port\r\n"
              "s1~d1~sa~123456~DEV~Y~N~~SYBASE~15~h1~5000\r\nRows Affected: 1\r\n");
    ASSERT_TRUE(a.doneExists);
    EXPECT_EQ(a.doneRaw, "");
    struct stat out {
    }, done{};
    ASSERT_EQ(stat(Path("kvo9.sql.out").c_str(), &out), 0);
    ASSERT_EQ(stat(Path("kvo9.sql.done").c_str(), &done), 0);
    EXPECT_EQ(out.st_mode & 0777, 0600u) << "the output carries passwords";
    EXPECT_LE(out.st_mtim.tv_sec * 1000000000L + out.st_mtim.tv_nsec,
              done.st_mtim.tv_sec * 1000000000L + done.st_mtim.tv_nsec);
}

// The done file follows only an answer on the disk: an answer that cannot be saved (here its name is
// taken by a folder) leaves no done file, so the caller never reads a missing answer as no rows.
TEST_F(KvoSqlTest, AnAnswerThatCannotBeSavedLeavesNoDoneFile) {
    NewRepository();
    CreateKvoDsns();
    std::ofstream(Path("kvo9.sql"), std::ios::binary) << "select * from kvo_dsns\r\ngo\r\n";
    std::filesystem::create_directory(Path("kvo9.sql.out"));
    KvoAnswer a = RunArgs({"velmora.sdb,kvo9.sql"}, "kvo9.sql");
    EXPECT_FALSE(a.doneExists);
    std::filesystem::remove(Path("kvo9.sql.out"));
    a = Run({"select * from kvo_dsns", "go"});
    EXPECT_TRUE(a.doneExists);
    EXPECT_EQ(a.out.back(), "Rows Affected: 0");
}

// Nothing reads the answer before the done file: a run of many batches writes it once, not the
// answer so far at every "go" (which cost the square of the batches).
TEST_F(KvoSqlTest, TheAnswerIsWrittenOnce) {
    NewRepository();
    CreateTable("t", {"a char(10) null"});
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // Deletions too: without an event between them, two writes of one name would read as one.
    ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_CLOSE_WRITE | IN_DELETE), 0);
    KvoAnswer a = Run({"insert into t values(x)", "go", "insert into t values(y)", "go",
                       "select count(*) from t", "go", "insert into t values(z)", "go"});
    EXPECT_EQ(a.out, (Lines{"a", "2", "Rows Affected: 1"}));
    int answers = 0;
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = e->len ? e->name : "";
            if ((e->mask & IN_CLOSE_WRITE) && name.find("kvo9.sql.out") != std::string::npos) ++answers;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    ::close(watch);
    EXPECT_EQ(answers, 1);
}

TEST_F(KvoSqlTest, MissingFilesAndArguments) {
    NewRepository();
    // Missing script: the done file says so and no output file is written.
    KvoAnswer a = RunArgs({"velmora.sdb,nothere9.sql"}, "nothere9.sql");
    EXPECT_FALSE(a.outExists);
    EXPECT_EQ(a.doneRaw, ">>> File not found...nothere9.sql\r\n");
    // Missing repository: one line in the output, then an empty done file.
    a = Run({"repo", "go"}, "nothere.sdb");
    EXPECT_EQ(a.outRaw, "Database <nothere.sdb> is missing...\r\n");
    EXPECT_TRUE(a.doneExists);
    EXPECT_EQ(a.doneRaw, "");
}

// A first argument that is not "repository,script" is a slip of a hand at the command line: a usage
// line on standard error, a failing exit code, and no answer file anywhere.
TEST_F(KvoSqlTest, AnArgumentItCannotUseGetsAUsageLineAndNoFile) {
    NewRepository();
    Run({"repo", "go"});
    std::filesystem::remove(Path("kvo9.sql.out"));
    std::filesystem::remove(Path("kvo9.sql.done"));
    const std::vector<std::vector<std::string>> slips = {
        {}, {"--help"}, {"velmora.sdb"}, {"kvo9.sql"}, {"velmora.sdb,"}, {",kvo9.sql"}, {"--help", "-d"}};
    for (const std::vector<std::string>& args : slips) {
        const std::string said = args.empty() ? "(none)" : args[0];
        SCOPED_TRACE(said);
        const auto before = std::distance(std::filesystem::directory_iterator(dir_),
                                          std::filesystem::directory_iterator());
        ProcessLaunch launch;
        launch.program = std::string(VELMORA_BIN) + "/kvosql";
        launch.args = args;
        launch.workingDir = dir_;
        launch.stderrTarget = OutputTarget::Capture();
        WaitOptions wait;
        wait.timeout = std::chrono::milliseconds(60000);
        const ProcessResult r = RunProcess(launch, wait);
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.stderrText.rfind("usage: kvosql REPOSITORY,SCRIPT [-d]\n", 0), 0u) << r.stderrText;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
                  before);
    }
    // A run as the callers make it still answers.
    EXPECT_EQ(Run({"repo", "go"}).out.back(), "Rows Affected: 0");
}

TEST_F(KvoSqlTest, RepositoryThatCannotBeWrittenRunsNothing) {
    std::string db;
    if (geteuid() != 0) {
        NewRepository();
        chmod(Path("velmora.sdb").c_str(), 0400);
        db = "velmora.sdb";
    } else if (std::filesystem::exists("/sys/devices/system/cpu/online")) {
        db = "/sys/devices/system/cpu/online";  // root may write any file, but not this one
    } else {
        GTEST_SKIP() << "no file here that cannot be opened for writing";
    }
    KvoAnswer a = Run({"repo", "go"}, db);
    ASSERT_EQ(a.out.size(), 1u);
    EXPECT_EQ(a.out[0].rfind("Database <" + db + "> cannot be opened for writing", 0), 0u) << a.out[0];
    EXPECT_TRUE(a.doneExists);
}

TEST_F(KvoSqlTest, ListDumpsEveryRecordWithItsLength) {
    NewRepository();
    KvoAnswer a = RunArgs({"velmora.sdb,LIST"}, "LIST");
    EXPECT_FALSE(a.doneExists);
    EXPECT_FALSE(a.outExists);
    std::string dump = ReadFile("LISTxxx9.log");
    EXPECT_EQ(
        dump.rfind("->0\r\n->0\r\n~SYBASE~repsrv~repdb~sa~secret~~~14/12/2026 10:00:00->52\r\nidx->3\r\n",
                   0),
        0u);
    EXPECT_NE(dump.find("\r\nidxend->6\r\n101 sysdatabases->16\r\n"), std::string::npos);
    EXPECT_TRUE(dump.ends_with("104~1~quelfin->13\r\n"));
}

// Each case: the script and the exact output file.
struct BatchCase {
    const char* name;
    Lines script;
    Lines out;
};

TEST_F(KvoSqlTest, BatchRunner) {
    NewRepository();
    CreateTable("t", {"a char(10) null,", "n int null"});
    const BatchCase cases[] = {
        {"three inserts, one batch",
         {"insert into t values(\"x\",1)", "insert into t values(\"y\",2)", "insert into t",
          "values(\"z\",3)", "go"},
         {"Rows Affected: 3"}},
        {"select then insert keeps both",
         {"select a from t where n = 1", "go", "insert into t values(\"w\",4)", "go"},
         {"a", "x", "Rows Affected: 1", "Rows Affected: 1"}},
        {"insert then select keeps the select",
         {"insert into t values(\"v\",5)", "go", "select a from t where n = 5", "go"},
         {"a", "v", "Rows Affected: 1"}},
        {"go alone", {"go"}, {"Rows Affected: 0"}},
        {"after the last go nothing runs", {"go", "insert into t values(\"u\",6)"}, {"Rows Affected: 0"}},
        {"keywords in any case", {"Select * From t Where n = 1", "GO"}, {"a~n", "x~1", "Rows Affected: 1"}},
        {"count then insert",
         {"select count(*) from t", "go", "insert into t values(\"q\",7)", "go"},
         {"a~n", "5", "Rows Affected: 1"}},
        {"two deletes, listed and counted together",
         {"delete from t where n = 5", "delete from t where n = 7", "go"},
         {"1000~\"v\"~5", "1000~\"q\"~7", "Rows Affected: 2"}},
    };
    for (const BatchCase& c : cases) {
        KvoAnswer a = Run(c.script);
        EXPECT_EQ(a.out, c.out) << c.name;
        EXPECT_TRUE(a.doneExists) << c.name;
    }
}

// A batch of several statement kinds runs none of them and writes nothing; the batches after it run.
TEST_F(KvoSqlTest, AMixedBatchIsRefusedWhole) {
    NewRepository();
    CreateTable("t", {"a char(10) null,", "n int null"});
    Run({"insert into t values(\"keep\",1)", "go"});
    const std::string refused =
        "-> syntax error, one batch holds statements of several kinds (insert, delete): nothing run, "
        "end each kind with go";
    const BatchCase cases[] = {
        {"delete then insert",
         {"delete from t where n = 1", "insert into t", "values(\"new\",2)", "go"},
         {refused, "Rows Affected: 0"}},
        {"insert then delete",
         {"insert into t values(\"new\",2)", "delete from t", "where n = 1", "go"},
         {refused, "Rows Affected: 0"}},
        {"select then insert, then an insert batch",
         {"select * from t", "insert into t values(\"x\",3)", "go", "insert into t values(\"y\",4)", "go"},
         {"-> syntax error, one batch holds statements of several kinds (insert, select): nothing run, "
          "end each kind with go",
          "Rows Affected: 0", "Rows Affected: 1"}},
    };
    for (const BatchCase& c : cases) {
        const std::string before = ReadFile("velmora.sdb");
        KvoAnswer a = Run(c.script);
        EXPECT_EQ(a.out, c.out) << c.name;
        EXPECT_TRUE(a.doneExists) << c.name;
        if (c.out.size() == 2)
            EXPECT_TRUE(ReadFile("velmora.sdb") == before) << c.name << " wrote the file";
    }
    EXPECT_EQ(Run({"select a from t", "go"}).out, (Lines{"a", "keep", "y", "Rows Affected: 2"}));
}

// A char value in double quotes comes back as it went in; one in single quotes is refused.
TEST_F(KvoSqlTest, QuotedValuesRoundTrip) {
    NewRepository();
    CreateTable("t", {"a char(20) null,", "n int null"});
    const std::string values[] = {"  nightly  ", "'quoted'", "pass'", "'lead", " ' ", "a,b c"};
    int n = 0;
    for (const std::string& v : values) {
        ++n;
        const std::string key = std::to_string(n);
        EXPECT_EQ(Run({"insert into t values(\"" + v + "\"," + key + ")", "go"}).out,
                  Lines{"Rows Affected: 1"})
            << "[" << v << "]";
        EXPECT_EQ(Run({"select a from t where n = " + key, "go"}).out, (Lines{"a", v, "Rows Affected: 1"}))
            << "[" << v << "]";
    }
    EXPECT_EQ(
        Run({"insert into t values('x',9)", "go"}).out,
        (Lines{"char column value must be enclosed within double quotes a->'x'", "Rows Affected: 0"}));
}

TEST_F(KvoSqlTest, MalformedRecordEndsOnlyItsStatement) {
    NewRepository();
    CreateTable("t", {"a char(10) null"});
    Run({"insert into t values(\"x\")", "go"});
    WriteRecord(1, "1000,abc,");  // an index pair whose record number is no number
    KvoAnswer a = Run(
        {"select * from t", "select * from t where a = \"x\"", "go", "insert into t values(\"y\")", "go"});
    // The second select starts its output, and with it the first one's message, before it meets the record.
    // The insert reads neither that record nor the table's rows: it goes in, and the table's readers
    // still say the damage.
    const std::string damaged = "-> error: damaged index of t: index record 2 cannot be read";
    EXPECT_EQ(a.out, (Lines{damaged, "Rows Affected: 0", "Rows Affected: 1"}));
    EXPECT_TRUE(a.doneExists);
    EXPECT_EQ(Run({"select * from t", "go"}).out, (Lines{damaged, "Rows Affected: 0"}));
}

TEST_F(KvoSqlTest, FailedWriteIsNotCounted) {
    NewRepository();
    CreateTable("t", {"a char(10) null"});
    // A file size limit below the repository's size makes the row's append fail (disk full alike).
    auto runLimited = [&](const std::string& script) {
        std::ofstream(Path("kvo9.sql"), std::ios::binary | std::ios::trunc) << script;
        ProcessLaunch limited;
        limited.program = "/bin/sh";
        limited.args = {"-c", "trap '' XFSZ; ulimit -f 100; exec \"$0\" \"$1\"",
                        std::string(VELMORA_BIN) + "/kvosql", "velmora.sdb,kvo9.sql"};
        limited.workingDir = dir_;
        ASSERT_TRUE(RunProcess(limited).status.ok());
        EXPECT_TRUE(std::filesystem::exists(Path("kvo9.sql.done")));
        EXPECT_EQ(Records()[1], "idx") << "no index pair for a row that was not written";
    };
    runLimited("insert into t values(\"x\")\r\ngo\r\n");
    EXPECT_EQ(ReadFile("kvo9.sql.out"),
              "-> error: the repository could not be written to disk: write failed: File too large\r\n"
              "Rows Affected: 0\r\n");
    // A batch after it in the same run reads what the file holds, not the row that never got there.
    runLimited("insert into t values(\"x\")\r\ngo\r\nselect * from t\r\ngo\r\n");
    EXPECT_EQ(ReadFile("kvo9.sql.out"), "a\r\nRows Affected: 0\r\n");
}

// A batch whose seventh insert finds the index full: the rebuild is written at once, but the six rows
// before it only with the batch. When the batch then fails (the file size limit stops its rows),
// none of its rows is in the file, and the batch sent again stores each of them once.
TEST_F(KvoSqlTest, ABatchThatFailsAfterARebuildLeavesNoRow) {
    NewRepository();
    CreateTable("t", {"a char(5) null"});
    const int gone = DroppedTable();
    long next = 1000000;
    for (int r = 1; r < 500; ++r) WriteRecord(r, PairsOf(gone, next, 248));
    next = 100000;
    // 192 characters: room for six pairs of t, whatever the fill limit between 246 and 252.
    WriteRecord(500, PairsOf(gone, next, 192));
    std::string script;
    for (int i = 0; i < 10; ++i) script += "insert into t values(r" + std::to_string(i) + ")\r\n";
    script += "go\r\n";
    std::ofstream(Path("kvo9.sql"), std::ios::binary | std::ios::trunc) << script;
    // Room for the file and seven rows, not ten, in blocks of 512 bytes.
    const long limit = (FileSize("velmora.sdb") + 7 * 254 + 511) / 512;
    ProcessLaunch limited;
    limited.program = "/bin/sh";
    limited.args = {"-c", "trap '' XFSZ; ulimit -f " + std::to_string(limit) + "; exec \"$0\" \"$1\"",
                    std::string(VELMORA_BIN) + "/kvosql", "velmora.sdb,kvo9.sql"};
    limited.workingDir = dir_;
    ASSERT_TRUE(RunProcess(limited).status.ok());
    EXPECT_EQ(ReadFile("kvo9.sql.out"),
              "-> error: the repository could not be written to disk: write failed: File too large\r\n"
              "Rows Affected: 0\r\n");
    EXPECT_EQ(Run({"select count(*) from t", "go"}).out, (Lines{"a", "0"}));
    EXPECT_EQ(FileSize("velmora.sdb"), 577 * 254) << "no part of the batch's rows is left";
    std::ofstream(Path("again9.sql"), std::ios::binary) << script;
    EXPECT_EQ(RunArgs({"velmora.sdb,again9.sql"}, "again9.sql").out, Lines{"Rows Affected: 10"});
    EXPECT_EQ(Run({"select count(*) from t", "go"}).out, (Lines{"a", "10"}));
}

// The job repository's 10,000 index records hold about 200,000 rows, every one of them used here
// (written directly, as the engine writes rows and pairs): the history goes on past them, the index
// grown once, and every row read back.
TEST_F(KvoSqlTest, TheJobHistoryGoesOnPastTenThousandIndexRecords) {
    NewRepository("BRISABASE", "brisajob.sdb");
    Lines create = RepositoryTableScript("qj_hist_details");
    create.push_back("go");
    ASSERT_EQ(Run(create, "brisajob.sdb", "c9.sql").out, Lines{"Rows Affected: 1"});
    int rows = 0;
    {
        kvo::RecordFile file;
        ASSERT_TRUE(file.Open(Path("brisajob.sdb")).ok());
        std::string index;
        for (int r = 1; r <= 10000;) {
            const std::string pair = "1000," + std::to_string(file.RecordCount() + 1) + ",";
            if (index.size() + pair.size() > static_cast<size_t>(kvo::MaxCheckedText)) {
                file.Write(r++, index);
                index.clear();
                continue;
            }
            file.Append("1000~" + std::to_string(rows++) + "~\"AUDITING\"~\"12/15/2026\"~\"10:00:00\"~"
                        "\"10:00:05\"~\"line\"");
            index += pair;
        }
        ASSERT_TRUE(file.Sync().ok());
    }
    ASSERT_GT(rows, 190000);
    Lines batch;
    for (int i = rows; i < rows + 100; ++i)
        batch.push_back("insert into qj_hist_details values (" + std::to_string(i) +
                        ",\"AUDITING\",\"12/15/2026\",\"10:00:00\",\"10:00:05\",\"line\")");
    batch.push_back("go");
    ASSERT_EQ(Run(batch, "brisajob.sdb", "h9.sql").out, Lines{"Rows Affected: 100"});
    EXPECT_EQ(Run({"select count(*) from qj_hist_details", "go"}, "brisajob.sdb").out.back(),
              std::to_string(rows + 100));
    EXPECT_EQ(Run({"select jobid from qj_hist_details where jobid = 0 or jobid > " + std::to_string(rows + 97),
                   "go"},
                  "brisajob.sdb")
                  .out,
              (Lines{"jobid", "0", std::to_string(rows + 98), std::to_string(rows + 99), "Rows Affected: 3"}));
    EXPECT_EQ(Records("brisajob.sdb")[20001], "idxend");
}

// Another program puts an older copy over the repository while a run has it open (a backup copied
// over it, shorter): the run says the file is cut short and writes nothing more into it, never dying
// of a read past the new end.
TEST_F(KvoSqlTest, AFileShortenedDuringARunIsSaidCutShort) {
    NewRepository("BRISABASE", "brisajob.sdb");
    ASSERT_EQ(Run({"create table t ( n int null )", "go"}, "brisajob.sdb").out, Lines{"Rows Affected: 1"});
    ASSERT_EQ(Run({"insert into t values(1)", "insert into t values(2)", "insert into t values(3)", "go"},
                  "brisajob.sdb")
                  .out,
              Lines{"Rows Affected: 3"});
    const long backup = FileSize("brisajob.sdb");
    ASSERT_EQ(Run({"insert into t values(4)", "insert into t values(5)", "go"}, "brisajob.sdb").out,
              Lines{"Rows Affected: 2"});
    kvo::RecordFile file;
    ASSERT_TRUE(file.Open(Path("brisajob.sdb")).ok());
    kvo::Engine engine(file);
    std::filesystem::resize_file(Path("brisajob.sdb"), static_cast<uintmax_t>(backup));
    engine.parse_sql("select * from t\ngo\ninsert into t values(6)\ngo\n");
    const std::string cut = "-> error: the repository file is cut short: record 10081 is past its end (10080 records)";
    EXPECT_EQ(engine.MData(), (Lines{cut, "Rows Affected: 0", cut, "Rows Affected: 0"}));
    file.Close();
    EXPECT_EQ(FileSize("brisajob.sdb"), backup);
    // A later run says the same of the file as it is.
    EXPECT_EQ(Run({"select n from t", "go"}, "brisajob.sdb").out,
              (Lines{"-> error: damaged index of t: record 10081 is past the end of the file (10080 records)",
                     "Rows Affected: 0"}));
}

TEST_F(KvoSqlTest, TwoRunsAtOnceLoseNoRow) {
    NewRepository("BRISABASE", "brisajob.sdb");
    std::vector<std::string> header = {"create table qj_hists", "(", "id\tint\tnot null,",
                                       "who\tchar(10)\tnull",   ")", "go"};
    Run(header, "brisajob.sdb", "c9.sql");
    auto script = [&](const std::string& name, const std::string& who) {
        std::string t;
        for (int i = 0; i < 150; ++i)
            t += "insert into qj_hists values(" + std::to_string(i) + ",\"" + who + "\")\r\n";
        t += "go\r\n";
        std::ofstream(Path(name), std::ios::binary) << t;
    };
    script("a9.sql", "front");
    script("b9.sql", "agent");
    ProcessLaunch one;
    one.program = std::string(VELMORA_BIN) + "/kvosql";
    one.workingDir = dir_;
    ProcessLaunch two = one;
    one.args = {"brisajob.sdb,a9.sql"};
    two.args = {"brisajob.sdb,b9.sql"};
    Process p1, p2;
    ASSERT_TRUE(p1.Start(one).ok());
    ASSERT_TRUE(p2.Start(two).ok());
    p1.Wait();
    p2.Wait();
    EXPECT_EQ(ReadFile("a9.sql.out"), "Rows Affected: 150\r\n");
    EXPECT_EQ(ReadFile("b9.sql.out"), "Rows Affected: 150\r\n");
    KvoAnswer a = Run({"select count(*) from qj_hists", "go"}, "brisajob.sdb");
    EXPECT_EQ(a.out, (Lines{"id~who", "300"}));
}

// Two runs wait for the lock while the first of them rebuilds the full index into a new file: the
// other one writes into the new file, not into the old one the rename left behind.
TEST_F(KvoSqlTest, ARunWaitingWhileTheFileIsRebuiltWritesIntoTheNewOne) {
    NewRepository();
    CreateTable("t", {"a char(5) null"});
    const int gone = DroppedTable();
    long next = 1000000;
    for (int r = 1; r <= 500; ++r) WriteRecord(r, PairsOf(gone, next, 248));
    std::ofstream(Path("a9.sql"), std::ios::binary) << "insert into t values(x)\r\ngo\r\n";
    std::ofstream(Path("b9.sql"), std::ios::binary) << "insert into t values(y)\r\ngo\r\n";

    const int held = ::open(Path("velmora.sdb").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    struct stat st {};
    ASSERT_EQ(fstat(held, &st), 0);
    ProcessLaunch one;
    one.program = std::string(VELMORA_BIN) + "/kvosql";
    one.workingDir = dir_;
    ProcessLaunch two = one;
    one.args = {"velmora.sdb,a9.sql"};
    two.args = {"velmora.sdb,b9.sql"};
    Process p1, p2;
    ASSERT_TRUE(p1.Start(one).ok());
    ASSERT_TRUE(p2.Start(two).ok());
    // Both wait for the lock the test holds: each has the file open, and a run opens it only to lock it.
    auto opened = [&](pid_t pid) {
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            struct stat open {};
            if (::stat(fd.path().c_str(), &open) == 0 && open.st_ino == st.st_ino && open.st_dev == st.st_dev)
                return true;
        }
        return false;
    };
    const bool waiting = WaitFor([&] { return opened(p1.Pid()) && opened(p2.Pid()); }, std::chrono::seconds(60));
    ::close(held);
    ASSERT_TRUE(waiting);
    WaitOptions bound;
    bound.timeout = std::chrono::seconds(120);
    EXPECT_TRUE(p1.Wait(bound).status.ok());
    EXPECT_TRUE(p2.Wait(bound).status.ok());
    EXPECT_EQ(ReadFile("a9.sql.out"), "Rows Affected: 1\r\n");
    EXPECT_EQ(ReadFile("b9.sql.out"), "Rows Affected: 1\r\n");
    KvoAnswer a = Run({"select count(*) from t", "go"});
    EXPECT_EQ(a.out, (Lines{"a", "2"}));
}

TEST_F(KvoSqlTest, TraceOnlyUnderDebugSwitch) {
    NewRepository();
    Run({"create table t ( a int null )", "go"});
    EXPECT_FALSE(std::filesystem::exists(Path("kvo9.sql.trace9")));
    Run({"drop table t", "go"}, "velmora.sdb", "kvo9.sql", {"-d"});
    ASSERT_TRUE(std::filesystem::exists(Path("kvo9.sql.trace9")));
    struct stat st {};
    stat(Path("kvo9.sql.trace9").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile("kvo9.sql.trace9").rfind("--gen_drop drop table t ", 0), 0u);
}
