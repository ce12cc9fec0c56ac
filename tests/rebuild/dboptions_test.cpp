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
        (Lines{"select convert(varchar(255),name)  ", "from master.dbo.spt_values ", "where ((type = 'D' ",
               "\tand number & 7708 = number", "\tand name != 'ALL SETTABLE OPTIONS'",
               "\tand number & 7708 != 7708)", "    or (type = 'D2'", "\tand number & 13 = number",
               "\tand name != 'ALL SETTABLE OPTIONS'", "\tand number & 13 != 13)", "    or (type = 'D3' ",
               "\tand number & 5 = number", "\tand name != 'ALL SETTABLE OPTIONS'))", "order by name "}));
    const Lines mss = DbOptionListSql("SQL", m);
    ASSERT_EQ(mss.size(), 11u);
    EXPECT_EQ(mss[4], "\tand name not in ('ALL SETTABLE OPTIONS','DATABASE OPTIONS','DATABASE STATUS')");
    EXPECT_EQ(mss[9], "\tand number & 13 != 13))");
    EXPECT_EQ(mss[10], "order by name ");
    // A name ending in a full stop is an option like any other ("trunc. log on chkpt.").
    EXPECT_EQ(DbOptionNames({{"abort tran on log full"}, {"trunc. log on chkpt."}, {}, {"dbo use only"}}),
              (Lines{"abort tran on log full", "trunc. log on chkpt.", "dbo use only"}));
}

TEST(DbOptionsSql, SetScriptQuotesTheNames) {
    EXPECT_EQ(SetDbOptionSql("SYB", "pubs2", "select into/bulkcopy", true),
              (Lines{"use master", "go", "sp_dboption 'pubs2','select into/bulkcopy',true", "go",
                     "use pubs2", "go", "checkpoint"}));
    const Lines odd = SetDbOptionSql("SQL", "o'db;x", "it's", false);
    EXPECT_EQ(odd[2], "sp_dboption N'o''db;x',N'it''s',false");
    // SQL Server 2000 to 2008 R2 know a database outside the code page only by N'..'.
    EXPECT_EQ(SetDbOptionSql("SQL", "\u9500\u552e", "read only", true, 20000)[2],
              "sp_dboption N'\u9500\u552e',N'read only',true");
    EXPECT_EQ(odd[4], "use [o'db;x]");
    EXPECT_EQ(DbOptionSetMessage(true), "DBOption has been set to < true > ");
    EXPECT_EQ(DbOptionSetMessage(false), "DBOption has been set to < false > ");
}

// The options window sets autoclose from 2012 on as it sets auto close.
TEST(DbOptionsSql, AutocloseHasItsSettingFrom2012) {
    EXPECT_EQ(SetDbOptionSql("SQL", "sales", "autoclose", true, 20190),
              (Lines{"use master", "go", "alter database sales set AUTO_CLOSE ON"}));
}

// The checkpoint's "use" names the database as ASE of the version reads it.
TEST(DbOptionsSql, TheUseLineFollowsTheVersion) {
    EXPECT_EQ(SetDbOptionSql("SYB", "Sales-2024", "select into/bulkcopy", true, 125),
              (Lines{"use master", "go", "sp_dboption 'Sales-2024','select into/bulkcopy',true", "go",
                     "set quoted_identifier on", "go", "use \"Sales-2024\"", "go", "checkpoint"}));
    EXPECT_EQ(SetDbOptionSql("SYB", "Sales-2024", "select into/bulkcopy", true, 157)[4],
              "use [Sales-2024]");
}

