#include "common/session/datasourcerows.h"

#include <gtest/gtest.h>

#include "tests/common/session/scrambled.h"

namespace {

const char* kHeader =
    "server~dsn~user~pass~envtype~autoconn~confirmact~savehist~srvrgrp~version~hostip~port";

}  // namespace

TEST(PublishDataSourceRows, EntriesIndexListsAndRawRows) {
    std::string p1 = Scrambled("pw1");
    StringList rows{kHeader, "S2~zeta~sa~" + p1 + "~PROD~Y~N~NN~SYBASE~12.5~h2~5000",
                    "S1~alpha~sa~~DEV~N~Y~LY~SQLSERVER~2005~h1~1433", "Rows Affected: 2"};
    PublishedDataSources out = PublishDataSourceRows(rows, kDefaultPwdAlphabet);
    EXPECT_TRUE(out.errors.empty());
    ASSERT_EQ(out.dataSrc.Count(), 24);
    EXPECT_EQ(out.dataSrc[1], "zeta_DSN");
    EXPECT_EQ(out.dataSrc[3], "pw1");
    EXPECT_EQ(out.dataSrc[13], "alpha_DSN");
    EXPECT_EQ(out.dataSrc[15], "");
    EXPECT_EQ(out.lbDsn.Lines(), (std::vector<std::string>{"alpha,DEV,SQLSERVER", "zeta,PROD,SYBASE"}));
    EXPECT_EQ(out.lbEnvType.Lines(), (std::vector<std::string>{"DEV,alpha,SQLSERVER", "PROD,zeta,SYBASE"}));
    EXPECT_EQ(out.rawRows.Count(), 2);
    EXPECT_EQ(out.rawRows[0], rows[1]);
}

TEST(PublishDataSourceRows, BadRowsAreSkippedWithAnErrorLineAndValuesMayHoldRows) {
    StringList rows{kHeader,
                    "S1~Rows1~sa~~DEV~Y~N~NN~SYBASE~15~h~1",
                    "S2~short~sa~~DEV",
                    "S3~tilde~sa~~DE~V~Y~N~NN~SYBASE~15~h~1",
                    "S4~badpw~sa~12ab56~DEV~Y~N~NN~SYBASE~15~h~1",
                    "Rows Affected: 4"};
    PublishedDataSources out = PublishDataSourceRows(rows, kDefaultPwdAlphabet);
    EXPECT_EQ(out.dataSrc.Count(), 12);
    EXPECT_EQ(out.dataSrc[1], "Rows1_DSN");
    ASSERT_EQ(out.errors.size(), 3u);
    for (const std::string& e : out.errors) EXPECT_EQ(e.rfind("Error:", 0), 0u) << e;
    EXPECT_EQ(out.errors[2].find("12ab56"), std::string::npos);
}
