// The option queries and the sp_dboption script as text.
#include "rebuild/dboptions.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(DbOptionsSql, MasksPerKind) {
    EXPECT_EQ(DbOptionMasksSql("SYB"), (Lines{"select type,number from master..spt_values where type in "
                                              "('D','D2','D3') and name ='ALL SETTABLE OPTIONS'"}));
    EXPECT_EQ(DbOptionMasksSql("SQL"), (Lines{"select type,number from master..spt_values where type in "
                                              "('D','D2') and name ='ALL SETTABLE OPTIONS'"}));
    const DbOptionMasks m =
        ReadDbOptionMasks({{"D", "7708"}, {"D2", "13"}, {"D3", "x"}, {"Q", "1"}, {"D3"}});
    EXPECT_EQ(m.d, 7708);
    EXPECT_EQ(m.d2, 13);
    EXPECT_EQ(m.d3, 0);
}

TEST(DbOptionsSql, ListingPerKind) {
    DbOptionMasks m{7708, 13, 5};
    EXPECT_EQ(
        DbOptionListSql("SYB", m),
        (Lines{"select convert(char(60),name)  ", "from master.dbo.spt_values ", "where ((type = 'D' ",
               "\tand number & 7708 = number", "\tand name != 'ALL SETTABLE OPTIONS'",
               "\tand number & 7708 != 7708)", "    or (type = 'D2'", "\tand number & 13 = number",
               "\tand name != 'ALL SETTABLE OPTIONS'", "\tand number & 13 != 13)", "    or (type = 'D3' ",
               "\tand number & 5 = number", "\tand name != 'ALL SETTABLE OPTIONS'))", "order by name "}));
    const Lines mss = DbOptionListSql("SQL", m);
    ASSERT_EQ(mss.size(), 11u);
    EXPECT_EQ(mss[4], "\tand name not in ('ALL SETTABLE OPTIONS','DATABASE OPTIONS','DATABASE STATUS')");
    EXPECT_EQ(mss[9], "\tand number & 13 != 13))");
    EXPECT_EQ(mss[10], "order by name ");
    EXPECT_EQ(DbOptionNames({{"abort tran on log full"}, {"no chkpt on recovery."}, {}, {"dbo use only"}}),
              (Lines{"abort tran on log full", "dbo use only"}));
}

TEST(DbOptionsSql, SetScriptQuotesTheNames) {
    EXPECT_EQ(SetDbOptionSql("SYB", "pubs2", "select into/bulkcopy", true),
              (Lines{"use master", "go", "sp_dboption 'pubs2','select into/bulkcopy',true", "go",
                     "use pubs2", "go", "checkpoint"}));
    const Lines odd = SetDbOptionSql("SQL", "o'db;x", "it's", false);
    EXPECT_EQ(odd[2], "sp_dboption 'o''db;x','it''s',false");
    EXPECT_EQ(odd[4], "use [o'db;x]");
    EXPECT_EQ(DbOptionSetMessage(true), "DBOption has been set to < true > ");
    EXPECT_EQ(DbOptionSetMessage(false), "DBOption has been set to < false > ");
}

TEST(DbOptionsSql, SetOptionsReadStatusAndStatus3) {
    const Lines set = DbOptionsSetSql("pubs2", {7708, 13, 5});
    EXPECT_EQ(set.front(),
              "select convert(char(60),v.name) from master.dbo.spt_values v, master..sysdatabases d ");
    EXPECT_EQ(
        DbOptionsD3SetSql("it's", 5),
        (Lines{"select convert(char(60),v.name) from master.dbo.spt_values v, master..sysdatabases d ",
               "where v.type = 'D3' and v.number & 5 = v.number and v.number != 0",
               "and v.name != 'ALL SETTABLE OPTIONS'",
               "and d.name = 'it''s' and d.status3 & v.number = v.number", "order by 1"}));
}

}  // namespace
