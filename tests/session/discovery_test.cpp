#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/files/files.h"
#include "session/clientdiscovery.h"
#include "tests/support/odbcstub/stubfixture.h"

namespace fs = std::filesystem;

namespace {

class DiscoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ =
            fs::temp_directory_path() / ("discovery" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "install");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string Program(const std::string& relative) {
        fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "#!/bin/sh\n";
        fs::permissions(p, fs::perms::owner_all);
        return p.string();
    }
    std::string File(const std::string& relative) {
        fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x\n";
        return p.string();
    }
    std::string Install() const { return (root_ / "install").string(); }

    fs::path root_;
};

}  // namespace

TEST(ClassifyOdbcDrivers, ReadsTheDriversUnixOdbcHasInstalled) {
    odbcstub::StubFixture stub(
        {"Adaptive Server Enterprise", "SQL Server", "PostgreSQL Unicode", "Oracle in XE"});
    std::string ini = stub.dir() + "/registry.ini";
    setenv("VELMORA_REGISTRY", ini.c_str(), 1);
    TFData data;
    DriverChoice choice;
    Status s = ClassifyOdbcDrivers(data, choice);
    unsetenv("VELMORA_REGISTRY");
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(data.AseDriverSlot, "Adaptive Server Enterprise");
    EXPECT_EQ(data.MssDriverSlot, "SQL Server");
    EXPECT_EQ(data.OraDriverSlot, "Oracle in XE");
}

TEST_F(DiscoveryTest, VendorClientsFromTheEnvironment) {
    std::string isql = Program("sybase/OCS-15_0/bin/isql");
    std::string sqlplus = Program("oracle/bin/sqlplus");
    std::string tns = File("tns/tnsnames.ora");
    std::string osql = Program("mssql/osql");
    ClientEnvironment env{(root_ / "sybase").string(), "OCS-15_0", (root_ / "oracle").string(),
                          (root_ / "tns").string(), "/nonexistent:" + (root_ / "mssql").string()};
    DiscoveryResult r = DiscoverClientTools(Install(), env);
    ASSERT_TRUE(r.proceed);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.lines, (std::vector<std::string>{(root_ / "sybase").string() + "/ini/sql.ini", isql, tns,
                                                 sqlplus, Install() + "/sql.ms", osql}));
    std::vector<std::string> written;
    ASSERT_TRUE(ReadTextLines(Install() + "/velmora.env", written).ok());
    EXPECT_EQ(written, r.lines);
    std::vector<std::string> template_;
    ASSERT_TRUE(ReadTextLines(Install() + "/sql.ms", template_).ok());
    EXPECT_EQ(template_, (std::vector<std::string>{"#[Server]", "#QUERY=TCP,HOST,PORT"}));

    // The file is a cache: an existing one is used unchanged, whatever it holds.
    ASSERT_TRUE(WriteTextLines(Install() + "/velmora.env", {"", "/wrong/isql"}).ok());
    DiscoveryResult again = DiscoverClientTools(Install(), ClientEnvironment{});
    EXPECT_FALSE(again.wroteFile);
    EXPECT_EQ(again.lines, (std::vector<std::string>{"", "/wrong/isql"}));
}

TEST_F(DiscoveryTest, MissingSybaseClientStopsTheStartUp) {
    ClientEnvironment env{(root_ / "sybase").string(), "OCS-15_0", "", "", ""};
    DiscoveryResult r = DiscoverClientTools(Install(), env);
    EXPECT_FALSE(r.proceed);
    EXPECT_EQ(r.messages, std::vector<std::string>{"Sybase Client not found ..."});
    EXPECT_FALSE(fs::exists(Install() + "/velmora.env"));
}

TEST_F(DiscoveryTest, PublishFillsTheSlotsAndReportsClientsThatAreNoPrograms) {
    std::string isql = Program("bin/isql");
    ASSERT_TRUE(
        WriteTextLines(Install() + "/velmora.env", {"/s/sql.ini", isql, "/t/tnsnames.ora", "/no/sqlplus"})
            .ok());
    TFData data;
    TFParams params;
    StringList lines;
    std::vector<std::string> report = PublishClientLocations(Install(), data, params, lines);
    EXPECT_EQ(data.SqlIniSlot, "/s/sql.ini");
    EXPECT_EQ(data.IsqlSlot, isql);
    EXPECT_EQ(data.TnsNamesSlot, "/t/tnsnames.ora");
    EXPECT_EQ(data.SqlPlusSlot, "/no/sqlplus");
    EXPECT_EQ(data.SqlMsSlot, "");
    EXPECT_EQ(data.OsqlSlot, "");
    EXPECT_EQ(params.MClient.Count(), 4);
    EXPECT_EQ(lines.Count(), 4);

    // A file that names no sql.ini (written before it had a place) gets the install directory's.
    ASSERT_TRUE(WriteTextLines(Install() + "/velmora.env", {"", isql}).ok());
    PublishClientLocations(Install(), data, params, lines);
    EXPECT_EQ(data.SqlIniSlot, Install() + "/sql.ini");
    ASSERT_EQ(report.size(), 1u);
    EXPECT_NE(report[0].find("/no/sqlplus"), std::string::npos);
}

TEST_F(DiscoveryTest, AnUnreadableFileLeavesTheSlotsAndIsReported) {
    fs::create_directory(Install() + "/velmora.env");  // there, but no file to read
    TFData data;
    data.IsqlSlot = "/kept/isql";
    TFParams params;
    StringList lines;
    std::vector<std::string> report = PublishClientLocations(Install(), data, params, lines);
    EXPECT_EQ(data.IsqlSlot, "/kept/isql");
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(
        report[0].rfind("Error:Unable to read the client locations " + Install() + "/velmora.env: ", 0), 0u)
        << report[0];
}
