// A schema window's run without the window: the host over the kept connection on the stub driver
// (the connect sequence between the current and the compare server), the Oracle compare with its
// dictionary row counts, a compare that cannot run, and the ASE sizes' work table dropped after a
// failure.
#include "schema/window/schemarun.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "platform/files/files.h"
#include "schema/ddlframe.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

SchemaRunRequest RequestFor(const std::string& driver, const std::string& kindCode,
                            const std::string& kind) {
    SchemaRunRequest q;
    q.mode = "COMPARE";
    q.server = {kindCode, kindCode == "ORA" ? "110" : "150", "pubs2"};
    q.selection.mode = "COMPARE";
    q.selection.kind = kind;
    q.selection.owner = kindCode == "ORA" ? "SCOTT" : "";
    q.connection = "DRIVER={" + driver + "};Server=cur1;UID=sa;PWD=pw;database=pubs2";
    q.compareConnection = "DRIVER={" + driver + "};Server=cmp1;UID=sa;PWD=pw2;database=pubs2";
    q.compareVersion = q.server.version;
    q.compareDatabase = kindCode == "ORA" ? "TIGER" : "pubs2";
    q.workSuffix = "s1";
    q.loginTimeout = 5;
    return q;
}

TEST(SchemaRun, KeptConnectionMovesBetweenTheServers) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript("match any\n  columns INT\n  row 1\nend\n");
    OdbcScriptRunner runner(true);
    OdbcCancel cancel;
    SchemaRunHost host(RequestFor("Adaptive Server Enterprise", "SYB", "TABLE"), runner, cancel);
    for (bool compareSide : {false, false, true, false, false})
        EXPECT_EQ(host.RunOn(compareSide, {"select 1"}).status, 0);
    Lines servers;
    for (const odbcstub::LogEntry& e : stub.Log())
        if (e.kind == "CONNECT") servers.push_back(e.connection);
    // A compare run opens its own connection; the next current run comes back, the one after reuses it.
    EXPECT_EQ(servers, (Lines{"cur1", "cur1", "cmp1", "cur1"}));
    runner.Release();
}

