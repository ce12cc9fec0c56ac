// The reads of a target table's triggers with their states, per kind and version, and the statements
// that switch one of them: a trigger reads as enabled only when the catalogue says so.
#include "common/transfer/targetswitch.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Each kind's catalogue of a trigger's state, the table named as the switch statements name it (a
// reserved word and a quote in it, another owner's table of the name never read).
TEST(TargetSwitchTest, EachKindReadsItsTriggersWithTheirStates) {
    struct Case {
        std::string kind;
        int version;
        Lines want;
    };
    const Case cases[] = {
        {"SQL",
         20190,
         {"select convert(nvarchar(128),schema_name(o.schema_id)),convert(nvarchar(128),o.name),"
          "convert(int,tr.is_disabled)",
          "from sys.triggers tr, sys.objects o",
          "where o.object_id = tr.object_id and tr.parent_id = object_id(N'[user].[O''Neil order]')",
          "order by 2"}},
        // 2000, and a version not known: the form every version reads.
        {"SQL",
         0,
         {"select convert(nvarchar(128),user_name(o.uid)),convert(nvarchar(128),o.name),"
          "objectproperty(o.id,'ExecIsTriggerDisabled')",
          "from sysobjects o",
          "where o.type = 'TR' and o.parent_obj = object_id(N'[user].[O''Neil order]')", "order by 2"}},
        // From 16.0 a second trigger of an action is linked, and disabled, by its sysconstraints row.
        {"SYB",
         160,
         {"select convert(varchar(255),user_name(o.uid)),convert(varchar(255),o.name),",
          "case when ((t.instrig = o.id and t.sysstat2 & 1048576 != 0) or (t.deltrig = o.id and "
          "t.sysstat2 & 2097152 != 0) or (t.updtrig = o.id and t.sysstat2 & 4194304 != 0) or exists "
          "(select 1 from sysconstraints tl where tl.tableid = t.id and tl.constrid = o.id and "
          "tl.status & 1024 != 0)) then 1 else 0 end",
          "from sysobjects t, sysobjects o",
          "where t.id = object_id('[user].[O''Neil order]') and o.type = 'TR'",
          "and (o.id = t.instrig or o.id = t.updtrig or o.id = t.deltrig or exists (select 1 from "
          "sysconstraints tl where tl.tableid = t.id and tl.constrid = o.id))",
          "order by 2"}},
        {"SYB",
         157,
         {"select convert(varchar(255),user_name(o.uid)),convert(varchar(255),o.name),",
          "case when ((t.instrig = o.id and t.sysstat2 & 1048576 != 0) or (t.deltrig = o.id and "
          "t.sysstat2 & 2097152 != 0) or (t.updtrig = o.id and t.sysstat2 & 4194304 != 0)) then 1 else 0 "
          "end",
          "from sysobjects t, sysobjects o",
          "where t.id = object_id('[user].[O''Neil order]') and o.type = 'TR'",
          "and (o.id = t.instrig or o.id = t.updtrig or o.id = t.deltrig)", "order by 2"}},
        {"ORA",
         190,
         {"select owner,trigger_name,case when status = 'ENABLED' then 0 else 1 end", "from all_triggers",
          "where table_owner = 'user'", "and table_name = 'O''Neil order'", "order by 1,2"}},
        {"PGS", 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TargetTriggersSql(c.kind, c.version, "user", "O'Neil order"), c.want)
            << c.kind << c.version;
    // ASE 12.5 reads a reserved word bare inside the literal.
    EXPECT_EQ(TargetTriggersSql("SYB", 125, "user", "order")[3],
              "where t.id = object_id('user.order') and o.type = 'TR'");
    // A version not known reads every link, as 16.0 does.
    EXPECT_EQ(TargetTriggersSql("SYB", 0, "user", "order"), TargetTriggersSql("SYB", 160, "user", "order"));
}

// Only a state of 0 is enabled: a disabled one, and one whose state cannot be read, are left as
// they are.
TEST(TargetSwitchTest, OnlyATriggerReadAsEnabledIsSwitched) {
    const std::vector<OdbcRow> rows = {{"dbo", "tr_audit", "0"},
                                       {"dbo", "tr_old", "1"},
                                       {"dbo", "tr_gone", std::nullopt},
                                       {"dbo", "  ", "0"},
                                       {"dbo", "tr_short"}};
    const std::vector<TargetTrigger> read = TargetTriggersOf(rows);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_FALSE(read[0].disabled);
    for (size_t i = 1; i < read.size(); ++i) EXPECT_TRUE(read[i].disabled) << read[i].name;
}

// One trigger by name, in the form the kind and version take.
TEST(TargetSwitchTest, OneTriggerIsSwitchedByName) {
    struct Case {
        std::string kind;
        int version;
        bool disable;
        Lines want;
    };
    const TargetTrigger trigger{"user", "tr order", false};
    const Case cases[] = {
        {"SQL", 20190, true, {"DISABLE TRIGGER [user].[tr order] ON [user].[order]"}},
        {"SQL", 20050, false, {"ENABLE TRIGGER [user].[tr order] ON [user].[order]"}},
        {"SQL", 20000, true, {"alter table [user].[order] disable trigger [tr order]"}},
        {"SQL", 0, false, {"alter table [user].[order] enable trigger [tr order]"}},
        {"SYB", 160, true, {"alter table [user].[order] disable trigger [tr order]"}},
        {"SYB",
         125,
         false,
         {"set quoted_identifier on", "alter table \"user\".\"order\" enable trigger \"tr order\""}},
        {"ORA", 190, true, {"ALTER TRIGGER \"user\".\"tr order\" DISABLE"}},
        {"ORA", 190, false, {"ALTER TRIGGER \"user\".\"tr order\" ENABLE"}},
        {"PGS", 0, true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TargetTriggerSwitchSql(c.kind, c.version, "user", "order", trigger, c.disable), c.want)
            << c.kind << c.version << c.disable;
}

}  // namespace
