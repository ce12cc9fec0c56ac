// The explorer's pure parts: the folder table, the tree's shape, the selection list, the statements
// it sends, the client scripts and command lines, the grid fill and the row splitter.
#include <gtest/gtest.h>

#include "common/client/clientoutput.h"
#include "explorer/context.h"
#include "explorer/core.h"
#include "explorer/dbeclient.h"
#include "explorer/dbesql.h"
#include "explorer/folders.h"
#include "explorer/menus.h"
#include "explorer/resultgrid.h"
#include "explorer/tree.h"

using namespace explorer;

namespace {

using Lines = std::vector<std::string>;

TEST(ExplorerFolders, ExpansionFindsTheRowOfEachLevel) {
    struct Case {
        int level;
        std::string prefix, node, parent;
        std::string lister, folderCode;
    };
    const Case cases[] = {
        {4, "SYB", "Tables", "pubs2", "ShowTables", "GetTables"},
        {4, "SQL", "Roles", "pubs2", "ShowGroups", "GetGroups"},
        {5, "SYB", "Procedures", "dbo", "ShowProcedures", "GetProcs"},
        {5, "ORA", "Configuration", "Instance", "ShowOraConfiguration", "OConfiguration"},
        {5, "ORA", "FKey Constraints", "Schema", "ShowOraFKeyConstraints", "OFKCons"},
        {5, "ORA", "Users", "Security", "ShowOraUsers", "OUsers"},
        {5, "ORA", "TableSpaces", "Storage", "ShowOraTablespaces", "OTblSpc"},
        {6, "ORA", "APP", "Packages", "ShowOraObjects", "OPkg"},
    };
    for (const Case& c : cases) {
        const FolderRow* row = FindExpandRow(c.level, c.prefix, c.node, c.parent);
        ASSERT_NE(row, nullptr) << c.node;
        EXPECT_EQ(row->lister, c.lister) << c.node;
        EXPECT_EQ(row->folderCode, c.folderCode) << c.node;
    }
    EXPECT_EQ(FindExpandRow(4, "SYB", "No Such Folder", "pubs2"), nullptr);
    EXPECT_EQ(FindExpandRow(4, "ORA", "Tables", "x"), nullptr);
}

TEST(ExplorerFolders, RefreshKeepsItsOwnValuesWhereTheTwoTablesDiffer) {
    const FolderRow* summary = FindRefreshRow({"SYBASE", "ObjectSummary", "", "", ""});
    ASSERT_NE(summary, nullptr);
    EXPECT_STREQ(summary->expandKind, "statistics");
    EXPECT_STREQ(summary->refreshKind, "ObjectSummary");

    // The Logins list refreshes whatever node was expanded last.
    const FolderRow* logins = FindRefreshRow({"SQLSERVER", "Somewhere", "", "", "Logins"});
    ASSERT_NE(logins, nullptr);
    EXPECT_STREQ(logins->lister, "ShowLogins");
    // The server roles come before a database's Roles folder.
    const FolderRow* serverRoles = FindRefreshRow({"SYBASE", "Roles", "", "", "Roles"});
    ASSERT_NE(serverRoles, nullptr);
    EXPECT_STREQ(serverRoles->lister, "ShowRoles");
    const FolderRow* dbRoles = FindRefreshRow({"SQLSERVER", "Roles", "", "", "Groups"});
    ASSERT_NE(dbRoles, nullptr);
    EXPECT_STREQ(dbRoles->lister, "ShowGroups");
    // Oracle FKey Constraints refresh lists the constraints, not the database links.
    const FolderRow* fk = FindRefreshRow({"ORACLE", "FKey Constraints", "Schema", "", ""});
    ASSERT_NE(fk, nullptr);
    EXPECT_STREQ(fk->lister, "ShowOraFKeyConstraints");
    EXPECT_STREQ(FindRefreshRow({"SYBASE", "PKey Constraints", "", "", ""})->lister, "ShowPKeyConstraints");
    EXPECT_TRUE(FindRefreshRow({"ORACLE", "Invalid Objects", "Schema", "", ""})->refreshOwner);
    // An owner node under Invalid Objects lists that owner's objects, not every owner again.
    EXPECT_TRUE(FindRefreshRow({"ORACLE", "Invalid Objects", "Schema", "", ""})->owner);
    EXPECT_EQ(FindRefreshRow({"REPSYBASE", "Tables", "", "", ""}), nullptr);
}

TEST(ExplorerFolders, MenuEffectsAsATable) {
    struct Case {
        int level;
        std::string prefix, node, parent;
        bool truncateOn;
        std::string truncateCaption;
        bool compileOn;
        std::string compileCaption;
        bool compileAllOn;
    };
    const Case cases[] = {
        {4, "SYB", "Triggers", "db", true, "Enable/Disable", false, "Compile", false},
        {5, "SYB", "Triggers", "dbo", false, "Truncate", false, "Compile", false},
        {4, "SYB", "Tables", "db", true, "Truncate", true, "Entity Relationship (ER)", false},
        {4, "SQL", "Procedures", "db", true, "Execute", false, "Compile", false},
        {4, "SYB", "System Tables", "db", false, "Truncate", true, "Entity Relationship (ER)", false},
        {5, "ORA", "Procedures", "Schema", true, "Execute", true, "Compile", true},
        {5, "ORA", "Type Body", "Schema", false, "Truncate", false, "Compile", false},
        {6, "ORA", "APP", "Views", false, "Truncate", true, "Compile", true},
    };
    for (const Case& c : cases) {
        MenuModel menus;
        ResetMenusForExpansion(menus);
        const FolderRow* row = FindExpandRow(c.level, c.prefix, c.node, c.parent);
        ASSERT_NE(row, nullptr);
        ApplyFolderEffects(menus, row->expandEffects, c.level == 4);
        EXPECT_EQ(menus.Enabled("Truncate1"), c.truncateOn) << c.node << c.level;
        EXPECT_EQ(menus.Caption("Truncate1"), c.truncateCaption) << c.node << c.level;
        EXPECT_EQ(menus.Enabled("Compile"), c.compileOn) << c.node << c.level;
        EXPECT_EQ(menus.Caption("Compile"), c.compileCaption) << c.node << c.level;
        EXPECT_EQ(menus.Enabled("CompileAll"), c.compileAllOn) << c.node << c.level;
    }
}

TEST(ExplorerMenus, SelectedRowRules) {
    ExplorerContext ctx;
    ExplorerMarks marks;
    MenuModel menus;
    ResetMenusForExpansion(menus);
    ctx.TypePrefix = "SYB";
    ctx.NodeText = "Databases";
    ApplySelectedRowMenuRules(menus, marks, ctx, {"1", "pubs2", "4", "sa", "x", "20", "  offline "});
    EXPECT_TRUE(menus.Enabled("dropdb"));
    EXPECT_TRUE(menus.Enabled("setonline"));
    ApplySelectedRowMenuRules(menus, marks, ctx, {"1", "pubs2", "4", "sa", "x", "20", "online"});
    EXPECT_FALSE(menus.Enabled("setonline"));

    ctx = {};
    ctx.TypePrefix = "ORA";
    ctx.FolderCode = "OSyn";
    ApplySelectedRowMenuRules(menus, marks, ctx, {"1", "S"});
    EXPECT_TRUE(menus.Enabled("map1"));
    EXPECT_EQ(menus.Caption("map1"), "Depends");

    ctx = {};
    ctx.TypePrefix = "REP";
    ctx.NodeText = "Queues";
    ApplySelectedRowMenuRules(menus, marks, ctx, {"1", "q1", "outbound"});
    EXPECT_FALSE(menus.Item("rDropObj2").visible);
    EXPECT_EQ(menus.Caption("rDropObj3"), "purge Queue");
    EXPECT_EQ(marks.RsRowMark, 1);
    ctx.NodeText = "Routes";
    ApplySelectedRowMenuRules(menus, marks, ctx, {"1", "a", "b", "c", "d", "Suspended"});
    EXPECT_TRUE(menus.Item("rDropObj2").visible);
    EXPECT_EQ(menus.Caption("rDropObj2"), "Resume");
}

TEST(ExplorerTree, ShapeAndImages) {
    EXPECT_EQ(ServerFolders("SYB").size(), 5u);
    EXPECT_EQ(ServerFolders("SQL").size(), 4u);
    EXPECT_EQ(ServerFolders("ORA").size(), 1u);
    EXPECT_EQ(ServerFolders("REP").size(), 21u);
    EXPECT_TRUE(ServerFolders("XYZ").empty());
    EXPECT_EQ(OraSubFolders(1).size(), 20u);
    EXPECT_EQ(OraSubFolders(0).size(), 3u);
    EXPECT_EQ(ServerImage("dev"), "srvrgrn");
    EXPECT_EQ(ServerImage("TEST"), "srvroth");
    EXPECT_EQ(OwnerImage("prod"), "objownero");
    EXPECT_EQ(RootImage("REPSYBASE"), "Srvrgrpsr");
    EXPECT_FALSE(IsRootGroup("MYSQL"));
    const std::vector<FolderEntry> ase = DatabaseFolders("SYB");
    const std::vector<FolderEntry> mss = DatabaseFolders("SQL");
    auto has = [](const std::vector<FolderEntry>& f, const std::string& t) {
        for (const FolderEntry& s : f)
            if (s.text == t) return true;
        return false;
    };
    EXPECT_TRUE(has(ase, "Aliases"));
    EXPECT_FALSE(has(mss, "Aliases"));
    EXPECT_TRUE(has(mss, "Functions"));
    EXPECT_TRUE(has(mss, "Roles"));
    EXPECT_FALSE(has(ase, "Roles"));
}

TEST(ExplorerSql, OracleStatementsGoWithoutTheirTerminators) {
    EXPECT_EQ(DbeOdbcStatements("ORA", {"select banner from v$version;"}),
              (Lines{"select banner from v$version"}));
    EXPECT_EQ(DbeOdbcStatements("ORA", {"select a", "from t", "order by 1,2 ;"}),
              (Lines{"select a\r\nfrom t\r\norder by 1,2 "}));
    EXPECT_EQ(
        DbeOdbcStatements("ORA", {"ALTER VIEW APP.V1 COMPILE", ";", "ALTER VIEW APP.V2 COMPILE", ";"}),
        (Lines{"ALTER VIEW APP.V1 COMPILE", "ALTER VIEW APP.V2 COMPILE"}));
    // A value holding ";" stays whole.
    EXPECT_EQ(DbeOdbcStatements("ORA", {"select 'a;' from dual;"}), (Lines{"select 'a;' from dual"}));
    EXPECT_EQ(DbeOdbcStatements("SYB", {"select 1", "select 2;"}), (Lines{"select 1\r\nselect 2;"}));
    EXPECT_TRUE(DbeOdbcStatements("SYB", {}).empty());
}

TEST(ExplorerCells, CollectSelectedRowsGivesDistinctRowsInOrder) {
    CellList cells;
    EXPECT_TRUE(CollectSelectedRows(cells).Empty());
    cells.AddCell(1, 5);
    cells.AddCell(2, 3);
    cells.AddCell(1, 3);
    cells.AddCell(1, 3);
    EXPECT_EQ(cells.CellCount(), 3);
    EXPECT_EQ(CollectSelectedRows(cells).Lines(), (Lines{"3", "5"}));
    EXPECT_TRUE(cells.HasRow(5));
    cells.AddSelectionCells(1, 100, 3, 20099);
    EXPECT_EQ(cells.CellCount(), 3 + 60000);
    EXPECT_TRUE(cells.HasCell(3, 20099));
    EXPECT_FALSE(cells.HasCell(4, 20099));
    cells.RemoveRow(20099);
    EXPECT_EQ(cells.CellCount(), 3 + 59997);
    for (int r = 100; r < 20099; ++r) cells.RemoveRow(r);
    cells.RemoveRow(3);
    EXPECT_EQ(CollectSelectedRows(cells).Lines(), (Lines{"5"}));
    EXPECT_LT(CompareCells({9, 1}, {1, 2}), 0);
    EXPECT_GT(CompareCells({2, 2}, {1, 2}), 0);
}

TEST(ExplorerSql, ServerFactsAndCompileTexts) {
    EXPECT_EQ(UpTimeSql(), (Lines{"select 'Days: '+convert(varchar(5),datediff(dd,crdate,getdate())) ",
                                  "+',Hours: '+convert(varchar(5),datediff(hh,crdate,getdate())%24)  ",
                                  "+',Minutes: '+convert(varchar(5),datediff(mi,crdate,getdate())%60)",
                                  "from master..sysdatabases where name = 'tempdb' "}));
    EXPECT_EQ(OracleFactsSql(81), (Lines{"select * from v$DATABASE;"}));
    EXPECT_EQ(OracleFactsSql(92)[1], "from database_properties;");
    EXPECT_EQ(RssdUpTimeScript("rssd_db", 157)[0], "use rssd_db");
    // The RSSD named as its data server's version reads it.
    const Lines rssd = RssdUpTimeScript("rs-rssd", 125);
    EXPECT_EQ(Lines(rssd.begin(), rssd.begin() + 4),
              (Lines{"set quoted_identifier on", "go", "use \"rs-rssd\"", "go"}));
    EXPECT_EQ(RssdUpTimeScript("rs-rssd", 157)[0], "use [rs-rssd]");
    EXPECT_EQ(CompileSql("package body", "APP", "PKG"), (Lines{"ALTER PACKAGE APP.PKG COMPILE BODY", ";"}));
    EXPECT_EQ(CompileSql("package", "APP", "PKG"), (Lines{"ALTER PACKAGE APP.PKG COMPILE PACKAGE", ";"}));
    EXPECT_EQ(CompileSql("view", "APP", "V1"), (Lines{"ALTER VIEW APP.V1 COMPILE", ";"}));
    // Names that are not plain upper-case identifiers are quoted.
    EXPECT_EQ(CompileSql("procedure", "app", "Do It")[0], "ALTER PROCEDURE \"app\".\"Do It\" COMPILE");
    EXPECT_EQ(OraRefreshTypeWord("function"), "Function");
    EXPECT_EQ(OraRefreshTypeWord("table"), "");
}

TEST(ExplorerSql, ConnectionStringOfARun) {
    EXPECT_EQ(DbeConnectionString("DSN=a", false, "pubs2", ""), "DSN=a");
    EXPECT_EQ(DbeConnectionString("DSN=a", true, "pubs2", ""), "DSN=a;database=pubs2");
    EXPECT_EQ(DbeConnectionString("DSN=a", true, "pubs2", "master"), "DSN=a;database=master");
    // A database name cannot add keywords of its own.
    EXPECT_EQ(DbeConnectionString("DSN=a", true, "x;PWD=y", ""), "DSN=a;database={x;PWD=y}");
}

TEST(ExplorerClient, ScriptsAndCommandLinesPerKindAndMode) {
    DbeClientInput in;
    in.isql = "/c/isql";
    in.osql = "/c/osql";
    in.sqlplus = "/c/sqlplus";
    in.login = "sa";
    in.password = "pw";
    in.server = "SYB1";
    in.rssdLogin = "rssd_maint";
    in.rssdPassword = "rpw";
    in.rssdServer = "RSSDSRV";

    in.dbmsName = "REPSYBASE";
    in.titleMode = 0;
    in.buffer = {"admin rssd_name", "go"};
    EXPECT_EQ(DbeClientScript(in), (Lines{"admin rssd_name", "go"}));
    auto inv = DbeClientInvocation(in);
    ASSERT_TRUE(inv);
    EXPECT_EQ(inv->program, "/c/isql");
    EXPECT_EQ(inv->args, (Lines{"-Usa", "-SSYB1", "-X", "-n", "-b", "-w8000", "-s^", "-ikvodbe9.sql",
                                "-okvodbe9.sql.out"}));
    EXPECT_EQ(inv->stdinText, "pw\n");

    in.titleMode = 2;
    inv = DbeClientInvocation(in);
    EXPECT_EQ(inv->args, (Lines{"-n", "-s^", "-b", "-w8000", "-Urssd_maint", "-SRSSDSRV", "-X",
                                "-ikvodbe9.sql", "-okvodbe9.sql.out"}));
    EXPECT_EQ(inv->stdinText, "rpw\n");

    in.dbmsName = "SYBASE";
    in.titleMode = 1;
    in.buffer = {"select 1"};
    in.database = "pubs2";
    // A one-line buffer gets no "go"; a database puts "use" in front.
    EXPECT_EQ(DbeClientScript(in), (Lines{"use pubs2", "go", "select 1"}));
    in.buffer = {"select 1", "GO"};
    in.database = "";
    EXPECT_EQ(DbeClientScript(in), (Lines{"select 1", "GO"}));
    in.buffer = {"select 1", "select 2"};
    EXPECT_EQ(DbeClientScript(in), (Lines{"select 1", "select 2", "go"}));
    EXPECT_EQ(DbeClientInvocation(in)->args,
              (Lines{"-Usa", "-SSYB1", "-X", "-n", "-w8000", "-s^", "-ikvodbe9.sql", "-okvodbe9.sql.out"}));

    // fisql lists no -b: it would answer with its usage and run nothing. Its headings are dropped.
    in.isql = "/usr/bin/fisql";
    for (int mode : {0, 2}) {
        in.titleMode = mode;
        const std::optional<ClientInvocation> fisql = DbeClientInvocation(in);
        ASSERT_TRUE(fisql);
        for (const std::string& a : fisql->args) EXPECT_NE(a, "-b");
        EXPECT_TRUE(DbeHeadingsLeftIn(in));
    }
    in.titleMode = 1;
    EXPECT_FALSE(DbeHeadingsLeftIn(in));
    const DbeClientOutput noHeadings = FilterDbeClientOutput(
        {"^name^id^", "^----^--^", "^abc^1^", "^de^22^"}, "SYBASE", false, true, true);
    EXPECT_EQ(noHeadings.lines, (Lines{"^abc^1^", "^de^22^"}));
    in.isql = "/c/isql";
    in.titleMode = 0;
    EXPECT_FALSE(DbeHeadingsLeftIn(in));

    in.dbmsName = "SQLSERVER";
    in.titleMode = 0;
    in.serverVersion = 20050;
    EXPECT_EQ(DbeClientInvocation(in)->program, "/c/osql");
    EXPECT_EQ(DbeClientInvocation(in)->args, (Lines{"-Usa", "-SSYB1", "-n", "-h-1", "-w8000", "-s^",
                                                    "-ikvodbe9.sql", "-okvodbe9.sql.out"}));
    in.serverVersion = 70;
    EXPECT_EQ(DbeClientInvocation(in)->program, "/c/isql");

    in.dbmsName = "ORACLE";
    in.serverVersion = 190;
    in.titleMode = 0;
    in.buffer = {"select 1 from dual;"};
    in.database = "ignored";
    EXPECT_EQ(
        DbeClientScript(in),
        (Lines{"set feed off", "alter session set nls_date_format = 'DD-MON-RRRR HH24:MI:SS';",
               "alter session set nls_timestamp_format = 'DD-MON-RRRR HH.MI.SSXFF AM';",
               "alter session set nls_timestamp_tz_format = 'DD-MON-RRRR HH.MI.SSXFF AM TZR';",
               "spool kvodbe9.sql.out", "set trimspool on", "set term off", "set trims on", "set feed on",
               "set linesize 32767", "set wrap on", "set recsep off", "set pagesize 50000", "set headsep ^",
               "set colsep ^", "set head off", "select 1 from dual;", "exit"}));
    inv = DbeClientInvocation(in);
    EXPECT_EQ(inv->args, (Lines{"/nolog"}));
    EXPECT_EQ(inv->stdinText,
              "connect sa/\"pw\"@SYB1\n"
              "set define off\nset sqlblanklines on\nset long 2000000000\nset longchunksize 2000000000\n@kvodbe9.sql\n");
    in.titleMode = 3;
    EXPECT_FALSE(DbeClientInvocation(in));
}

TEST(ExplorerClient, OutputFilterAndErrorWords) {
    const Lines raw = {"^name^id^",
                       "^----^--^",
                       "^abc^1^",
                       "",
                       "(1 row affected)",
                       "^rows affected by x^2^",
                       "Msg 208, Level 16, State 1:",
                       "Server 'SYB1', Line 1:",
                       "nosuch not found.",
                       "?-----"};
    DbeClientOutput out = FilterDbeClientOutput(raw, "SYBASE", false, true);
    EXPECT_EQ(out.lines,
              (Lines{"^name^id^", "^abc^1^", "^rows affected by x^2^",
                     "Msg 208, Level 16, State 1:", "Server 'SYB1', Line 1:", "nosuch not found."}));
    // One error with the lines that say why.
    EXPECT_EQ(out.errorLines,
              (Lines{"Msg 208, Level 16, State 1: Server 'SYB1', Line 1: nosuch not found."}));
    // The UserMessages list keeps message texts without raising an error.
    out = FilterDbeClientOutput({"^20001^error: the text^"}, "SYBASE", false, false);
    EXPECT_TRUE(out.errorLines.empty());
    // A framed row is data, even one reading like a tool's error line.
    out = FilterDbeClientOutput({"^note: error: logged^", "note: error: logged"}, "REPSYBASE", false, true);
    EXPECT_EQ(out.errorLines, (Lines{"note: error: logged"}));
    out = FilterDbeClientOutput({"NAME", "----", "X", "", "1 rows selected.", "ORA-00942: table"}, "ORACLE",
                                true, true);
    EXPECT_EQ(out.lines, (Lines{"NAME", "X", "", "ORA-00942: table"}));
    EXPECT_EQ(out.errorLines.size(), 1u);
    // A view's text wider than sqlplus's line size comes wrapped there: it is read whole.
    const std::string wide(kSqlPlusLineSize, 'v');
    out = FilterDbeClientOutput({"TEXT", "----", wide, "from t", "", "1 row selected."}, "ORACLE", false,
                                true);
    EXPECT_EQ(out.lines, (Lines{"TEXT", wide + "from t"}));
    EXPECT_TRUE(IsRowCountLine("no rows selected"));
    EXPECT_TRUE(IsRowCountLine("(3 rows affected)"));
    EXPECT_FALSE(IsRowCountLine("^rows affected^"));
}

TEST(ExplorerGrid, FillShowsCellsAndTheCountLabel) {
    StringGrid grid;
    GridFillOptions o{"Tables", "SQL", "Tables", 9};
    const std::vector<Lines> rows = {{"tablename", "owner"}, {"[orders]", "dbo"}, {"a^b", " 3"}};
    GridFillResult r = FillResultGrid(grid, rows, o);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.Cells(0, 0), "Sr#");
    EXPECT_EQ(grid.Cells(1, 0), "tablename");
    EXPECT_EQ(grid.Cells(1, 1), "orders");
    // A "^" inside a value stays inside its cell; leading blanks stay.
    EXPECT_EQ(grid.Cells(1, 2), "a^b");
    EXPECT_EQ(grid.Cells(2, 2), " 3");
    EXPECT_EQ(grid.ColWidths(0), 4 * 8 + 9);
    EXPECT_TRUE(r.labelChanged);
    EXPECT_EQ(r.countLabel, " Number Of Tables: 2 ");

