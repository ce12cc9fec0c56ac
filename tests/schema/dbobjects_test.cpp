// Database-level objects: aliases, groups, user datatypes, defaults and rules with their bindings,
// segments and server roles, in the explorer's form and the schema window's modes, and the dispatch
// of an explorer row to its generator, through the stub driver.
#include "schema/dbobjects.h"

#include <gtest/gtest.h>

#include "schema/roles.h"
#include "schema/tsqlextract.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schematest;

namespace {

using Lines = std::vector<std::string>;

const DdlServer kAse{"SYB", "150", "pubs2"};
const DdlServer kAse12{"SYB", "120", "pubs2"};
const DdlServer kSql{"SQL", "20050", "pubs2"};

OdbcRow Piece(const std::string& name, const std::string& owner, const std::string& text, int colid) {
    return OdbcRow{name, owner, text, std::to_string(colid)};
}

TEST(TextObjects, PiecesJoinedPerObjectAndOnlyCreatedObjectsKept) {
    const std::vector<TextObject> objects = ReadTextObjects(
        kAse, {
                  Piece("d1", "dbo", "create default d1 as 'a", 1),
                  Piece("d1", "dbo", "bc'", 2),
                  // A column default declared in a table: stored as a default, not an object of its own.
                  Piece("tabdef", "dbo", "DEFAULT 'create me'", 1),
                  Piece("d1", "joe", "CREATE default d1\nas 1", 1),
                  // A created default whose text opens with a comment is an object all the same.
                  Piece("d2", "joe", "/* two */ create default d2 as 2", 1),
              });
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].owner, "dbo");
    EXPECT_EQ(objects[0].lines, (Lines{"create default d1 as 'abc'"}));
    EXPECT_EQ(objects[1].owner, "joe");
    EXPECT_EQ(objects[1].lines, (Lines{"CREATE default d1", "as 1"}));
    EXPECT_EQ(objects[2].name, "d2");
    EXPECT_EQ(
        TextObjectsSql(kAse, "D", "o'n", "ALL"),
        (Lines{"select o.name, user_name(o.uid), c.text, c.colid", "from sysobjects o, syscomments c",
               "where o.id = c.id and o.type = 'D'", "and user_name(o.uid) = 'o''n'", "order by 2, 1, 4"}));
    // ASE's check constraints are rule objects too; SQL Server's default constraints defaults.
    EXPECT_EQ(TextObjectsSql(kAse, "R", "", "ALL")[3],
              "and not exists (select 1 from sysconstraints k where k.constrid = o.id)");
    EXPECT_EQ(TextObjectsSql(kSql, "D", "staging", "ALL"),
              (Lines{"select o.name, schema_name(o.uid), c.text, c.colid",
                     "from sysobjects o, syscomments c", "where o.id = c.id and o.type = 'D'",
                     "and o.parent_obj = 0", "and schema_name(o.uid) = N'staging'", "order by 2, 1, 4"}));
}

TEST(TypeLines, TypeTextPerBaseType) {
    struct {
        DdlServer server;
        std::string base;
        long long length, precision, scale;
        bool nulls;
        int nchar;
        std::string line;
    } cases[] = {
        {kAse, "varchar", 30, 0, 0, true, 1, "exec sp_addtype t,'varchar(30)','NULL'"},
        {kAse, "decimal", 9, 10, 2, false, 1, "exec sp_addtype t,'decimal(10,2)','NOT NULL'"},
        {kAse, "numeric", 5, 8, 3, false, 1, "exec sp_addtype t,'numeric(8,3)','NOT NULL'"},
        {kAse, "varbinary", 16, 0, 0, true, 1, "exec sp_addtype t,'varbinary(16)','NULL'"},
        {kAse, "binary", 8, 0, 0, false, 1, "exec sp_addtype t,'binary(8)','NOT NULL'"},
        {kAse, "nchar", 30, 0, 0, false, 3, "exec sp_addtype t,'nchar(10)','NOT NULL'"},
        {kSql, "nvarchar", 40, 0, 0, true, 1, "exec sp_addtype t,'nvarchar(20)','NULL'"},
        {kSql, "int", 4, 10, 0, false, 1, "exec sp_addtype t,'int','NOT NULL'"},
    };
    for (const auto& c : cases) {
        UserDatatype t;
        t.name = "t";
        t.baseType = c.base;
        t.length = c.length;
        t.precision = c.precision;
        t.scale = c.scale;
        t.allowsNulls = c.nulls;
        t.ncharSize = c.nchar;
        EXPECT_EQ(AddTypeLine(c.server, t, false), c.line) << c.base;
    }
    UserDatatype odd;
    odd.name = "my type";
    odd.baseType = "int";
    EXPECT_EQ(AddTypeLine(kAse, odd, false), "exec sp_addtype 'my type','int','NOT NULL'");
}

