#include "common/session/clientlocations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files/files.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

class ClientLocationsTest : public ::testing::Test {
  protected:
    std::string Install() const { return tmp_.path(); }
    // An executable file at `relative` below the test folder.
    std::string Program(const std::string& relative) const {
        const fs::path p = tmp_ / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "#!/bin/sh\n";
        fs::permissions(p, fs::perms::owner_all);
        return p.string();
    }
    TempDir tmp_{"clientlocations"};
};

}  // namespace

TEST_F(ClientLocationsTest, WithoutVendorIsqlFreeTdsFisqlIsTheSybaseClient) {
    const std::string fisql = Program("freetds/bin/fisql");
    Program("unixodbc/bin/isql");  // unixODBC's isql is another program: never taken from PATH
    ClientEnvironment env{"", "", "", "", tmp_ / "unixodbc/bin" + ":" + tmp_ / "freetds/bin"};
    DiscoveryResult r = DetectClientLocations(Install(), env);
    EXPECT_TRUE(r.proceed);
    // No vendor sql.ini: the server entries live in the install directory, named like sql.ms.
    EXPECT_EQ(r.lines[0], Install() + "/sql.ini");
    EXPECT_EQ(r.lines[1], fisql);
    EXPECT_EQ(r.lines[4], Install() + "/sql.ms");
    EXPECT_EQ(r.lines[2] + r.lines[3] + r.lines[5], "");
}

TEST_F(ClientLocationsTest, AClientOthersCouldReplaceIsNotTaken) {
    const std::string fisql = Program("shared/bin/fisql");
    fs::permissions(tmp_ / "shared/bin", fs::perms::all);
    ClientEnvironment env{"", "", "", "", tmp_ / "shared/bin"};
    const DiscoveryResult r = DetectClientLocations(Install(), env);
    EXPECT_EQ(r.lines[1], "");
    EXPECT_EQ(r.messages, Lines{"The program " + fisql + " is not run: " + tmp_ / "shared/bin" +
                                " can be changed by other users"});
}

TEST_F(ClientLocationsTest, ReadsTheSixLinesAndFindsTheToolsBesideTheClients) {
    const Lines six = {"/opt/sap/interfaces",      "/opt/sap/OCS-16_0/bin/isql",
                       "/etc/oracle/tnsnames.ora", "/u01/app/oracle/product/19c/bin/sqlplus",
                       Install() + "/sql.ms",      "/opt/mssql-tools/bin/osql"};
    ASSERT_TRUE(WriteTextLines(Install() + "/velmora.env", six).ok());
    ClientLocations read;
    ASSERT_TRUE(ReadClientLocations(Install(), read).ok());
    EXPECT_EQ((Lines{read.sqlIni, read.isql, read.tnsNames, read.sqlPlus, read.sqlMs, read.osql}), six);
    EXPECT_EQ(read.lines, six);
    EXPECT_EQ(read.Bcp(), "/opt/sap/OCS-16_0/bin/bcp");
    EXPECT_EQ(read.Exp(), "/u01/app/oracle/product/19c/bin/exp");
    EXPECT_EQ(read.Imp(), "/u01/app/oracle/product/19c/bin/imp");

    // FreeTDS's bcp is freebcp.
    read.isql = "/usr/bin/fisql";
    EXPECT_EQ(read.Bcp(), "/usr/bin/freebcp");
}

// FreeTDS's osql checks the ODBC settings and runs unixODBC's isql: it is never the SQL Server
// client, found in PATH or named in velmora.env; another osql is.
TEST_F(ClientLocationsTest, FreeTdsOsqlIsNoQueryClient) {
    const fs::path script = tmp_ / "freetds/bin/osql";
    fs::create_directories(script.parent_path());
    std::ofstream(script) << "#! /bin/sh\n# $Id: osql,v 1.12 2011-05-11 03:08:13 jklowden Exp $\n#\n"
                             "# Check odbc.ini, odbcinst, and, optionally, freetds.conf,\n"
                             "# then execute isql (assume it's unixODBC's isql).\n";
    fs::permissions(script, fs::perms::owner_all);
    ClientEnvironment env{"", "", "", "", tmp_ / "freetds/bin"};
    EXPECT_EQ(DetectClientLocations(Install(), env).lines[5], "");
    ASSERT_TRUE(WriteTextLines(Install() + "/velmora.env", {"", "", "", "", "", script.string()}).ok());
    ClientLocations read;
    ASSERT_TRUE(ReadClientLocations(Install(), read).ok());
    EXPECT_EQ(read.osql, "");
    EXPECT_EQ(read.lines[5], script.string());

    const std::string other = Program("mssql/bin/osql");
    env.path = tmp_ / "mssql/bin";
    EXPECT_EQ(DetectClientLocations(Install(), env).lines[5], other);
}

TEST_F(ClientLocationsTest, MissingLinesReadAsEmpty) {
    // The older spelling of the file is read too.
    ASSERT_TRUE(WriteTextLines(Install() + "/Velmora.env", {"", "/usr/bin/fisql"}).ok());
    ClientLocations read;
    read.osql = "stale";
    ASSERT_TRUE(ReadClientLocations(Install(), read).ok());
    EXPECT_EQ(read.isql, "/usr/bin/fisql");
    EXPECT_EQ(read.sqlIni + read.tnsNames + read.sqlPlus + read.sqlMs + read.osql, "");
    EXPECT_EQ(read.lines, (Lines{"", "/usr/bin/fisql"}));
    EXPECT_EQ(read.Exp(), "") << "no sqlplus named, no exp beside it";
}

TEST_F(ClientLocationsTest, AFileThatCannotBeReadIsAnErrorNamingIt) {
    ClientLocations read;
    read.isql = "/kept/isql";
    Status missing = ReadClientLocations(Install(), read);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find(Install() + "/velmora.env"), std::string::npos) << missing.message();
    EXPECT_EQ(read.isql, "/kept/isql");

    fs::create_directory(Install() + "/velmora.env");  // there, but no file to read
    Status unreadable = ReadClientLocations(Install(), read);
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(
        unreadable.message().rfind("Unable to read the client locations " + Install() + "/velmora.env", 0),
        0u)
        << unreadable.message();
    EXPECT_EQ(read.isql, "/kept/isql");
}