    r = FillResultGrid(grid, {}, o);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.ColCount(), 1);
    const std::vector<Lines> wide = {{"name"}, {"a very long database name"}};
    r = FillResultGrid(grid, wide, {"", "SYB", "Databases", 9});
    EXPECT_FALSE(r.labelChanged);
}

TEST(ExplorerGrid, SplitDbeRow) {
    StringList f;
    SplitDbeRow("^ abc ^ 12 ^", f, true);
    EXPECT_EQ(f.Lines(), (Lines{"abc", "12", ""}));
    SplitDbeRow("?", f, true);
    EXPECT_TRUE(f.Empty());
    SplitDbeRow("a^^b", f, false);
    EXPECT_EQ(f.Lines(), (Lines{"a", "", "b"}));
}

TEST(ExplorerRows, EachResultSetTakesItsOwnColumnTypes) {
    DbeResultList list;
    ColumnInfo id{"dbid", 4, "int", 10};
    ColumnInfo name{"name", 12, "varchar", 30};
    list.sets.push_back({{id}, true, {{std::string("4")}}});
    list.sets.push_back({{name}, true, {{std::string("4")}, {std::nullopt}}});
    const std::vector<Lines> rows = ListRows(list);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1][0], "         4");
    EXPECT_EQ(rows[2][0], "name");
    EXPECT_EQ(rows[3][0], "4");
    EXPECT_EQ(rows[4][0], "NULL");
    ColumnInfo longName{std::string(40, 'c'), 12, "varchar", 30};
    EXPECT_EQ(TitleCells({{longName}, true, {}})[0], longName.name);
}