TEST(Segments, OneWriterAndANumberReadAsAnInteger) {
    EXPECT_EQ(SegmentLines("db1", {{"seg1", "dev1"}, {"seg1", "dev2"}, {"seg2", "dev 3"}}),
              (Lines{"Exec sp_addsegment seg1,db1,dev1", "go", "Exec sp_extendsegment seg1,db1,dev2", "go",
                     "Exec sp_addsegment seg2,db1,'dev 3'", "go"}));
    EXPECT_EQ(SegmentDevicesSql(kAse12, "db'1", 3),
              (Lines{"select d.name", "from master..sysdevices d, master..sysusages du",
                     "where du.vstart between d.low and d.high",
                     "and d.status & 2 = 2 and du.dbid = db_id('db''1')",
                     "and du.segmap & power(2,3) = power(2,3)", "order by du.lstart"}));
    EXPECT_EQ(SegmentDevicesSql(kAse, "db1", 3)[2], "where du.vdevno = d.vdevno");
}

TEST(Roles, AttributeLinesAndThePasswordNeverRead) {
    EXPECT_EQ(RoleAttributeLine(kAse, "r1", 0, "30"), "alter role r1 set passwd expiration 30");
    EXPECT_EQ(RoleAttributeLine(kAse, "r1", 1, " 8 "), "alter role r1 set min passwd length 8");
    EXPECT_EQ(RoleAttributeLine(kAse, "r1", 2, "5"), "alter role r1 set max failed_logins 5");
    EXPECT_EQ(RoleAttributeLine(kAse, "r1", 7, "5"), "");
    EXPECT_EQ(RoleAttributeLine(kAse, "r1", 0, "5; drop"), "");
    for (const std::string& line : ServerRoleSql("r'1"))
        EXPECT_EQ(line.find("select password"), std::string::npos);
    EXPECT_EQ(ServerRoleSql("r'1")[2], "where name = 'r''1'");
}

TEST(Dispatch, FolderCodesPerServerKind) {
    struct {
        DdlServer server;
        std::string code, generator, permissions;
    } cases[] = {
        {kAse, "Tables", "GetTable", "object"},
        {kSql, "SysTables", "GetTable", "object"},
        {kAse, "tables", "", ""},
        // The explorer's expansion codes of the same folders.
        {kAse, "GetProcs", "ExtractProcedure", "object"},
        {kSql, "GetTables", "GetTable", "object"},
        {kAse, "GetUsers", "ScriptUser", "principal"},
        {kAse, "ShowLogins", "ExtractLogin", ""},
        {kSql, "ShowRoles", "", ""},
        {kAse, "Unique Keys", "ExtractUkConstraint", ""},
        {kAse, "GetUserMessages", "", ""},
        {kAse, "Users", "ScriptUser", "principal"},
        {kSql, "Groups", "ExtractGroup", "principal"},
        {kAse, "Procedures", "ExtractProcedure", "object"},
        {kAse, "Views", "ExtractView", "object"},
        {kAse, "Triggers", "ExtractTrigger", ""},
        {kAse, "Functions", "", ""},
        {kSql, "Functions", "ExtractFunction", ""},
        {kSql, "Foreign Keys", "", ""},
        {kSql, "Primary Keys", "", ""},
        {kSql, "Roles", "", ""},
        {kSql, "DatabaseDevices", "", ""},
        {kSql, "Segments", "", ""},
        {kAse, "Segments", "ExtractSegment", ""},
        {kSql, "DumpDevices", "ScriptDumpDevices", ""},
        {kAse, "UserMessages", "", ""},
        {kAse, "", "", ""},
    };
    for (const auto& c : cases) {
        TsqlExtraction e = TsqlExtractionOf(c.server, c.code);
        EXPECT_EQ(e.generator, c.generator) << c.server.typeCode << " " << c.code;
        EXPECT_EQ(e.permissions, c.permissions) << c.server.typeCode << " " << c.code;
    }
}