// A real driver: what one run leaves in the session (a temporary table) the next run sees, until the
// window lets its connection go.
TEST(SchemaRun, KeptConnectionKeepsTheSessionUntilReleased) {
    const char* const driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    if (!std::filesystem::exists(driver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
    odbcstub::RegisterDrivers({{"SQLite3", driver}});
    TempDir dir("velmora-schemarun-");
    const std::string connection = "DRIVER={SQLite3};Database=" + dir.path() + "/test.db;";
    OdbcScriptRunner runner(true);
    auto run = [&](const std::string& sql) {
        return runner.Run({sql}, OdbcScriptRunner::Choice::Own, connection, 10);
    };
    // The first two runs connect (the window's first connect, then in its database); later ones reuse.
    EXPECT_EQ(run("select 1").status, 0);
    EXPECT_EQ(run("create temp table work1 (a int)").status, 0);
    EXPECT_EQ(run("insert into work1 values (7)").status, 0);
    const ScriptRunResult seen = run("select a from work1");
    ASSERT_EQ(seen.status, 0) << seen.errorText;
    EXPECT_EQ(seen.lines, (Lines{"7"}));
    runner.Release();
    run("select 1");
    EXPECT_NE(run("select a from work1").status, 0);
    runner.Release();
}

TEST(SchemaRun, OracleCompareListsEachOwnersObjectsWithRowCounts) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(R"(
server cur1
  match prefix select table_name,num_rows
    columns VARCHAR(30) | INT
    row DEPT | 4
    row EMP | 14
  end
end
server cmp1
  match prefix select table_name,num_rows
    columns VARCHAR(30) | INT
    row emp | 15
    row BONUS | \N
  end
end
)");
    OdbcScriptRunner runner(true);
    OdbcCancel cancel;
    SchemaRunHost host(RequestFor("Oracle in XE", "ORA", "TABLE"), runner, cancel);
    const SchemaRunOutcome out = RunMissingCompare(host);
    EXPECT_TRUE(out.status.ok()) << out.status.message();
    EXPECT_EQ(out.rows.rows, (std::vector<GridRow>{{"1", "DEPT", "4", "", ""},
                                                   {"2", "EMP", "14", "emp ***", "15 ***"},
                                                   {"3", "", "", "BONUS", "NULL"}}));
    EXPECT_EQ(out.countCheck, "Count OK");
    EXPECT_EQ(stub.StatementsOf("cur1"),
              (Lines{"select table_name,num_rows\nfrom all_tables\nwhere 1=1\nAND OWNER='SCOTT'\n and "
                     "dropped = 'NO'\norder by 1\n"}));
    EXPECT_EQ(stub.StatementsOf("cmp1"),
              (Lines{"select table_name,num_rows\nfrom all_tables\nwhere 1=1\nAND OWNER='TIGER'\n and "
                     "dropped = 'NO'\norder by 1\n"}));
    runner.Release();
}

TEST(SchemaRun, OnlyReplicatedTablesAreCountedAndShown) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(R"(
server cur1
  match regex sysstat & -32768
    columns CHAR(30) | CHAR(30)
    row orders | dbo
  end
end
server cmp1
  match regex where type = N?'U'
    columns CHAR(30) | CHAR(30)
    row ORDERS | dbo
    row sales | dbo
  end
end
match prefix select count(1)
  columns INT
  row 3
end
)");
    OdbcScriptRunner runner(true);
    OdbcCancel cancel;
    SchemaRunRequest q = RequestFor("Adaptive Server Enterprise", "SYB", "TABLE");
    q.includeRowCount = true;
    q.replicatedOnly = true;
    SchemaRunHost host(q, runner, cancel);
    const SchemaRunOutcome out = RunMissingCompare(host);
    EXPECT_TRUE(out.status.ok()) << out.status.message();
    // The compare server's other table is left uncounted and outside the grid.
    EXPECT_EQ(out.rows.rows, (std::vector<GridRow>{{"1", "dbo.orders", "3", "dbo.ORDERS ***", "3"}}));
    EXPECT_EQ(stub.StatementsOf("cmp1").back(), "select count(1) from dbo.ORDERS\n");
    // The replication filter is the current server's alone.
    EXPECT_EQ(stub.StatementsOf("cmp1").front().find("sysstat"), std::string::npos);
    runner.Release();
}

TEST(SchemaRun, ViewTextsComparedLineByLine) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(R"(
server cur1
  match regex where type = N?'V'
    columns CHAR(30) | CHAR(30)
    row v1 | dbo
    row v2 | dbo
    row v3 | dbo
  end
  match regex object_id\(N?'dbo\.v1'\)
    columns text VARCHAR(255)
    row create view v1 as\n\s\ssel
    row ect 1\n
  end
  match regex object_id\(N?'dbo\.v2'\)
    columns text VARCHAR(255)
    row create view v2 as select 2
  end
  match regex object_id\(N?'dbo\.v3'\)
    error 42000 229 [Stub]SELECT permission denied on syscomments.
  end
end
server cmp1
  match regex object_id\(N?'dbo\.v1'\)
    columns text VARCHAR(255)
    row create view v1 as\n    select 1\n
  end
  match regex object_id\(N?'dbo\.v2'\)
    columns text VARCHAR(255)
  end
  match regex object_id\(N?'dbo\.v3'\)
    columns text VARCHAR(255)
    row create view v3 as select 3
  end
end
)");
    OdbcScriptRunner runner(true);
    OdbcCancel cancel;
    SchemaRunRequest q = RequestFor("Adaptive Server Enterprise", "SYB", "VIEW");
    q.mode = q.selection.mode = "COMPAREDDL";
    SchemaRunHost host(q, runner, cancel);
    const SchemaRunOutcome out = RunStructureCompare(host);
    EXPECT_TRUE(out.status.ok()) << out.status.message();
    EXPECT_EQ(out.rows.rows,
              (std::vector<GridRow>{{"1", "< v1 >", "< v1 >", "OK"},
                                    {"2", "create view v1 as", "create view v1 as", ""},
                                    {"3", "select 1", "select 1", ""},
                                    {"", "", "", ""},
                                    {"5", "< v2 >", "< v2 >", "MisMatch"},
                                    {"6", "create view v2 as select 2", "Object Not Found...", "******"},
                                    {"", "", "", ""},
                                    // The current side's failed read is no text to compare.
                                    {"8", "< v3 >", "< v3 >", "Failed"},
                                    {"9", "not read: SELECT permission denied on syscomments.",
                                     "create view v3 as select 3", "******"},
                                    {"", "", "", ""}}));
    EXPECT_EQ(stub.StatementsOf("cur1")[1],
              "use pubs2\nselect t.text from syscomments t\nwhere t.id = object_id('dbo.v1')\n"
              "order by t.colid\n");
    EXPECT_EQ(stub.StatementsOf("cmp1")[0],
              "select t.text from syscomments t\nwhere t.id = object_id('dbo.v1')\norder by t.colid\n");
    const Lines boxes = host.TakeMessages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Error:1> SELECT permission denied on syscomments.", 0), 0u) << boxes[0];
    runner.Release();
}

