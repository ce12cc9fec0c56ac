// What the ETL reads and writes per table: registered servers as targets, the column work table read
// through the client and ODBC (and never read after a failed build), target table scripts for every
// pair of kinds, and the Schema tab's lists, checks and OK batches.
#include "etl/etlreaders.h"

#include <gtest/gtest.h>

#include "common/session/datasourceentry.h"
#include "etl/etlindexes.h"
#include "etl/etlslots.h"
#include "etl/schemamigration.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/crlf.h"
#include "tests/support/hostile/injection.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

DataSourceEntry Entry(const std::string& name, const std::string& group, const std::string& version) {
    DataSourceEntry e;
    e.server = name + "SRV";
    e.key = name + "_DSN";
    e.login = "etl";
    e.password = "p'w";
    e.autoConnect = "Y";
    e.loginFlags = "NN";
    e.serverGroup = group;
    e.version = version;
    e.host = "h1";
    e.port = "5000";
    return e;
}

std::string Pad(const std::string& s, size_t n) {
    return s + std::string(n > s.size() ? n - s.size() : 0, ' ');
}

// A source column read of `server`'s session on the stub, its client the stand-in of its kind, the
// window key `key` naming the work table and the slot-3 prefix.
EtlColumnRequest ColumnRequest(const odbcstub::StubFixture& stub, const EtlServer& server,
                               const std::string& database, const std::string& owner,
                               const std::string& table, const std::string& key, const std::string& dir) {
    EtlColumnRequest r;
    r.connections.sessionConnStr = stub.ConnectionString("Server=" + server.Server + ";UID=sa;PWD=pw");
    r.connections.sessionType = server.Type;
    r.sessionDatabase = database;
    r.owner = owner;
    r.table = table;
    r.workTable = "temp_index_" + key;
    r.client.server = server;
    r.client.program = clientstandin::ToolPath(server.Type == "SYB" ? "isql" : "osql");
    r.client.prefix = key + "93";
    r.client.workDir = dir;
    return r;
}

}  // namespace

