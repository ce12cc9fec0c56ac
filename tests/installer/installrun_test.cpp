#include "installer/installrun.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/install/installfiles.h"
#include "common/kvo/kvorunner.h"
#include "common/kvo/repotables.h"
#include "platform/files/filelock.h"
#include "platform/registry/installdir.h"
#include "platform/registry/registry.h"
#include "tests/installer/sourcefixture.h"
#include "tests/support/kvorun.h"
#include "tests/support/odbcstub/stubfixture.h"

namespace {

TEST_F(InstallSource, GeneralInstallMakesTheTreeRegistryRepositoryAndEntries) {
    const Status s = RunInstall(request_);
    ASSERT_TRUE(s.ok()) << s.message();
    const std::string dir = request_.installDir;

    EXPECT_EQ(ModeOf(dir), 0700);
    for (const char* sub : {"bin", "help"}) EXPECT_EQ(ModeOf(dir + "/" + sub), 0700) << sub;
    for (const char* program :
         {"bin/velmora", "bin/kvosql", "bin/velmoraagent", "bin/brisajobsetup", "kvosql", "uninstall"})
        EXPECT_EQ(ModeOf(dir + "/" + program), 0700) << program;
    for (const char* file : {"bin/kvopict.bmp", "help/kvohelp.hlp", "velmora.sdb"})
        EXPECT_EQ(ModeOf(dir + "/" + file), 0600) << file;

    // The workbench and the agent find the folder through the registry.
    EXPECT_EQ(ReadInstallDirectory(), dir);
    const auto lm = RootKey::LocalMachine;
    EXPECT_EQ(ReadValue(lm, "SOFTWARE\\Velmora2.0\\Company", "Company"), request_.company);
    const std::string uninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\uninstall\\Velmora2.0";
    EXPECT_EQ(ReadValue(lm, uninstallKey, "DisplayName"), "Velmora2.0");
    EXPECT_EQ(ReadValue(lm, uninstallKey, "UninstallString"), dir + "/uninstall");
    const std::string appKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\velmora";
    EXPECT_EQ(ReadValue(lm, appKey, ""), dir + "/bin/velmora");
    EXPECT_EQ(ReadValue(lm, appKey, "Path"), dir);
    EXPECT_EQ(ReadValue(RootKey::CurrentUser,
                        "SOFTWARE\\microsoft\\windows\\CurrentVersion\\Explorer\\User Shell "
                        "Folders\\VelmoraTool2.0\\Shell Folders",
                        "Start Menu"),
              "Uninstall.lnk");

    // 577 records of 254 bytes; the four tables take the catalogue slots 1000 to 1003 in order.
    const std::string sdb = Slurp(dir + "/velmora.sdb");
    ASSERT_EQ(sdb.size(), 146558u);
    const auto record = [&](int r) {
        const std::string raw = sdb.substr(r * 254 + 1, 253);
        return raw.substr(0, raw.find('\0'));
    };
    EXPECT_EQ(record(0).substr(0, 8), "~~~~~~~~");
    EXPECT_EQ(record(1), "idx");
    const char* tables[] = {"kvo_dsns", "qj_bnr_ora", "qj_bnr_sqlsyb", "qj_bnr_orapw"};
    for (int k = 0; k < 4; ++k)
        EXPECT_NE(record(500 + 7 + k).find(tables[k]), std::string::npos) << record(507 + k);
    EXPECT_EQ(record(511), "sysobjid1004");
    EXPECT_FALSE(fs::exists(dir + "/brisain.sql.done"));

    const std::string entry = Slurp(tmp_ / "home/Desktop/Velmora2.0.desktop");
    EXPECT_EQ(entry, "[Desktop Entry]\nType=Application\nName=Velmora Tool\nComment=Velmora Tool\nExec=\"" +
                         dir + "/bin/velmora\"\nTerminal=false\n");
    const std::string menu = tmp_ / "home/.local/share/applications/VelmoraTool2.0";
    EXPECT_EQ(Slurp(menu + "/Velmora2.0.desktop"), entry);
    EXPECT_NE(Slurp(menu + "/Uninstall.desktop").find("Name=Uninstall VelmoraTool2.0\n"),
              std::string::npos);
    EXPECT_EQ(ModeOf(menu + "/Uninstall.desktop"), 0700);
}

// The first record of a repository file and the header line of each table it is asked for, through
// the installed engine.
std::string HeaderRecord(const std::string& file) {
    const std::string sdb = Slurp(file);
    const std::string raw = sdb.substr(1, 253);
    return raw.substr(0, raw.find('\0'));
}

std::vector<std::string> TableHeads(const std::string& dir, const std::string& db,
                                    const std::vector<std::string>& tables) {
    KvoRunOptions options;
    options.program = dir + "/kvosql";
    options.installDir = dir;
    std::vector<std::string> heads;
    for (const std::string& table : tables) {
        KvoResult answer;
        EXPECT_TRUE(RunKvoSql(db, "check.sql", {"select * from " + table + " "}, options, answer).ok());
        heads.push_back(answer.lines.empty() ? std::string() : answer.lines[0]);
    }
    return heads;
}

// The job repository: the file store unless a "Server" install chose a repository server, the eight
// job tables either way, as velmora-newrepo makes it for scripts/prepare-install.
TEST_F(InstallSource, TheJobRepositoryIsMadeWithItsHeaderAndTheJobTables) {
    const struct {
        std::string installType;
        RepositoryChoice choice;
        std::string header;
        size_t size;
    } cases[] = {
        {"General", {}, "~BRISABASE~~~~~~~", 2559558u},
        {"Server",
         {"BRISABASE", "BrisaBase", "velmora", "dba", "pw"},
         "~BRISABASE~BrisaBase~velmora~dba~pw~~~",
         2559558u},
    };
    for (const auto& c : cases) {
        request_.product.installType = c.installType;
        request_.repository = c.choice;
        request_.installDir = tmp_ / ("home/" + c.installType);
        const Status s = RunInstall(request_);
        ASSERT_TRUE(s.ok()) << s.message();
        const std::string file = request_.installDir + "/brisajob.sdb";
        EXPECT_EQ(HeaderRecord(file).substr(0, c.header.size()), c.header) << c.installType;
        EXPECT_EQ(fs::file_size(file), c.size) << c.installType;
        EXPECT_EQ(ModeOf(file), 0600);
        const std::vector<std::string> heads =
            TableHeads(request_.installDir, "brisajob.sdb", JobRepositoryTableNames());
        for (size_t i = 0; i < heads.size(); ++i)
            EXPECT_EQ(heads[i].rfind("jobid~", 0) == 0 || heads[i].rfind("type~", 0) == 0, true)
                << JobRepositoryTableNames()[i] << ": " << heads[i];
    }
}

// Installing the "Server" product again with another repository names it in the headers of the
// repositories made before, their tables and rows kept; a "General" install, which chooses none, keeps
// the repository named.
TEST_F(InstallSource, AnotherRepositoryChosenAtASecondInstallIsNamedInTheHeader) {
    request_.product.installType = "Server";
    request_.repository = {"BRISABASE", "BrisaBase", "velmora", "dba", "pw"};
    ASSERT_TRUE(RunInstall(request_).ok());
    const std::string jobs = request_.installDir + "/brisajob.sdb";
    const std::string created = HeaderRecord(jobs).substr(HeaderRecord(jobs).rfind('~'));
    KvoRunOptions options;
    options.program = request_.installDir + "/kvosql";
    options.installDir = request_.installDir;
    KvoResult answer;
    ASSERT_TRUE(RunKvoSql("brisajob.sdb", "seed.sql",
                          {"insert into qj_hosts values (\"Unix\",\"h1\",\"scott\",\"\",\"x\")"}, options,
                          answer)
                    .ok());
    request_.repository = {"BRISABASE", "JobStore", "jobs", "dba2", "n3w"};
    ASSERT_TRUE(RunInstall(request_).ok());
    EXPECT_EQ(HeaderRecord(jobs), "~BRISABASE~JobStore~jobs~dba2~n3w~~" + created);
    EXPECT_EQ(
        HeaderRecord(request_.installDir + "/velmora.sdb").rfind("~BRISABASE~JobStore~jobs~dba2~n3w~~", 0),
        0u);
    ASSERT_TRUE(
        RunKvoSql("brisajob.sdb", "check.sql", {"select name from qj_hosts "}, options, answer).ok());
    EXPECT_EQ(answer.lines.size() > 1 ? answer.lines[1] : "", "h1");
    request_.product.installType = "General";
    request_.repository = {};
    ASSERT_TRUE(RunInstall(request_).ok());
    EXPECT_EQ(HeaderRecord(jobs), "~BRISABASE~JobStore~jobs~dba2~n3w~~" + created);
}

TEST_F(InstallSource, SecondRunFromTheInstalledFolderKeepsEveryFile) {
    ASSERT_TRUE(RunInstall(request_).ok());
    const std::string dir = request_.installDir;
    const auto before = fs::file_size(dir + "/bin/kvosql");
    const std::string sdb = Slurp(dir + "/velmora.sdb");
    // The installed copy started again: its source is its own folder.
    request_.sourceDir = dir + "/bin";
    request_.product.files = "velmora;kvosql;velmoraagent;kvopict.bmp;brisajobsetup;";
    const Status s = RunInstall(request_);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(fs::file_size(dir + "/bin/kvosql"), before);
    EXPECT_EQ(Slurp(dir + "/velmora.sdb"), sdb);
}

// A second install over a folder whose job agent runs is refused, naming the agent: the agent would
// go on with its old programs under the new ones. Stopped, the install goes through.
TEST_F(InstallSource, ASecondInstallUnderARunningAgentIsRefused) {
    ASSERT_TRUE(RunInstall(request_).ok());
    const std::string dir = request_.installDir;
    const std::string before = Slurp(dir + "/bin/velmoraagent");
    std::ofstream(tmp_ / "src/velmoraagent", std::ios::binary | std::ios::trunc) << "#!/bin/sh\necho new\n";
    {
        FileLock::Attempt agent = FileLock::TryTake(dir + "/" + kAgentLockFile);
        ASSERT_EQ(agent.outcome, FileLock::Outcome::Taken);
        const Status s = RunInstall(request_);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.message(), "The job agent runs in " + dir + ": stop it first, then install again; nothing was replaced.");
        EXPECT_EQ(Slurp(dir + "/bin/velmoraagent"), before);
    }
    const Status s = RunInstall(request_);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(Slurp(dir + "/bin/velmoraagent"), "#!/bin/sh\necho new\n");
}