// SQL Server tables compared column by column: a table and its copy made after a DROP COLUMN (the
// column ids differ, the columns do not) are alike; a dropped default and another collation differ.
TEST(SchemaRun, SqlServerTableColumnsComparedByWhatTheyAre) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(R"(
server cur1
  match regex where type in \(N?'U',N?'S'\)
    columns CHAR(30) | CHAR(30)
    row orders | dbo
    row items | dbo
  end
  match regex c\.name =N?'orders'
    columns n VARCHAR(128) | t VARCHAR(128) | l INT | p INT | s INT | g VARCHAR(10) | i INT | nl INT | d VARCHAR(100) | c VARCHAR(60) | id INT
    row id | int | 4 | 10 | 0 | NoSegment | 128 | 0 | \N | \N | 1
    row note | varchar | 40 | 0 | 0 | NoSegment | 0 | 1 | ('n/a') | Latin1_General_CS_AS | 3
  end
  match regex c\.name =N?'items'
    columns n VARCHAR(128) | t VARCHAR(128) | l INT | p INT | s INT | g VARCHAR(10) | i INT | nl INT | d VARCHAR(100) | c VARCHAR(60) | id INT
    row qty | int | 4 | 10 | 0 | NoSegment | 0 | 0 | ((0)) | \N | 1
  end
end
server cmp1
  match regex c\.name =N?'orders'
    columns n VARCHAR(128) | t VARCHAR(128) | l INT | p INT | s INT | g VARCHAR(10) | i INT | nl INT | d VARCHAR(100) | c VARCHAR(60) | id INT
    row id | int | 4 | 10 | 0 | NoSegment | 128 | 0 | \N | \N | 1
    row note | varchar | 40 | 0 | 0 | NoSegment | 0 | 1 | ('n/a') | Latin1_General_CS_AS | 2
  end
  match regex c\.name =N?'items'
    columns n VARCHAR(128) | t VARCHAR(128) | l INT | p INT | s INT | g VARCHAR(10) | i INT | nl INT | d VARCHAR(100) | c VARCHAR(60) | id INT
    row qty | int | 4 | 10 | 0 | NoSegment | 0 | 0 | \N | \N | 1
  end
end
)");
    OdbcScriptRunner runner(true);
    OdbcCancel cancel;
    SchemaRunRequest q = RequestFor("SQL Server", "SQL", "TABLE");
    q.server.version = q.compareVersion = "20080";
    q.mode = q.selection.mode = "COMPAREDDL";
    SchemaRunHost host(q, runner, cancel);
    const SchemaRunOutcome out = RunStructureCompare(host);
    EXPECT_TRUE(out.status.ok()) << out.status.message();
    EXPECT_EQ(out.rows.rows,
              (std::vector<GridRow>{{"1", "< orders >", "< orders >", "OK"},
                                    {"2", "id INT IDENTITY  NOT NULL", "id INT IDENTITY  NOT NULL", ""},
                                    {"3", "note VARCHAR(40) COLLATE Latin1_General_CS_AS 'n/a' NULL",
                                     "note VARCHAR(40) COLLATE Latin1_General_CS_AS 'n/a' NULL", ""},
                                    {"", "", "", ""},
                                    {"5", "< items >", "< items >", "MisMatch"},
                                    {"6", "qty INT 0 NOT NULL", "qty INT  NOT NULL", "******"},
                                    {"", "", "", ""}}));
    const std::string sent = stub.StatementsOf("cur1")[1];
    EXPECT_NE(sent.find("m.text,a.collation,a.colid"), std::string::npos) << sent;
    runner.Release();
}