// SQL Server 2012 and later have no sp_dboption: each option goes through its "alter database"
// setting; before 2012, and on ASE, sp_dboption stays.
TEST(DbOptionsSql, SqlServer2012AndLaterAlterTheDatabase) {
    struct Case {
        std::string kind;
        int version;
        std::string option;
        bool on;
        std::string statement;  // the third line; empty: no script
    };
    const Case cases[] = {
        {"SQL", 20120, "read only", true, "alter database [sales-2024] set READ_ONLY"},
        {"SQL", 20120, "read only", false, "alter database [sales-2024] set READ_WRITE"},
        {"SQL", 20190, "single user", true, "alter database [sales-2024] set SINGLE_USER"},
        {"SQL", 20120, "dbo use only", false, "alter database [sales-2024] set MULTI_USER"},
        {"SQL", 20120, "trunc. log on chkpt.", true, "alter database [sales-2024] set RECOVERY SIMPLE"},
        {"SQL", 20120, "select into/bulkcopy", true,
         "alter database [sales-2024] set RECOVERY BULK_LOGGED"},
        {"SQL", 20120, "ANSI null default", true, "alter database [sales-2024] set ANSI_NULL_DEFAULT ON"},
        {"SQL", 20120, "auto update statistics", false,
         "alter database [sales-2024] set AUTO_UPDATE_STATISTICS OFF"},
        {"SQL", 20120, "default to local cursor", false,
         "alter database [sales-2024] set CURSOR_DEFAULT GLOBAL"},
        {"SQL", 20120, "offline", false, "alter database [sales-2024] set ONLINE"},
        {"SQL", 20120, "published", true, "exec sp_replicationdboption N'sales-2024','publish','true'"},
        {"SQL", 20120, "no such option", true, ""},
        {"SQL", 20080, "read only", true, "sp_dboption N'sales-2024',N'read only',true"},
        {"SQL", 0, "read only", true, "sp_dboption N'sales-2024',N'read only',true"},
        {"SYB", 20120, "read only", true, "sp_dboption 'sales-2024','read only',true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + std::to_string(c.version) + " " + c.option);
        const Lines sql = SetDbOptionSql(c.kind, "sales-2024", c.option, c.on, c.version);
        if (c.statement.empty()) {
            EXPECT_TRUE(sql.empty());
            continue;
        }
        ASSERT_GE(sql.size(), 3u);
        EXPECT_EQ(sql[0], "use master");
        EXPECT_EQ(sql[2], c.statement);
        // The alter takes effect at once: no checkpoint in a database that may be offline now.
        EXPECT_EQ(sql.size(), c.statement.rfind("sp_dboption", 0) == 0 ? 7u : 3u);
    }
}

// Before SQL Server 2012 a database taken offline is not used after it: the "use" would fail after
// the change was made, and report it failed.
TEST(DbOptionsSql, OfflineGetsNoUseAfterIt) {
    EXPECT_EQ(SetDbOptionSql("SQL", "sales", "offline", true, 20080),
              (Lines{"use master", "go", "sp_dboption N'sales',N'offline',true", "go"}));
    EXPECT_EQ(SetDbOptionSql("SQL", "sales", "offline", false, 20000).back(), "checkpoint");
}

// SQL Server 2012 on: the change comes from the server's setting, per recovery model and user
// access, so one option never undoes the other that shares its setting; the changes that wait for
// other sessions carry a termination.
TEST(DbOptionsSql, SqlServer2012PlansFromTheServersSetting) {
    const auto state = [](const char* recovery, const char* access, const char* st, bool ro) {
        DbOptionState s;
        s.read = true;
        s.recovery = recovery;
        s.userAccess = access;
        s.state = st;
        s.readOnly = ro;
        return s;
    };
    struct Case {
        const char* option;
        bool on;
        DbOptionState state;
        std::string statement;  // "" nothing sent
        bool refused, terminates;
    };
    const DbOptionState simple = state("SIMPLE", "MULTI_USER", "ONLINE", false);
    const DbOptionState full = state("FULL", "MULTI_USER", "ONLINE", false);
    const DbOptionState bulk = state("BULK_LOGGED", "MULTI_USER", "ONLINE", false);
    const DbOptionState single = state("FULL", "SINGLE_USER", "ONLINE", false);
    const DbOptionState restricted = state("FULL", "RESTRICTED_USER", "ONLINE", false);
    const Case cases[] = {
        {"select into/bulkcopy", false, simple, "", false, false},
        {"select into/bulkcopy", true, simple, "", false, false},
        {"select into/bulkcopy", true, full, "alter database sales set RECOVERY BULK_LOGGED", false, false},
        {"select into/bulkcopy", false, bulk, "alter database sales set RECOVERY FULL", false, false},
        {"select into/bulkcopy", false, full, "", false, false},
        {"trunc. log on chkpt.", true, bulk, "alter database sales set RECOVERY SIMPLE", false, false},
        {"trunc. log on chkpt.", true, simple, "", false, false},
        {"trunc. log on chkpt.", false, simple, "alter database sales set RECOVERY FULL", false, false},
        {"trunc. log on chkpt.", false, bulk, "", false, false},
        {"dbo use only", true, single, "", true, false},
        {"dbo use only", true, full, "alter database sales set RESTRICTED_USER", false, true},
        {"dbo use only", false, single, "", false, false},
        {"dbo use only", false, restricted, "alter database sales set MULTI_USER", false, true},
        {"single user", true, restricted, "", true, false},
        {"single user", true, single, "", false, false},
        {"single user", false, single, "alter database sales set MULTI_USER", false, true},
        {"offline", true, full, "alter database sales set OFFLINE", false, true},
        {"offline", false, state("FULL", "MULTI_USER", "OFFLINE", false), "alter database sales set ONLINE",
         false, true},
        {"read only", true, state("FULL", "MULTI_USER", "ONLINE", true), "", false, false},
        {"read only", false, state("FULL", "MULTI_USER", "ONLINE", true),
         "alter database sales set READ_WRITE", false, true},
        {"auto shrink", true, full, "alter database sales set AUTO_SHRINK ON", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + (c.on ? " on " : " off ") + c.state.recovery + " " +
                     c.state.userAccess);
        const DbOptionPlan p = PlanDbOptionChange("sales", c.option, c.on, 20120, c.state);
        EXPECT_EQ(!p.refusal.empty(), c.refused) << p.refusal;
        EXPECT_EQ(p.terminates, c.terminates);
        if (c.statement.empty()) {
            EXPECT_TRUE(p.statements.empty());
            EXPECT_TRUE(!p.nothing.empty() || c.refused);
            continue;
        }
        EXPECT_EQ(p.statements, (Lines{"use master", "go", c.statement}));
    }
    EXPECT_FALSE(PlanDbOptionChange("sales", "offline", true, 20120, {}).refusal.empty());
    EXPECT_EQ(WithTermination({"use master", "go", "alter database sales set OFFLINE"}, true).back(),
              "alter database sales set OFFLINE WITH ROLLBACK IMMEDIATE");
    EXPECT_EQ(WithTermination({"alter database sales set SINGLE_USER"}, false).back(),
              "alter database sales set SINGLE_USER WITH NO_WAIT");
    EXPECT_EQ(DbOptionStateSql("o'db"),
              (Lines{"select recovery_model_desc,user_access_desc,state_desc,is_read_only",
                     "from sys.databases", "where name = N'o''db'"}));
    EXPECT_EQ(ReadDbOptionState({{"SIMPLE", "SINGLE_USER", "ONLINE", "1"}}).readOnly, true);
    EXPECT_TRUE(DbOptionReadsState("SQL", "Single User", 20120));
    EXPECT_FALSE(DbOptionReadsState("SQL", "single user", 20080));
    EXPECT_FALSE(DbOptionReadsState("SQL", "auto shrink", 20120));
}

TEST(DbOptionsSql, SetOptionsReadStatusAndStatus3) {
    const Lines set = DbOptionsSetSql("SYB", "pubs2", {7708, 13, 5});
    EXPECT_EQ(set.front(),
              "select convert(varchar(255),v.name) from master.dbo.spt_values v, master..sysdatabases d ");
    EXPECT_EQ(
        DbOptionsD3SetSql("it's", 5),
        (Lines{"select convert(varchar(255),v.name) from master.dbo.spt_values v, master..sysdatabases d ",
               "where v.type = 'D3' and v.number & 5 = v.number and v.number != 0",
               "and v.name != 'ALL SETTABLE OPTIONS'",
               "and d.name = 'it''s' and d.status3 & v.number = v.number", "order by 1"}));
}

}  // namespace
