// The object action window's statements, queries and exports, as exact text per server kind.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include "explorer/popupactions.h"
#include "explorer/popupclient.h"
#include "explorer/tableexport.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/passwordtable.h"

namespace {

using Lines = std::vector<std::string>;

PopupRecord Rec(const std::string& action, const std::string& type, const std::string& name,
                const std::string& owner = "dbo", const std::string& kind = "",
                const std::string& parent = "xxx") {
    PopupRecord r;
    r.ActionWord = action;
    r.ServerTypeCode = type;
    r.ObjectName = name;
    r.ObjectOwner = owner;
    r.ObjectKind = kind;
    r.ParentName = parent;
    r.DatabaseName = "pubs2";
    r.ServerName = "ASE1";
    r.ServerVersion = "157";
    return r;
}

TEST(PopupRequest, RecordsOfElevenLinesMissingLinesEmpty) {
    Lines file = {"dropobj", "a",     "dbo", "",    "SYB",     "ASE1", "pubs2",
                  "",        "table", "sa",  "157", "dropobj", "b"};
    const std::vector<PopupRecord> r = ReadPopupRecords(file);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].ServerVersion, "157");
    EXPECT_EQ(r[1].ObjectName, "b");
    EXPECT_EQ(r[1].ServerVersion, "");
    EXPECT_TRUE(ReadPopupRecords({}).empty());
}

TEST(PopupStatements, EveryPerRecordActionByKind) {
    struct Case {
        PopupRecord record;
        Lines lines;
        bool useMaster;
    };
    PopupRecord sql2000 = Rec("lockunlock", "SQL", "joe", "LOCKED");
    sql2000.ServerVersion = "20000";
    PopupRecord sql2005 = Rec("lockunlock", "SQL", "joe", "UNLOCKED");
    sql2005.ServerVersion = "20050";
    // A view's INSTEAD OF trigger: from 2005 switched by its own statement, which a view takes.
    PopupRecord viewTrigger = Rec("disabletrigger", "SQL", "tr v", "sales", "trigger", "v_orders");
    viewTrigger.ServerVersion = "20190";
    const Case cases[] = {
        {Rec("enabletrigger", "SYB", "trg1", "dbo", "trigger", "emp"),
         {"alter table dbo.emp enable trigger trg1", "go"},
         false},
        {Rec("disabletrigger", "SQL", "trg 2", "dbo", "trigger", "emp"),
         {"alter table dbo.emp disable trigger [trg 2]", "go"},
         false},
        {viewTrigger, {"DISABLE TRIGGER sales.[tr v] ON sales.v_orders", "go"}, false},
        {Rec("dropdev", "SYB", "dev1"), {"exec sp_dropdevice dev1", "go"}, true},
        {Rec("droplogin", "SYB", "joe"), {"exec sp_droplogin joe", "go"}, true},
        {Rec("droplogin", "SYB", "o'neil"), {"exec sp_droplogin 'o''neil'", "go"}, true},
        {Rec("droplogin", "ORA", "SCOTT"), {"drop user SCOTT cascade", "/"}, true},
        {Rec("lockunlock", "ORA", "SCOTT", "locked"), {"alter user SCOTT account unlock", "/"}, true},
        {Rec("lockunlock", "SYB", "joe", "LoCkEd"), {"exec sp_locklogin joe,'unlock'", "go"}, true},
        {sql2000, {"exec sp_grantlogin N'joe'", "go"}, true},
        {sql2005, {"ALTER LOGIN joe DISABLE", "go"}, true},
        {Rec("truncate", "SYB", "emp", "dbo", "table"), {"truncate table dbo.emp", "go"}, false},
        {Rec("truncate", "ORA", "EMP", "APP", "table"), {"truncate table APP.EMP", "/"}, false},
        {Rec("dropobj", "SYB", "fk1", "dbo", "fkcons", "emp"),
         {"alter table dbo.emp drop constraint fk1", "go"},
         false},
        {Rec("dropobj", "SYB", "p1", "dbo", "procedure"), {"drop procedure dbo.p1", "go"}, false},
        {Rec("dropobj", "SYB", "ix1", "dbo", "index", "emp"), {"drop index dbo.emp.ix1", "go"}, false},
        {Rec("dropobj", "SQL", "u1", "dbo", "user"), {"exec sp_dropuser u1", "go"}, false},
        {Rec("dropobj", "SYB", "my table", "dbo", "table"), {"drop table dbo.[my table]", "go"}, false},
        {Rec("dropobj", "ORA", "PK1", "APP", "pkcons", "EMP"),
         {"alter table APP.EMP drop constraint PK1 cascade ", "/"},
         false},
        {Rec("dropobj", "ORA", "V1", "APP", "view"), {"drop view APP.V1 cascade constraints ", "/"}, false},
        {Rec("dropobj", "ORA", "S1", "APP", "sequence"), {"drop sequence APP.S1", "/"}, false},
    };
    for (const Case& c : cases) {
        const ActionStatements s = RecordStatements(c.record);
        EXPECT_EQ(s.lines, c.lines) << c.record.ActionWord << " " << c.record.ObjectName;
        ASSERT_TRUE(s.useMaster);
        EXPECT_EQ(*s.useMaster, c.useMaster) << c.record.ActionWord;
    }
}

// Two owners of one table name: every action names the owner of the object picked, not the
// login's default schema's object of that name; long names go in whole.
TEST(PopupStatements, EveryActionNamesTheOwner) {
    const std::string long60 = hostile::Padded("orders_", 60);
    struct Case {
        PopupRecord record;
        Lines lines;
    };
    const Case drops[] = {
        {Rec("dropobj", "SQL", "ix", "staging", "index", "orders"), {"drop index staging.orders.ix", "go"}},
        {Rec("dropobj", "SYB", "ix", "staging", "index", "orders"), {"drop index staging.orders.ix", "go"}},
        {Rec("dropobj", "SQL", "ix", "staging", "index", "order"), {"drop index staging.[order].ix", "go"}},
        {Rec("dropobj", "SYB", long60, "staging", "table"), {"drop table staging." + long60, "go"}},
        {Rec("truncate", "SQL", long60, "staging", "table"), {"truncate table staging." + long60, "go"}},
    };
    for (const Case& c : drops) EXPECT_EQ(RecordStatements(c.record).lines, c.lines) << c.record.ObjectName;

    const Case renames[] = {
        {Rec("renameobj", "SQL", "orders", "staging"),
         {"use pubs2", "go", "exec sp_rename N'staging.orders',N'orders_old'"}},
        {Rec("renameobj", "SQL", "o]x", "st'ag"),
         {"use pubs2", "go", "exec sp_rename N'[st''ag].[o]]x]',N'orders_old'"}},
        // ASE reads "a.b" as table.column: another user's table is renamed as that user.
        {Rec("renameobj", "SYB", "orders", "staging"),
         {"use pubs2", "go", "setuser 'staging'", "go", "exec sp_rename 'orders','orders_old'", "go",
          "setuser"}},
        {Rec("renameobj", "SYB", "orders", "dbo"),
         {"use pubs2", "go", "exec sp_rename 'orders','orders_old'"}},
    };
    for (const Case& c : renames)
        EXPECT_EQ(InputStatements(c.record, {c.record.ObjectName, "orders_old", "", ""}).lines, c.lines)
            << c.record.ServerTypeCode << " " << c.record.ObjectName;
}