// The hostile catalogue's table names on one side: a listing that cuts names at 30 characters gets
// them cut, as the server answers it; one of whole names gets them whole.
std::string TableListing(const std::vector<std::pair<std::string, std::string>>& tables) {
    return hostile::Rule("convert\\(char\\(30\\),name\\)", hostile::NameOwnerRows(tables, 30)) +
           hostile::Rule("convert\\(varchar\\(255\\),name\\)", hostile::NameOwnerRows(tables, 255));
}

// One batch of row counts, a result set per table, answered only when it is sent exactly so.
std::string CountBatch(const std::vector<std::pair<std::string, std::string>>& tables,
                       const std::vector<int>& counts) {
    std::string batch, sets;
    for (const std::string& line : RowCountSql("SYB", tables)) batch += line + "\n";
    for (int count : counts) sets += hostile::ResultSet({"INT"}, {{std::to_string(count)}});
    return hostile::Rule("^" + hostile::Literal(batch) + "$", sets);
}

// Long names, names alike in their first 30 characters and one name under two owners: each table is
// counted under its whole owner.name and paired by owner and name.
TEST(SchemaRun, MissingTablesKeyedByWholeOwnerAndName) {
    using namespace hostile;
    const std::vector<std::pair<std::string, std::string>> current = {
        {"dbo", kTwinNorth}, {"dbo", kTwinSouth}, {"dbo", kOrders}, {"dbo", kTable60}, {"dbo", kTable255}};
    std::vector<std::pair<std::string, std::string>> compare = current;
    compare.insert(compare.begin() + 3, {"joe", kOrders});
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        ServerBlock({"cur1"}, TableListing(current) + CountBatch(current, {1, 2, 3, 4, 5})) +
        ServerBlock({"cmp1"}, TableListing(compare) + CountBatch(compare, {1, 2, 3, 9, 4, 5})) +
        ErrorRule("count\\(1\\)", "42S02", 208, "[Stub]Invalid object name."));
    OdbcScriptRunner runner(true);
    OdbcCancel cancel;
    SchemaRunRequest q = RequestFor("Adaptive Server Enterprise", "SYB", "TABLE");
    q.includeRowCount = true;
    SchemaRunHost host(q, runner, cancel);
    const SchemaRunOutcome out = RunMissingCompare(host);
    ASSERT_TRUE(out.status.ok()) << out.status.message();
    auto row = [](const std::string& n, const std::string& name, const std::string& count) {
        return GridRow{n, "dbo." + name, count, "dbo." + name, count};
    };
    EXPECT_EQ(out.rows.rows, (std::vector<GridRow>{row("1", kTwinNorth, "1"),
                                                   row("2", kTwinSouth, "2"),
                                                   row("3", kOrders, "3"),
                                                   row("4", kTable60, "4"),
                                                   row("5", kTable255, "5"),
                                                   {"6", "", "", "joe.orders", "9"}}));
    EXPECT_EQ(out.rows.ok, 5);
    EXPECT_EQ(out.rows.mismatch, 0);
    runner.Release();
}

