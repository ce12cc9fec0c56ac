#include "common/session/rssdlookup.h"

#include <gtest/gtest.h>

#include "common/session/datasourceentry.h"
#include "tests/support/cliententries.h"

namespace {

StringList Sources() {
    StringList lines;
    AppendDataSourceEntry(lines, {"SRV1host", "srv1_DSN", "rssd_sa", "p;w", "DEV", "Y", "N", "NN", "SYBASE",
                                  "15.7", "hostr", "5000"});
    // A password line reading like a key is no entry.
    AppendDataSourceEntry(
        lines, {"X", "other_DSN", "sa", "NOSUCH_DSN", "DEV", "Y", "N", "NN", "SYBASE", "15.7", "h", "1"});
    return lines;
}

TEST(ReadRssdLogin, TakesTheRegisteredEntryOfTheAnsweredServer) {
    const RssdLogin r =
        ReadRssdLogin({"^SRV1   ^rssd1   ^"}, Sources(), "Adaptive Server Enterprise", "REP1");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.server, "SRV1host");
    EXPECT_EQ(r.database, "rssd1");
    EXPECT_EQ(r.login + "|" + r.password + "|" + r.host + "|" + r.port, "rssd_sa|p;w|hostr|5000");
    EXPECT_EQ(r.version, 157);  // as registered: the RSSD is named for it
    EXPECT_EQ(r.connectionString,
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=hostr;Port=5000;Uid=rssd_sa;Pwd={p;w}");
    EXPECT_EQ(
        ReadRssdLogin({"^SRV1^rssd1^"}, Sources(), "FreeTDS", "REP1").connectionString,
        "Driver={FreeTDS};TDS_Version=5.0;Encryption=request;Server=hostr;Port=5000;Uid=rssd_sa;Pwd={p;w}");
    EXPECT_EQ(ReadRssdLogin({"^SRV1^rssd1^"}, Sources(), "Sybase ASE ODBC Driver", "REP1").connectionString,
              "Driver={Sybase ASE ODBC "
              "Driver};TDS_Version=5.0;EncryptPassword=2;NA=hostr,5000;Uid=rssd_sa;Pwd={p;w}");
}

TEST(ReadRssdLogin, FailuresNameTheServerAndCarryNoLogin) {
    RssdLogin r = ReadRssdLogin({"^NOSUCH^rssd9^"}, Sources(), "Adaptive Server Enterprise", "REP1");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.login + r.password + r.connectionString, "");
    EXPECT_NE(r.error.find("NOSUCH"), std::string::npos);
    r = ReadRssdLogin({"^SRV1^"}, Sources(), "Adaptive Server Enterprise", "REP1");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.server + r.database, "");
    EXPECT_NE(r.error.find("REP1"), std::string::npos);
    EXPECT_NE(r.error.find("^SRV1^"), std::string::npos);
    EXPECT_FALSE(ReadRssdLogin({}, Sources(), "x", "REP1").ok);
}

}  // namespace

namespace {

// The RSSD's data server is reached where its sql.ini entry says it is now, and not at all once the
// entry is gone from the file.
TEST(ReadRssdLogin, TheRssdIsReachedWhereItsEntrySaysNow) {
    ClientEntries files("velmora-rssdnow-");
    ClientEntries::Write(files.data.SqlIniSlot, {"[SRV1host]", "QUERY=TCP,newhost,5100"});
    RssdLogin r = ReadRssdLogin({"^SRV1^rssd1^"}, Sources(), "Adaptive Server Enterprise", "REP1");
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.host + ":" + r.port, "newhost:5100");
    EXPECT_NE(r.connectionString.find("Server=newhost;Port=5100"), std::string::npos) << r.connectionString;
    ClientEntries::Write(files.data.SqlIniSlot, {"[OTHER]", "QUERY=TCP,newhost,5100"});
    r = ReadRssdLogin({"^SRV1^rssd1^"}, Sources(), "Adaptive Server Enterprise", "REP1");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.connectionString, "");
    EXPECT_NE(r.error.find("Server entry missing for SRV1host in " + files.data.SqlIniSlot),
              std::string::npos)
        << r.error;
}

}  // namespace