TEST(EtlServerLookup, KindsVersionsAndRefusals) {
    StringList list;
    for (const DataSourceEntry& e : {Entry("ase", "SYBASE", "12.5.2"), Entry("mss", "SQLSERVER", "2005"),
                                     Entry("ora", "ORACLE", "9.2."), Entry("rep", "REPSYBASE", "12.6"),
                                     Entry("odd", "SYBASE", "twelve")})
        AppendDataSourceEntry(list, e);
    struct Case {
        std::string name;
        bool found;
        std::string type, version, kind, message;
    };
    const Case cases[] = {
        {"ase", true, "SYB", "125", "S", ""},
        {"MSS", true, "SQL", "20050", "M", ""},
        {"ora", true, "ORA", "92", "O", ""},
        {"rep", false, "", "", "", "The data source rep is no ASE, SQL Server or Oracle server."},
        {"odd", false, "", "", "", "The version 'twelve' of the data source odd is not a number."},
        {"nosuch", false, "", "", "", "Invalid server nosuch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EtlServerLookup l = LookupEtlServer(list, c.name);
        EXPECT_EQ(l.found, c.found);
        EXPECT_EQ(l.message, c.message);
        if (!c.found) continue;
        EXPECT_EQ(l.server.Type, c.type);
        EXPECT_EQ(l.server.Version, c.version);
        EXPECT_EQ(l.server.DriverKind, c.kind);
        EXPECT_EQ(l.server.Password, "p'w");
    }
    EXPECT_EQ(EtlDataSourceNames(list), (Lines{"ase", "mss", "ora", "rep", "odd"}));
}

TEST(EtlTableScript, EveryPairOfKinds) {
    const Lines aseRows[] = {{"id", "int", "0", "0", "4", "NOT NULL", "0", "1"},
                             {"name", "varchar", "0", "0", "20", "NULL", "0", "2"}};
    struct Case {
        std::string session, target;
        std::vector<Lines> rows;
        Lines attributes;
        Lines expected;
    };
    const Case cases[] = {
        {"SYB",
         "ORA",
         {aseRows[0], aseRows[1]},
         {"LOGGING", "PCTFREE 10", "INITRANS 2", "MAXTRANS 255", "NOPARALLEL"},
         {"drop table SCOTT.t1", ";", "create table SCOTT.t1", "(",
          Pad("id", 30) + Pad("NUMBER(10)", 20) + "NOT NULL,",
          Pad("name", 30) + Pad("VARCHAR2(20 CHAR)", 20) + "NULL", ")", "TABLESPACE USERS", "LOGGING",
          "PCTFREE 10", "INITRANS 2", "MAXTRANS 255", "NOPARALLEL", ";"}},
        {"SYB",
         "SYB",
         {aseRows[0], aseRows[1]},
         {"LOCK DATAROWS", "ON SEGMENT "},
         {"IF OBJECT_ID('SCOTT.t1') IS NOT NULL", "drop table SCOTT.t1", "GO", "create table SCOTT.t1", "(",
          Pad("id", 30) + Pad("INT", 20) + "NOT NULL,", Pad("name", 30) + Pad("VARCHAR(20)", 20) + "NULL",
          ")", "LOCK DATAROWS", "GO"}},
        {"ORA",
         "SQL",
         {{"N2", "NUMBER", "22", "10", "2", "Y"},
          {"I", "NUMBER", "22", "NULL", "0", "Y"},
          {"S2", "NUMBER", "22", "NULL", "2", "Y"},
          {"P5", "NUMBER", "22", "5", "0", "N"},
          {"C", "VARCHAR2", "40", "NULL", "NULL", "Y"}},
         {},
         // NUMBER(*,s) keeps its scale: nothing is rounded; Oracle's text keeps every character.
         {"IF OBJECT_ID(N'SCOTT.t1') IS NOT NULL", "drop table SCOTT.t1", "GO", "create table SCOTT.t1",
          "(", Pad("N2", 30) + Pad("NUMERIC(10,2)", 20) + "NULL,",
          Pad("I", 30) + Pad("NUMERIC(38,0)", 20) + "NULL,",
          Pad("S2", 30) + Pad("NUMERIC(38,2)", 20) + "NULL,",
          Pad("P5", 30) + Pad("NUMERIC(5,0)", 20) + "NOT NULL,",
          Pad("C", 30) + Pad("NVARCHAR(40)", 20) + "NULL", ")", "GO"}},
        // A floating NUMBER has no faithful type there: the table is named, not scripted.
        {"ORA",
         "SQL",
         {{"N0", "NUMBER", "22", "NULL", "NULL", "N"}, {"C", "VARCHAR2", "40", "NULL", "NULL", "Y"}},
         {},
         {"-- SCOTT.t1 is not scripted: N0 (NUMBER): a NUMBER without precision holds 38 digits wherever "
          "its "
          "point stands, which no exact type fixes and a float rounds"}},
        {"ORA",
         "ORA",
         {{"N0", "NUMBER", "22", "NULL", "NULL", "Y"}, {"S2", "NUMBER", "22", "NULL", "2", "Y"}},
         {},
         {"drop table SCOTT.t1", ";", "create table SCOTT.t1", "(",
          Pad("N0", 30) + Pad("NUMBER", 20) + "NULL,", Pad("S2", 30) + Pad("NUMBER(*,2)", 20) + "NULL", ")",
          "TABLESPACE USERS", ";"}},
        {"SQL",
         "SQL",
         {{"d", "decimal", "10", "2", "9", "NOT NULL"}, {"n", "nvarchar", "0", "0", "80", "NULL"}},
         {},
         {"IF OBJECT_ID(N'SCOTT.t1') IS NOT NULL", "drop table SCOTT.t1", "GO", "create table SCOTT.t1",
          "(", Pad("d", 30) + Pad("DECIMAL(10,2)", 20) + "NOT NULL,",
          Pad("n", 30) + Pad("NVARCHAR(40)", 20) + "NULL", ")", "GO"}},
        {"SYB",
         "ORA",
         {{"d", "decimal", "10", "2", "9", "NOT NULL"}},
         {},
         {"drop table SCOTT.t1", ";", "create table SCOTT.t1", "(",
          Pad("d", 30) + Pad("NUMBER(10,2)", 20) + "NOT NULL", ")", "TABLESPACE USERS", ";"}},
        {"SQL",
         "SQL",
         {{"m", "money", "0", "0", "8", "NULL"}, {std::string(30, 'x'), "numeric", "12", "3", "7", "NULL"}},
         {},
         {"IF OBJECT_ID(N'SCOTT.t1') IS NOT NULL", "drop table SCOTT.t1", "GO", "create table SCOTT.t1",
          "(", Pad("m", 30) + Pad("MONEY", 20) + "NULL,",
          std::string(30, 'x') + Pad("NUMERIC(12,3)", 20) + "NULL", ")", "GO"}},
        // A type without a faithful pair is named, and its table not scripted.
        {"SYB",
         "ORA",
         {{"u", "usertype_x", "0", "0", "4", "NULL"}},
         {},
         {"-- SCOTT.t1 is not scripted: u (USERTYPE_X): no type of Oracle is known to hold every value of "
          "it"}},
        // Names the target must delimit.
        {"SYB",
         "SYB",
         {{"select", "int", "0", "0", "4", "NULL"}},
         {},
         {"IF OBJECT_ID('SCOTT.t1') IS NOT NULL", "drop table SCOTT.t1", "GO", "create table SCOTT.t1", "(",
          Pad("[select]", 30) + Pad("INT", 20) + "NULL", ")", "GO"}},
        {"SYB", "ORA", {}, {}, {"-- SCOTT.t1: no columns were read, no table is scripted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session + "->" + c.target);
        EtlTableScriptInput in;
        in.sessionType = c.session;
        in.targetType = c.target;
        in.owner = "SCOTT";
        in.table = "t1";
        in.tablespace = "USERS";
        in.attributes = c.attributes;
        in.rows = c.rows;
        const EtlTableScript s = ScriptTargetTable(in);
        EXPECT_EQ(s.lines, c.expected);
    }
    EtlTableScriptInput odd;
    odd.sessionType = "SYB";
    odd.targetType = "ORA";
    odd.owner = "SCOTT";
    odd.table = "t1";
    odd.rows = {{"u", "usertype_x", "0", "0", "4", "NULL"}};
    EXPECT_EQ(ScriptTargetTable(odd).missing,
              (Lines{"SCOTT.t1.u (USERTYPE_X): no type of Oracle is known to hold every value of it"}));
    // An ASE 12.5 target reads a delimited name in double quotes, under quoted_identifier; 15.x in
    // brackets; the object_id literal as that version reads a name inside it.
    EtlTableScriptInput old;
    old.sessionType = old.targetType = "SYB";
    old.owner = "user";
    old.table = "order";
    old.rows = {{"key", "int", "0", "0", "4", "NULL"}};
    old.targetVersion = 125;
    EXPECT_EQ(ScriptTargetTable(old).lines,
              (Lines{"set quoted_identifier on", "go", "IF OBJECT_ID('user.order') IS NOT NULL",
                     "drop table \"user\".\"order\"", "GO", "create table \"user\".\"order\"", "(",
                     Pad("\"key\"", 30) + Pad("INT", 20) + "NULL", ")", "GO", "set quoted_identifier off",
                     "go"}));
    old.targetVersion = 157;
    EXPECT_EQ(Lines(ScriptTargetTable(old).lines).front(), "IF OBJECT_ID('[user].[order]') IS NOT NULL");
}

// Identities and defaults go with their columns: an identity numbers the copied rows by their own
// values (BY DEFAULT on Oracle), a default the target reads otherwise is named, and so is an
// identity Oracle before 12c cannot hold.
TEST(EtlTargetScript, IdentitiesAndDefaultsAreCarried) {
    const std::vector<Lines> aseRows = {
        {"id", "int", "0", "0", "4", "NOT NULL", "1", "1", ""},
        {"made", "datetime", "0", "0", "8", "NULL", "0", "2", "DEFAULT  getdate()"},
        {"who", "varchar", "0", "0", "30", "NULL", "0", "3", "DEFAULT suser_name()"},
        {"n", "intn", "0", "0", "2", "NOT NULL", "0", "4", "create default d as 7"}};
    struct Case {
        std::string target;
        int version;
        Lines columns;
        Lines missing;
    };
    const Case cases[] = {
        {"ORA",
         190,
         {Pad("id", 30) + Pad("NUMBER(10)", 20) + "GENERATED BY DEFAULT AS IDENTITY NOT NULL,",
          Pad("made", 30) + Pad("TIMESTAMP(3)", 20) + "DEFAULT SYSDATE NULL,",
          Pad("who", 30) + Pad("VARCHAR2(30 CHAR)", 20) + "NULL,",
          Pad("n", 30) + Pad("NUMBER(5)", 20) + "DEFAULT 7 NOT NULL"},
         {"SCOTT.t1.who: its default suser_name() is not carried: the target reads it otherwise"}},
        {"ORA",
         112,
         {Pad("id", 30) + Pad("NUMBER(10)", 20) + "NOT NULL,",
          Pad("made", 30) + Pad("TIMESTAMP(3)", 20) + "DEFAULT SYSDATE NULL,",
          Pad("who", 30) + Pad("VARCHAR2(30 CHAR)", 20) + "NULL,",
          Pad("n", 30) + Pad("NUMBER(5)", 20) + "DEFAULT 7 NOT NULL"},
         {"SCOTT.t1.id: its identity is not carried: Oracle before 12c has none",
          "SCOTT.t1.who: its default suser_name() is not carried: the target reads it otherwise"}},
        {"SQL",
         20080,
         {Pad("id", 30) + Pad("INT", 20) + "identity,",
          Pad("made", 30) + Pad("DATETIME", 20) + "DEFAULT getdate() NULL,",
          Pad("who", 30) + Pad("VARCHAR(30)", 20) + "DEFAULT suser_name() NULL,",
          Pad("n", 30) + Pad("SMALLINT", 20) + "DEFAULT 7 NOT NULL"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + std::to_string(c.version));
        EtlTableScriptInput in;
        in.sessionType = "SYB";
        in.targetType = c.target;
        in.targetVersion = c.version;
        in.owner = "SCOTT";
        in.table = "t1";
        in.tablespace = "USERS";
        in.dropIfExists = false;
        in.rows = aseRows;
        const EtlTableScript s = ScriptTargetTable(in);
        const Lines lines(s.lines.begin() + 2, s.lines.begin() + 6);
        EXPECT_EQ(lines, c.columns);
        EXPECT_EQ(s.missing, c.missing);
    }
    // An Oracle source's identity and default.
    EtlTableScriptInput ora;
    ora.sessionType = "ORA";
    ora.targetType = "SQL";
    ora.owner = "dbo";
    ora.table = "t1";
    ora.dropIfExists = false;
    ora.rows = {{"ID", "NUMBER", "22", "10", "0", "N", "1", "", "YES"},
                {"AT", "DATE", "7", "", "", "Y", "2", "SYSDATE ", "NO"}};
    EXPECT_EQ(ScriptTargetTable(ora).lines,
              (Lines{"create table dbo.t1", "(", Pad("ID", 30) + Pad("NUMERIC(10,0)", 20) + "identity,",
                     Pad("AT", 30) + Pad("DATETIME2(0)", 20) + "DEFAULT getdate() NULL", ")", "GO"}));
}

TEST(EtlColumnScript, WorkTableOfItsOwnAndQuotedNames) {
    const Lines script = EtlColumnTableScript("SQL", "sales db", "O'Brien", "ord\"ers", "temp_index_ETL1");
    EXPECT_EQ(script[0],
              "if object_id('tempdb..temp_index_ETL1') is not null drop table tempdb..temp_index_ETL1");
    EXPECT_EQ(script[1], "use [sales db]");
    // Each column's default text too, which the target script carries.
    EXPECT_EQ(script[7],
              "'dflt'=(select convert(varchar(255),m.text) from [sales db]..syscomments m where m.id = "
              "a.cdefault and m.colid = 1)");
    EXPECT_EQ(script[8], "into tempdb..temp_index_ETL1");
    EXPECT_EQ(script[9],
              "From [sales db]..syscolumns a,[sales db]..systypes b,[sales db]..sysobjects c "
              ",master..spt_values v");
    EXPECT_EQ(script[11], "and c.name = N'ord\"ers'");
    EXPECT_EQ(script[12], "and user_name(c.uid) =N'O''Brien'");
    EXPECT_EQ(script[15], "and a.xtype = b.xtype");
    EXPECT_EQ(script[22], "From syscolumns a,systypes b,sysobjects c                ");
    const Lines old = EtlColumnTableScript("SYB", "sales db", "dbo", "t", "temp_index_ETL1", 125);
    EXPECT_EQ(Lines(old.begin() + 1, old.begin() + 5),
              (Lines{"set quoted_identifier on", "go", "use \"sales db\"", "go"}));
    EXPECT_EQ(old[11],
              "From \"sales db\"..syscolumns a,\"sales db\"..systypes b,\"sales db\"..sysobjects c "
              ",master..spt_values v");
    const Lines ase = EtlColumnTableScript("SYB", "pubs2", "dbo", "t", "temp_index_ETL1");
    EXPECT_EQ(std::count(ase.begin(), ase.end(), "and a.xtype = b.xtype"), 0);
    EXPECT_EQ(
        EtlColumnTableReadSql("temp_index_ETL1"),
        (Lines{"select colname,datatype,prec,scale,length,type,Isidentity,colid,dflt from "
               "tempdb..temp_index_ETL1",
               "order by colid",
               "if object_id('tempdb..temp_index_ETL1') is not null drop table tempdb..temp_index_ETL1"}));
}

TEST(EtlColumnRead, ReadOnlyAfterTheClientBuiltTheTable) {
    TempDir dir("velmora-etlcols-");
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        "match prefix select colname\n  columns a VARCHAR(30) | b VARCHAR(30) | c INT | d INT | e INT | f "
        "VARCHAR(9) "
        "| g INT | h INT\n  row id | int | 0 | 0 | 4 | NOT NULL | 0 | 1\n  row name | varchar | 0 | 0 | 20 "
        "| NULL | 0 | "
        "2\nend\nmatch any\nend\n");
    const EtlColumnRequest r = ColumnRequest(stub, {"SYB1", "sa", "pw", "", "", "NN", "SYB", "125", "S"},
                                             "pubs2", "dbo", "t1", "ETL1", dir.path());

    {
        clientstandin::StandinFixture ok("[isql]\n| \n");
        const EtlColumnRead read = ReadEtlColumnTypes(r, nullptr, nullptr);
        ASSERT_FALSE(read.failed) << read.error;
        ASSERT_EQ(read.rows.size(), 2u);
        EXPECT_EQ(read.rows[1], (Lines{"name", "varchar", "0", "0", "20", "NULL", "0", "2"}));
        EXPECT_EQ(stub.Statements(),
                  (Lines{"select colname,datatype,prec,scale,length,type,Isidentity,colid,dflt from "
                         "tempdb..temp_index_ETL1\r\n"
                         "order by colid\r\nif object_id('tempdb..temp_index_ETL1') is not null drop table "
                         "tempdb..temp_index_ETL1\r\n"}));
        const auto log = ok.Log();
        ASSERT_EQ(log.size(), 1u);
        ASSERT_TRUE(log[0].File("ETL193.sql").has_value());
        EXPECT_EQ(log[0].File("ETL193.sql")->front(),
                  "if object_id('tempdb..temp_index_ETL1') is not null drop table tempdb..temp_index_ETL1");
    }
    stub.ClearLog();
    {
        // The build fails in its fifth output line: nothing is read, the work table is dropped.
        clientstandin::StandinFixture bad(
            "[isql]\n| a\n| b\n| c\n| d\nmsg 207 16 2 Invalid column name 'xtype'.\n");
        const EtlColumnRead read = ReadEtlColumnTypes(r, nullptr, nullptr);
        EXPECT_TRUE(read.failed);
        EXPECT_TRUE(read.rows.empty());
        EXPECT_NE(read.error.find("Msg 207"), std::string::npos);
        EXPECT_EQ(stub.Statements(), (Lines{"if object_id('tempdb..temp_index_ETL1') is not null drop "
                                            "table tempdb..temp_index_ETL1\r\n"}));
    }
}

TEST(EtlColumnRead, TheClientGetsTheWholeScriptForLongAndReservedNames) {
    TempDir dir("velmora-etlcols-");
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(
        "match prefix select colname\n  columns a VARCHAR(255) | b VARCHAR(30) | c INT | d INT | e INT | f "
        "VARCHAR(9) | g INT | h INT\n"
        "  row customer_lifetime_value_in_reporting_currency | money | 19 | 4 | 8 | NULL | 0 | 1\n"
        "end\nmatch any\nend\n");
    const std::string owner = "o'reilly_accounts_receivable_department";  // 39 characters
    const std::string table = "order";
    const EtlColumnRequest r = ColumnRequest(stub, {"MSS1", "sa", "pw", "", "", "NN", "SQL", "20050", "M"},
                                             "select", owner, table, "ETL12", dir.path());
    clientstandin::StandinFixture clients("[osql]\n| \n");
    const EtlColumnRead read = ReadEtlColumnTypes(r, nullptr, nullptr);
    ASSERT_FALSE(read.failed) << read.error;
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0][0], "customer_lifetime_value_in_reporting_currency");

    const std::string work = "tempdb..temp_index_ETL12";
    const std::string drop = "if object_id('tempdb..temp_index_ETL12') is not null drop table " + work;
    const std::string length =
        "'length'=convert(char(7),a.length),'prec'=convert(char(5),isnull(a.prec,0)),"
        "'scale'=convert(char(6),isnull(a.scale,0)),";
    const std::string type = "'type'=convert(char(20),''),a.status,a.colid,";
    const std::string identity = "'Isidentity'=convert(bit,(a.status & 0x80)),";
    const std::string dflt =
        "'dflt'=(select convert(varchar(255),m.text) from [select]..syscomments m where m.id = a.cdefault "
        "and "
        "m.colid = 1)";
    const std::string ownerLine = "and user_name(c.uid) =N'o''reilly_accounts_receivable_department'";
    const Lines want = {
        drop,
        "use [select]",
        "go",
        "select  distinct "
        "'colname'=convert(nvarchar(128),a.name),'datatype'=convert(nvarchar(128),v.name),",
        length,
        type,
        identity,
        dflt,
        "into " + work,
        "From [select]..syscolumns a,[select]..systypes b,[select]..sysobjects c ,master..spt_values v",
        "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype",
        "and c.name = N'order'",
        ownerLine,
        "and v.low = b.type",
        "and v.type = 'J'",
        "and a.xtype = b.xtype",
        "insert " + work,
        "select  distinct 'colname'=convert(nvarchar(128),a.name),'datatype'=b.name,",
        length,
        type,
        identity,
        dflt,
        "From syscolumns a,systypes b,sysobjects c                ",
        "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype ",
        "and c.name = N'order'",
        ownerLine,
        "and b.usertype < 100 ",
        "and not exists (select t.colname from  " + work + " t where a.name = t.colname)",
        "go",
        "update " + work,
        "set type = 'NOT NULL'",
        "where status & 8 = 0",
        "update " + work,
        "set type = 'NULL'",
        "where status & 8 != 0",
        "go"};
    const auto log = clients.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].tool, "osql");
    ASSERT_TRUE(log[0].File("ETL1293.sql").has_value());
    EXPECT_EQ(*log[0].File("ETL1293.sql"), want);
    // Read over ODBC, then dropped in the same batch.
    EXPECT_EQ(stub.Statements(),
              (Lines{"select colname,datatype,prec,scale,length,type,Isidentity,colid,dflt from " + work +
                     "\r\norder by colid\r\n" + drop + "\r\n"}));
}