TEST_F(InstallSource, MissingFilesAreListedAndStopBeforeTheRegistry) {
    fs::remove(tmp_ / "src/kvohelp.hlp");
    fs::remove(tmp_ / "src/velmoraagent");
    const Status s = RunInstall(request_);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("kvohelp.hlp"), std::string::npos) << s.message();
    EXPECT_NE(s.message().find("velmoraagent"), std::string::npos) << s.message();
    EXPECT_EQ(ReadInstallDirectory(), "");
    EXPECT_TRUE(fs::exists(request_.installDir + "/bin/velmora"));
}

TEST_F(InstallSource, AMissingEngineFailsTheRepositoryAndLeavesNoHalfFile) {
    fs::remove(tmp_ / "src/kvosql");
    request_.product.files = "velmora;";
    const Status s = RunInstall(request_);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message(), "Ececution Error... ");
    EXPECT_FALSE(fs::exists(request_.installDir + "/velmora.sdb")) << s.message();
    // Putting the engine in place and going again completes the repository.
    fs::copy_file(std::string(VELMORA_BIN) + "/kvosql", request_.installDir + "/kvosql");
    const Status again = RunInstall(request_);
    ASSERT_TRUE(again.ok()) << again.message();
    EXPECT_NE(Slurp(request_.installDir + "/velmora.sdb").find("qj_bnr_sqlsyb"), std::string::npos);
}