// Procedures whose names pass 30 characters are read under their whole names; a text read refused on
// both servers fails every object instead of comparing two absences as equal.
TEST(SchemaRun, StructureCompareReadsWholeNamesAndFailsRefusedReads) {
    using namespace hostile;
    const auto procs = SourceNames(Kind::Ase, "P");
    ASSERT_EQ(procs.size(), 2u);
    std::string listing = hostile::Rule("convert\\(char\\(30\\),name\\)", NameOwnerRows(procs, 30)) +
                          hostile::Rule("convert\\(varchar\\(255\\),name\\)", NameOwnerRows(procs, 255));
    std::string texts;
    for (const Source& p : CatalogueOf(Kind::Ase).sources) {
        if (p.type != "P") continue;
        // syscomments keeps a text in pieces of 255 characters.
        std::vector<Row> pieces;
        for (size_t at = 0; at < p.text.size(); at += 255) pieces.push_back({p.text.substr(at, 255)});
        texts += Rule("object_id\\(N?'" + Literal("dbo." + p.name) + "'\\)",
                      ResultSet({"text VARCHAR(255)"}, pieces));
    }
    struct Case {
        std::string what, script;
        std::vector<std::string> lines[2];  // of each procedure; one line: "not read"
        std::string status;
    };
    const std::string refused =
        "not read: SELECT permission denied on object syscomments, database pubs2, "
        "owner dbo";
    const std::vector<Case> cases = {
        {"whole names",
         listing + texts + "match any\nend\n",
         {{"create procedure " + kProc60 + " as", "select 1"},
          {"create procedure " + kProc255 + " as", "select 2"}},
         "OK"},
        {"refused on both servers", listing + RefusedTextRead(Kind::Ase), {{refused}, {refused}}, "Failed"},
    };
    for (const Case& c : cases) {
        odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
        stub.WriteScript(c.script);
        OdbcScriptRunner runner(true);
        OdbcCancel cancel;
        SchemaRunRequest q = RequestFor("Adaptive Server Enterprise", "SYB", "STORED PROCEDURE");
        q.mode = q.selection.mode = "COMPAREDDL";
        SchemaRunHost host(q, runner, cancel);
        const SchemaRunOutcome out = RunStructureCompare(host);
        EXPECT_TRUE(out.status.ok()) << out.status.message();
        std::vector<GridRow> expected;
        for (size_t i = 0; i < procs.size(); ++i) {
            const std::string label = "< " + procs[i].second + " >";
            expected.push_back({std::to_string(expected.size() + 1), label, label, c.status});
            for (const std::string& line : c.lines[i])
                expected.push_back(
                    {std::to_string(expected.size() + 1), line, line, c.status == "OK" ? "" : "******"});
            expected.push_back({"", "", "", ""});
        }
        EXPECT_EQ(out.rows.rows, expected) << c.what;
        EXPECT_EQ(out.rows.ok, c.status == "OK" ? 2 : 0) << c.what;
        runner.Release();
    }
}

// SHOW lists each name once in the listing's order; DROP writes one DROP per owner.name, whatever
// repeats the listing holds.
TEST(SchemaRun, ProcedureShowAndDropOncePerObject) {
    using hostile::kProc255;
    using hostile::kProc60;
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        hostile::Rule(
            "o\\.type = N?'P'",
            hostile::ResultSet({"VARCHAR(255)", "VARCHAR(255)"},
                               {{kProc60, "dbo"}, {kProc60, "dbo"}, {kProc60, "joe"}, {kProc255, "dbo"}})) +
        hostile::Rule("^use ", ""));
    OdbcScriptRunner runner(true);
    OdbcCancel cancel;
    for (const char* mode : {"SHOW", "DROP"}) {
        SchemaRunRequest q = RequestFor("Adaptive Server Enterprise", "SYB", "STORED PROCEDURE");
        q.mode = q.selection.mode = mode;
        q.selection.name = "ALL";
        SchemaRunHost host(q, runner, cancel);
        const SchemaRunOutcome out = RunSchemaScript(host);
        ASSERT_TRUE(out.status.ok()) << mode << ": " << out.status.message();
        if (std::string(mode) == "SHOW") {
            EXPECT_EQ(host.Names(), (Lines{kProc60, kProc255}));
        } else {
            EXPECT_EQ(host.TakeLines(), (Lines{"DROP PROC dbo." + kProc60, "go", "DROP PROC joe." + kProc60,
                                               "go", "DROP PROC dbo." + kProc255, "go"}));
        }
    }
    runner.Release();
}