TEST(EtlSchemaTab, ListsChecksAndBatches) {
    // Not the indexes of a table in the recycle bin.
    EXPECT_EQ(SourceTablesSql("ORA", "", "O'X", true),
              (Lines{"select distinct table_name from all_indexes",
                     "where table_owner='O''X' and dropped = 'NO' ", "order by 1;"}));
    EXPECT_EQ(SourceTablesSql("SYB", "pubs2", "dbo", false),
              (Lines{"select 'name'=name from pubs2..sysobjects",
                     "where type ='U' and user_name(uid) ='dbo' ORDER BY 1"}));
    EXPECT_EQ(SourceOwnersSql("SQL", "my db")[0],
              "select distinct 'uname'=user_name(uid) from [my db]..sysobjects");
    EXPECT_EQ(TargetOwnersSql("SYB", "sales")[0],
              "select 'name'=s.name from master..syslogins l,sales..sysusers s");
    // Each side's database as its own version reads it.
    EXPECT_EQ(SourceOwnersSql("SYB", "my db", 125),
              (Lines{"set quoted_identifier on",
                     "select distinct 'uname'=user_name(uid) from \"my db\"..sysobjects",
                     "where type = 'U' ORDER BY 1"}));
    EXPECT_EQ(SourceTablesSql("SYB", "my db", "dbo", false, 157)[0],
              "select 'name'=name from [my db]..sysobjects");
    EXPECT_EQ(TargetOwnersSql("SYB", "my db", 125)[1],
              "select 'name'=s.name from master..syslogins l,\"my db\"..sysusers s");
    EXPECT_EQ(AffixedName("orders", "EXT_", true), "EXT_orders");
    EXPECT_EQ(AffixedName("orders", "EXT_", false), "ordersEXT_");
    EXPECT_EQ(AffixedName("orders", "", true), "orders");

    struct Refusal {
        std::string owner, space, box, message;
    };
    const Refusal refusals[] = {
        {"", "USERS", "", "No Target Owner ?"},
        {"SCOTT", "", "", "No Tablespace ?"},
        {"SCOTT", "USERS", "t1",
         "For Mapping , remove table from the dropdown list and select table from the List "},
        {"SCOTT", "USERS", "", ""},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(MapRefusal(r.owner, r.space, r.box), r.message);

    const ScriptBatches ora =
        SplitTargetScript({"drop table S.t", ";", "create table S.t", "(", "a INT", ")", ";", "x"}, true);
    EXPECT_EQ(ora.batches,
              (std::vector<Lines>{{"drop table S.t"}, {"create table S.t", "(", "a INT", ")"}}));
    EXPECT_EQ(ora.rest, (Lines{"x"}));
    const ScriptBatches ase = SplitTargetScript(
        {"IF 1=1", "drop table t", "GO", "create table t (a int)", "go", "grant x"}, false);
    EXPECT_EQ(ase.batches,
              (std::vector<Lines>{{"IF 1=1", "drop table t"}, {"create table t (a int)"}, {"grant x"}}));

    EXPECT_FALSE(
        BatchFailureCounts({"drop table S.t"}, {"E:2 > ORA-00942: table or view does not exist"}, true));
    EXPECT_TRUE(
        BatchFailureCounts({"create table S.t"}, {"E:2 > ORA-00942: table or view does not exist"}, true));
    EXPECT_TRUE(BatchFailureCounts({"drop table S.t"}, {"E:2 > ORA-01031: insufficient privileges"}, true));
    EXPECT_EQ(
        DroppedTables({"IF OBJECT_ID('a.b') IS NOT NULL", "drop table a.b", "GO", "create table a.b"}),
        (Lines{"a.b"}));
}

TEST(EtlIndexes, StatementsPerTargetKind) {
    struct Case {
        EtlIndexTarget target;
        bool unique;
        Lines expected;
    };
    const Case cases[] = {
        {{"ORA", "SCOTT", "t1", "USERS", {"LOGGING"}},
         true,
         {"create unique index SCOTT.t1_ix", "ON SCOTT.t1(a,b)", "TABLESPACE USERS", "LOGGING", ";"}},
        {{"SYB", "dbo", "t1", "", {}}, false, {"create index t1_ix on dbo.t1 (a,b)", "GO"}},
        {{"SQL", "dbo", "order", "", {}}, true, {"create unique index t1_ix on dbo.[order] (a,b)", "GO"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EtlIndexStatement(c.target, "t1_ix", c.unique, "a,b"), c.expected);
}

TEST(EtlIndexes, KeysReadThroughTheLibrary) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        "match regex sysindexes\n  columns VARCHAR(255) | INT | INT\n  row t1_pk | 1 | 2\n  row t1_name | "
        "2 | 0\nend\n"
        "match regex index_col\\('dbo\\.t1',1\n  columns VARCHAR(30)\n  row id\n  columns VARCHAR(30)\n  "
        "row \\N\nend\n"
        "match regex index_col\\('dbo\\.t1',2\n  columns VARCHAR(30)\n  row name\n  columns VARCHAR(30)\n  "
        "row id\n"
        "  columns VARCHAR(30)\n  row \\N\nend\n"
        "match regex index_colorder\n  columns VARCHAR(10)\n  row ASC\n  columns VARCHAR(10)\n  row "
        "DESC\nend\n"
        "match any\nend\n");
    EtlDdlHost host(stub.ConnectionString("Server=SYB1;UID=sa;PWD=pw"), {"SYB", "150", "pubs2"}, 5, "ETL1",
                    nullptr);
    const EtlIndexScript s = ScriptTableIndexes(host, "dbo", "t1", {"ORA", "SCOTT", "EXT_t1", "USERS", {}});
    EXPECT_TRUE(s.errors.empty()) << (s.errors.empty() ? "" : s.errors[0]);
    EXPECT_EQ(s.lines, (Lines{"create unique index SCOTT.t1_pk", "ON SCOTT.EXT_t1(id)", "TABLESPACE USERS",
                              ";", "create index SCOTT.t1_name", "ON SCOTT.EXT_t1(name,id DESC)",
                              "TABLESPACE USERS", ";"}));
    const Lines sent = stub.Statements();
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent[0].find("user_name(o.uid) = 'dbo'"), std::string::npos);
}

