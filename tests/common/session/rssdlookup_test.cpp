#include "common/session/rssdlookup.h"

#include <gtest/gtest.h>

#include "common/session/datasourceentry.h"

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
              "Driver={Adaptive Server Enterprise};Server=hostr;Port=5000;Uid=rssd_sa;Pwd={p;w}");
    EXPECT_EQ(ReadRssdLogin({"^SRV1^rssd1^"}, Sources(), "FreeTDS", "REP1").connectionString,
              "Driver={FreeTDS};Server=hostr;Port=5000;Uid=rssd_sa;Pwd={p;w}");
    EXPECT_EQ(ReadRssdLogin({"^SRV1^rssd1^"}, Sources(), "Sybase ASE ODBC Driver", "REP1").connectionString,
              "Driver={Sybase ASE ODBC Driver};NA=hostr,5000;Uid=rssd_sa;Pwd={p;w}");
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
