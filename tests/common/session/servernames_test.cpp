#include "common/session/servernames.h"

#include <gtest/gtest.h>

TEST(ListServerNames, SqlIniSections) {
    StringList list;
    AddSqlIniNames(
        {"[SYB125]", "query=tcp,h,5000", "[SYB125_BS]", "[sybxp_xp]", "[ ]", "[SYB125]", "[REP1]"}, list);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"SYB125", "REP1"}));
}

// The pickers read tnsnames.ora as the server-entry editor does: an entry of one line, one with a
// blank line inside, each alias of "A, A.WORLD =" on its own; an include line names no entry.
TEST(ListServerNames, TnsNamesAsTheEditorReadsThem) {
    StringList list;
    AddTnsNames({"ORCL =", "  (DESCRIPTION =", "    (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1521))",
                 "    (ADDRESS = (PROTOCOL = TCP)(HOST = h2)(PORT = 1522))", "  )", "GAP =", "",
                 "  (ADDRESS = (PORT = 1))", "ONE = (DESCRIPTION = (ADDRESS = (HOST = h)(PORT = 1)))",
                 "XE=", "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=1521)))",
                 "A, A.WORLD = (DESCRIPTION = (ADDRESS = (HOST = a)(PORT = 1)))", "IFILE = central.ora"},
                list);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"ORCL", "GAP", "ONE", "XE", "A", "A.WORLD"}));
}

// The workbench's and the installer's lists of Oracle names are one reader's, the entries of the
// files tnsnames.ora includes too.
TEST(ListServerNames, OracleNamesOfTheFileAndItsIncludes) {
    const std::string dir = ::testing::TempDir();
    const std::string tns = dir + "/tns_list.ora", central = dir + "/central_list.ora";
    FILE* f = fopen(tns.c_str(), "w");
    fputs("LOCAL1 = (DESCRIPTION = (ADDRESS = (HOST = l)(PORT = 1521)))\nIFILE = central_list.ora\n", f);
    fclose(f);
    f = fopen(central.c_str(), "w");
    fputs(
        "HQ =\n  (DESCRIPTION = (ADDRESS = (HOST = hq)(PORT = 1521))\n   (CONNECT_DATA = (SERVICE_NAME = "
        "hq)))\n",
        f);
    fclose(f);
    for (const ServerListRules rules : {ServerListRules::Workbench, ServerListRules::Installer}) {
        StringList list;
        ASSERT_TRUE(ListServerNames("ORACLE", list, {"", "", tns}, rules).ok());
        EXPECT_EQ(list.Lines(), (std::vector<std::string>{"LOCAL1", "HQ"}));
    }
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