// Another program holds the repository's lock: the install, as velmora-newrepo, waits for it as long
// as it waits for a run of the engine, then says the file is locked instead of waiting without end.
TEST_F(InstallSource, ARepositoryAnotherProgramHoldsIsSaidLockedWithinTheBound) {
    ASSERT_TRUE(RunInstall(request_).ok());
    const std::string file = request_.installDir + "/velmora.sdb";
    const int held = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    KvoRunOptions options;
    options.program = request_.installDir + "/kvosql";
    options.timeout = std::chrono::milliseconds(300);
    const Status made =
        MakeRepository(file, "~SYBASE~~~~~~~~14/12/2026 10:00:00", RepositoryTableNames(), options);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.message(), "Unable to read the repository " + file + ": " + file +
                                  " is locked by another program (waited 0.3 s)");
    request_.kvo.timeout = std::chrono::milliseconds(300);
    const Status again = RunInstall(request_);
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.message().find(" is locked by another program (waited 0.3 s)"), std::string::npos)
        << again.message();
    ::close(held);
    EXPECT_TRUE(MakeRepository(file, "~SYBASE~~~~~~~~14/12/2026 10:00:00", RepositoryTableNames(), options).ok());
}

TEST_F(InstallSource, ARegistryThatCannotBeWrittenStopsTheRun) {
    // A folder where the registry file should be: no user, root included, can write it.
    fs::create_directories(tmp_ / "registry.ini");
    const Status s = RunInstall(request_);
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(fs::exists(request_.installDir + "/velmora.sdb"));
    fs::remove(tmp_ / "registry.ini");
    EXPECT_TRUE(RunInstall(request_).ok());
}