TEST(EtlConstraints, WholeStatementsOnTheTargetTable) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(
        "match regex from all_constraints\n"
        "  columns a VARCHAR(30) | b VARCHAR(1) | c VARCHAR(10) | d VARCHAR(10) | e VARCHAR(14) | f "
        "VARCHAR(30) | "
        "g VARCHAR(30) | h VARCHAR(200) | i VARCHAR(30) | j VARCHAR(14) | k VARCHAR(9)\n"
        "  row SYS_C1 | C | NORULE | ENABLED | VALIDATED | NOREF | NOOWNER | \"ID\" IS NOT NULL | \\N | "
        "NOT DEFERRABLE | IMMEDIATE\n"
        "  row CK_QTY | C | NORULE | ENABLED | VALIDATED | NOREF | NOOWNER | qty > 0 | \\N | NOT "
        "DEFERRABLE | "
        "IMMEDIATE\n"
        "  row PK_T1 | P | NORULE | ENABLED | VALIDATED | NOREF | NOOWNER | \\N | PK_T1 | NOT DEFERRABLE | "
        "IMMEDIATE\n"
        "  row FK_T1 | R | CASCADE | ENABLED | NOT VALIDATED | PK_PARENT | APP | \\N | \\N | DEFERRABLE | "
        "DEFERRED\n"
        "  row FK_T2 | R | SET NULL | ENABLED | NOT VALIDATED | PK_PARENT | APP | \\N | \\N | NOT "
        "DEFERRABLE | "
        "IMMEDIATE\n"
        "end\n"
        "match regex CONSTRAINT_NAME = 'PK_T1'\n  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30)\n"
        "  row T1 | ID | APP\nend\n"
        "match regex CONSTRAINT_NAME = 'FK_T1'\n  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30)\n"
        "  row T1 | PARENT_ID | APP\nend\n"
        "match regex CONSTRAINT_NAME = 'FK_T2'\n  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30)\n"
        "  row T1 | PARENT2_ID | APP\nend\n"
        "match regex CONSTRAINT_NAME = 'PK_PARENT'\n  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30)\n"
        "  row PARENT | ID | APP\nend\n"
        "match regex from all_indexes\n"
        "  columns a VARCHAR(30) | b VARCHAR(30) | c INT | d INT | e INT | f INT | g INT | h INT | i INT | "
        "j INT "
        "| k INT | l VARCHAR(3) | m VARCHAR(9) | n VARCHAR(30) | o VARCHAR(30) | p VARCHAR(10) | q INT | r "
        "VARCHAR(7)\n"
        "  row PK_T1 | IDX | 10 | 2 | 255 | 65536 | 131072 | 1 | 2147483645 | 0 | 1 | YES | UNIQUE | APP | "
        "T1 | NORMAL | 1 "
        "| DEFAULT\nend\n"
        "match any\nend\n");
    EtlDdlHost host(stub.ConnectionString("Dbq=ORCL;UID=system;PWD=pw"), {"ORA", "102", ""}, 5, "ETL1",
                    nullptr);
    const EtlIndexScript ora =
        ScriptTableConstraints(host, "APP", "T1", {{"ORA", "SCOTT", "EXT_T1", "USERS", {}}, "EXT_", true});
    EXPECT_TRUE(ora.errors.empty());
    ASSERT_FALSE(ora.lines.empty());
    EXPECT_EQ(ora.lines[0], "ALTER TABLE SCOTT.EXT_T1 ADD CONSTRAINT CK_QTY CHECK (qty > 0)");
    EXPECT_EQ(ora.lines[1], ";");
    EXPECT_EQ(ora.lines[2], "ALTER TABLE SCOTT.EXT_T1 ADD CONSTRAINT PK_T1 PRIMARY KEY (ID)");
    EXPECT_EQ(ora.lines[3], "USING INDEX");
    // Each key keeps its action, deferral and state (enabled, not validated).
    const Lines& tail = ora.foreignKeys;
    EXPECT_EQ(tail,
              (Lines{"ALTER TABLE SCOTT.EXT_T1 ADD CONSTRAINT FK_T1 FOREIGN KEY (PARENT_ID)",
                     "REFERENCES SCOTT.EXT_PARENT(ID)", "ON DELETE CASCADE",
                     "DEFERRABLE INITIALLY DEFERRED", "ENABLE NOVALIDATE", ";",
                     "ALTER TABLE SCOTT.EXT_T1 ADD CONSTRAINT FK_T2 FOREIGN KEY (PARENT2_ID)",
                     "REFERENCES SCOTT.EXT_PARENT(ID)", "ON DELETE SET NULL", "ENABLE NOVALIDATE", ";"}));

    // A target without the key's action or deferral gets no key that would delete or refuse what the
    // source's does not: it is left out, and said. ASE has no action at all, SQL Server 2000 no SET
    // NULL, no Transact-SQL server a deferral.
    const Lines common = {"ALTER TABLE dbo.T1 ADD CONSTRAINT CK_QTY CHECK (qty > 0)", "GO",
                          "ALTER TABLE dbo.T1 ADD CONSTRAINT PK_T1 PRIMARY KEY (ID)", "GO"};
    const std::string fk1 = "APP.T1 FK_T1: left out: the target has no ";
    const std::string fk2 = "APP.T1 FK_T2: left out: the target has no ON DELETE SET NULL";
    struct {
        std::string type;
        int version;
        Lines more;
        Lines errors;
    } targets[] = {
        {"SYB", 150, {}, {fk1 + "ON DELETE CASCADE, DEFERRABLE INITIALLY DEFERRED", fk2}},
        {"SQL", 20000, {}, {fk1 + "DEFERRABLE INITIALLY DEFERRED", fk2}},
        {"SQL",
         20080,
         {"ALTER TABLE dbo.T1 ADD CONSTRAINT FK_T2 FOREIGN KEY (PARENT2_ID)", "REFERENCES dbo.PARENT(ID)",
          "ON DELETE SET NULL", "GO"},
         {fk1 + "DEFERRABLE INITIALLY DEFERRED"}},
    };
    for (const auto& t : targets) {
        EtlIndexTarget target{t.type, "dbo", "T1", "", {}};
        target.version = t.version;
        const EtlIndexScript script = ScriptTableConstraints(host, "APP", "T1", {target, "", true});
        EXPECT_EQ(script.lines, common) << t.type << t.version;
        EXPECT_EQ(script.foreignKeys, t.more) << t.type << t.version;
        EXPECT_EQ(script.errors, t.errors) << t.type << t.version;
    }
}