TEST(SchemaRun, KindsWithoutAListingSendNothing) {
    odbcstub::StubFixture stub({"SQL Server", "Oracle in XE"});
    stub.WriteScript("match any\n  rowcount 0\nend\n");
    OdbcScriptRunner runner(true);
    OdbcCancel cancel;
    struct Case {
        std::string driver, code, kind;
        bool structure;
    };
    for (const Case& c : std::vector<Case>{{"SQL Server", "SQL", "FUNCTION", false},
                                           {"Oracle in XE", "ORA", "SEQUENCE", false},
                                           {"SQL Server", "SQL", "LOGIN", true},
                                           {"SQL Server", "SQL", "DATABASE", true}}) {
        SchemaRunHost host(RequestFor(c.driver, c.code, c.kind), runner, cancel);
        const SchemaRunOutcome out = c.structure ? RunStructureCompare(host) : RunMissingCompare(host);
        EXPECT_NE(out.info.find("compared"), std::string::npos) << c.kind << ": " << out.info;
        EXPECT_TRUE(out.rows.rows.empty());
    }
    EXPECT_TRUE(stub.Statements().empty());
}

TEST(SchemaRun, SizesWorkTableIsDroppedAfterAFailedListing) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(R"(
server cmp1
  match regex into tempdb\.\.kvo_temp1_s1
    error 42000 229 [Stub]Permission denied.
  end
end
match regex select dbname,sum\(data\)
  columns CHAR(30) | INT | INT
  row pubs2 | 120 | 30
end
match any
  rowcount 0
end
)");
    OdbcScriptRunner runner(true);
    OdbcCancel cancel;
    SchemaRunHost host(RequestFor("Adaptive Server Enterprise", "SYB", "DATABASE"), runner, cancel);
    const SchemaRunOutcome out = RunMissingCompare(host);
    EXPECT_FALSE(out.status.ok());
    const Lines compare = stub.StatementsOf("cmp1");
    ASSERT_EQ(compare.size(), 2u);
    EXPECT_EQ(compare[1],
              "if exists (select '1' from tempdb..sysobjects where name = 'kvo_temp1_s1')\n"
              "drop table tempdb..kvo_temp1_s1\n");
    // The failure was the server's: its box is queued for the window.
    const Lines boxes = host.TakeMessages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Error:1> Permission denied.", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[0].find("pw2"), std::string::npos);
    runner.Release();
}

}  // namespace

// The script is run with isql, osql or sqlplus: a text holding a name whose line the client reads as
// its own command is checked whole where the generator writes it, before it becomes lines, and goes
// out commented and said; a name with a plain line break stays.
TEST(SchemaRun, ALineTheClientWouldCutIsLeftOutAndSaid) {
    OdbcScriptRunner runner(true);
    OdbcCancel cancel;
    SchemaRunHost host(RequestFor("Adaptive Server Enterprise", "SYB", "TABLE"), runner, cancel);
    const std::string cut = "create table dbo.[orders\ngo\ndrop database pubs2] (id int)";
    DdlRun run(host);
    for (const std::string& line :
         {std::string("go"), cut, std::string("create table dbo.[two\nlines] (id int)")})
        run.Out(line);
    const std::string refusal =
        "\"" + cut +
        "\" holds a line that isql, osql or sqlplus reads as a command of its own (\"go\"), "
        "which would run the rest as a statement of its own: refused.";
    EXPECT_EQ(host.TakeLines(), (Lines{"go", "-- create table dbo.[orders\\ngo\\ndrop database pubs2] (id int)",
                                       LineComment("left out: " + refusal), "create table dbo.[two",
                                       "lines] (id int)"}));
    EXPECT_EQ(host.Notes(), Lines{"Error: " + refusal});
    runner.Release();
}