std::string Catalogue() {
    const StubSet noRows{{"x VARCHAR(10)"}, {}};
    return
        // Defaults and rules: a two-piece default bound to a column and a type; a rule in three pieces.
        StubRule("o\\.type = N?'D'[\\s\\S]*o\\.name = N?'gone'", {{{"n VARCHAR(30)"}, {}}}) +
        // SQL Server leaves its default constraints (parent_obj of their table) out itself.
        StubRule("o\\.type = N?'D'\\nand o\\.parent_obj = 0\\n",
                 {{{"n VARCHAR(30)", "o VARCHAR(30)", "t VARCHAR(255)", "c INT"},
                   {{"d1", "dbo", "create default d1 as 'ab", "1"}, {"d1", "dbo", "c'", "2"}}}}) +
        StubRule("o\\.type = N?'D'[\\s\\S]*o\\.name = N?'d1'|o\\.type = N?'D'\\norder",
                 {{{"n VARCHAR(30)", "o VARCHAR(30)", "t VARCHAR(255)", "c INT"},
                   {{"d1", "dbo", "create default d1 as 'ab", "1"},
                    {"d1", "dbo", "c'", "2"},
                    {"tabdef", "dbo", "DEFAULT 0", "1"}}}}) +
        StubRule("o\\.type = N?'R'", {{{"n VARCHAR(30)", "o VARCHAR(30)", "t VARCHAR(255)", "c INT"},
                                       {{"r1", "joe", "create rule r1\nas @v in ", "1"},
                                        {"r1", "joe", "('a','b',", "2"},
                                        {"r1", "joe", "'c')", "3"}}}}) +
        StubRule("c\\.cdefault = object_id\\(N?'dbo\\.d1'\\)",
                 {{{"o VARCHAR(30)", "t VARCHAR(30)", "c VARCHAR(30)"}, {{"dbo", "titles", "price"}}}}) +
        StubRule("s\\.tdefault = object_id\\(N?'dbo\\.d1'\\)", {{{"n VARCHAR(30)"}, {{"money_t"}}}}) +
        StubRule("c\\.domain = object_id\\(N?'joe\\.r1'\\)",
                 {{{"o VARCHAR(30)", "t VARCHAR(30)", "c VARCHAR(30)"},
                   {{"dbo", "sales", "kind"}, {"joe", "orders", "kind"}}}}) +
        // Aliases and groups.
        StubRule("from sysalternates a", {{{"l VARCHAR(30)", "u VARCHAR(30)"},
                                           {{"bob", "dbo"}, {std::nullopt, "x"}, {"o'k", "dbo"}}}}) +
        // SQL Server lists its own roles, never the fixed public.
        StubRule("issqlrole = 1|u\\.type = N?'R'", {{{"n VARCHAR(30)"}, {{"sales"}}}}) +
        StubRule("select name from sysusers", {{{"n VARCHAR(30)"}, {{"public"}, {"sales"}}}}) +
        // Datatypes: ASE with a bound default and another owner's rule, SQL Server with both too.
        StubRule("from systypes t[\\s\\S]*t\\.name = N?'nope'", {noRows}) +
        StubRule("@@ncharsize",
                 {{{"n VARCHAR(30)", "o VARCHAR(30)", "b VARCHAR(30)", "l INT", "p INT", "s INT", "a INT",
                    "d VARCHAR(30)", "nc INT", "uc INT", "do VARCHAR(30)", "r VARCHAR(30)", "ro VARCHAR(30)"},
                   {{"money_t", "dbo", "decimal", "9", "12", "2", "0", "d1", "1", "2", "dbo", "r1", "joe"},
                    {"name_t", "dbo", "nvarchar", "60", "0", "0", "1", std::nullopt, "3", "2", std::nullopt,
                     std::nullopt, std::nullopt}}}}) +
        StubRule("from systypes t",
                 {{{"n VARCHAR(30)", "o VARCHAR(30)", "b VARCHAR(30)", "l INT", "p INT", "s INT", "a INT",
                    "d VARCHAR(30)", "nc INT", "uc INT", "do VARCHAR(30)", "r VARCHAR(30)", "ro VARCHAR(30)"},
                   {{"code_t", "dbo", "binary", "8", "0", "0", "0", "d1", "1", "2", "dbo", "r1", "joe"}}}}) +
        // Segments: one over three devices; segment number 4 on none.
        StubRule("power\\(2,3\\)", {{{"d VARCHAR(30)"}, {{"dev1"}, {"dev2"}, {"dev3"}}}}) +
        StubRule("power\\(2,4\\)", {noRows}) +
        // Server roles: a user-defined role with a password, attributes, members and grants in one
        // database; a role that is gone.
        StubRule("from master..syssrvroles\\nwhere name = N?'ops_role'",
                 {{{"n VARCHAR(30)", "i INT", "p INT"}, {{"ops_role", "40", "1"}}}}) +
        StubRule("from master..syssrvroles\\nwhere name = N?'gone_role'", {{{"n VARCHAR(30)"}, {}}}) +
        StubRule("object_type = N?'PS'", {{{"c INT"}, {{"14"}}}}) +
        StubRule("class = 14 and object = role_id\\(N?'ops_role'\\)",
                 {{{"v INT", "a INT"}, {{"30", "0"}, {"5", "2"}, {"1", "9"}}}}) +
        StubRule("ss\\.name = N?'ops_role'", {{{"l VARCHAR(30)", "s INT"}, {{"ann", "1"}, {"bob", "0"}}}}) +
        StubRule("from master..sysdatabases where name not in",
                 {{{"n VARCHAR(30)"}, {{"master"}, {"pubs2"}}}}) +
        StubOkRest();
}