TEST(ExplorerCells, PaintRulesAndTypeAhead) {
    EXPECT_EQ(ExplorerCellPaint("offline", 3, 2, false, 0), CellPaint::Alert);
    EXPECT_EQ(ExplorerCellPaint(" offline", 3, 2, false, 0), CellPaint::Normal);
    EXPECT_EQ(ExplorerCellPaint("x", 3, 0, false, 3), CellPaint::SortTitle);
    EXPECT_EQ(ExplorerCellPaint("x", 0, 4, false, 3), CellPaint::Fixed);
    EXPECT_EQ(ExplorerCellPaint("x", 2, 4, true, 3), CellPaint::Listed);

    StringGrid grid(3, 11);
    grid.SetCells(1, 4, "mary");
    grid.SetCells(1, 9, " Mike");
    int pos = 1;
    EXPECT_EQ(ExplorerTypeAhead(grid, 1, pos, 'm', 5, {}, {}), 4);
    EXPECT_EQ(ExplorerTypeAhead(grid, 1, pos, 'm', 5, {}, {}), 9);
    EXPECT_EQ(ExplorerTypeAhead(grid, 1, pos, 'm', 5, {}, {}), -1);
    EXPECT_EQ(pos, 10);
}

TEST(ExplorerRequests, ConfigurationRequestCarriesNoPassword) {
    ExplorerContext ctx;
    ctx.TypePrefix = "SQL";
    ctx.ServerVersion = "20050";
    ctx.OpenDsn = "MSS1";
    ctx.Login = "sa";
    ctx.Password = "secret";
    ctx.ListKind = "Configuration";
    const Lines row = {"1", "max memory", "c2", "c3", "c4", "c5", "c6", "c7"};
    auto lines = ConfigRequestLines(ctx, row);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (Lines{"max memory", "0", "c5", "c6", "c4", "SQL", "MSS1", "Config", "", "", "c7"}));
    ctx.ServerVersion = "20000";
    EXPECT_EQ((*ConfigRequestLines(ctx, row))[2], "c3");
    ctx.ListKind = "OConfiguration";
    // A static parameter is offered to the dialog too (it changes the server parameter file).
    EXPECT_TRUE(ConfigRequestLines(ctx, {"1", "p", "v", "x", "FALSE", "FALSE"}));
    EXPECT_TRUE(ConfigRequestLines(ctx, {"1", "p", "v", "x", "TRUE", "FALSE"}));
    ctx.ListKind = "RConfiguration";
    ctx.RssdPassword = "rssdpw";
    EXPECT_EQ((*ConfigRequestLines(ctx, row))[9], "rssdpw");
    EXPECT_EQ(RequestBlock("open", ctx)[7], "");
}

}  // namespace
