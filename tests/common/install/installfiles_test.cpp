// The names of the install directory's own files: the work files of a run, and the one list every
// writer of a name from outside keeps off.
#include "common/install/installfiles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/files/files.h"
#include "platform/files/sharedfile.h"
#include "tests/support/tempdir.h"

namespace {

TEST(WorkFileNames, Table) {
    struct Case {
        const char* name;
        bool work;
    } cases[] = {
        {"kvomain9.sql", true},
        {"SQL29.sql.out", true},
        {"Process391.sql", true},
        {"SYBASETemp.pwd9", true},
        {"nightly.log9", true},
        {"kvomain9.sql.out9.err", true},
        // What a run stopped while it wrote left under the temporary name.
        {"kvomain9.sql.out.part9", true},
        {"kvomain9-4711-3.sql.done.part9", true},
        {"LISTxxx9.log.part9", true},
        {"velmora.sdb.part9", false},
        // The ETL window's five client slots: the key "ETL1" followed by "90" to "94".
        {"ETL190", true},
        {"ETL190.sql", true},
        {"ETL394.sts", true},
        {"ETL291.out", true},
        {"ETL192.sql.out", true},
        {"ETL1.txt", false},
        {"ETL195", false},
        {"ETL190.txt", false},
        {"ETL19.sts", false},
        // A global view's parallel client slots.
        {"GlobView19p0.sql", true},
        {"GlobView29p17.sql.out", true},
        {"GlobView19p", false},
        // A backup window's staged dump files.
        {"BackupLoad19.sql.dmp", true},
        {"BackupLoad19.sql.dmp17", true},
        {"BackupLoad19.dmp", false},
        {"BackupLoad19.sql.dmpx", false},
        {"SQL19p1.sql", false},
        // Read by the agent after the workbench ended: never deleted at exit.
        {"amd9.txt", false},
        {"dsn9.dat", false},
        {"dsns9.dat", false},
        {"repo9", false},
        {"Repo9", false},
        {"notes9.txt", false},
        {"velmora.sdb", false},
        {"report9.sql.bak", false},
        {"SQL9.sql", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWorkFileName(c.name), c.work) << c.name;
}

// The names the exit clean-up may delete: the fixed ones and those of the keys this run made, never
// a name that only has the form of a work file.
TEST(WorkFileNames, OfThisRun) {
    const std::vector<std::string> names = RunWorkFileNames({"SQL2", "ETL1"});
    auto has = [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    for (const char* n : {"kvomain9.sql", "kvomain9.sql.out9.err", "SQL29", "SQL29.sql", "SQL291.sql.out",
                          "SQL29.sql.trace9", "SQL29.sql.out.part9", "ETL190", "ETL194.sts", "ETL192.sql.out", "SYBASE.pwd9",
                          "REPSYBASETemp.pwd9"})
        EXPECT_TRUE(has(n)) << n;
    for (const char* n : {"SQL2019.sql", "SQL19.sql", "Table19.sql", "nightly.log9", "ETL290", "ETL195",
                          "amd9.txt", "SQL2.sql"})
        EXPECT_FALSE(has(n)) << n;
}

TEST(InstallOwnFiles, Table) {
    struct Case {
        const char* name;
        bool own;
    } cases[] = {
        {"velmora.sdb", true},
        {"brisajob.sdb", true},
        {"BRISAJOB.SDB", true},
        {"freetds.conf", true},
        {"sql.ini", true},
        {"sybhist.dat", true},
        {"sqlhist.dat", true},
        {"orahist.dat", true},
        {"rephist.dat", true},
        {"qryworld.db", true},
        {"velmoraagent.lock", true},
        {"qjruns9.dat", true},
        {"12.sql8", true},
        // A job's files without an 8: the log scan's resume mark, a load's session kill script and
        // its output.
        {"11.scanmark", true},
        {"11.SCANMARK", true},
        {"11.kill", true},
        {"11.kill.out", true},
        {"11.scanmark.txt", false},
        {"x11.scanmark", false},
        {"qja8-4711-3.sql", true},
        // The workbench's command file and work files are the programs' too.
        {"doitnow9", true},
        {"SQL29.sql", true},
        {"report.htm", false},
        {"12.sql", false},
        {"velmora.sdb.bak", false},
        {"freetds.conf.txt", false},
        {"nightly.dlm", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsInstallOwnFile(c.name), c.own) << c.name;
}

// A saved definition's run log is named after it: a name whose log would replace one of the
// install's own files (the workbench's log, the agent's, the dump history's log) is refused.
TEST(InstallOwnFiles, ADefinitionsLogNeverReplacesOneOfThem) {
    struct Case {
        std::string definition, ending, file;
    } cases[] = {
        {"velmora", ".log", ""},
        {"qjs", ".log", ""},
        {"BNR", ".log", ""},
        {"dbshrink", ".log", ""},
        {"nightly", ".log", "nightly.log"},
        {"a/b", ".log", "a_b.log"},
        {"velmora", ".failed.log", "velmora.failed.log"},
        {"..", ".log", ""},
    };
    for (const Case& c : cases) {
        std::string file = "before";
        const Status named = DefinitionLogFile(c.definition, c.ending, file);
        EXPECT_EQ(named.ok(), !c.file.empty()) << c.definition;
        EXPECT_EQ(file, c.file) << c.definition;
    }
    std::string file;
    EXPECT_EQ(
        DefinitionLogFile("velmora", ".log", file).message(),
        "The definition \"velmora\" would write its log as velmora.log, one of the program's own files: "
        "give it another name.");
}

// Every lock a writer of a shared file of the install folder keeps beside it is the programs' too.
TEST(InstallOwnFiles, TheLocksBesideThemAre) {
    TempDir dir("velmora-ownlocks-");
    std::vector<std::unique_ptr<SharedFileLock>> held;
    for (const char* shared :
         {"sqlhist.dat", "ftphosts.dat", "ff.db", "qryworld.db", "sybhist.dat", "brisajob.sdb"}) {
        held.push_back(std::make_unique<SharedFileLock>(dir / shared));
        ASSERT_TRUE(held.back()->ok()) << held.back()->Error();
    }
    int locks = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++locks;
        EXPECT_TRUE(IsInstallOwnFile(entry.path().filename().string())) << entry.path();
    }
    EXPECT_EQ(locks, 6);
    for (const char* name : {"FF.DB.LOCK", "velmora.sdb.lock"}) EXPECT_TRUE(IsInstallOwnFile(name)) << name;
    for (const char* name : {"report.htm.lock", ".lock", "sqlhist.dat.lock.txt", "lock"})
        EXPECT_FALSE(IsInstallOwnFile(name)) << name;
}

// A caller killed during an engine run leaves the run's script and answer behind (the repository
// header with its password among them): a program's start removes those of processes gone, never a
// user's name of the same form nor a run still at work.
// The id of a process that has ended.
std::string DeadPid() {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    int status = 0;
    EXPECT_EQ(::waitpid(gone, &status, 0), gone);
    return std::to_string(gone);
}

// Writes every name, sweeps, and expects exactly `left` removed and every `kept` name still there.
void ExpectSweep(const TempDir& dir, const std::vector<std::string>& left, const std::vector<std::string>& kept) {
    for (const std::vector<std::string>* names : {&left, &kept})
        for (const std::string& name : *names)
            ASSERT_TRUE(WriteTextLines(dir / name, {"DSN=repo;PWD=secret"}).ok()) << name;
    std::vector<std::string> removed = SweepAtStart(dir.path());
    SetWorkPlaceRecord("");
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected;
    for (const std::string& name : left) expected.push_back(dir / name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const std::string& name : kept) EXPECT_TRUE(FileExists(dir / name)) << name;
    for (const std::string& name : left) EXPECT_FALSE(FileExists(dir / name)) << name;
}

TEST(StartSweep, RemovesTheEngineRunsOfProcessesGone) {
    TempDir dir("velmora-startsweep-");
    const std::string dead = DeadPid(), alive = std::to_string(::getpid());
    const std::vector<std::string> left = {"qja8-" + dead + "-3.sql", "qja8-" + dead + "-3.sql.out",
                                           "qja8-" + dead + "-3.sql.done", "kvomain9-" + dead + "-1.sql.out.part9",
                                           "qja8.sql-" + dead + "-2.bnr.out"};
    const std::vector<std::string> kept = {"qja8-" + alive + "-4.sql.out", "budget-" + dead + "-12.xls",
                                           "report-" + dead + "-1.sql", "velmora.sdb"};
    ExpectSweep(dir, left, kept);
}

// A DBA keeps dated copies beside the originals; a date reads as a run's tag and rarely names a live
// process, but a repository, a log or a list is never a run's script: only the leftovers go.
TEST(StartSweep, KeepsDatedCopiesOfTheProgramsFiles) {
    TempDir dir("velmora-startsweep-");
    const std::string dead = DeadPid();
    const std::vector<std::string> left = {"kvomain9-" + dead + "-1.sql", "kvoent9-" + dead + "-2.sql.done",
                                           "brisain-" + dead + "-1.sql.out", "qja9-" + dead + "-5.sql.trace9"};
    const std::vector<std::string> kept = {
        "velmora-2019-12.sdb", "brisajob-2019-06.sdb", "velmora-2019-12.log", "dsn9-2019-1.dat",
        "dlhist-2019-2.dat",   "velmora-" + dead + "-12.sdb", "brisajob-" + dead + "-1.sdb",
        "velmora-" + dead + "-1.log", "dsn9-" + dead + "-1.dat", "sqlhist-" + dead + "-3.dat",
        "velmora-20261217-1.sdb.out", "ftphosts-" + dead + "-1.dat.part9", "velmora.sdb"};
    ExpectSweep(dir, left, kept);
}

}  // namespace

// Only the install directory itself holds the program's files: the same name in another folder is
// the user's, and the install directory is known however its path is written.
TEST(InstallOwnFiles, OnlyInTheInstallFolder) {
    struct Case {
        const char* name;
        const char* folder;
        bool own;
    } cases[] = {{"dbshrink.sql", "/opt/velmora", true},   {"dbshrink.sql", "/opt/velmora/", true},
                 {"sql.ini", "/opt/velmora/data/..", true}, {"sql.ini", "/opt/velmora/data", false},
                 {"sql.ini", "/home/dba", false},           {"dbshrink.sql", "/tmp/x", false},
                 {"orders.sql", "/opt/velmora", false}};
    for (const Case& c : cases) EXPECT_EQ(IsInstallOwnFile(c.name, c.folder, "/opt/velmora"), c.own) << c.name << " " << c.folder;
}