TEST(DbObjectScripts, ExplorerForms) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(Catalogue());
    TestHost ase(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    auto section = [&](const std::string& title) { ase.output.push_back("-- " + title); };
    section("alias");
    ASSERT_TRUE(ExtractAlias(ase, "bob", "dbo").ok());
    section("groups");
    ASSERT_TRUE(ExtractGroup(ase, "public").ok());
    ASSERT_TRUE(ExtractGroup(ase, "Public").ok());
    section("datatypes");
    ASSERT_TRUE(ExtractUserDatatype(ase, "money_t").ok());
    ASSERT_TRUE(ExtractUserDatatype(ase, "nope").ok());
    section("default");
    ASSERT_TRUE(ScriptDefaultsAndRules(ase, "DEFAULT", "dbo", "d1").ok());
    ASSERT_TRUE(ScriptDefaultsAndRules(ase, "DEFAULT", "dbo", "gone").ok());
    section("rule");
    ASSERT_TRUE(ExtractRule(ase, "r1").ok());
    section("segments");
    ASSERT_TRUE(ExtractSegment(ase, "seg3", "3").ok());
    ASSERT_TRUE(ExtractSegment(ase, "seg4", "4").ok());
    ASSERT_TRUE(ExtractSegment(ase, "bad", "3) = 0 or (1").ok());
    section("roles");
    ASSERT_TRUE(ExtractServerRole(ase, "ops_role").ok());
    ASSERT_TRUE(ExtractServerRole(ase, "gone_role").ok());

    TestHost sql(ServerOf("SQL20000"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractGroup(sql, "sales").ok());
    ASSERT_TRUE(ExtractUserDatatype(sql, "code_t").ok());
    ASSERT_TRUE(ExtractSegment(sql, "seg3", "3").ok());
    ASSERT_TRUE(ExtractServerRole(sql, "ops_role").ok());
    ExpectGolden("explorer_dbobjects.sql",
                 "-- ASE\n" + Text(ase.output) + "-- SQL Server\n" + Text(sql.output));
    EXPECT_EQ(ase.notes, (Lines{"Error: datatype nope: definition not read (not found)",
                                "Error: dbo.gone: definition not read (not found)",
                                "Error: segment seg4: definition not read (no device)",
                                "Error: segment bad: definition not read (segment number '3) = 0 or (1')",
                                "Error: role gone_role: not found"}));
    // The role's grants are read in each database in turn.
    std::string log = BatchLog(ase.batches);
    EXPECT_NE(log.find("in master\n"), std::string::npos);
    EXPECT_NE(log.find("in pubs2\n"), std::string::npos);
}

TEST(DbObjectScripts, SchemaModes) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(Catalogue());
    for (const auto& [profile, golden] :
         {std::pair<const char*, const char*>{"SYB150", "schema_dbobjects.sql"},
          {"SQL20080", "schema_dbobjects_SQL20080.sql"}}) {
        TestHost host(ServerOf(profile), DdlSettings::Schema("t1"));
        std::string text;
        auto run = [&](const std::string& kind, const std::string& mode, auto generator) {
            host.output.clear();
            host.shownNames.clear();
            host.selection.kind = kind;
            host.selection.mode = mode;
            ASSERT_TRUE(generator().ok()) << kind << " " << mode;
            text += "-- " + kind + " " + mode + "\n" + Text(host.output);
            if (mode == "SHOW") {
                text += "-- names:";
                for (const std::string& n : host.shownNames) text += " " + n;
                text += "\n";
            }
        };
        for (const char* mode : {"SHOW", "CREATE", "DROP"}) {
            run("DEFAULT", mode, [&] { return ScriptDefaultsAndRules(host, "DEFAULT"); });
            run("RULE", mode, [&] { return ScriptDefaultsAndRules(host, "RULE"); });
            run("ALIAS", mode, [&] { return ScriptAlias(host); });
            run("GROUP", mode, [&] { return ScriptGroup(host); });
            run("DATATYPE", mode, [&] { return ScriptDatatype(host); });
        }
        ExpectGolden(golden, text);
        // The kept connection may stand anywhere: every read first moves it to the database.
        for (const auto& batch : host.batches)
            EXPECT_EQ(batch.first.rfind("use pubs2\n", 0), 0u) << batch.first;
    }
}