// An Oracle script of the window runs with sqlplus: the pane's script and each object's file start
// with the settings it assumes, "set define off" first, so "&" in a stored text stays text.
TEST(SchemaRun, OracleScriptsStartWithTheSqlplusHead) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(R"(
match regex from all_source
  columns name VARCHAR(30) | text VARCHAR(4000)
  row P | PROCEDURE p as begin dbms_output.put_line('AT&T'); end;
end
)");
    const Lines head = {"set define off", "set sqlblanklines on", "set long 2000000000", "set longchunksize 2000000000"};
    const Lines unit = {"CREATE OR REPLACE PROCEDURE SCOTT.P as begin dbms_output.put_line('AT&T'); end;", "/"};
    TempDir dir("velmora-schemarun-");
    for (bool save : {false, true}) {
        OdbcScriptRunner runner(true);
        OdbcCancel cancel;
        SchemaRunRequest q = RequestFor("Oracle in XE", "ORA", "PROCEDURE");
        q.mode = q.selection.mode = "CREATE";
        q.selection.name = "ALL";
        if (save) {
            q.saveFolder = dir.path();
            q.saveExtension = ".sql";
        }
        SchemaRunHost host(q, runner, cancel);
        const SchemaRunOutcome out = RunSchemaScript(host);
        EXPECT_TRUE(out.status.ok()) << out.status.message();
        Lines expected = head;
        expected.insert(expected.end(), unit.begin(), unit.end());
        if (save) {
            EXPECT_EQ(host.TakeLines(), Lines{});
            Lines saved;
            ASSERT_TRUE(ReadTextLines(dir / "P.sql", saved).ok());
            EXPECT_EQ(saved, expected);
        } else {
            EXPECT_EQ(host.TakeLines(), expected);
        }
        runner.Release();
    }
}

// A saved object file is a script of its own. A view whose literal has a line ending in ";" would be
// cut there by sqlplus and the rest run as statements of its own: the view is left out and said, and
// its file holds it commented out, which passes the client's guard whole.
TEST(SchemaRun, AnObjectFileTheClientWouldCutIsLeftOut) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(R"(
match regex from all_views
  columns view_name VARCHAR(30) | text VARCHAR(4000)
  row V_CUT | select 'a;\nDROP TABLE SCOTT.EMP;\nselect ''b' x from dual
end
match regex from all_tab_columns
  columns column_name VARCHAR(30)
  row X
end
)");
    TempDir dir("velmora-schemarun-");
    OdbcScriptRunner runner(true);
    OdbcCancel cancel;
    SchemaRunRequest q = RequestFor("Oracle in XE", "ORA", "VIEW");
    q.mode = q.selection.mode = "CREATE";
    q.selection.name = "ALL";
    q.saveFolder = dir.path();
    q.saveExtension = ".sql";
    SchemaRunHost host(q, runner, cancel);
    const SchemaRunOutcome out = RunSchemaScript(host);
    EXPECT_TRUE(out.status.ok()) << out.status.message();
    Lines saved;
    ASSERT_TRUE(ReadTextLines(dir / "V_CUT.sql", saved).ok());
    EXPECT_TRUE(CheckClientScript(SqlDialect::Oracle, saved).ok());
    for (const std::string& line : saved)
        EXPECT_TRUE(line.empty() || line.rfind("--", 0) == 0 || line.rfind("set ", 0) == 0) << line;
    runner.Release();
}