// SQL Server 2005 on finds "owner.table.index" in the login's default schema: the index is named on
// its table's schema instead.
TEST(PopupStatements, ASqlServer2005IndexIsDroppedOnItsSchemasTable) {
    PopupRecord r = Rec("dropobj", "SQL", "ix_o", "staging", "index", "orders");
    r.ServerVersion = "20050";
    EXPECT_EQ(RecordStatements(r).lines, (Lines{"drop index ix_o ON staging.orders", "go"}));
    r.ServerVersion = "20000";
    EXPECT_EQ(RecordStatements(r).lines, (Lines{"drop index staging.orders.ix_o", "go"}));
}

// An index is renamed through its table with the kind "index", never as owner.index, which both
// servers refuse; without its table nothing is sent.
TEST(PopupStatements, AnIndexIsRenamedThroughItsTable) {
    struct Case {
        PopupRecord record;
        Lines lines;
    } cases[] = {
        {Rec("renameobj", "SQL", "ix_orders_date", "dbo", "index", "orders"),
         {"use pubs2", "go", "exec sp_rename N'dbo.orders.ix_orders_date',N'ix_new','INDEX'"}},
        {Rec("renameobj", "SQL", "ix", "st'ag", "index", "my orders"),
         {"use pubs2", "go", "exec sp_rename N'[st''ag].[my orders].ix',N'ix_new','INDEX'"}},
        {Rec("renameobj", "SYB", "ix_orders_date", "dbo", "index", "orders"),
         {"use pubs2", "go", "exec sp_rename 'orders.ix_orders_date','ix_new','index'"}},
        {Rec("renameobj", "SYB", "ix_orders_date", "joe", "index", "orders"),
         {"use pubs2", "go", "setuser 'joe'", "go",
          "exec sp_rename 'orders.ix_orders_date','ix_new','index'", "go", "setuser"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputStatements(c.record, {c.record.ObjectName, "ix_new", "", ""}).lines, c.lines)
            << c.record.ServerTypeCode << " " << c.record.ObjectOwner;
    const ActionStatements none =
        InputStatements(Rec("renameobj", "SQL", "ix", "dbo", "index", ""), {"ix", "ix_new", "", ""});
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(none.refusal, "The index's table is not known");
}

// Oracle's DROP of each folder's kind in the server's words: a materialized view, a java source,
// a type body, a public synonym and database link; a private link only by its owner, bare.
TEST(PopupStatements, OracleDropsInTheServersWords) {
    struct Case {
        PopupRecord record;
        Lines lines;
        std::string refusal;
    } cases[] = {
        {Rec("dropobj", "ORA", "MV_SALES", "APP", "mview"),
         {"drop materialized view APP.MV_SALES", "/"},
         ""},
        {Rec("dropobj", "ORA", "com/app/Util", "APP", "javasource"),
         {"drop java source APP.\"com/app/Util\"", "/"},
         ""},
        {Rec("dropobj", "ORA", "ADDR_T", "APP", "typebody"), {"drop type body APP.ADDR_T", "/"}, ""},
        {Rec("dropobj", "ORA", "X", "PUBLIC", "synonym"), {"drop public synonym X", "/"}, ""},
        {Rec("dropobj", "ORA", "X", "APP", "synonym"), {"drop synonym APP.X", "/"}, ""},
        {Rec("dropobj", "ORA", "HQ.EXAMPLE.COM", "PUBLIC", "database link"),
         {"drop public database link HQ.EXAMPLE.COM", "/"},
         ""},
        {Rec("dropobj", "ORA", "PKG", "APP", "package body"), {"drop package body APP.PKG", "/"}, ""},
        {Rec("dropobj", "ORA", "HQ.EXAMPLE.COM", "APP", "database link"),
         {},
         "A database link can be dropped only by its owner: connect as APP"},
    };
    for (const Case& c : cases) {
        const ActionStatements s = RecordStatements(c.record);
        EXPECT_EQ(s.lines, c.lines) << c.record.ObjectKind;
        EXPECT_EQ(s.refusal, c.refusal) << c.record.ObjectKind;
    }
    PopupRecord own = Rec("dropobj", "ORA", "HQ.EXAMPLE.COM", "APP", "database link");
    own.LoginName = "app";
    EXPECT_EQ(RecordStatements(own).lines, (Lines{"drop database link HQ.EXAMPLE.COM", "/"}));
}

// A name whose line isql, osql or sqlplus reads as a command of its own is refused before anything
// is sent: the "go" would end the batch and the rest would run with the DBA's login.
TEST(PopupStatements, NamesHoldingAClientCommandLineAreRefused) {
    struct Case {
        std::string type, name;
        bool refused;
        std::string line;  // the line read as a command
    };
    const Case cases[] = {
        {"SYB", "orders\ngo\ndrop database pubs2\n--", true, "go"},
        {"SQL", "orders\r\n  GO 2\r\nshutdown\r\n", true, "GO 2"},
        {"SYB", "a\n!! rm -rf /tmp/x\nb", true, "!! rm -rf /tmp/x"},
        {"ORA", "A\n/\nDROP USER SYS", true, "/"},
        {"ORA", "A\n\nhost rm x", true, ""},
        {"SYB", "line\nbreak", false, ""},
        {"SYB", "go\nfirst", false, ""},
        {"SYB", "plain", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected =
            c.refused ? "\"" + c.name +
                            "\" holds a line that isql, osql or sqlplus reads as a command of its own (\"" +
                            c.line + "\"), which would run the rest as a statement of its own: refused."
                      : "";
        EXPECT_EQ(RecordRefusal(Rec("dropobj", c.type, c.name, "dbo", "table")), expected);
    }
    // A new name typed into the input panel is read the same way.
    PopupRecord rename = Rec("renameobj", "SQL", "orders", "staging");
    EXPECT_EQ(
        InputStatements(rename, {"orders", "x\ngo\nshutdown\ny", "", ""}).refusal,
        "\"x\ngo\nshutdown\ny\" holds a line that isql, osql or sqlplus reads as a command of its own "
        "(\"go\"), which would run the rest as a statement of its own: refused.");
}

TEST(PopupStatements, LastRecordActionsAndTheDeviceQuery) {
    PopupRecord drop = Rec("dropdb", "SYB", "salesdb");
    drop.ServerVersion = "150";
    EXPECT_EQ(
        DropDbDeviceQuery(drop).lines,
        (Lines{"select distinct d.name from master..sysdevices d, master..sysusages u",
               "where db_name(u.dbid)='salesdb'", "and u.vdevno = d.vdevno ", "and d.cntrltype = 0"}));
    drop.ServerVersion = "125";
    EXPECT_EQ(DropDbDeviceQuery(drop).lines[2], "and u.vstart between d.low and d.high");
    drop.ServerVersion = "12.5";
    EXPECT_FALSE(DropDbDeviceQuery(drop).refusal.empty());
    EXPECT_EQ(LastRecordStatements(drop, {"dev1", "dev2"}).lines,
              (Lines{"drop database salesdb", "go", "exec sp_dropdevice dev1", "go",
                     "exec sp_dropdevice dev2", "go"}));
    EXPECT_EQ(LastRecordStatements(Rec("setonline", "SYB", "db1", "online")).lines,
              (Lines{"OFFLINE database db1"}));
    EXPECT_EQ(LastRecordStatements(Rec("setonline", "SYB", "db1", "")).lines,
              (Lines{"ONLINE database db1"}));
    EXPECT_EQ(LastRecordStatements(Rec("map", "SYB", "joe")).lines,
              (Lines{"update sysusers", "set suid = l.suid ", "from sysusers u, master..syslogins l",
                     "where u.name = l.name ", "and u.name ='joe'", "go"}));
    PopupRecord map2000 = Rec("map", "SQL", "joe");
    map2000.ServerVersion = "20000";
    EXPECT_EQ(LastRecordStatements(map2000).lines[2], "from sysusers u, master..sysxlogins l");
}

// Change Password on each server kind (ASE with the login's own password filled in, SQL Server,
// Oracle): every password hidden whole in what is shown and logged.
TEST(PopupStatements, ChangePasswordMasksEveryPasswordWhole) {
    for (const char* kind : {"SYB", "SQL", "ORA"})
        ExpectEveryPasswordMaskedWhole(kind, [kind](const std::string& pw) {
            const PopupRecord r = Rec("changepassword", kind, "joe");
            const ActionStatements a = InputStatements(r, {"joe", pw, "", ""});
            std::string text;
            if (!a.refusal.empty()) return text;
            for (const std::string& l : FillLoginPassword(a.lines, pw)) text += (text.empty() ? "" : "\n") + l;
            return text;
        });
}

TEST(PopupStatements, InputActionsCheckAndBuild) {
    PopupRecord r = Rec("renamedb", "SYB", "olddb");
    EXPECT_EQ(InputStatements(r, {"olddb", "", "", ""}).refusal, "Enter new database name");
    const ActionStatements rename = InputStatements(r, {"olddb", "newdb", "", ""});
    ASSERT_EQ(rename.lines.size(), 21u);
    EXPECT_EQ(rename.lines[10], "exec sp_renamedb olddb,newdb");
    EXPECT_EQ(rename.lines[16], "use newdb");

    r = Rec("changepassword", "SYB", "joe");
    const ActionStatements ase = InputStatements(r, {"joe", "n3w'pw", "", ""});
    EXPECT_EQ(ase.lines,
              (Lines{"use master", "go", "exec sp_password '<login password>','n3w''pw','joe'"}));
    EXPECT_EQ(FillLoginPassword(ase.lines, "se'cret")[2], "exec sp_password 'se''cret','n3w''pw','joe'");
    r.ServerTypeCode = "SQL";
    EXPECT_EQ(InputStatements(r, {"joe", "pw", "", ""}).lines[2], "exec sp_password null,N'pw',N'joe'");
    r.ServerTypeCode = "ORA";
    r.ObjectName = "SCOTT";
    EXPECT_EQ(InputStatements(r, {"SCOTT", "tiger", "", ""}).lines,
              (Lines{"alter user SCOTT IDENTIFIED BY \"tiger\""}));
    EXPECT_FALSE(InputStatements(r, {"SCOTT", "ti\"ger", "", ""}).refusal.empty());

    r = Rec("renameobj", "SYB", "emp");
    EXPECT_EQ(InputStatements(r, {"emp", "", "", ""}).refusal, "Incomplete info");
    EXPECT_EQ(InputStatements(r, {"emp", "staff", "", ""}).lines,
              (Lines{"use pubs2", "go", "exec sp_rename 'emp','staff'"}));
    struct Rename {
        const char* kind;
        const char* login;
        Lines lines;
        const char* refusal;
    };
    for (const Rename& c : std::vector<Rename>{
             {"table", "system", {"alter table APP.EMP rename to STAFF"}, ""},
             {"view", "app", {"rename EMP to STAFF"}, ""},
             {"synonym", "APP", {"rename EMP to STAFF"}, ""},
             {"view", "SYSTEM", {}, "A view can be renamed only by its owner: connect as APP"},
             {"procedure", "APP", {}, "A procedure cannot be renamed"}}) {
        r = Rec("renameobj", "ORA", "EMP", "APP", c.kind);
        r.LoginName = c.login;
        const ActionStatements s = InputStatements(r, {"EMP", "STAFF", "", ""});
        EXPECT_EQ(s.lines, c.lines) << c.kind << " " << c.login;
        EXPECT_EQ(s.refusal, c.refusal) << c.kind << " " << c.login;
    }
    r = Rec("changedbowner", "SYB", "salesdb", "sa");
    EXPECT_EQ(InputStatements(r, {"salesdb", "sa", "", ""}).refusal, "Enter new Owner");
    EXPECT_EQ(InputStatements(r, {"salesdb", "sa", "joe", ""}).lines,
              (Lines{"use salesdb", "go", "exec sp_changedbowner joe"}));
    r = Rec("changedefaulttablespace", "ORA", "SCOTT", "USERS");
    EXPECT_EQ(InputStatements(r, {"SCOTT", "USERS", "", ""}).lines,
              (Lines{"alter user SCOTT Default Tablespace "}));
    EXPECT_EQ(InputPanelFor(r)->mainLabel, "Change Default Tablespace");
    EXPECT_TRUE(InputPanelFor(r)->dropDown);
    EXPECT_FALSE(InputPanelFor(Rec("dropobj", "SYB", "x")));
}

TEST(PopupStatements, StatementViewAndCatalogueQueries) {
    EXPECT_EQ(StatementView({"exec sp_droplogin a", "go"}, "SYB", true, "pubs2"),
              (Lines{"use master", "go", "exec sp_droplogin a", "go"}));
    EXPECT_EQ(StatementView({}, "SQL", false, "my db")[0], "use [my db]");
    EXPECT_TRUE(StatementView({}, "ORA", true, "").empty());

    // Depends of a table lists what refers to that owner's table, whoever owns the dependent (the
    // hostile fixture's orders exists under dbo and joe); names come whole, however long.
    const std::string joe = hostile::kOwners[1];
    PopupRecord r = Rec("depends", "SYB", hostile::kOrders, joe, "table");
    EXPECT_EQ(DependsQuery(r), (Lines{"use pubs2", "go", "select distinct o.name,o.type,o1.name",
                                      "from sysdepends s,sysobjects o, sysobjects o1 where s.id = o.id ",
                                      "and o1.id = s.depid", "and o1.name ='orders'",
                                      "and user_name(o1.uid) = 'joe' ", "order by 2"}));
    r.ObjectName = "it's";
    EXPECT_EQ(DependsQuery(r)[5], "and o1.name ='it''s'");
    r = Rec("depends", "SYB", hostile::kProc60, joe, "procedure");
    EXPECT_EQ(DependsQuery(r),
              (Lines{"use pubs2", "go", "select distinct o.name,o.type,o1.name",
                     "from sysdepends s,sysobjects o, sysobjects o1 where s.id = o.id ",
                     "and o.name ='" + hostile::kProc60 + "'", "and user_name(o.uid) = 'joe' ",
                     "and o1.id = s.depid", "order by 2"}));
    r = Rec("depends", "ORA", "ORDERS", "JOE", "table");
    EXPECT_EQ(DependsQuery(r), (Lines{"select distinct name,type,referenced_name", "from dba_dependencies",
                                      "where referenced_name ='ORDERS'", "and referenced_owner = 'JOE' ",
                                      "order by 2", ";"}));
    r = Rec("depends", "ORA", "EMP", "APP", "view");
    EXPECT_EQ(DependsQuery(r)[2], "where name ='EMP'");
    EXPECT_EQ(DependsQuery(r)[3], "and owner = 'APP' ");
    EXPECT_EQ(DependsTypeWord("TR"), "Trigger");
    EXPECT_EQ(DependsTypeWord("RI"), "RI");
    r = Rec("execute", "SQL", "p1", "dbo", "procedure");
    const Lines params = ParameterQuery(r);
    EXPECT_EQ(params[8], "and c.name =N'p1'");
    EXPECT_EQ(params[10], "and   a.xtype = b.xtype ");
    EXPECT_EQ(params.back(), "order by a.colid ");
    EXPECT_EQ(params[9], "and user_name(c.uid) = N'dbo'");
    // SQL Server 2005 on: the object's schema, never the user whose id the schema id happens to be.
    r = Rec("execute", "SQL", "p", "staging", "procedure");
    r.ServerVersion = "20050";
    EXPECT_EQ(ParameterQuery(r)[9], "and schema_name(c.uid) = N'staging'");
    r.ActionWord = "depends";
    EXPECT_EQ(DependsQuery(r)[5], "and schema_name(o.uid) = N'staging' ");
    r.ObjectKind = "table";
    EXPECT_EQ(DependsQuery(r)[6], "and schema_name(o1.uid) = N'staging' ");
    EXPECT_EQ(DropDownQuery("changedbowner"), (Lines{"select name from master..syslogins order by name"}));
}

// Every name of an action goes through the quoting of the server's kind and version: ASE before 15.0
// takes no brackets, so its names go in double quotes under "set quoted_identifier on".
TEST(PopupStatements, NamesAreQuotedForTheKindAndVersion) {
    struct Case {
        std::string name, version;
        PopupRecord record;
        Lines lines, preamble;
    };
    auto at = [](PopupRecord r, const std::string& version) {
        r.ServerVersion = version;
        return r;
    };
    const Lines qi = {"set quoted_identifier on", "go"};
    const std::vector<Case> cases = {
        {"truncate on 12.5", "125", Rec("truncate", "SYB", "order details", "dbo", "table"),
         {"truncate table dbo.\"order details\"", "go"}, qi},
        {"truncate on 15.0", "150", Rec("truncate", "SYB", "order details", "dbo", "table"),
         {"truncate table dbo.[order details]", "go"}, {}},
        {"drop on 12.5", "125", Rec("dropobj", "SYB", "order", "dbo", "view"), {"drop view dbo.\"order\"", "go"}, qi},
        {"trigger switch on 12.5", "125", Rec("enabletrigger", "SYB", "trg 1", "dbo", "trigger", "order details"),
         {"alter table dbo.\"order details\" enable trigger \"trg 1\"", "go"}, qi},
        {"a reserved word of SQL Server", "20050", Rec("dropobj", "SQL", "order", "dbo", "table"),
         {"drop table dbo.[order]", "go"}, {}},
    };
    for (const Case& c : cases) {
        const ActionStatements s = RecordStatements(at(c.record, c.version));
        EXPECT_EQ(s.lines, c.lines) << c.name;
        EXPECT_EQ(s.preamble, c.preamble) << c.name;
    }
    PopupRecord open = at(Rec("open", "SYB", "dbo.order details", "sales"), "125");
    EXPECT_EQ(OpenTableSql(open),
              (Lines{"set quoted_identifier on", "select * from sales.dbo.\"order details\""}));
    EXPECT_EQ(OpenTableSql(at(open, "150")), (Lines{"select * from sales.dbo.[order details]"}));
    EXPECT_EQ(StatementView({"x"}, "SYB", false, "Sales-2024", 125),
              (Lines{"set quoted_identifier on", "go", "use \"Sales-2024\"", "go", "x"}));
    EXPECT_EQ(StatementView({"x"}, "SYB", false, "Sales-2024", 150), (Lines{"use [Sales-2024]", "go", "x"}));
}

// A field holding a line break or a backslash comes back whole, and the next record stays in place.
TEST(PopupRequest, FieldsWithLineBreaksKeepTheirRecords) {
    Lines file;
    for (const std::string& name : {std::string("A\r\nB\\n"), std::string("DOM\\joe")})
        for (const std::string& field : Lines{"dropobj", name, "APP", "", "ORA", "ORA1", "", "", "table", "sa", "102"})
            file.push_back(PopupRecordField(field));
    const std::vector<PopupRecord> r = ReadPopupRecords(file);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].ObjectName, "A\r\nB\\n");
    EXPECT_EQ(r[1].ObjectName, "DOM\\joe");
    EXPECT_EQ(r[1].ServerVersion, "102");
}

TEST(PopupStatements, ExecuteTextAndOpen) {
    PopupRecord r = Rec("execute", "SYB", "p1", "dbo", "procedure");
    EXPECT_EQ(ExecuteText(r, {}), (Lines{"execute dbo.p1"}));
    EXPECT_EQ(
        ExecuteText(r, {{"@id", "", "", "5"}, {"@name", "varchar", "", "O'Brien"}, {"", "", "", "x"}}),
        (Lines{"execute dbo.p1", "@id = 5", ",@name = 'O''Brien'"}));
    // Every type that is no number is quoted; a number goes bare only as a number; an empty value or
    // a typed NULL is NULL, also for a character parameter.
    const struct {
        const char* type;
        std::string value, written;
    } values[] = {
        {"time", "10:30", "'10:30'"},
        {"varchar", "two words", "'two words'"},
        {"sysname", "my " + hostile::kOrders, "'my orders'"},
        {"char", "NULL", "NULL"},
        {"varchar", " null ", "NULL"},
        {"int", "", "NULL"},
        {"varchar", "", "NULL"},
        {"int", " 42 ", "42"},
        {"numeric(10,2)", "-1.5E3", "-1.5E3"},
        {"money", "12.50", "12.50"},
        {"int", "1; drop table x", "'1; drop table x'"},
        {"", "5", "5"},
        {"", "abc", "'abc'"},
        {"varbinary", "0x1F", "0x1F"},
        {"varbinary", "1F", "'1F'"},
        {"datetime", "2026-01-02", "'2026-01-02'"},
        {"unitext", "it's", "'it''s'"},
    };
    for (const auto& v : values)
        EXPECT_EQ(ParameterValue(v.type, v.value), v.written) << v.type << " " << v.value;

    PopupRecord open = Rec("open", "SQL", "dbo.[order details]", "sales");
    EXPECT_EQ(OpenTargetOf(open).table, "order details");
    EXPECT_EQ(OpenTableSql(open), (Lines{"select * from sales.dbo.[order details]"}));
    open = Rec("open", "SYB", "dbo.emp", "pubs2");
    EXPECT_EQ(OpenTableSql(open), (Lines{"select * from pubs2.dbo.emp"}));
    open = Rec("open", "ORA", "APP.Mixed", "");
    EXPECT_EQ(OpenTableSql(open), (Lines{"select * from APP.\"Mixed\"", ";"}));
    EXPECT_EQ(ProcArg("SYB", "abc"), "abc");
    EXPECT_EQ(ProcArg("SYB", "a;b"), "'a;b'");
}

// Rename Database and Map Userid in each SQL Server version's own statements: sp_dboption went with
// 2012, ad hoc catalogue updates and sysxlogins with 2005; SQL Server 2000 keeps its forms.
TEST(PopupStatements, RenameDatabaseAndMapUseridPerSqlServerVersion) {
    const Lines alterRename = {"use master",
                               "go",
                               "alter database sales set single_user with rollback immediate",
                               "go",
                               "alter database sales modify name = [sales 2]",
                               "go",
                               "if db_id(N'sales') is not null",
                               "  alter database sales set multi_user",
                               "else",
                               "  alter database [sales 2] set multi_user",
                               "go",
                               "use master"};
    const Lines alterMap = {"alter user [o'joe] with login = [o'joe]", "go"};
    const struct {
        const char* version;
        bool oldForms;
        Lines map;
    } cases[] = {
        {"20000", true, {}},
        {"20050", false, {"exec sp_change_users_login 'Update_One',N'o''joe',N'o''joe'", "go"}},
        {"20080", false, alterMap},
        {"20120", false, alterMap},
        {"20190", false, alterMap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        PopupRecord r = Rec("renamedb", "SQL", "sales");
        r.ServerVersion = c.version;
        const ActionStatements rename = InputStatements(r, {"sales", "sales 2", "", ""});
        ASSERT_TRUE(rename.refusal.empty()) << rename.refusal;
        PopupRecord m = Rec("map", "SQL", "o'joe");
        m.ServerVersion = c.version;
        const ActionStatements map = LastRecordStatements(m);
        if (c.oldForms) {
            ASSERT_EQ(rename.lines.size(), 21u);
            EXPECT_EQ(rename.lines[2], "exec sp_dboption sales,'single user',true");
            EXPECT_EQ(map.lines[2], "from sysusers u, master..sysxlogins l");
            continue;
        }
        EXPECT_EQ(rename.lines, alterRename);
        EXPECT_EQ(map.lines, c.map);
    }
    // A version that does not read: nothing is sent that the server might not have.
    PopupRecord r = Rec("renamedb", "SQL", "sales");
    r.ServerVersion = "";
    EXPECT_FALSE(InputStatements(r, {"sales", "s2", "", ""}).refusal.empty());
    r.ActionWord = "map";
    EXPECT_FALSE(LastRecordStatements(r).refusal.empty());
}

// A principal or database outside Latin1 names itself on SQL Server: every procedure argument the
// explorer writes is N'..' there, so sp_addrole or sp_renamedb never makes or misses a "??".
TEST(PopupStatements, PrincipalsAndDatabasesOutsideLatin1AreUnicodeLiteralsOnSqlServer) {
    const std::string role = "\u62a5\u8868", db = "\u9500\u552e", login = "\u7ba1\u7406'\u5458";
    struct Case {
        PopupRecord record;
        Lines lines;
    };
    const Case drops[] = {
        {Rec("dropobj", "SQL", role, "dbo", "user"), {"exec sp_dropuser N'" + role + "'", "go"}},
        {Rec("dropobj", "SQL", role, "dbo", "group"), {"exec sp_dropgroup N'" + role + "'", "go"}},
        {Rec("droplogin", "SQL", login), {"exec sp_droplogin N'\u7ba1\u7406''\u5458'", "go"}},
        {Rec("dropobj", "SYB", role, "dbo", "user"), {"exec sp_dropuser '" + role + "'", "go"}},
    };
    for (const Case& c : drops) {
        PopupRecord r = c.record;
        r.ServerVersion = r.ServerTypeCode == "SQL" ? "20000" : "157";
        EXPECT_EQ(RecordStatements(r).lines, c.lines) << r.ActionWord << " " << r.ObjectKind;
    }
    PopupRecord r = Rec("renamedb", "SQL", db);
    const ActionStatements rename = InputStatements(r, {db, db + "2", "", ""});
    ASSERT_EQ(rename.lines.size(), 21u);
    EXPECT_EQ(rename.lines[2], "exec sp_dboption N'" + db + "','single user',true");
    EXPECT_EQ(rename.lines[10], "exec sp_renamedb N'" + db + "',N'" + db + "2'");
    EXPECT_EQ(rename.lines[14], "exec sp_dboption N'" + db + "2','single user',false");
    r = Rec("changedbowner", "SQL", db, "sa");
    EXPECT_EQ(InputStatements(r, {db, "sa", login, ""}).lines,
              (Lines{"use [" + db + "]", "go", "exec sp_changedbowner N'\u7ba1\u7406''\u5458'"}));
}

TEST(PopupClient, OutputAndSplitter) {
    EXPECT_EQ(FilterPopupOutput({"^abc^12^", "^---^--^", "-- x", "", "(3 rows affected)"}, "SYB"),
              (Lines{"abc^12"}));
    EXPECT_EQ(FilterPopupOutput({"^abc^12^", " 2 rows selected."}, "SQL"), (Lines{"^abc^12^"}));
    StringList f;
    SplitPopupRow("abc^12", f);
    EXPECT_EQ(f.Lines(), (Lines{"abc", "12"}));
    SplitPopupRow("^abc^12^", f);
    EXPECT_EQ(f.Lines(), (Lines{"", "abc", "12", ""}));
}

TEST(TableExport, MarkupIsEscapedAndNamesAreSafe) {
    std::vector<ExportRow> rows(1);
    rows[0].cells = {"7", "<b>&\"'"};
    rows[0].nulls = {false, false};
    const std::string root = "<resultset xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    EXPECT_EQ(XmlExport("emp", {"id", "first name"}, rows).lines,
              (Lines{"<?xml version='1.0' ?>", root, "<emp>", "<id>7</id>",
                     "<first_name>&lt;b&gt;&amp;&quot;&apos;</first_name>", "</emp>", "</resultset>"}));
    EXPECT_EQ(XmlElementName("1col"), "_1col");
    // Names of other scripts stay; names that still meet are kept apart.
    EXPECT_EQ(XmlElementNames({"Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e", "\xE5\x90\x8D\xE5\x89\x8D",
                               "\xE4\xBD\x8F\xE6\x89\x80", "a b", "a_b", "a b"}),
              (Lines{"Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e", "\xE5\x90\x8D\xE5\x89\x8D",
                     "\xE4\xBD\x8F\xE6\x89\x80", "a_b", "a_b_2", "a_b_3"}));
    EXPECT_EQ(XmlExport("t", {"a b", "a_b"}, rows).lines[4], "<a_b_2>&lt;b&gt;&amp;&quot;&apos;</a_b_2>");
    // Symbols past ASCII are no name characters: replaced as an ASCII one is, so a parser reads the
    // file, its elements named as written.
    struct Name {
        std::string title, element;
    };
    const Name names[] = {{"m\xC2\xB2", "m_"},          {"\xC2\xB0" "C", "_C"},   {"it\xE2\x80\x99s", "it_s"},
                          {"Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e"}, {"\xFF" "x", "_x"},
                          {"a\xCC\x81", "a\xCC\x81"}};
    for (const Name& n : names) {
        SCOPED_TRACE(n.title);
        EXPECT_EQ(XmlElementName(n.title), n.element);
        std::vector<ExportRow> one(1);
        one[0].cells = {"1"};
        one[0].nulls = {false};
        std::string text;
        for (const std::string& l : XmlExport("t\xC2\xB2", {n.title}, one).lines) text += l + "\n";
        QXmlStreamReader xml(QByteArray::fromStdString(text));
        std::vector<std::string> elements;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement) elements.push_back(xml.name().toString().toStdString());
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_EQ(elements, (Lines{"resultset", "t_", n.element}));
    }
    const Lines html = HtmlExport({"id"}, rows).lines;
    EXPECT_EQ(html[2], "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">");
    EXPECT_EQ(html[8], "<TD>id</TD>");
    EXPECT_EQ(html.back(), "</HTML>");
    EXPECT_EQ(SafeExportFileName("../etc/passwd"), "_._etc_passwd");
    EXPECT_EQ(SafeExportFileName("[emp]"), "[emp]");
}

// The XML and HTML hold every value as it is: a TEXT value set aside is its text, not the word the
// grid shows; bytes are hex, said so; NULL is nil and apart from the text "NULL"; a CR stays a CR and
// a control character, which markup cannot carry, goes as hex.
TEST(TableExport, XmlWritesValuesNotWordsAndNullApartFromText) {
    std::vector<ExportRow> rows(1);
    rows[0].cells = {"NULL", "NULL", "TEXT", "IMAGE", "0AFF", "a\r\nb", std::string("x\x01y"), ""};
    rows[0].nulls = {true, false, false, false, false, false, false, false};
    rows[0].keeps = {ValueKeep::Cell,    ValueKeep::Cell, ValueKeep::AsideText, ValueKeep::AsideBytes,
                     ValueKeep::HexCell, ValueKeep::Cell, ValueKeep::Cell,      ValueKeep::Cell};
    rows[0].text = [](int column) -> std::optional<std::string> {
        if (column == 2) return std::string("long <text>");
        return std::nullopt;
    };
    rows[0].bytes = [](int column) -> std::optional<std::string> {
        if (column == 3) return std::string("\x0a\xff\x00", 3);
        return std::nullopt;
    };
    const MarkupDocument doc =
        XmlExport("t", {"n", "s", "memo", "pic", "bin", "crlf", "ctl", "empty"}, rows);
    ASSERT_TRUE(doc.missing.empty()) << doc.missing;
    EXPECT_EQ(doc.lines,
              (Lines{"<?xml version='1.0' ?>",
                     "<resultset xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">", "<t>",
                     "<n xsi:nil=\"true\"/>", "<s>NULL</s>", "<memo>long &lt;text&gt;</memo>",
                     "<pic encoding=\"hex\">0AFF00</pic>", "<bin encoding=\"hex\">0AFF</bin>",
                     "<crlf>a&#13;\nb</crlf>", "<ctl encoding=\"hex\">780179</ctl>", "<empty></empty>",
                     "</t>", "</resultset>"}));
    // The HTML page holds the same values; a NULL is an empty cell said to be one.
    const MarkupDocument html = HtmlExport({"n", "s", "memo", "pic", "bin", "crlf", "ctl", "empty"}, rows);
    ASSERT_TRUE(html.missing.empty()) << html.missing;
    const Lines cells(html.lines.begin() + 17, html.lines.begin() + 27);
    EXPECT_EQ(cells,
              (Lines{"<TR>", "<TD class=\"null\"></TD>", "<TD>NULL</TD>", "<TD>long &lt;text&gt;</TD>",
                     "<TD class=\"hex\">0AFF00</TD>", "<TD class=\"hex\">0AFF</TD>", "<TD>a&#13;\nb</TD>",
                     "<TD class=\"hex\">780179</TD>", "<TD></TD>", "</TR>"}));
    // A value set aside that cannot be read back is said so; nothing is written.
    rows[0].text = nullptr;
    for (const MarkupDocument& unkept :
         {XmlExport("t", {"n", "s", "memo", "pic", "bin", "crlf", "ctl", "empty"}, rows),
          HtmlExport({"n", "s", "memo", "pic", "bin", "crlf", "ctl", "empty"}, rows)}) {
        EXPECT_TRUE(unkept.lines.empty());
        EXPECT_NE(unkept.missing.find("memo"), std::string::npos) << unkept.missing;
    }
}

TEST(TableExport, InsertStatementsByColumnType) {
    std::vector<ExportRow> rows(1);
    rows[0].cells = {"7", "NULL", "1", "TEXT", "IMAGE", "O'Brien", ""};
    rows[0].nulls = {false, true, false, false, false, false, false};
    rows[0].keeps = {ValueKeep::Cell,       ValueKeep::Cell, ValueKeep::Cell, ValueKeep::AsideText,
                     ValueKeep::AsideBytes, ValueKeep::Cell, ValueKeep::Cell};
    rows[0].text = [](int column) -> std::optional<std::string> {
        if (column == 3) return std::string("long;\ngo\ntext's");
        return std::nullopt;
    };
    rows[0].bytes = [](int column) -> std::optional<std::string> {
        if (column == 4) return std::string("\x0a\xff\x00", 3);
        return std::nullopt;
    };
    const Lines names = {"id", "name", "flag", "notes", "pic", "who", "amount"};
    const Lines types = {"int", "varchar", "bit", "text", "image", "char", "money"};
    InsertExport e = InsertStatements("SYB", 0, "dbo", "emp", names, types, names, rows);
    ASSERT_TRUE(e.missing.empty());
    // The image's bytes as the kind's binary literal: '' would store an empty picture. An empty number
    // cell is no number: NULL, never 0.
    // A line break before a line a client reads as a command (after a ";" line for sqlplus) goes outside
    // the quotes; another stays inside.
    EXPECT_EQ(e.lines, (Lines{"insert into dbo.emp (id,name,flag,notes,pic,who,amount)",
                              "values (7,NULL,1,'long;'+char(10)+'go\ntext''s',0x0AFF00,'O''Brien',NULL)"}));
    e = InsertStatements("ORA", 0, "APP", "EMP", names,
                         {"NUMBER", "VARCHAR2", "NUMBER", "CLOB", "BLOB", "CHAR", "NUMBER"}, names, rows);
    EXPECT_EQ(e.lines.back(),
              "values (7,NULL,1,'long;'||CHR(10)||'go\ntext''s',HEXTORAW('0AFF00'),'O''Brien',NULL);");
    // A text the server would cut once its pieces are joined makes no statements, naming its row.
    std::vector<ExportRow> longer = rows;
    longer.push_back(rows[0]);
    longer[1].text = [](int column) -> std::optional<std::string> {
        if (column == 3) return std::string(16384, 'x') + "\ngo";
        return std::nullopt;
    };
    e = InsertStatements("SYB", 0, "dbo", "emp", names, types, names, longer);
    EXPECT_TRUE(e.lines.empty());
    EXPECT_EQ(
        e.missing,
        "Row 2: The value of notes cannot be written: a text holding a line its client reads as a command is "
        "longer than the server keeps of a joined text (8,000 bytes on SQL Server, 16,384 on ASE); no "
        "statements were made.");
    // An image the load did not keep is said so, and nothing is written.
    std::vector<ExportRow> unkept = rows;
    unkept[0].bytes = nullptr;
    e = InsertStatements("SYB", 0, "dbo", "emp", names, types, names, unkept);
    EXPECT_TRUE(e.lines.empty());
    EXPECT_NE(e.missing.find("pic"), std::string::npos) << e.missing;
    e = InsertStatements("SQL", 0, "dbo", "emp", names, types, names, rows);
    EXPECT_EQ(e.lines[0], "insert into dbo.[emp] (id,name,flag,notes,pic,who,amount)");
    // A grid column with no table column of its name: nothing is made.
    e = InsertStatements("SYB", 0, "dbo", "emp", {"id"}, {"int"}, names, rows);
    EXPECT_NE(e.missing.find("no column named name"), std::string::npos) << e.missing;
    EXPECT_TRUE(e.lines.empty());
    std::vector<ExportRow> ora(1);
    ora[0].cells = {"10", "ACCOUNTING"};
    ora[0].nulls = {false, false};
    e = InsertStatements("ORA", 0, "APP", "DEPT", {"DEPTNO", "DNAME"}, {"NUMBER", "VARCHAR2"},
                         {"DEPTNO", "DNAME"}, ora);
    EXPECT_EQ(e.lines, (Lines{"insert into APP.DEPT (DEPTNO,DNAME)", "values (10,'ACCOUNTING');"}));

    // An afternoon keeps its meridian, BIT is 1 or 0 only (a word that is no bit goes for the server to
    // refuse), a character cell keeps its blanks and words.
    std::vector<ExportRow> more(1);
    more[0].cells = {"01-02-2024 03:04:05 PM", "2024-01-02 15:04:05", "yes", "TRUE", " NULL ", "1; drop t"};
    more[0].nulls = std::vector<bool>(6, false);
    const Lines six = {"A", "B", "C", "D", "E", "F"};
    e = InsertStatements("ORA", 0, "APP", "T", six,
                         {"DATE", "DATE", "NUMBER", "NUMBER", "VARCHAR2", "NUMBER"}, six, more);
    EXPECT_EQ(e.lines[1],
              "values (TO_DATE('01-02-2024 03:04:05 PM','MM-DD-YYYY HH:MI:SS AM'),"
              "TO_DATE('2024-01-02 15:04:05','YYYY-MM-DD HH24:MI:SS'),'yes','TRUE',' NULL ','1; drop t');");
    e = InsertStatements("SYB", 0, "dbo", "t", {"a", "b", "c"}, {"bit", "bit", "bit"}, {"a", "b", "c"},
                         {ExportRow{{"yes", "TRUE", "0"}, {false, false, false}}});
    EXPECT_EQ(e.lines[1], "values ('yes',1,0)");
}

// A table, owner or column name holding a line the client reads as a command of its own would reach
// every statement of the file: the export is refused, naming it, and no statement is made.
TEST(TableExport, InsertStatementsRefuseANameTheClientWouldCut) {
    std::vector<ExportRow> rows(1);
    rows[0].cells = {"7"};
    rows[0].nulls = {false};
    const std::string batch = "t\ngo\ndrop database prod\ngo\n--", sqlplus = "X\nA;\n!touch x\nB";
    struct Case {
        const char* kind;
        std::string owner, table, column, refused;
    };
    const Case cases[] = {
        {"SYB", "dbo", batch, "id", batch}, {"SQL", "dbo", "emp", batch, batch},
        {"SQL", batch, "emp", "id", batch}, {"ORA", "APP", "EMP", sqlplus, sqlplus},
        {"ORA", "APP", batch, "ID", ""},  // sqlplus reads go lines inside a quoted name as the name's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.refused);
        const InsertExport e =
            InsertStatements(c.kind, 0, c.owner, c.table, {c.column}, {"int"}, {c.column}, rows);
        if (c.refused.empty()) {
            EXPECT_EQ(e.missing, "");
            EXPECT_EQ(e.lines.size(), 2u);
            continue;
        }
        EXPECT_TRUE(e.lines.empty());
        EXPECT_EQ(e.missing.rfind("\"" + c.refused + "\" holds a line ", 0), 0u) << e.missing;
        EXPECT_NE(e.missing.find("No statements were made."), std::string::npos) << e.missing;
    }
}

// Which value a column holds is the load's word, not the type's: a SQL Server ntext, an ASE
// unitext or a bounded text the load kept in the grid is written from its cell, never as ''; and a
// grid whose columns stand in another order than the table's pairs each with its own by title.
TEST(TableExport, InsertStatementsAskTheLoadAndPairByTitle) {
    std::vector<ExportRow> rows(1);
    rows[0].cells = {"Smith", "4", "a note", "wide \xE2\x82\xAC"};
    rows[0].nulls = {false, false, false, false};
    rows[0].text = [](int) -> std::optional<std::string> { return std::nullopt; };
    const Lines names = {"id", "first_name", "last_name", "note", "memo"};
    const Lines types = {"int", "varchar", "varchar", "ntext", "unitext"};
    const Lines titles = {"last_name", "id", "note", "memo"};
    for (const char* kind : {"SQL", "SYB"}) {
        SCOPED_TRACE(kind);
        const InsertExport e = InsertStatements(kind, 0, "dbo", "people", names, types, titles, rows);
        ASSERT_TRUE(e.missing.empty()) << e.missing;
        ASSERT_EQ(e.lines.size(), 2u);
        EXPECT_EQ(e.lines[0].substr(e.lines[0].find('(')), "(last_name,id,note,memo)");
        EXPECT_EQ(e.lines[1], std::string(kind) == "SQL"
                                  ? "values ('Smith',4,N'a note',N'wide \xE2\x82\xAC')"
                                  : "values ('Smith',4,'a note','wide \xE2\x82\xAC')");
    }
}

// An Oracle BLOB set aside longer than a RAW literal takes refuses the export naming its column (SQL
// joins no BLOB pieces); a CLOB set aside goes in pieces; a NULL binary value is NULL, never an empty
// literal.
TEST(TableExport, InsertStatementsOfOracleLobs) {
    std::vector<ExportRow> rows(1);
    rows[0].cells = {"1", "(text)", "(image)"};
    rows[0].nulls = {false, false, false};
    rows[0].keeps = {ValueKeep::Cell, ValueKeep::AsideText, ValueKeep::AsideBytes};
    const std::string notes(4001, 'n');
    std::string bytes(2000, '\x01');
    rows[0].text = [&](int) -> std::optional<std::string> { return notes; };
    rows[0].bytes = [&](int) -> std::optional<std::string> { return bytes; };
    const Lines names = {"ID", "NOTES", "PHOTO"};
    const Lines types = {"NUMBER", "CLOB", "BLOB"};
    InsertExport e = InsertStatements("ORA", 190, "APP", "T", names, types, names, rows);
    ASSERT_TRUE(e.missing.empty()) << e.missing;
    EXPECT_EQ(e.lines.at(1), "values (1,TO_CLOB('" + std::string(4000, 'n') + "') || TO_CLOB('n'),HEXTORAW('" +
                                 HexText(bytes) + "'));");
    bytes += '\x02';
    e = InsertStatements("ORA", 190, "APP", "T", names, types, names, rows);
    EXPECT_TRUE(e.lines.empty());
    EXPECT_NE(e.missing.find("PHOTO"), std::string::npos) << e.missing;
    EXPECT_NE(e.missing.find("2001 bytes"), std::string::npos) << e.missing;
    rows[0].nulls = {false, false, true};
    e = InsertStatements("SQL", 0, "dbo", "t", names, {"int", "text", "image"}, names, rows);
    ASSERT_EQ(e.lines.size(), 2u);
    EXPECT_EQ(e.lines[1].substr(e.lines[1].rfind(',')), ",NULL)");
}

// The export leaves out what the server fills (a row version, an Oracle virtual column or identity
// GENERATED ALWAYS) and writes an ASE or SQL Server identity inside identity_insert, so the
// statements run.
TEST(TableExport, InsertStatementsLeaveTheServersColumnsToIt) {
    std::vector<ExportRow> rows(1);
    rows[0].cells = {"7", "x", "0x00000000000007D1"};
    rows[0].nulls = {false, false, false};
    using U = InsertColumnUse;
    InsertExport e =
        InsertStatements("SQL", 0, "dbo", "t", {"id", "name", "ts"}, {"int", "varchar", "timestamp"},
                         {"id", "name", "ts"}, rows, {U::IdentityValue, U::Value, U::LeftOut});
    EXPECT_EQ(e.lines, (Lines{"set identity_insert dbo.[t] on", "insert into dbo.[t] (id,name)", "values (7,'x')",
                              "set identity_insert dbo.[t] off"}));
    rows[0].cells = {"7", "x", "19"};
    e = InsertStatements("ORA", 190, "APP", "T", {"ID", "NAME", "TOTAL"}, {"NUMBER", "VARCHAR2", "NUMBER"},
                         {"ID", "NAME", "TOTAL"}, rows, {U::LeftOut, U::Value, U::LeftOut});
    EXPECT_EQ(e.lines, (Lines{"insert into APP.T (NAME)", "values ('x');"}));
}

}  // namespace