TEST(DbObjectScripts, DispatchRunsThePermissionStepPerRow) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(Catalogue());
    TestHost ase(ServerOf("SYB150"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractTsqlObject(ase, {"Groups", {"1", "sales", "16390"}}).ok());
    ASSERT_TRUE(ExtractTsqlObject(ase, {"Functions", {"2", "f1", "dbo"}}).ok());
    ASSERT_TRUE(ExtractTsqlObject(ase, {"Rules", {"3", "r1", "create rule ..."}}).ok());
    std::string log = BatchLog(ase.batches);
    // Groups: permissions granted to the group and its command permissions; then no read for the
    // ASE function, and the rule's own reads.
    EXPECT_NE(log.find("sysprotects"), std::string::npos);
    EXPECT_EQ(ase.output.front(), "IF EXISTS (select * from pubs2..sysusers Where name = 'sales')");
    EXPECT_EQ(ase.output.back(), "go");
}

}  // namespace

// A role outside Latin1 names itself on SQL Server: sp_addrole and sp_droprole get N'..', so the
// script never makes a role "??" under a Latin1 database.
TEST(DbObjectScripts, RoleOutsideLatin1IsAUnicodeLiteralOnSqlServer) {
    const std::string role = "\u62a5\u8868";
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(StubRule("select u\\.name from sys\\.database_principals u", {{{"name NVARCHAR(128)"}, {{role}}}}) +
                     StubOkRest());
    for (const char* mode : {"CREATE", "DROP"}) {
        TestHost host(ServerOf("SQL20080"), DdlSettings::Schema("t1"));
        host.selection.kind = "GROUP";
        host.selection.mode = mode;
        ASSERT_TRUE(ScriptGroup(host).ok());
        EXPECT_EQ(host.output, (std::vector<std::string>{std::string(*mode == 'C' ? "exec sp_addrole" : "exec sp_droprole") +
                                                             " N'" + role + "'",
                                                         "go"}))
            << mode;
    }
}

// A user datatype or a default named NULL is one like any other: only the catalogue's NULL (no
// default bound) is none.
TEST(DbObjectScripts, ADatatypeOrDefaultNamedNullIsScripted) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    const std::vector<std::string> columns = {
        "name VARCHAR(255)",  "owner VARCHAR(30)",  "base VARCHAR(30)",  "length INT", "prec INT",
        "scale INT",          "allownulls INT",     "dflt VARCHAR(255)", "nchar INT",  "unichar INT",
        "downer VARCHAR(30)", "rname VARCHAR(255)", "rowner VARCHAR(30)"};
    stub.WriteScript(StubRule("from systypes t, master\\.\\.spt_values v",
                              {{columns,
                                {{"NULL", "dbo", "int", "4", "10", "0", "0", std::nullopt, "1", "2",
                                  std::nullopt, std::nullopt, std::nullopt},
                                 {"t2", "dbo", "int", "4", "10", "0", "1", "NULL", "1", "2", "dbo",
                                  std::nullopt, std::nullopt}}}}) +
                     StubOkRest());
    TestHost host(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    host.selection.kind = "DATATYPE";
    host.selection.mode = "CREATE";
    ASSERT_TRUE(ScriptDatatype(host).ok());
    EXPECT_EQ(host.output,
              (Lines{"exec sp_addtype 'NULL','int','NOT NULL'", "go", "exec sp_addtype t2,'int','NULL'",
                     "go", "exec sp_bindefault 'dbo.NULL','t2'", "go"}));
}