TEST_F(InstallSource, TheFolderPageChecks) {
    bool exists = true;
    EXPECT_TRUE(CheckTargetFolder(tmp_ / "new/deeper", exists).ok());
    EXPECT_FALSE(exists);
    EXPECT_TRUE(CheckTargetFolder(tmp_.path(), exists).ok());
    EXPECT_TRUE(exists);
    fs::create_directories(tmp_ / "shared");
    ::chmod((tmp_ / "shared").c_str(), 0777);
    EXPECT_FALSE(CheckTargetFolder(tmp_ / "shared", exists).ok());
    EXPECT_FALSE(CheckTargetFolder("", exists).ok());
    // A missing parent is made with the folder.
    request_.installDir = tmp_ / "a/b/velmora";
    EXPECT_TRUE(MakeInstallFolders(request_).ok());
    EXPECT_EQ(ModeOf(request_.installDir + "/help"), 0700);
}

// A "Server" install tests the server, makes the file and its tables, then sends the product's table
// script batch by batch and its marker, in the server's dialect.
TEST_F(InstallSource, AServerInstallSendsTheTableScriptAndItsMarker) {
    odbcstub::StubFixture stub({"SQL Server", "Oracle in XE"});
    stub.WriteScript("match any\n  rowcount 0\nend\n");
    for (const char* line : {"create table BR_DONE", "(mark char(40) null)", "-- the marker's table", "go",
                             "create table t (d datetime default getdate())", "GO", "after the last go"})
        request_.product.tableScript.push_back(ScrambleLine(line));
    request_.product.installType = "Server";
    ASSERT_TRUE(DetectInstallDrivers(request_.drivers).ok());
    std::vector<std::string> notes;
    request_.notify = [&](const std::string& text) { notes.push_back(text); };
    struct Case {
        RepositoryChoice choice;
        std::vector<std::string> statements;
    } cases[] = {
        {{"SQLSERVER", "MS1", "velmora", "sa", "p'w"},
         {"select getdate()\r\n", "use velmora\r\ncreate table BR_DONE\r\n(mark char(40) null)\r\n",
          "use velmora\r\ncreate table t (d datetime default getdate())\r\n",
          "use velmora\r\ninsert into BR_DONE values ('dun-***')\r\n"}},
        {{"ORACLE", "XE", "users", "system", "secret"},
         {"select sysdate from dual\r\n", "create table BR_DONE\r\n(mark VARCHAR2(40) null)\r\n",
          "create table t (d datetime default sysdate)\r\n",
          "insert into BR_DONE values ('dun-******')\r\n"}},
    };
    for (const Case& c : cases) {
        stub.ClearLog();
        request_.repository = c.choice;
        request_.installDir = tmp_ / ("home/" + c.choice.type);
        const Status s = RunInstall(request_);
        ASSERT_TRUE(s.ok()) << s.message();
        EXPECT_EQ(stub.Statements(), c.statements) << c.choice.type;
        EXPECT_EQ(Slurp(request_.installDir + "/velmora.sdb").size(), 146558u);
        // The job window and the agent reach the chosen server through the job repository's header.
        const RepositoryChoice& r = c.choice;
        EXPECT_EQ(HeaderRecord(request_.installDir + "/brisajob.sdb")
                      .rfind("~" + r.type + "~" + r.server + "~" + r.database + "~" + r.user + "~" +
                                 r.password + "~~~",
                             0),
                  0u);
    }
    EXPECT_TRUE(notes.empty()) << notes.front();
    // A header changed outside the programs is never written again with a fresh check value: the
    // install into that folder says so and leaves the file as it is.
    const std::string job = request_.installDir + "/brisajob.sdb";
    std::string bytes = Slurp(job);
    bytes[3] ^= 0x01;
    std::ofstream(job, std::ios::binary | std::ios::trunc) << bytes;
    request_.repository = cases[0].choice;
    const Status refused = RunInstall(request_);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("The header record of the repository " + job + " cannot be read"),
              std::string::npos)
        << refused.message();
    EXPECT_TRUE(Slurp(job) == bytes);
}

TEST(DesktopEntry, ExecIsQuotedAndEscaped) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/home/u/velmora/bin/velmora", "\"/home/u/velmora/bin/velmora\""},
        {"/home/u/my dir/v", "\"/home/u/my dir/v\""},
        {"/x/50%/v", "\"/x/50%%/v\""},
        {"/x/a\"b/$c`d", "\"/x/a\\\\\"b/\\\\$c\\\\`d\""},
        {"/x/back\\slash", "\"/x/back\\\\\\\\slash\""},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopExecValue(c.path), c.exec) << c.path;
}

}  // namespace
