// Which output files a job may name: the job window checks them when a job is saved and the agent
// before it runs one.
#include "common/jobs/outputnames.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/files.h"
#include "tests/support/tempdir.h"

TEST(JobOutputNames, TheInstallsOwnFilesAreRefusedTheUsersAreNot) {
    TempDir install("velmora-outputnames-");
    TempDir elsewhere("velmora-outputnames-other-");
    // The install directory reached through a link is the same directory.
    const std::string link = elsewhere / "install";
    std::filesystem::create_directory_symlink(install.path(), link);
    struct Case {
        std::string name;
        bool allowed;
    } cases[] = {
        {"velmora.sdb", false},
        {"brisajob.sdb", false},
        {"repo9", false},
        {"dsn9.dat", false},
        {" velmora.env ", false},
        {kDispatchedRunsFile, false},
        {"12.sql8", false},
        {"qja8.sql.out", false},
        {"bin/kvosql", false},
        // The FreeTDS server list, a SQL history, the workbench's command file.
        {"freetds.conf", false},
        {install / "sqlhist.dat", false},
        {"doitnow9", false},
        // What the installer put in the folder itself.
        {"uninstall", false},
        {"kvosql", false},
        {install / "uninstall", false},
        {link + "/kvosql", false},
        // Dot-folders anywhere on the way: what a login or a desktop starts.
        {elsewhere / ".ssh/authorized_keys", false},
        {elsewhere / ".config/autostart/x.desktop", false},
        {".local/x", false},
        {"Data/report.htm", false},
        {"../x", false},
        {"/abs/../x", false},
        {".x", false},
        {elsewhere / ".profile", false},
        {install / "velmora.sdb", false},
        {install / "bin/kvosql", false},
        {install.path() + "//./repo9", false},
        {link + "/dsn9.dat", false},
        {link + "/bin/kvosql", false},
        // A spool line's rest, run by sqlplus as a line of its own.
        {"report.out\nhost rm -f x", false},
        {elsewhere / "a.out\r\n!rm -f x", false},
        {"report.htm", true},
        {"12.sql", true},
        {"velmora.sdb.bak", true},
        {"", true},
        {install / "report.dlm", true},
        {install / "Data/ASE1.nightly.dmp.log", true},
        {link + "/Data/x.htm", true},
        {elsewhere / "reports/ase1.htm", true},
        {"/abs/x", true},
        {"/abs/./x", true},
    };
    for (const Case& c : cases) {
        const Status checked = CheckJobOutputName(c.name, install.path());
        EXPECT_EQ(checked.ok(), c.allowed) << c.name;
        if (!checked.ok()) {
            EXPECT_NE(checked.message().find("choose another name"), std::string::npos) << c.name;
        }
    }
}

TEST(JobOutputNames, OnlyTheScriptAndDumpTypesWriteParameterTwo) {
    for (const char* type :
         {"SQL_SCRIPT", "CREATE_DATABASE", "SCHEMA", "LOAD_DATABASE", "IMPORT", "EXPORT"})
        EXPECT_TRUE(JobOutputIsParam2(type)) << type;
    for (const char* type : {"EXTERNAL_EXE", "FTP", "BCP", "BLOCKED_PROCESSES", "sql_script", ""})
        EXPECT_FALSE(JobOutputIsParam2(type)) << type;
}

TEST(JobOutputNames, AJobsOwnScriptIsNoOutput) {
    TempDir install("velmora-outputnames-");
    TempDir elsewhere("velmora-outputnames-other-");
    const std::string script = elsewhere / "report.sql";
    const std::string link = elsewhere / "script-link.sql";
    ASSERT_TRUE(WriteTextLines(script, {"select 1"}).ok());
    std::filesystem::create_symlink(script, link);
    struct Case {
        std::string output, script;
        bool allowed;
    } cases[] = {
        {"report.sql", "report.sql", false},
        {install / "report.sql", "report.sql", false},
        {"report.sql", install / "report.sql", false},
        {script, script, false},
        {link, script, false},
        {script, " " + script + " ", false},
        {elsewhere / "report.out", script, true},
        {"report.out", "report.sql", true},
    };
    for (const Case& c : cases) {
        const Status checked =
            CheckJobOutputName(c.output, install.path(), JobInputFiles("SQL_SCRIPT", c.script));
        EXPECT_EQ(checked.ok(), c.allowed) << c.output << " / " << c.script;
    }
    // Parameter 1 of the other types names no file.
    EXPECT_TRUE(JobInputFiles("LOAD_DATABASE", "nightly").empty());
}
