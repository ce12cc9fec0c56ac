#include "common/session/servernames.h"

#include <gtest/gtest.h>

TEST(ListServerNames, SqlIniSections) {
    StringList list;
    AddSqlIniNames(
        {"[SYB125]", "query=tcp,h,5000", "[SYB125_BS]", "[sybxp_xp]", "[ ]", "[SYB125]", "[REP1]"}, list);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"SYB125", "REP1"}));
}

TEST(ListServerNames, TnsAliasesWithAPortLine) {
    StringList list;
    AddTnsNames({"ORCL =", "  (DESCRIPTION =", "    (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1521))",
                 "    (ADDRESS = (PROTOCOL = TCP)(HOST = h2)(PORT = 1522))", "  )", "GAP =", "",
                 "  (ADDRESS = (PORT = 1))", "ONE = (DESCRIPTION = (ADDRESS = (HOST = h)(PORT = 1)))",
                 "XE=", "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=1521)))"},
                list);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"ORCL", "XE"}));
}

TEST(ListServerNames, ByServerGroupFromTheClientLocations) {
    std::string dir = ::testing::TempDir();
    std::string ini = dir + "/sql_names.ini";
    FILE* f = fopen(ini.c_str(), "w");
    fputs("[B_SRV]\r\n[A_SRV]\r\n", f);
    fclose(f);
    StringList list{"stale"};
    list.SetSorted(true);
    ASSERT_TRUE(ListServerNames("SYBASE", list, {ini, "", "", "", "", ""}).ok());
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"A_SRV", "B_SRV"}));
    ASSERT_TRUE(ListServerNames("OTHER", list, {ini}).ok());
    EXPECT_TRUE(list.Empty());
    ASSERT_TRUE(ListServerNames("ORACLE", list, {ini, "", dir + "/missing.ora"}).ok());
    EXPECT_TRUE(list.Empty());
}