// ADDRESS names PERSON's primary key, and PERSON's manager names PERSON's own unique key: every
// primary and unique key of the tables is scripted before any foreign key, whatever the order of the
// tables and of each table's constraints (C, P, R, U), so the target has each key a reference names.
TEST(EtlConstraints, EveryKeyBeforeAnyForeignKey) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    const std::string constraintColumns =
        "  columns a VARCHAR(30) | b VARCHAR(1) | c VARCHAR(10) | d VARCHAR(10) | e VARCHAR(14) | "
        "f VARCHAR(30) | g VARCHAR(30) | h VARCHAR(200) | i VARCHAR(30) | j VARCHAR(14) | k VARCHAR(9)\n";
    auto key = [](const std::string& name, const std::string& type, const std::string& ref) {
        return "  row " + name + " | " + type + " | NORULE | ENABLED | VALIDATED | " + ref +
               " | APP | \\N | \\N | NOT DEFERRABLE | IMMEDIATE\n";
    };
    auto columns = [](const std::string& constraint, const std::string& table, const std::string& column) {
        return "match regex CONSTRAINT_NAME = '" + constraint +
               "'\n  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30)\n  row " + table + " | " + column +
               " | APP\nend\n";
    };
    stub.WriteScript(
        "match regex from all_constraints[\\s\\S]*TABLE_NAME = 'ADDRESS'\n" + constraintColumns +
        key("FK_ADDRESS_PERSON", "R", "PK_PERSON") + key("PK_ADDRESS", "P", "NOREF") +
        "end\nmatch regex from all_constraints[\\s\\S]*TABLE_NAME = 'PERSON'\n" + constraintColumns +
        key("PK_PERSON", "P", "NOREF") + key("FK_PERSON_MANAGER", "R", "UQ_PERSON_CODE") +
        key("UQ_PERSON_CODE", "U", "NOREF") + "end\n" + columns("PK_ADDRESS", "ADDRESS", "ID") +
        columns("FK_ADDRESS_PERSON", "ADDRESS", "PERSON_ID") + columns("PK_PERSON", "PERSON", "ID") +
        columns("FK_PERSON_MANAGER", "PERSON", "MANAGER_CODE") +
        columns("UQ_PERSON_CODE", "PERSON", "CODE") + "match any\nend\n");
    EtlDdlHost host(stub.ConnectionString("Dbq=ORCL;UID=system;PWD=pw"), {"ORA", "102", ""}, 5, "ETL1",
                    nullptr);
    const EtlIndexScript script =
        ScriptConstraintsOfTables(host, "APP", {"ADDRESS", "PERSON"}, [](const std::string& table) {
            return EtlConstraintTarget{{"ORA", "SCOTT", table, "", {}}, "", true};
        });
    EXPECT_TRUE(script.errors.empty());
    Lines added;
    for (const std::string& l : script.lines)
        if (l.rfind("ALTER TABLE", 0) == 0) added.push_back(l);
    EXPECT_EQ(
        added,
        (Lines{"ALTER TABLE SCOTT.ADDRESS ADD CONSTRAINT PK_ADDRESS PRIMARY KEY (ID)",
               "ALTER TABLE SCOTT.PERSON ADD CONSTRAINT PK_PERSON PRIMARY KEY (ID)",
               "ALTER TABLE SCOTT.PERSON ADD CONSTRAINT UQ_PERSON_CODE UNIQUE (CODE)",
               "ALTER TABLE SCOTT.ADDRESS ADD CONSTRAINT FK_ADDRESS_PERSON FOREIGN KEY (PERSON_ID)",
               "ALTER TABLE SCOTT.PERSON ADD CONSTRAINT FK_PERSON_MANAGER FOREIGN KEY (MANAGER_CODE)"}));
}

