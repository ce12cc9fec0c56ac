#include <gtest/gtest.h>

#include "crossserver/globalviewoptions.h"

namespace {

TEST(GlobalViewOptions, WordsPerKind) {
    struct Case {
        std::string kind;
        size_t count;
    } cases[] = {{"SYB", 27}, {"SQL", 18}, {"ORA", 18}, {"REP", 5}, {"XYZ", 1}};
    for (const Case& c : cases) EXPECT_EQ(GlobalViewOptionWords(c.kind).size(), c.count) << c.kind;
    const auto rep = GlobalViewOptionWords("REP");
    EXPECT_EQ(rep, (std::vector<std::string>{"Configuration", "Query", "ReplicationFlow",
                                             "TableReplication", "WhoIsDown"}));
}

TEST(GlobalViewOptions, PanelStates) {
    struct Case {
        std::string kind, word;
        bool ok, owner, object, allDbs, total;
        std::string code, ownerCaption, ownerText, objectCaption;
    } cases[] = {
        {"SYB", "Table", false, true, false, true, true, "U", "Owner", "", "select Table"},
        {"ORA", "Connections", true, false, false, false, true, "", "Owner", "", "select Connections"},
        {"SYB", "table", false, false, false, false, true, "", "Owner", "", "select table"},
        {"SYB", "Alias", false, true, true, true, true, "", "select", "Alias", "select Alias"},
        {"SQL", "DBOption", false, true, true, false, true, "", "Level", "Database", "Select Database"},
        {"REP", "WhoIsDown", true, false, false, false, false, "", "", "", "select WhoIsDown"},
        {"REP", "TableReplication", false, true, false, false, false, "", "Select", "",
         "select TableReplication"},
        {"SYB", "LockedUser", true, false, false, false, false, "", "Owner", "", "select LockedUser"},
        {"SYB", "Query", false, false, false, true, true, "Q", "Owner", "", "select Query"},
    };
    for (const Case& c : cases) {
        const GlobalViewOption o = ApplyGlobalViewOption(c.kind, 157, c.word, "pubs2");
        const std::string what = c.kind + " " + c.word;
        EXPECT_EQ(o.okEnabled, c.ok) << what;
        EXPECT_EQ(o.ownerEnabled, c.owner) << what;
        EXPECT_EQ(o.objectEnabled, c.object) << what;
        EXPECT_EQ(o.allDatabasesShown, c.allDbs) << what;
        EXPECT_EQ(o.addTotalRow, c.total) << what;
        EXPECT_EQ(o.objectTypeCode, c.code) << what;
        EXPECT_EQ(o.ownerCaption, c.ownerCaption) << what;
        EXPECT_EQ(o.ownerText, c.ownerText) << what;
        EXPECT_EQ(o.objectCaption, c.objectCaption) << what;
    }
}

TEST(GlobalViewOptions, ExactQueries) {
    EXPECT_EQ(ApplyGlobalViewOption("ORA", 92, "Connections", "").script,
              (std::vector<std::string>{"select name processes,substr(value,1,50) Value",
                                        "from v$parameter where name = 'processes'"}));
    EXPECT_EQ(ApplyGlobalViewOption("SYB", 157, "Locks", "pubs2").script,
              (std::vector<std::string>{"select 'locks'=b.name,'config_value'=b.value,"
                                        "'run_value'=isnull(convert(char(30),c.value2),'0')",
                                        "from master..sysconfigures b, master..syscurconfigs c ",
                                        "where b.config = c.config and b.parent != 19 and b.config != 19 ",
                                        "and b.name = 'number of locks' "}));
    EXPECT_EQ(ApplyGlobalViewOption("SQL", 20050, "Locks", "x").script[3],
              "and v.number = b.config             ");
    EXPECT_EQ(ApplyGlobalViewOption("SQL", 20050, "Connections", "x").script[3], "and v.number = b.config");
    EXPECT_EQ(ApplyGlobalViewOption("SQL", 20050, "LockedUser", "").script,
              (std::vector<std::string>{"select name from master..syslogins where status&2=2 order by 1"}));
}

TEST(GlobalViewOptions, ListQueriesByVersionAndDatabase) {
    EXPECT_EQ(ApplyGlobalViewOption("SYB", 124, "Configuration", "pubs2").listQuery.size(), 5u);
    EXPECT_EQ(ApplyGlobalViewOption("SYB", 125, "Configuration", "pubs2").listQuery.size(), 6u);
    EXPECT_EQ(ApplyGlobalViewOption("SQL", 20000, "Configuration", "m").listQuery[2],
              "select 'parameter'=dv.name");
    // From 2005 the options are offered by name: sysconfigures' comment is their description.
    EXPECT_EQ(ApplyGlobalViewOption("SQL", 20001, "Configuration", "m").listQuery[2],
              "select 'parameter'=convert(nvarchar(128),name)");
    EXPECT_EQ(ApplyGlobalViewOption("SQL", 20050, "Role", "my db").listQuery,
              (std::vector<std::string>{"use [my db]", "go", "select name from [my db]..sysusers ",
                                        "where uid > 16383 or uid = 0 "}));
    EXPECT_TRUE(ApplyGlobalViewOption("REP", 150, "Configuration", "").listQuery.empty());
    EXPECT_EQ(ApplyGlobalViewOption("ORA", 92, "Role", "").listQuery,
              (std::vector<std::string>{"select role from dba_roles"}));
}

}  // namespace
