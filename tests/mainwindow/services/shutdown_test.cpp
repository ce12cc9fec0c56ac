// Shutdown clean-up in a real directory: exactly this run's work files go, user files stay, and
// a file that cannot be written is reported without stopping the rest.
#include "mainwindow/services/shutdown.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files/files.h"
#include "platform/text/rtf.h"

namespace fs = std::filesystem;

namespace {

class ShutdownTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "/shutdown_" + std::to_string(::getpid());
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "/sub9");
    }
    void TearDown() override {
        ::chmod(dir_.c_str(), 0700);
        fs::remove_all(dir_);
    }
    void Touch(const std::string& name) { ASSERT_TRUE(WriteTextLines(dir_ + "/" + name, {"x"}).ok()); }
    std::string dir_;
};

TEST_F(ShutdownTest, DeletesOnlyWorkFiles) {
    // The windows this run opened.
    const std::vector<std::string> keys = {"SQL2",       "SQL1", "Process3", "BackupLoad12",
                                           "Dashboard2", "ETL1", "ETL3"};
    const std::vector<std::string> work = {"kvomain9.sql",
                                           "kvomain9.sql.out",
                                           "kvomain9.sql.done",
                                           "kvomain9.sql.out9.err",
                                           "kvomain9.sql.trace9",
                                           "doitnow9",
                                           "SQL29.sql",
                                           "SQL29.sql.out",
                                           "SQL19.out",
                                           "Process391.sql",
                                           "BackupLoad129.sql",
                                           // Its staged dump files, however many.
                                           "BackupLoad129.sql.dmp",
                                           "BackupLoad129.sql.dmp1",
                                           "BackupLoad129.sql.dmp12",
                                           "Dashboard29",
                                           "help9.txt",
                                           "report9.sql",
                                           "SYBASE.pwd9",
                                           "ORACLETemp.pwd9",
                                           "openfile9",
                                           "BOL9",
                                           "options9.new",
                                           "xx9.sql.out",
                                           "qja9.sql.done",
                                           "LISTxxx9.log",
                                           "ETL190",
                                           "ETL394.sts"};
    // User files of the same form, of windows this run never made.
    const std::vector<std::string> kept = {
        "budget2019.xls",  "notes9.txt",   "SQL1.txt",      "velmora.sdb",     "q9.sql",
        "SQL9.sql",        "dbecust.dat",  "SYBASE9.pwd",   "report9.sql.bak", "mine.out",
        "notes9.txt.out",  "velmora.rem",  "amd9.txt",      "SQL2019.sql",     "Table19.sql",
        "Migrate2019.sql", "Schema19.sql", "Dashboard2019", "Help19",          "SQL2019.sql.out",
        "nightly.log9",    "ETL2019.sts",    "BackupLoad229.sql.dmp", "BackupLoad129.sql.dmpx",
        "BackupLoad129.dmp",
        // What an agent started or running after the workbench closed works from.
        "dsn9.dat", "dsns9.dat", "repo9"};
    for (const auto& n : work) Touch(n);
    for (const auto& n : kept) Touch(n);
    ShutdownInput input{dir_, 120, "", "N"};
    input.windowKeys = keys;
    ShutdownResult r = RunShutdownCleanup(input);
    EXPECT_TRUE(r.errors.empty());
    std::vector<std::string> sortedWork = work;
    std::sort(sortedWork.begin(), sortedWork.end());
    EXPECT_EQ(r.deleted, sortedWork);
    for (const auto& n : kept) EXPECT_TRUE(FileExists(dir_ + "/" + n)) << n;
    EXPECT_TRUE(fs::is_directory(dir_ + "/sub9"));
    std::string rem;
    ASSERT_TRUE(ReadFileText(dir_ + "/velmora.rem", rem).ok());
    EXPECT_EQ(ReadRtfOrPlain(rem), StringList{"120"});
    EXPECT_FALSE(FileExists(dir_ + "/KVOconnect.env"));
}

// With another workbench still on the folder, a close deletes the files of its own windows only:
// the fixed names (a hand-off, a script of the engine) and the other's windows' files are left.
TEST_F(ShutdownTest, WithAnotherWorkbenchRunningOnlyItsOwnWindowsFilesGo) {
    const std::vector<std::string> own = {"SQL29.sql", "SQL29.sql.out", "BackupLoad19.sql", "BackupLoad19.sql.dmp"};
    const std::vector<std::string> others = {"SQL19.sql", "SQL19.sql.out", "BackupLoad29.sql", "report9.sql",
                                             "kvomain9.sql", "help9.txt", "SYBASE.pwd9"};
    for (const auto& n : own) Touch(n);
    for (const auto& n : others) Touch(n);
    ShutdownInput input{dir_, 120, "", "N"};
    input.windowKeys = {"SQL2", "BackupLoad1"};
    input.othersRun = true;
    const ShutdownResult r = RunShutdownCleanup(input);
    EXPECT_TRUE(r.errors.empty());
    std::vector<std::string> sorted = own;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(r.deleted, sorted);
    for (const auto& n : others) EXPECT_TRUE(FileExists(dir_ + "/" + n)) << n;
}

TEST_F(ShutdownTest, KeepsTheLastDataSourceOnlyWhenAsked) {
    struct Case {
        std::string box, remember;
        bool written;
    } cases[] = {{" prod1 ", "Y", true}, {"prod1", "N", false}, {"   ", "Y", false}};
    for (const Case& c : cases) {
        fs::remove(dir_ + "/KVOconnect.env");
        RunShutdownCleanup({dir_, 50, c.box, c.remember});
        EXPECT_EQ(FileExists(dir_ + "/KVOconnect.env"), c.written) << c.box;
        if (c.written) {
            std::vector<std::string> lines;
            ASSERT_TRUE(ReadTextLines(dir_ + "/KVOconnect.env", lines).ok());
            EXPECT_EQ(lines, std::vector<std::string>{c.box});
        }
    }
}

TEST_F(ShutdownTest, ReadOnlyDirectoryIsReportedAndTheRestRuns) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
    Touch("doitnow9");
    ::chmod(dir_.c_str(), 0500);
    ShutdownResult r = RunShutdownCleanup({dir_, 50, "prod1", "Y"});
    EXPECT_GE(r.errors.size(), 2u);
}

TEST_F(ShutdownTest, UnwritableTargetsAreReportedAndTheRestRuns) {
    // A directory where the file should be: no write can replace it, whoever runs the test.
    fs::create_directories(dir_ + "/velmora.rem");
    fs::create_directories(dir_ + "/KVOconnect.env");
    Touch("doitnow9");
    ShutdownResult r = RunShutdownCleanup({dir_, 50, "prod1", "Y"});
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_NE(r.errors[0].find("velmora.rem"), std::string::npos);
    EXPECT_NE(r.errors[1].find("KVOconnect.env"), std::string::npos);
    EXPECT_EQ(r.deleted, std::vector<std::string>{"doitnow9"});
}

}  // namespace