// A checked box a source cannot serve is said: indexes come from ASE and SQL Server, constraints from
// Oracle.
TEST(EtlIndexes, BoxesASourceCannotServeAreSaid) {
    struct Case {
        std::string source;
        bool indexes, constraints;
        size_t messages;
        std::string first;
    };
    const Case cases[] = {
        {"SYB", true, false, 0, ""},
        {"SQL", true, true, 1, "Include Constraint: only the constraints of an Oracle source"},
        {"ORA", false, true, 0, ""},
        {"ORA", true, true, 1, "Include Index: the indexes of an Oracle source are not scripted"},
        {"SYB", false, false, 0, ""},
    };
    for (const Case& c : cases) {
        const Lines said = EtlUnservedBoxes(c.source, c.indexes, c.constraints);
        ASSERT_EQ(said.size(), c.messages) << c.source;
        if (c.messages) EXPECT_EQ(said[0].rfind(c.first, 0), 0u) << said[0];
    }
}

// ---- two owners holding one table name -----------------------------------------------------------

namespace {

// The chosen owner's table has two columns; the other owner's table of the same name has four, and
// is what a query gets that fails to filter any of its selects by the owner.
std::string TwoOwnersCatalogue(const std::string& chosenOwnerRule) {
    return "match regex " + chosenOwnerRule +
           "\n"
           "  columns column VARCHAR(30) | datatype VARCHAR(13) | colid INT\n"
           "  row id | numeric | 1\n"
           "  row note | varchar | 2\n"
           "end\n"
           "match regex syscolumns|all_tab_columns\n"
           "  columns column VARCHAR(30) | datatype VARCHAR(13) | colid INT\n"
           "  row id | int | 1\n"
           "  row a | int | 2\n"
           "  row b | int | 3\n"
           "  row c | int | 4\n"
           "end\n"
           "match any\nend\n";
}

// A T-SQL query whose every select keeps to `owner`.
std::string EverySelectOf(const std::string& owner, const std::string& quote = "'") {
    const std::string line = "user_name\\(c\\.uid\\) =" + quote + owner + "'";
    return line + "[\\s\\S]*union[\\s\\S]*" + line;
}

}  // namespace