// The Oracle INSERT file is run with sqlplus: it starts with the settings sqlplus needs to take "&" as
// text, so "AT&T" and "?id=1&lang=en" are stored as they are; the statements handed to the SQL
// window, which sets them itself, and other kinds' files have no such head.
TEST(TableExport, OracleInsertFileStartsWithTheSqlplusHead) {
    std::vector<ExportRow> rows(2);
    rows[0].cells = {"1", "AT&T"};
    rows[1].cells = {"2", "?id=1&lang=en R&&D"};
    for (ExportRow& r : rows) {
        r.nulls = {false, false};
        r.keeps = {ValueKeep::Cell, ValueKeep::Cell};
    }
    const Lines names = {"ID", "URL"}, types = {"NUMBER", "VARCHAR2"};
    std::string missing;
    const auto file = InsertFormat("ORA", 0, "APP", "LINKS", names, types, names, {}, missing, true);
    ASSERT_TRUE(file) << missing;
    Lines lines = file->Head();
    for (const ExportRow& r : rows) ASSERT_TRUE(file->Row(ExportValuesOf(r, 2), lines, missing)) << missing;
    EXPECT_EQ(lines, (Lines{"set define off", "set sqlblanklines on", "set long 2000000000",
                            "set longchunksize 2000000000", "insert into APP.LINKS (ID,URL)", "values (1,'AT&T');",
                            "insert into APP.LINKS (ID,URL)", "values (2,'?id=1&lang=en R&&D');"}));
    EXPECT_EQ(InsertStatements("ORA", 0, "APP", "LINKS", names, types, names, rows).lines.front(),
              "insert into APP.LINKS (ID,URL)");
    const auto ase = InsertFormat("SYB", 0, "dbo", "links", names, {"int", "varchar"}, names, {}, missing, true);
    ASSERT_TRUE(ase);
    EXPECT_EQ(ase->Head(), Lines{});
}