// The target (or lookup) table's columns: the registered entry looked up by name gives the
// connection, which names the database; the query keeps to the chosen owner in both of its selects,
// and only that owner's columns come back, on every kind.
TEST(EtlTwoOwners, TargetColumnsAreTheChosenOwnersOnly) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server", "Oracle in XE"});
    StringList registered;
    for (const DataSourceEntry& e : {Entry("ase", "SYBASE", "15.7"), Entry("mss", "SQLSERVER", "2019"),
                                     Entry("ora", "ORACLE", "19.3")})
        AppendDataSourceEntry(registered, e);
    // SQL Server (the one with xtype) names are nvarchar(128), ASE's varchar(255).
    auto tsql = [&](const std::string& owner, const std::string& table, bool xtype) {
        const std::string name = xtype ? "nvarchar(128)" : "varchar(255)";
        // SQL Server reads a name in a literal as N'..'.
        const std::string q = xtype ? "N'" : "'";
        Lines l = {"select  distinct 'column'=convert(" + name + ",a.name),'datatype'=convert(" + name +
                       ",v.name),a.colid",
                   "From syscolumns a,systypes b,sysobjects c,master..spt_values v",
                   "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype",
                   "and c.name = " + q + table + "'",
                   "and user_name(c.uid) =" + q + owner + "'",
                   "and v.low = b.type",
                   "and v.type = 'J'"};
        if (xtype) l.push_back("and a.xtype = b.xtype");
        l.insert(l.end(), {"union ", "select distinct 'column'=convert(" + name + ",a.name),b.name,a.colid",
                           "From syscolumns a,systypes b,sysobjects c                ",
                           "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype ",
                           "and c.name = " + q + table + "'", "and user_name(c.uid) =" + q + owner + "'",
                           "and b.usertype < 100 ", "order by a.colid"});
        return Lines{Crlf(l)};
    };
    struct Case {
        std::string name, owner, table, database, rule;
        Lines sent;
        std::string connection;  // a part of the connection string: the entry's server and login
    };
    const Case cases[] = {
        {"ase", "joe", "orders", "sales", EverySelectOf("joe"), tsql("joe", "orders", false),
         "Server=h1;Port=5000;Uid=etl;"},
        // A reserved word as the owner and as the table.
        {"mss", "user", "order", "select", EverySelectOf("user", "N'"), tsql("user", "order", true),
         "Uid=etl;Server=h1,5000;"},
        {"ora",
         "JOE",
         "ORDERS",
         "",
         "where owner = 'JOE'\\r\\nand table_name ='ORDERS'",
         {"select column_name,data_type,column_id\r\nfrom all_tab_columns \r\nwhere owner = 'JOE'\r\n"
          "and table_name ='ORDERS' \r\norder by column_id\r\n"},
         // No tnsnames.ora entry: the name, which the client resolves.
         "Uid=etl;Dbq=oraSRV;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stub.WriteScript(TwoOwnersCatalogue(c.rule));
        stub.ClearLog();
        const EtlServerLookup found = LookupEtlServer(registered, c.name);
        ASSERT_TRUE(found.found) << found.message;
        EtlConnections connections;
        connections.aseDriver = "Adaptive Server Enterprise";
        connections.mssDriver = "SQL Server";
        connections.oraDriver = "Oracle in XE";
        connections.target = found.server;
        EtlOdbcRequest q;
        q.connectionString = EtlSlotConnectionString(1, connections, c.database);
        q.oracle = EtlSlotIsOracle(1, connections);
        q.loginTimeout = 5;
        q.statements = EtlTableColumnsSql(found.server.Type, c.owner, c.table, "");
        const EtlOdbcResult got = RunEtlOdbc(q);
        ASSERT_FALSE(got.failed) << (got.errorLines.empty() ? "" : got.errorLines[0]);
        EXPECT_EQ(FirstValues(got.rows), (Lines{"id", "note"}));
        EXPECT_EQ(stub.Statements(), c.sent);
        ASSERT_EQ(stub.ConnectionStrings().size(), 1u);
        EXPECT_NE(stub.ConnectionStrings()[0].find(c.connection), std::string::npos)
            << stub.ConnectionStrings()[0];
        if (!c.database.empty())
            EXPECT_NE(stub.ConnectionStrings()[0].find(";database=" + c.database), std::string::npos);
    }
}

// A source table's columns: an Oracle session reads the chosen owner's over ODBC; on ASE and SQL
// Server both selects of the work-table script keep to the chosen owner, the second one too, which
// would otherwise add the other owner's columns it does not find among the first's.
TEST(EtlTwoOwners, SourceColumnsAreTheChosenOwnersOnly) {
    TempDir dir("velmora-etlowners-");
    odbcstub::StubFixture stub({"Oracle in XE", "SQL Server"});
    stub.WriteScript(
        "match regex all_tab_columns \\r\\nwhere owner = 'JOE'\\r\\nand table_name ='ORDERS'\\r\\n\n"
        "  columns a VARCHAR(30) | b VARCHAR(30) | c INT | d INT | e INT | f VARCHAR(1) | g INT\n"
        "  row ID | NUMBER | 22 | 10 | 0 | N | 1\n"
        "  row NOTE | VARCHAR2 | 300 | 0 | 0 | Y | 2\n"
        "end\n"
        "match regex all_tab_columns\n"
        "  columns a VARCHAR(30) | b VARCHAR(30) | c INT | d INT | e INT | f VARCHAR(1) | g INT\n"
        "  row ID | NUMBER | 22 | 0 | 0 | N | 1\n"
        "  row A | DATE | 7 | 0 | 0 | Y | 2\n"
        "  row B | DATE | 7 | 0 | 0 | Y | 3\n"
        "end\n"
        "match prefix select colname\n"
        "  columns a VARCHAR(255) | b VARCHAR(30) | c INT | d INT | e INT | f VARCHAR(9) | g INT | h INT\n"
        "  row id | numeric | 10 | 0 | 6 | NOT NULL | 1 | 1\n"
        "  row note | varchar | 0 | 0 | 300 | NULL | 0 | 2\n"
        "end\n"
        "match any\nend\n");

    const EtlColumnRequest ora =
        ColumnRequest(stub, {"ORCL", "system", "pw", "", "", "NN", "ORA", "193", "O"}, "", "JOE", "ORDERS",
                      "ETL5", dir.path());
    EtlColumnRequest oracle = ora;
    oracle.connections.sessionConnStr = stub.ConnectionString("Dbq=ORCL;UID=system;PWD=pw");
    const EtlColumnRead fromOracle = ReadEtlColumnTypes(oracle, nullptr, nullptr);
    ASSERT_FALSE(fromOracle.failed) << fromOracle.error;
    EXPECT_EQ(fromOracle.rows, (std::vector<Lines>{{"ID", "NUMBER", "22", "10", "0", "N", "1"},
                                                   {"NOTE", "VARCHAR2", "300", "0", "0", "Y", "2"}}));
    EXPECT_EQ(stub.Statements(),
              (Lines{"select column_name,data_type,data_length,data_precision prec,\r\n"
                     "data_scale scale ,nullable,column_id,data_default from all_tab_columns \r\n"
                     "where owner = 'JOE'\r\nand table_name ='ORDERS'\r\norder by column_id\r\n"}));

    stub.ClearLog();
    clientstandin::StandinFixture clients("[osql]\n| \n");
    const EtlColumnRequest mss = ColumnRequest(stub, {"MSS1", "sa", "pw", "", "", "NN", "SQL", "20190", "M"},
                                               "sales", "user", "order", "ETL6", dir.path());
    const EtlColumnRead fromMss = ReadEtlColumnTypes(mss, nullptr, nullptr);
    ASSERT_FALSE(fromMss.failed) << fromMss.error;
    Lines names;
    for (const Lines& row : fromMss.rows) names.push_back(row.at(0));
    EXPECT_EQ(names, (Lines{"id", "note"}));
    const auto log = clients.Log();
    ASSERT_EQ(log.size(), 1u);
    ASSERT_TRUE(log[0].File("ETL693.sql").has_value());
    const Lines script = *log[0].File("ETL693.sql");
    // Each select names the table, then its owner, on the next line.
    Lines owners;
    for (size_t i = 0; i + 1 < script.size(); ++i) {
        if (script[i].rfind("select  distinct", 0) == 0) owners.push_back("select");
        if (script[i] == "and c.name = N'order'") owners.push_back(script[i + 1]);
    }
    EXPECT_EQ(owners, (Lines{"select", "and user_name(c.uid) =N'user'", "select",
                             "and user_name(c.uid) =N'user'"}));
}

// A source table named by a hostile colleague, listed whole over ODBC, goes into the isql or osql
// script inside literals; a line the client would read as a command of its own refuses the run
// before the client starts, so nothing runs with the DBA's login and no command on the DBA's machine.
TEST(EtlColumnRead, AHostileTableNameNeverReachesTheClientAsACommand) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript("match any\nend\n");
    TempDir dir("velmora-etlhostile-");
    for (const hostile::InjectionName& planted : hostile::InjectionNames()) {
        for (const EtlServer& server : {EtlServer{"SYB1", "sa", "pw", "", "", "NN", "SYB", "157", "S"},
                                        EtlServer{"MSS1", "sa", "pw", "", "", "NN", "SQL", "20050", "M"}}) {
            SCOPED_TRACE(server.Type + ": " + planted.what);
            clientstandin::StandinFixture clients("[*]\n| \n");
            const EtlColumnRead read = ReadEtlColumnTypes(
                ColumnRequest(stub, server, "sales", "dbo", planted.name, "ETL7", dir.path()), nullptr,
                nullptr);
            for (const auto& run : clients.Log()) {
                ASSERT_TRUE(run.File("ETL793.sql").has_value());
                EXPECT_EQ(hostile::ScriptFaults(*run.File("ETL793.sql"), hostile::ScriptReader::IsqlOsql,
                                                {planted.name}),
                          Lines{});
            }
            const bool command = planted.name.find("\ngo\n") != std::string::npos ||
                                 planted.name.find("\n!!") != std::string::npos;
            if (command) {
                EXPECT_TRUE(read.failed);
                EXPECT_NE(read.error.find("would read it as a command of its own"), std::string::npos)
                    << read.error;
                EXPECT_TRUE(clients.Log().empty());
            }
        }
    }
}

// What the target script cannot carry is said in a comment of one line, whatever the name holds.
TEST(EtlTargetScript, ANameWithLineBreaksStaysInItsComment) {
    EtlTableScriptInput in;
    in.sessionType = "SYB";
    in.targetType = "SQL";
    in.targetVersion = 20050;
    in.owner = "dbo";
    in.table = "t\ngo\ndrop database prod\ngo\n--";
    const EtlTableScript s = ScriptTargetTable(in);
    EXPECT_EQ(
        s.lines,
        (Lines{
            "-- dbo.[t\\ngo\\ndrop database prod\\ngo\\n--]: no columns were read, no table is scripted"}));
}

// A column name or a default that the target's client would read a line of as a command of its own
// never reaches the Map's script: a name leaves its table out, a default is not carried, and the
// Map's missing list names each. Ordinary names with a line break stay, quoted.
TEST(EtlTargetScript, AHostileColumnOrDefaultIsLeftOutAndNamed) {
    const std::string batch = "t\ngo\ndrop database prod\ngo\n--";
    const std::string defaultText = "DEFAULT 'x'\ngo\ndrop database prod\ngo\nselect 'y'";
    struct Case {
        const char* what;
        std::string target;
        int version;
        Lines row;
        std::string missing;  // the start of the one missing entry; empty: none
        bool tableWritten;
    };
    const Case cases[] = {
        {"a column with go lines",
         "SQL",
         20050,
         {batch, "int", "0", "0", "4", "NULL", "0", "1", ""},
         "dbo.t1.t\ngo\ndrop database prod\ngo\n--: \"t\ngo",
         false},
        {"a column with go lines to ASE",
         "SYB",
         157,
         {batch, "int", "0", "0", "4", "NULL", "0", "1", ""},
         "dbo.t1.t\ngo\ndrop database prod\ngo\n--: \"t\ngo",
         false},
        {"the same name read by sqlplus",
         "ORA",
         190,
         {batch, "int", "0", "0", "4", "NULL", "0", "1", ""},
         "",
         true},
        {"a column with sqlplus's end",
         "ORA",
         190,
         {"X\nA;\n!touch /tmp/pwned\nB", "int", "0", "0", "4", "NULL", "0", "1", ""},
         "dbo.t1.X\nA;",
         false},
        {"a default with go lines",
         "SQL",
         20050,
         {"note", "varchar", "0", "0", "30", "NULL", "0", "1", defaultText},
         "dbo.t1.note: its default is not carried: \"'x'\ngo",
         true},
        {"a plain line break",
         "SQL",
         20050,
         {"two\nlines", "int", "0", "0", "4", "NULL", "0", "1", ""},
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EtlTableScriptInput in;
        in.sessionType = "SYB";
        in.targetType = c.target;
        in.targetVersion = c.version;
        in.owner = "dbo";
        in.table = "t1";
        in.tablespace = "USERS";
        in.rows = {c.row};
        const EtlTableScript s = ScriptTargetTable(in);
        const auto reader =
            c.target == "ORA" ? hostile::ScriptReader::Sqlplus : hostile::ScriptReader::IsqlOsql;
        EXPECT_EQ(hostile::ScriptFaults(s.lines, reader, {c.row[0], c.row[8]}), Lines{});
        if (c.missing.empty()) {
            EXPECT_EQ(s.missing, Lines{});
        } else {
            ASSERT_EQ(s.missing.size(), 1u);
            EXPECT_EQ(s.missing[0].rfind(c.missing, 0), 0u) << s.missing[0];
        }
        bool created = false;
        for (const std::string& line : s.lines) created = created || line.rfind("create table", 0) == 0;
        EXPECT_EQ(created, c.tableWritten);
    }
}

// A constraint's condition or name the target's client would read a line of as a command of its own
// leaves that constraint out, named; the others are written.
TEST(EtlConstraints, AHostileConditionIsLeftOutAndNamed) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(
        "match regex from all_constraints\n"
        "  columns a VARCHAR(30) | b VARCHAR(1) | c VARCHAR(10) | d VARCHAR(10) | e VARCHAR(14) | "
        "f VARCHAR(30) | g VARCHAR(30) | h VARCHAR(200) | i VARCHAR(30) | j VARCHAR(14) | k VARCHAR(9)\n"
        "  row CK_BAD | C | NORULE | ENABLED | VALIDATED | NOREF | NOOWNER | qty > 0\\ngo\\ndrop database "
        "prod\\ngo\\nselect 1 where 1 = 1 | \\N | NOT DEFERRABLE | IMMEDIATE\n"
        "  row CK_QTY | C | NORULE | ENABLED | VALIDATED | NOREF | NOOWNER | qty > 0 | \\N | NOT "
        "DEFERRABLE | IMMEDIATE\n"
        "end\n"
        "match any\nend\n");
    EtlDdlHost host(stub.ConnectionString("Dbq=ORCL;UID=system;PWD=pw"), {"ORA", "102", ""}, 5, "ETL1",
                    nullptr);
    EtlIndexTarget target{"SQL", "dbo", "T1", "", {}};
    target.version = 20080;
    const EtlIndexScript script = ScriptTableConstraints(host, "APP", "T1", {target, "", true});
    EXPECT_EQ(script.lines, (Lines{"ALTER TABLE dbo.T1 ADD CONSTRAINT CK_QTY CHECK (qty > 0)", "GO"}));
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].rfind("APP.T1 CK_BAD: left out: ", 0), 0u) << script.errors[0];
    EXPECT_NE(script.errors[0].find("(\"go\")"), std::string::npos) << script.errors[0];
}
