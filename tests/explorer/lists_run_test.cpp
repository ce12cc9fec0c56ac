// The list views run on the explorer's core against the stub ODBC driver: grids, count labels, owner
// nodes, Refresh, the gates, work tables and the mended faults; and the whole path from a server
// node down to an owner node.
#include <algorithm>
#include <map>
#include <tuple>

#include "common/session/sessionrecord.h"
#include "explorer/lists.h"
#include "explorer/popupactions.h"
#include "explorer/tree.h"
#include "platform/files/files.h"
#include "tests/explorer/corefixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/versionstatements.h"

namespace {

using Lines = std::vector<std::string>;

bool LogHas(const StringList& log, const std::string& text) {
    for (const std::string& l : log)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

std::string Joined(const Lines& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) s += (i ? "\r\n" : "") + lines[i];
    return s;
}

class ListsRunTest : public CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        stub_ = std::make_unique<odbcstub::StubFixture>(
            std::vector<std::string>{"Adaptive Server Enterprise", "SQL Server", "Oracle in XE"});
        SetListWorkSuffix("t9");
        RegisterObjectLists();
    }
    void TearDown() override {
        CoreFixture::TearDown();
        stub_.reset();
    }

    // The core set up for one server kind and version, connected to the stub.
    ExplorerCore& Server(const std::string& prefix, const std::string& version,
                         const std::string& roles = "") {
        ExplorerCore& core = Core();
        data_.ConnStrSlot = stub_->ConnectionString("SERVER=S1;UID=sa;PWD=pw");
        data_.RoleSlot = roles;
        ExplorerContext& ctx = core.Context();
        ctx.TypePrefix = prefix;
        ctx.DbmsName = prefix == "SYB" ? "SYBASE" : prefix == "SQL" ? "SQLSERVER" : "ORACLE";
        ctx.ServerVersion = version;
        ctx.DatabaseName = "pubs2";
        ctx.Role = roles;
        ctx.Login = "sa";
        ctx.EnvType = "DEV";
        return core;
    }

    void List(const std::string& name, TreeNode node, const std::string& owner = "",
              const std::string& type = "") {
        FindLister(name)(Core(), node, owner, type);
    }

    Lines GridRow(int row) {
        Lines cells = Core().Grid().Rows(row);
        return cells;
    }

    // The statements that named a table, in order.
    Lines Sent(const std::string& part) const {
        Lines out;
        for (const std::string& s : stub_->Statements())
            if (s.find(part) != std::string::npos) out.push_back(s);
        return out;
    }

    std::unique_ptr<odbcstub::StubFixture> stub_;
};

TEST_F(ListsRunTest, OracleListWithOwnersThenOwnerAndRefresh) {
    stub_->WriteScript(R"(
match regex ^select distinct owner from all_constraints
  columns VARCHAR(30)
  row HR
  row SCOTT
end
match regex all_constraints
  columns CONSTRAINT_NAME VARCHAR(30) | OWNER VARCHAR(30) | TABLE_NAME VARCHAR(30)
  row C1 | HR | EMP
  row C2 | SCOTT | DEPT
  row C3 | SCOTT | EMP
end
)");
    ExplorerCore& core = Server("ORA", "92");
    TreeNode folder = tree_.AddChild(nullptr, "Check Constraints", -1);
    tree_.AddChild(folder, "Done", -1);
    const int images = core.Marks().ImageCounter;
    List("ShowOraCheckConstraints", folder);
    EXPECT_EQ(core.Context().ListKind, "OChkCons");
    EXPECT_EQ(core.CountLabel(), " Number Of Check Constraints: 3 ");
    EXPECT_EQ(GridRow(0), (Lines{"Sr#", "CONSTRAINT_NAME", "OWNER", "TABLE_NAME"}));
    EXPECT_EQ(GridRow(3), (Lines{"3", "C3", "SCOTT", "EMP"}));
    EXPECT_EQ(tree_.ChildTexts(folder), (Lines{"HR", "SCOTT"}));
    EXPECT_EQ(tree_.ChildTexts(tree_.Child(folder, 0)), (Lines{"End"}));
    EXPECT_EQ(core.Marks().ImageCounter, images + 2);
    EXPECT_EQ(core.ImageKey(tree_.Image(tree_.Child(folder, 1))), "objownerd");
    EXPECT_NE(tree_.Image(tree_.Child(folder, 0)), tree_.Image(tree_.Child(folder, 1)));

    // The owner node lists that owner alone and adds nothing under itself.
    stub_->ClearLog();
    TreeNode scott = tree_.Child(folder, 1);
    List("ShowOraCheckConstraints", scott, "SCOTT");
    ASSERT_EQ(stub_->Statements().size(), 1u);
    // Oracle's driver refuses a closing ";" (ORA-00911): the statement goes without it.
    EXPECT_NE(stub_->Statements()[0].find("and owner = 'SCOTT'\r\norder by 1,2"), std::string::npos);
    EXPECT_EQ(stub_->Statements()[0].find(';'), std::string::npos) << stub_->Statements()[0];
    EXPECT_EQ(tree_.ChildTexts(scott), (Lines{"End"}));

    // Refresh: the list again, the nodes untouched.
    stub_->ClearLog();
    core.Marks().RebuildMark = 99;
    core.Marks().RefreshMode = 1;
    List("ShowOraCheckConstraints", nullptr, "");
    EXPECT_EQ(stub_->Statements().size(), 1u);
    EXPECT_EQ(tree_.ChildTexts(folder), (Lines{"HR", "SCOTT"}));
}

// An empty list counts zero and keeps the folder's placeholder; a list whose run failed claims no
// count at all.
TEST_F(ListsRunTest, AnEmptyListCountsZeroAFailedOneNone) {
    stub_->WriteScript(R"(
match regex from v\$parameter
  error 42000 942 [Oracle][ODBC]ORA-00942: table or view does not exist
end
match regex all_db_links
  columns DBLINK VARCHAR(30) | OWNER VARCHAR(30)
end
)");
    ExplorerCore& core = Server("ORA", "92");
    TreeNode folder = tree_.AddChild(nullptr, "Database Links", -1);
    tree_.AddChild(folder, "Done", -1);
    List("ShowOraDbLinks", folder);
    EXPECT_EQ(core.CountLabel(), " Number Of DB Links: 0 ");
    EXPECT_EQ(GridRow(0), (Lines{"Sr#", "DBLINK", "OWNER"}));
    EXPECT_EQ(tree_.ChildTexts(folder), (Lines{"Done"}));

    core.ListBox2().Add("detail");
    List("ShowOraConfiguration", nullptr);
    EXPECT_EQ(core.CountLabel(), "Refresh failed");
    EXPECT_TRUE(LogHas(core.REMsg, "ORA-00942"));
    EXPECT_TRUE(core.ListBox2().Empty());
}

TEST_F(ListsRunTest, OracleUsersMaskThePasswordHash) {
    stub_->WriteScript(R"(
match regex dba_users
  columns USERNAME CHAR | DEFTS CHAR | TMPTS CHAR | STATUS CHAR | PROFILE CHAR | PASSWORD CHAR
  row SCOTT | USERS | TEMP | OPEN | DEFAULT | F894844C34402B67
end
)");
    ExplorerCore& core = Server("ORA", "92", " DBA");
    List("ShowOraUsers", nullptr);
    EXPECT_EQ(GridRow(1), (Lines{"1", "SCOTT", "USERS", "TEMP", "OPEN", "DEFAULT", "********"}));
    EXPECT_EQ(core.Menus().GridMenu(), "pplogin");
    EXPECT_TRUE(core.Menus().Item("chgdfltts").visible);
}

// ---------------------------------------------------------------- version

struct VersionCase {
    std::string group, prefix, roles, text, slot;
    std::string wantPrefix;
    Lines wantRow0, wantRow1;
    bool infoRead;
};

TEST_F(ListsRunTest, GetVersionReadsKindAndProperties) {
    const std::vector<VersionCase> cases = {
        {"SYBASE",
         "SYB",
         "",
         "Microsoft SQL Server  2000 - 8.00.2039",
         "20000",
         "SQL",
         {"Sr#", "Version"},
         {"1", "Microsoft SQL Server  2000 - 8.00.2039"},
         false},
        {"SQLSERVER",
         "SQL",
         "",
         "Adaptive Server Enterprise/15.0.3/EBF",
         "150",
         "SYB",
         {"Sr#", "Version"},
         {"1", "Adaptive Server Enterprise/15.0.3/EBF"},
         false},
        {"SYBASE",
         "SYB",
         "",
         "SQL Server/11.0.3.3/P/Sun_svr4",
         "110",
         "SYB",
         {"Sr#", "Version"},
         {"1", "SQL Server/11.0.3.3/P/Sun_svr4"},
         false},
        // SQL Server 7 ("7.00") reads its server information as 2000 does; it has no syslisteners.
        {"SQLSERVER",
         "SQL",
         " SA_ROLE",
         "Microsoft SQL Server  7.00 - 7.00.1063",
         "70",
         "SQL",
         {"Sr#", "DBMS_NAME", "SQL Server"},
         {"1", "DBMS_VER", "x"},
         true},
        {"SQLSERVER",
         "SQL",
         " SA_ROLE",
         "Microsoft SQL Server 2005 - 9.00.5000",
         "20050",
         "SQL",
         {"Sr#", "properties", ""},
         {"1", "Version", "Microsoft SQL Server 2005 - 9.00.5000"},
         false},
        {"SYBASE",
         "SYB",
         " SA_ROLE",
         "Adaptive Server Enterprise/15.0.3/EBF",
         "150",
         "SYB",
         {"Sr#", "DBMS_NAME", "SQL Server"},
         {"1", "Server", "S1 1433"},
         true},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.text + c.roles);
        stub_->WriteScript(std::string(R"(
match regex spt_server_info
  columns a VARCHAR(30) | b VARCHAR(30)
  row DBMS_NAME | SQL Server
  row DBMS_VER | x
end
match regex syslisteners
)") +
                           (c.wantPrefix == "SYB"
                                ? "  columns VARCHAR(60)\n  row S1 1433\n"
                                : "  error 42S02 208 [Stub]Invalid object name 'master..syslisteners'.\n") +
                           R"(end
match regex convert\(varchar\((255|300)\),@@version\)
  columns VARCHAR(300)
  row )" + c.text + R"(
end
)");
        stub_->ClearLog();
        ExplorerCore& core = Server(c.prefix, "0", c.roles);
        core.Context().DbmsName = c.group;
        core.Marks().RunState = 0;
        data_.SwitchStateSlot = "Y";
        data_.ServerVersionSlot = c.slot;
        List("GetVersion", nullptr);
        // The connect's question of the registered kind; its answer tells the kind.
        ASSERT_FALSE(Sent("'version'=").empty());
        EXPECT_EQ(Sent("'version'=")[0],
                  c.group == "SQLSERVER" ? versionstatements::kMss : versionstatements::kAse);
        EXPECT_EQ(core.Context().TypePrefix, c.wantPrefix);
        EXPECT_EQ(core.Context().ServerVersion, c.slot);
        EXPECT_EQ(GridRow(0), c.wantRow0);
        EXPECT_EQ(GridRow(1), c.wantRow1);
        EXPECT_EQ(Sent("spt_server_info").size(), c.infoRead ? 1u : 0u);
        if (c.infoRead) {
            EXPECT_EQ(GridRow(2), (Lines{"2", "Version", c.text}));
        }
        // ASE's listener takes row 1; the attribute it held moves to the end.
        if (c.infoRead && c.wantPrefix == "SYB") {
            EXPECT_EQ(GridRow(3), (Lines{"3", "DBMS_VER", "x"}));
        }
    }
}

TEST_F(ListsRunTest, GetVersionWithoutAnswerOrSwitchStoresNothing) {
    stub_->WriteScript("match regex @@version\n  columns VARCHAR(190)\nend\n");
    ExplorerCore& core = Server("SYB", "150");
    data_.SwitchStateSlot = "Y";
    data_.ServerVersionSlot = "157";
    core.Context().TypePrefix = "SYB";
    List("GetVersion", nullptr);
    EXPECT_EQ(core.Context().TypePrefix, "SYB");
    EXPECT_EQ(core.Context().ServerVersion, "157");

    // A switch that never finishes: the failed path, nothing sent.
    stub_->ClearLog();
    switchTimeout_ = std::chrono::milliseconds(50);
    core_.reset();
    ExplorerCore& again = Server("SYB", "150");
    data_.SwitchStateSlot = "R";
    data_.ServerVersionSlot = "160";
    List("GetVersion", nullptr);
    EXPECT_EQ(again.Marks().RunState, 1);
    EXPECT_EQ(again.Context().ServerVersion, "150");
    EXPECT_TRUE(stub_->Statements().empty());
}

TEST_F(ListsRunTest, ShowVersionShowsTheStartTime) {
    stub_->WriteScript(R"(
match regex name='tempdb'
  columns VARCHAR(30)
  row Jan  1 2026 10:00AM
end
match regex startup_time
  columns VARCHAR(30)
end
match any
  columns dVersion VARCHAR(190)
  row Adaptive Server Enterprise/15.0
end
)");
    ExplorerCore& core = Server("SYB", "150");
    List("ShowVersion", nullptr);
    EXPECT_EQ(core.Context().ListKind, "dVersion");
    EXPECT_EQ(core.CountLabel(), " Sever Started: Jan  1 2026 10:00AM");
    // An Oracle instance without a start time shows none.
    Server("ORA", "92", " DBA");
    List("ShowVersion", nullptr);
    EXPECT_EQ(Core().CountLabel(), " Sever Started: ");
    ASSERT_EQ(Sent("select * from v$version").size(), 1u);
    EXPECT_EQ(Sent("select * from v$version")[0], "select * from v$version");
}

// ---------------------------------------------------------------- server folders

TEST_F(ListsRunTest, RolesNeedAseAndSaRoleElseAnEmptyGrid) {
    stub_->WriteScript(R"(
match regex syssrvroles
  columns name VARCHAR(30) | status VARCHAR(10)
  row sa_role | 0
end
match regex sysdevices
  columns DevName VARCHAR(30) | File VARCHAR(60) | Size_KB VARCHAR(10)
  row master | /d/master.dat | 100
end
)");
    ExplorerCore& core = Server("SQL", "20000");
    List("ShowDatadevices", nullptr);
    EXPECT_EQ(core.CountLabel(), " Number Of Data Devices: 1 ");
    EXPECT_EQ(core.Menus().GridMenu(), "ppdev");
    List("ShowRoles", nullptr);
    EXPECT_EQ(core.Context().ListKind, "Roles");
    EXPECT_EQ(core.Grid().RowCount(), 2);
    EXPECT_EQ(GridRow(1), (Lines{""}));
    EXPECT_EQ(core.CountLabel(), " Number Of Roles: 0 ");

    dialogs_.Reset();
    Server("SYB", "150");
    List("ShowRoles", nullptr);
    EXPECT_EQ(dialogs_.Messages(), (Lines{"Insufficient priviledges, need SA_ROLE "}));
    Server("SYB", "150", " SA_ROLE");
    List("ShowRoles", nullptr);
    EXPECT_EQ(Core().CountLabel(), " Number Of Roles: 1 ");
}

TEST_F(ListsRunTest, WorkTablesAreDroppedAfterTheListAlsoWhenItFails) {
    stub_->WriteScript(R"(
match regex ^select \* from tempdb..kvotemp2_t9
  error 42000 208 [Stub]tempdb..kvotemp2_t9 not found
end
match any
end
)");
    ExplorerCore& core = Server("SYB", "150");
    List("ShowDumpDevices", nullptr);
    EXPECT_EQ(core.CountLabel(), "Refresh failed");
    const Lines sent = stub_->Statements();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "if object_id('tempdb..kvotemp2_t9') is not null drop table tempdb..kvotemp2_t9");
    EXPECT_EQ(sent[1].substr(0, 34), "create table tempdb..kvotemp2_t9 (");
    EXPECT_EQ(sent[3], sent[0]);
}

// ---------------------------------------------------------------- database folders

TEST_F(ListsRunTest, ProceduresOnAseUseTheirModeTableOnce) {
    stub_->WriteScript(R"(
match regex pmode
  columns name VARCHAR(30) | owner VARCHAR(30) | crdate VARCHAR(30) | pmode VARCHAR(30)
  row p1 | dbo | Jan 1 2026 | Dynamic Ownership Chain
end
match regex ^select distinct user_name
  columns VARCHAR(30)
  row dbo
end
match any
end
)");
    Server("SYB", "150");
    TreeNode folder = tree_.AddChild(nullptr, "Procedures", -1);
    tree_.AddChild(folder, "Done", -1);
    List("ShowProcedures", folder);
    const Lines sent = stub_->Statements();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[1], Joined({"create table tempdb..kvotemp2_t9 ( statval int, pmode char(30) )",
                               "insert tempdb..kvotemp2_t9 values(0,'Unchained')",
                               "insert tempdb..kvotemp2_t9 values(16,'Chained')",
                               "insert tempdb..kvotemp2_t9 values(256,'Dynamic Ownership Chain')"}));
    EXPECT_NE(sent[2].find("when sysstat2&256 = 256 then 256"), std::string::npos);
    EXPECT_EQ(sent[4], sent[0]);
    EXPECT_EQ(GridRow(1), (Lines{"1", "p1", "dbo", "Jan 1 2026", "Dynamic Ownership Chain"}));
    EXPECT_EQ(tree_.ChildTexts(folder), (Lines{"dbo"}));
    // Every read ran in the listed database.
    EXPECT_NE(stub_->ConnectionStrings()[2].find(";database=pubs2"), std::string::npos);
}

TEST_F(ListsRunTest, KeysOnSqlServerEmptyTheGrid) {
    stub_->WriteScript(R"(
match any
  columns name VARCHAR(30)
  row a
end
)");
    ExplorerCore& core = Server("SQL", "20000");
    List("ShowViews", nullptr);
    EXPECT_EQ(core.CountLabel(), " Number Of Views: 1 ");
    stub_->ClearLog();
    for (const char* lister : {"ShowForeignKeys", "ShowPrimaryKeys"}) {
        List(lister, nullptr);
        EXPECT_EQ(core.Grid().RowCount(), 2);
        EXPECT_EQ(GridRow(1), (Lines{""}));
    }
    EXPECT_EQ(core.Context().ListKind, "Primary Keys");
    EXPECT_EQ(core.CountLabel(), " Number Of Primary Keys: 0 ");
    EXPECT_TRUE(stub_->Statements().empty());
}

TEST_F(ListsRunTest, SqlServerTriggerStateComesFromTheServer) {
    stub_->WriteScript(R"(
match regex ^select \* from tempdb..kvotemp1_t9
  columns name VARCHAR(30) | owner VARCHAR(20) | deptable CHAR | crdate CHAR | status VARCHAR(30)
  row trg1 | dbo | titles | Jan 1 2026 | DISABLED
  row trg2 | dbo | titles | Jan 1 2026 | ENABLED
end
match any
end
)");
    ExplorerCore& core = Server("SQL", "20000");
    List("ShowTriggers", nullptr, "dbo");
    EXPECT_EQ(GridRow(1)[5], "DISABLED");
    EXPECT_EQ(GridRow(2)[5], "ENABLED");
    const Lines fill = Sent("ExecIsTriggerDisabled");
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_NE(fill[0].find("and user_name(o1.uid) = N'dbo'"), std::string::npos);
    EXPECT_EQ(core.Context().ListKind, "Triggers");
}

// ---------------------------------------------------------------- indexes and keys

TEST_F(ListsRunTest, TwoUniqueKeysOfOneTableShowTheirOwnColumns) {
    stub_->WriteScript(R"(
match regex ^select schema_name\(o.uid\),o.name
  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30) | VARCHAR(10) | VARCHAR(30) | VARCHAR(10)
  row dbo | titles | uk_title | 2 | PRIMARY | 4098
  row dbo | titles | uk_pub | 3 | PRIMARY | 4098
end
match regex index_col\(N'dbo.titles',2,
  columns VARCHAR(128)
  row title
  columns VARCHAR(128)
  row \N
end
match regex index_col\(N'dbo.titles',3,
  columns VARCHAR(128)
  row pubdate
  columns VARCHAR(128)
  row \N
end
match regex IsDescending
  columns VARCHAR(10)
  row 0
end
match regex ^select distinct schema_name
  columns VARCHAR(30)
  row dbo
end
)");
    ExplorerCore& core = Server("SQL", "20080");
    TreeNode folder = tree_.AddChild(nullptr, "Unique Keys", -1);
    List("ShowUniqueKeys", folder);
    EXPECT_EQ(core.Context().ListKind, "UKey Constraints");
    EXPECT_EQ(GridRow(0),
              (Lines{"Sr#", "keyname", "owner", "tablename", "indexkey", "indextype", "Group"}));
    EXPECT_EQ(GridRow(1), (Lines{"1", "uk_title", "dbo", "titles", "title", "NONCLUSTERED", "PRIMARY"}));
    EXPECT_EQ(GridRow(2), (Lines{"2", "uk_pub", "dbo", "titles", "pubdate", "NONCLUSTERED", "PRIMARY"}));
    EXPECT_EQ(core.CountLabel(), " Number Of UKey Constraints: 2 ");
    EXPECT_EQ(tree_.ChildTexts(folder), (Lines{"dbo"}));
    // Every read ran in the listed database, none in tempdb.
    EXPECT_TRUE(Sent("tempdb").empty());
    for (const std::string& c : stub_->ConnectionStrings())
        EXPECT_NE(c.find(";database=pubs2"), std::string::npos);
}

TEST_F(ListsRunTest, AseKeysAndIndexesDecodeTheirStatus) {
    stub_->WriteScript(R"(
match regex di.status &2050 = 2050\r\nand di.id = o.id and di.segment
  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30) | VARCHAR(10) | VARCHAR(30) | VARCHAR(10)
  row dbo | sales | sales_pk | 2 | default | 514
end
match regex index_col\('dbo.sales',2,
  columns VARCHAR(255)
  row stor_id
  columns VARCHAR(255)
  row ord_num
  columns VARCHAR(255)
  row \N
end
match regex index_colorder
  columns VARCHAR(10)
  row ASC
  columns VARCHAR(10)
  row DESC
end
match regex s1i.maxrowsperpage
  columns CHAR | CHAR | CHAR | CHAR | CHAR | CHAR | CHAR | CHAR | CHAR | CHAR | CHAR
  row ix_a | dbo | sales | Jan 2 2026 | 3 | 1 | 512 | default | 80 | 0 | 0
end
match any
end
)");
    ExplorerCore& core = Server("SYB", "150");
    List("ShowPKeyConstraints", nullptr, "dbo");
    EXPECT_EQ(GridRow(1),
              (Lines{"1", "sales_pk", "dbo", "sales", "stor_id,ord_num DESC", "CLUSTERED", "default"}));
    EXPECT_EQ(Sent("and user_name(o.uid) = 'dbo'").size(), 1u);
    List("ShowIndexes", nullptr, "dbo");
    EXPECT_EQ(core.Context().ListKind, "Indexes");
    EXPECT_EQ(GridRow(0),
              (Lines{"Sr#", "indexname", "tableowner", "tablename", "crdate", "type", "ignore/allow",
                     "segment", "indid", "fill_factor", "res_page_gap", "rows_per_page"}));
    EXPECT_EQ(GridRow(1), (Lines{"1", "ix_a", "dbo", "sales", "Jan 2 2026", "Clustered", "ignore_dup_key",
                                 "default", "3", "80", "0", "0"}));
    EXPECT_EQ(Sent("s1i.crdate,").size(), 1u);
}

// ---------------------------------------------------------------- column view

TEST_F(ListsRunTest, ColumnViewOfASqlServerTable) {
    const std::string columns =
        "  columns column CHAR | datatype CHAR | length CHAR | prec CHAR | scale CHAR"
        " | nulltype CHAR | identity CHAR | default CHAR | rule CHAR | colid CHAR\n";
    stub_->WriteScript("match regex ^select 'column'\n" + columns + R"(
  row id | int | 4 | 10 | 0 | 128 | 1 | \N | \N | 1
  row note | varchar | 40 | 0 | 0 | 8 | 0 | \N | \N | 2
end
match regex ^select sum\(c.length\)
  columns CHAR
  row 44
end
match regex ins-trig
  columns CHAR | CHAR | CHAR
  row ti_a | |
end
match regex ^select di.indid,di.groupid
  columns CHAR | CHAR
  row 1 | 1
  row 2 | 1
end
match regex di.indid = 1\r\n
  columns CHAR | CHAR | CHAR | CHAR
  row unique | pk_a | 1 | 2
end
match regex di.indid = 2\r\n
  columns CHAR | CHAR | CHAR | CHAR
end
match regex sysfilegroups
  columns CHAR
  row PRIMARY
end
match regex index_col\(N'dbo.\[a''b\]',1,
  columns CHAR
  row id
  columns CHAR
  row \N
end
match regex index_col
  columns CHAR
  row \N
end
match regex IsDescending
  columns CHAR
  row 0
end
)");
    ExplorerCore& core = Server("SQL", "20080");
    core.Context().ObjectName = "a'b";
    core.Context().ObjectOwner = "dbo";
    core.Context().TableTypeMark = "U";
    List("ShowTableColumns", nullptr);
    EXPECT_EQ(core.Pane, ExplorerPane::ListView);
    const ListViewModel& view = core.ListView1();
    EXPECT_EQ(view.columns, (Lines{"Sr", "column", "datatype", "length", "prec", "scale", "nulltype",
                                   "identity", "default", "rule"}));
    ASSERT_EQ(view.items.size(), 2u);
    // The identity bit (128) is not the null bit (8).
    EXPECT_EQ(view.items[0][6], "NOT NULL");
    EXPECT_EQ(view.items[1][6], "NULL");
    EXPECT_EQ(core.ListBox2().Lines(), (Lines{"Table: dbo.a'b", "Record Length: 44", "ins-trig: ti_a   ",
                                              "index: pk_a --> unique Clustered, Located On PRIMARY",
                                              "index-key: id", "", "index-key: ", ""}));
    EXPECT_EQ(Sent("c.name = N'a''b'").size(), 2u);
    EXPECT_EQ(Sent("dj.name = N'a''b'").size(), 3u);
    EXPECT_EQ(Sent("and di.status & 64 = 0 ").size(), 1u);
}

TEST_F(ListsRunTest, ColumnViewOfAnOracleTable) {
    stub_->WriteScript(R"(
match regex all_tab_columns
  columns COLUMN_NAME CHAR | DATA_TYPE CHAR | DATA_LENGTH CHAR | PRECISION CHAR | SCALE CHAR | NULLABLE CHAR
  row EMPNO | NUMBER | 22 | 4 | 0 | N
end
)");
    ExplorerCore& core = Server("ORA", "92");
    core.Context().ObjectName = "EMP";
    core.Context().ObjectOwner = "SCOTT";
    core.ListBox2().Add("old");
    List("ShowTableColumns", nullptr);
    EXPECT_EQ(core.ListView1().columns,
              (Lines{"Sr", "COLUMN_NAME", "DATA_TYPE", "DATA_LENGTH", "PRECISION", "SCALE"}));
    EXPECT_EQ(core.ListView1().items, (std::vector<Lines>{{"1", "EMPNO", "NUMBER", "22", "4", "0"}}));
    EXPECT_TRUE(core.ListBox2().Empty());
    EXPECT_EQ(stub_->Statements().size(), 1u);
}

// ---------------------------------------------------------------- largest tables and summary

TEST_F(ListsRunTest, OptionLoopEndsWithoutAnOptionName) {
    stub_->WriteScript(R"(
match regex ^select status from master..sysdatabases
  columns CHAR
  row 12
end
match regex ^select  status2
  columns CHAR
  row 0
end
match regex ^select max\(number\) from master..spt_values where type = 'D' and number <= 12$
  columns CHAR
  row 8
end
match regex ^select max\(number\)
  columns CHAR
  row \N
end
match regex ^select name from master..spt_values where type = 'D' and number = 8
  columns CHAR
  row trunc log on chkpt
end
match regex ^select \* from tempdb..temp_index_t9
  columns subname CHAR | sizeMB CHAR | location CHAR
  row Database Name | pubs2 | \s
  row DATABASE OPTIONS | |
  row \s\strunc log on chkpt | |
end
match any
end
)");
    ExplorerCore& core = Server("SYB", "150");
    core.Context().ParentText = "pubs2";
    List("ShowObjectSummary", nullptr);
    EXPECT_TRUE(LogHas(core.REMsg, "the option bits 4 of D have no name in master..spt_values"));
    EXPECT_EQ(Sent("insert tempdb..temp_index_t9 values('  trunc log on chkpt','','')").size(), 1u);
    EXPECT_EQ(core.Pane, ExplorerPane::ListView);
    EXPECT_EQ(core.ListView1().columns, (Lines{"subname", "sizeMB", "location"}));
    EXPECT_EQ(core.ListView1().widths, (std::vector<int>{257, 256, 258}));
    ASSERT_EQ(core.ListView1().items.size(), 3u);
    EXPECT_EQ(core.ListView1().items[2][0], "  trunc log on chkpt");
    EXPECT_EQ(stub_->Statements().back(),
              "if object_id('tempdb..kvotemp1_t9') is not null drop table tempdb..kvotemp1_t9");
}

// Sizes from sysusages count pages of the server's own size (16 KB on this 15.7 server), 2 KB pages
// before 12.5; a device's range counts 2 KB pages on every version.
TEST_F(ListsRunTest, SizesCountTheServersOwnPages) {
    struct Case {
        std::string version, perMb;
    } cases[] = {{"157", "(1048576/@@maxpagesize)"}, {"119", "512"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        stub_->ClearLog();
        ExplorerCore& core = Server("SYB", c.version, " SA_ROLE");
        core.Context().ParentText = "pubs2";
        List("ShowObjectSummary", nullptr);
        for (const std::string& part :
             {"Select 'size',Convert(varchar(25),sum(b.size/" + c.perMb + ")),''",
              "Select 'data size',Convert(varchar(25),sum(b.size/" + c.perMb + ")),''",
              "Select 'log size',Convert(varchar(25),sum(b.size/" + c.perMb + ")),''",
              "Select 'data free',convert(char(25),sum(curunreservedpgs(b.dbid,b.lstart,b.unreservedpgs)/" + c.perMb + ")),'' ",
              "Select 'log free',convert(char(25),sum(curunreservedpgs(b.dbid,b.lstart,b.unreservedpgs)/" + c.perMb + ")),'' ",
              std::string("convert(char(25),((d.high-d.low)+1)/512)")})
            EXPECT_EQ(Sent(part).size(), 1u) << part;
        List("ShowServerSummary", nullptr);
        EXPECT_EQ(Sent("convert(varchar(60),sum(size)/" + c.perMb + ")+' MB' from sysusages").size(), 1u);
        EXPECT_EQ(Sent("'SizeMB'=sum(du.size)/" + c.perMb + " into").size(), 1u);
        EXPECT_EQ(Sent("'SizeMB'=sum((high-low)/512+1) into").size(), 1u);
        TreeNode folder = tree_.AddChild(nullptr, "Databases", -1);
        List("ShowDatabases", folder);
        EXPECT_EQ(Sent("d.crdate,'sizeMB'=sum(du.size)/" + c.perMb + ",''").size(), 1u);
    }
    // The largest tables' reserved pages in KB of the server's pages.
    Server("SYB", "157");
    List("ShowTop10Tables", nullptr);
    EXPECT_EQ(Sent("'sizeKB'=reserved_pages(db_id(db_name()),o.id)*(@@maxpagesize/1024) into").size(), 1u);
}

// A SQL Server database's files in MB: pages * 8 in bigint, as a file past 2 TB overflows an int
// (Msg 8115) and would fail the summary's whole batch.
TEST_F(ListsRunTest, SqlServerSummaryFileSizesInBigint) {
    stub_->WriteScript(R"(
match any
end
)");
    ExplorerCore& core = Server("SQL", "20000");
    core.Context().ParentText = "pubs";
    List("ShowObjectSummary", nullptr);
    const Lines files = Sent("'File System'");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find("select '  '+name,convert(bigint,size)*8/1024.,convert(char(160),filename) "),
              std::string::npos)
        << files[0];
}

// A database's owner is a login (its sid), and an alias maps a login (altsuid): both are read as
// logins, never as the user whose id happens to be that number.
TEST_F(ListsRunTest, TheSummaryReadsOwnersAndAliasesAsLogins) {
    stub_->WriteScript(R"(
match any
end
)");
    for (const char* version : {"20000", "20050"}) {
        stub_->ClearLog();
        ExplorerCore& core = Server("SQL", version);
        core.Context().ParentText = "sales";
        List("ShowObjectSummary", nullptr);
        EXPECT_EQ(Sent("Select 'owner',suser_sname(sid),'' ").size(), 1u) << version;
        EXPECT_TRUE(Sent("user_name(sid)").empty()) << version;
    }
    stub_->ClearLog();
    ExplorerCore& core = Server("SYB", "157");
    core.Context().ParentText = "pubs2";
    List("ShowObjectSummary", nullptr);
    EXPECT_EQ(Sent("Select 'owner',suser_name(suid),'' ").size(), 1u);
    EXPECT_EQ(Sent("where  suser_name(altsuid) is not null").size(), 1u);
}

TEST_F(ListsRunTest, TopTenTablesOnSqlServerCountFromTheCatalogue) {
    stub_->WriteScript(R"(
match regex ^select \* from tempdb..kvotemp1_t9
  columns tablename CHAR | owner CHAR | sizeKB CHAR | rowcounts CHAR
  row big table | dbo | 800 | 12
end
match any
end
)");
    ExplorerCore& core = Server("SQL", "20000");
    core.Context().ListKind = "Previous";
    List("ShowTop10Tables", nullptr);
    EXPECT_EQ(Sent("set rowcount 10").size(), 1u);
    EXPECT_EQ(Sent("then convert(bigint,di.rows)").size(), 1u);
    EXPECT_TRUE(Sent("count(").empty());
    EXPECT_EQ(GridRow(1), (Lines{"1", "big table", "dbo", "800", "12"}));
    EXPECT_EQ(core.CountLabel(), " Number Of Top 10 Tables: 1 ");
    EXPECT_EQ(core.Context().ListKind, "Previous");
    EXPECT_FALSE(core.Menus().Enabled("SBExtract"));
}

// The Tables folder on SQL Server 2000 and 2005: one statement fills the list with the catalogue's
// counts and space; no table is counted, nothing is updated row by row.
TEST_F(ListsRunTest, SqlServerTablesCountFromTheCatalogue) {
    stub_->WriteScript(R"(
match regex ^select \* from tempdb..temp_index_t9
  columns tablename VARCHAR(40) | owner VARCHAR(30) | rows VARCHAR(10) | filegroup VARCHAR(30)
  row [authors] | dbo | 23 | PRIMARY
end
match regex ^select distinct
  columns VARCHAR(30)
  row dbo
  row o'k
end
match any
end
)");
    for (const char* version : {"20000", "20050"}) {
        SCOPED_TRACE(version);
        stub_->ClearLog();
        ExplorerCore& core = Server("SQL", version);
        TreeNode folder = tree_.AddChild(nullptr, "Tables", -1);
        tree_.AddChild(folder, "Done", -1);
        List("ShowTables", folder);
        const Lines into = Sent("into tempdb..temp_index_t9");
        ASSERT_EQ(into.size(), 1u);
        EXPECT_EQ(into[0], Joined(SqlServerTablesSql(std::atoi(version), "tempdb..temp_index_t9", "")));
        EXPECT_TRUE(Sent("count(").empty());
        EXPECT_TRUE(Sent("update tempdb..temp_index_t9").empty());
        EXPECT_EQ(GridRow(1), (Lines{"1", "authors", "dbo", "23", "PRIMARY"}));
        EXPECT_EQ(core.Context().TableTypeMark, "U");
        EXPECT_EQ(tree_.ChildTexts(folder), (Lines{"dbo", "o'k"}));
        // The work tables are gone afterwards.
        EXPECT_EQ(stub_->Statements().back(),
                  "if object_id('tempdb..kvotemp2_t9') is not null drop table tempdb..kvotemp2_t9");
    }
}

TEST_F(ListsRunTest, AseTablesByVersion) {
    stub_->WriteScript(R"(
match regex ^select tablename,owner,crdate,lockscheme,rowscount,segment,tbltype from tempdb..temp_index_t9
  columns tablename VARCHAR(40) | owner VARCHAR(30)
  row titles | dbo
end
match any
end
)");
    for (const char* version : {"119", "125", "150"}) {
        SCOPED_TRACE(version);
        stub_->ClearLog();
        ExplorerCore& core = Server("SYB", version);
        List("ShowTables", nullptr, "dbo");
        const Lines fill = Sent("into tempdb..temp_index_t9");
        ASSERT_EQ(fill.size(), 1u);
        const bool v150 = std::string(version) == "150";
        // Each table's own count, found by its id and its data row.
        EXPECT_EQ(fill[0].find("row_count( db_id(db_name()),o.id )") != std::string::npos, v150);
        EXPECT_EQ(fill[0].find("rowcnt(di.doampg)") != std::string::npos, !v150);
        // Each update finds its table by the id kept beside it, never by name and owner, and the
        // segment is read whole.
        EXPECT_EQ(fill[0].find("where di.id = dt.id and di.indid < 2\r\n") != std::string::npos, !v150);
        EXPECT_EQ(fill[0].find("o.name = tablename"), std::string::npos);
        EXPECT_EQ(fill[0].find("o.name = dt.tablename"), std::string::npos);
        EXPECT_NE(fill[0].find(
                      "'segment'=convert(varchar(255),''),'tbltype'=convert(char(8),'Regular'),'id'=o.id"),
                  std::string::npos);
        EXPECT_NE(fill[0].find("where di.id = dt.id and di.segment = ds.segment and di.indid < 2 "),
                  std::string::npos);
        EXPECT_EQ(fill[0].find("object_id(o.name)"), std::string::npos);
        EXPECT_EQ(fill[0].find("tbltype='Proxy'") != std::string::npos, std::string(version) != "119");
        EXPECT_NE(
            fill[0].find("where o.type = 'U' and di.id = o.id \r\nand user_name(o.uid) = 'dbo'\r\nupdate"),
            std::string::npos);
        EXPECT_EQ(core.CountLabel(), " Number Of Tables: 1 ");
    }
}

// ---------------------------------------------------------------- databases

TEST_F(ListsRunTest, AseDatabasesWithOptionWordsAndNodes) {
    stub_->WriteScript(R"(
match regex sysloginroles
  columns VARCHAR(30)
  row sa_role
end
match regex ^select 'DBName'=name
  columns VARCHAR(30) | INT | INT
  row master | 0 | 0
  row sales | 4096 | 0
end
match regex d.name ='sales'
  columns VARCHAR(60) | VARCHAR(60)
  row sales | dbo use only
  row sales | for load (recover)
end
match regex ^select \* from tempdb..kvotemp2_t9
  columns dbname VARCHAR(30) | dbstatus VARCHAR(20)
  row master | online
  row sales | For Load
end
match any
end
)");
    ExplorerCore& core = Server("SYB", "150", " SA_ROLE");
    TreeNode folder = tree_.AddChild(nullptr, "Databases", -1);
    tree_.AddChild(folder, "Done", -1);
    List("ShowDatabases", folder);
    EXPECT_EQ(tree_.ChildTexts(folder), (Lines{"master", "sales"}));
    EXPECT_EQ(core.ImageKey(tree_.Image(tree_.Child(folder, 0))), "dbgrn");
    EXPECT_EQ(core.ImageKey(tree_.Image(tree_.Child(folder, 1))), "dbred");
    EXPECT_EQ(tree_.ChildTexts(tree_.Child(tree_.Child(folder, 1), 0)), (Lines{"Done"}));
    const Lines fill = Sent("insert into tempdb..kvotemp1_t9 values");
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_NE(fill[0].find("values ('master','online')"), std::string::npos);
    EXPECT_NE(fill[0].find("values ('sales','For Load')"), std::string::npos);
    EXPECT_EQ(GridRow(2), (Lines{"2", "sales", "For Load"}));
    EXPECT_EQ(core.CountLabel(), " Number Of Databases: 2 ");
    EXPECT_EQ(core.Menus().GridMenu(), "ppdb");

    // Refresh lists again and adds no node.
    core.Marks().KeepDatabaseNodes = 1;
    core.Marks().RefreshMode = 1;
    List("ShowDatabases", folder);
    EXPECT_EQ(tree_.ChildTexts(folder), (Lines{"master", "sales"}));
}

TEST_F(ListsRunTest, SqlServerDatabasesForAnAdministrator) {
    stub_->WriteScript(R"(
match regex sysadmin=1
  columns VARCHAR(60)
  row o'neil
end
match regex ^select 'DBName'=name
  columns VARCHAR(30) | INT | INT
  row pubs | 0 | 0
  row old | 512 | 0
end
match regex d.name =N'old'
  columns VARCHAR(60) | VARCHAR(60)
  row old | offline
end
match regex ^create table tempdb..kvotemp2_t9
  columns VARCHAR(30) | INT | VARCHAR(30) | INT | INT | VARCHAR(30)
  row pubs | 5 | 2026-01-01 | 0 | 0 | \N
  row old | 6 | 2026-01-02 | 0 | 512 | sa
end
match any
end
)");
    ExplorerCore& core = Server("SQL", "20080");
    core.Context().Login = "o'neil";
    List("ShowDatabases", nullptr);
    EXPECT_EQ(Sent("name=N'o''neil'").size(), 1u);
    const Lines inserts = Sent("insert tempdb..kvotemp2_t9 select");
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(
        inserts[0],
        Joined({"insert tempdb..kvotemp2_t9 select N'pubs',5,'2026-01-01',size,'ONLINE',N'NT AUTHENTICATION'",
                "from pubs..sysfiles",
                "insert tempdb..kvotemp2_t9 select N'old',6,'2026-01-02',0,'offline',N'sa'"}));
    // In bigint: a database past 2 GB would overflow pages * 8192 in an int (Msg 8115).
    EXPECT_EQ(Sent("'size_mb'=convert(bigint,sum(t2.size))*8/1024").size(), 1u);
}

// ---------------------------------------------------------------- the explorer, end to end

TEST_F(ListsRunTest, ExplorerExpandsServerDatabaseTablesAndOwner) {
    stub_->WriteScript(R"(
match regex @@version
  columns VARCHAR(190)
  row Adaptive Server Enterprise/15.0.3/EBF
end
match regex ^select 'DBName'=name
  columns VARCHAR(30) | INT | INT
  row pubs2 | 0 | 0
end
match regex ^select tablename,owner,crdate,lockscheme,rowscount,segment,tbltype from tempdb..temp_index_t9
  columns tablename VARCHAR(40) | owner VARCHAR(30)
  row titles | dbo
end
match regex ^select distinct user_name\(o.uid\)
  columns VARCHAR(30)
  row dbo
end
match any
end
)");
    FakeServer s;
    s.name = "ASE1";
    s.group = "SYBASE";
    s.version = "15.0";
    s.connStr = stub_->ConnectionString("SERVER=ASE1;UID=sa;PWD=pw");
    Register(s);
    Core().BuildRootsFromDataSources();
    Open({"SYBASE", "ASE1", "Databases", "pubs2", "Tables"});
    TreeNode tables = tree_.Find({"SYBASE", "ASE1", "Databases", "pubs2", "Tables"});
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tree_.ChildTexts(tables), (Lines{"dbo"}));
    EXPECT_EQ(Core().Context().ListKind, "Tables");
    EXPECT_EQ(GridRow(1), (Lines{"1", "titles", "dbo"}));
    Expand({"SYBASE", "ASE1", "Databases", "pubs2", "Tables", "dbo"});
    EXPECT_EQ(Sent("and user_name(o.uid) = 'dbo'").size(), 1u);
    EXPECT_EQ(tree_.ChildTexts(tree_.Find({"SYBASE", "ASE1", "Databases", "pubs2", "Tables", "dbo"})),
              (Lines{"End"}));
}

// Every folder of every server kind, opened through the tree on the stub driver: the stub answers
// each owner query with one owner and every other read with one row, so each list shows a row and
// counts it, and the folders that hang owners get the owner node.
const char* kEveryFolderScript = R"(
match regex @@version
  columns VARCHAR(190)
end
match regex ^select 'DBName'=name
  columns VARCHAR(30) | INT | INT
  row pubs2 | 0 | 0
end
match prefix select name,'1','1' from V$DATABASE
  columns NAME VARCHAR(30) | A VARCHAR(1) | B VARCHAR(1)
  row ORCL | 1 | 1
end
match regex ^select distinct (owner|sequence_owner|user_name|schema_name)
  columns VARCHAR(30)
  row OWN1
end
match regex [Ss][Ee][Ll][Ee][Cc][Tt]
  columns name VARCHAR(30) | owner VARCHAR(30) | c3 VARCHAR(30) | c4 VARCHAR(30)
  row OBJ1 | OWN1 | 1 | 1
end
match any
end
)";

TEST_F(ListsRunTest, EveryFolderOfEveryKindListsCountsAndHangsOwners) {
    stub_->WriteScript(kEveryFolderScript);
    struct Server {
        std::string name, group, version;
    } servers[] = {{"ASE1", "SYBASE", "15.0"}, {"MSS1", "SQLSERVER", "2005"}, {"ORA1", "ORACLE", "10.2"}};
    for (const Server& sv : servers) {
        FakeServer s;
        s.name = sv.name;
        s.group = sv.group;
        s.version = sv.version;
        s.roles = " SA_ROLE sysadmin";
        s.connStr = stub_->ConnectionString("SERVER=" + sv.name + ";UID=sa;PWD=pw");
        Register(s);
    }
    // The folders that hang owner nodes, by kind.
    const Lines tsqlOwners = {
        "Defaults", "FKey Constraints", "Indexes",     "PKey Constraints", "Procedures",    "Rules",
        "Tables",   "Triggers",         "Unique Keys", "User Datatypes",   "User Messages", "Views"};
    std::map<std::string, Lines> owners = {{"SYB", tsqlOwners}, {"SQL", tsqlOwners}};
    owners["SQL"].push_back("Functions");
    // SQL Server's messages have no owner.
    std::erase(owners["SQL"], "User Messages");
    for (const FolderEntry& f : OraSubFolders(1)) owners["ORA"].push_back(f.text);
    // SQL Server has no such lists: the grid is emptied to its titles.
    const Lines emptied = {"Foreign Keys", "Primary Keys"};
    auto has = [](const Lines& list, const std::string& text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    };
    int folders = 0;
    Core().BuildRootsFromDataSources();
    auto check = [&](Lines path, const std::string& prefix) {
        const std::string folder = path.back();
        SCOPED_TRACE(prefix + " " + folder);
        ++folders;
        Core().SetCountLabel("");
        TreeNode node = Expand(path);
        ASSERT_NE(node, nullptr);
        const std::string label = Core().CountLabel();
        if (folder == "ObjectSummary") {
            // The summary shows in ListView1 and counts nothing.
            EXPECT_EQ(Core().Pane, ExplorerPane::ListView);
            EXPECT_EQ(Core().ListView1().items.size(), 1u);
            EXPECT_EQ(label, "");
            return;
        }
        if (prefix == "SQL" && has(emptied, folder)) {
            EXPECT_EQ(Core().Grid().RowCount(), 2);
            EXPECT_EQ(Core().Grid().Cells(1, 1), "");
            EXPECT_TRUE(label.ends_with(": 0 ")) << label;
            return;
        }
        EXPECT_TRUE(label.starts_with(" Number Of ") && label.ends_with(": 1 ")) << label;
        EXPECT_EQ(Core().Grid().RowCount(), 2);
        EXPECT_NE(Core().Grid().Cells(1, 1), "");
        const Lines children = tree_.ChildTexts(node);
        if (!has(owners[prefix], folder)) {
            EXPECT_FALSE(has(children, "OWN1")) << folder;
            return;
        }
        ASSERT_EQ(children, (Lines{"OWN1"}));
        // The owner node lists that owner's objects and hangs no owners of its own.
        path.push_back("OWN1");
        stub_->ClearLog();
        node = Expand(path);
        EXPECT_TRUE(Core().CountLabel().ends_with(": 1 ")) << Core().CountLabel();
        EXPECT_FALSE(Sent("'OWN1'").empty());
        const Lines under = tree_.ChildTexts(node);
        ASSERT_EQ(under.size(), 1u);
        EXPECT_TRUE(under[0] == "End" || under[0] == "Done") << under[0];
    };
    // ASE and SQL Server: the server folders, then every database folder.
    for (const auto& [group, server, prefix] :
         {std::tuple{"SYBASE", "ASE1", "SYB"}, {"SQLSERVER", "MSS1", "SQL"}}) {
        Open({group, server});
        Expand({group, server, "Devices"});
        for (const FolderEntry& f : DeviceFolders()) check({group, server, "Devices", f.text}, prefix);
        Expand({group, server, "Security"});
        for (const FolderEntry& f : SecurityFolders(prefix))
            check({group, server, "Security", f.text}, prefix);
        check({group, server, "Configuration"}, prefix);
        if (std::string(prefix) == "SYB") check({group, server, "ServerSummary"}, prefix);
        check({group, server, "Databases"}, prefix);
        ASSERT_EQ(tree_.ChildTexts(tree_.Find({group, server, "Databases"})), (Lines{"pubs2"}));
        Expand({group, server, "Databases", "pubs2"});
        for (const FolderEntry& f : DatabaseFolders(prefix))
            check({group, server, "Databases", "pubs2", f.text}, prefix);
    }
    // Oracle: the folders under Instance, Schema, Security and Storage.
    const Lines db = {"ORACLE", "ORA1", "Databases", "ORCL"};
    Open(db);
    for (int i = 0; i < 4; ++i) {
        Lines parent = db;
        parent.push_back(DatabaseFolders("ORA")[i].text);
        Expand(parent);
        for (const FolderEntry& f : OraSubFolders(i)) {
            Lines path = parent;
            path.push_back(f.text);
            check(path, "ORA");
        }
    }
    size_t all = 2 * DeviceFolders().size() + SecurityFolders("SYB").size() +
                 SecurityFolders("SQL").size() + 5 + DatabaseFolders("SYB").size() +
                 DatabaseFolders("SQL").size();
    for (int i = 0; i < 4; ++i) all += OraSubFolders(i).size();
    EXPECT_EQ(folders, static_cast<int>(all));
}
}  // namespace

// ---------------------------------------------------------------- actions on the rows of a list

// Each action reads the name, owner, table and state from the columns the list shown names, and
// the statement's words are the server's: through the list on the stub, the request file and the
// action window's statements.
class ListActionsTest : public ListsRunTest {
  protected:
    // The rows of the list for the script, then the action on row 1; the record of the request.
    PopupRecord Act(const std::string& script, const std::string& prefix, const std::string& version,
                    const std::string& lister, const std::string& objectKind,
                    void (ExplorerCore::*click)()) {
        stub_->WriteScript(script);
        ExplorerCore& core = Server(prefix, version);
        core.Context().ParentName = "customers";  // the table of an earlier action
        List(lister, nullptr);
        core.Context().ObjectKind = objectKind;
        core.Context().GridRow = 1;
        core.Cells.ClearCells();
        core.Cells.AddCell(1, 1);
        (core.*click)();
        std::vector<std::string> lines;
        EXPECT_TRUE(ReadTextLines(Path("popup9"), lines).ok());
        DeleteFileIfExists(Path("popup9"));
        while (!data_.CommandSlot.Empty()) data_.CommandSlot.Take();
        const std::vector<PopupRecord> records = ReadPopupRecords(lines);
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? PopupRecord{} : records[0];
    }
};

TEST_F(ListActionsTest, RulesAreDroppedAndRenamedAsTheirOwnersObjects) {
    const std::string rules = R"(
match regex a.type = 'R'
  columns name VARCHAR(30) | definition VARCHAR(254) | crdate VARCHAR(30) | owner VARCHAR(30)
  row r_positive | create rule r_positive as @v > 0 | 2024-01-01 | joe
end
match any
end
)";
    PopupRecord r = Act(rules, "SYB", "157", "ShowRules", "rule", &ExplorerCore::dropobjClick);
    EXPECT_EQ(r.ObjectOwner, "joe");
    EXPECT_EQ(RecordStatements(r).lines, (Lines{"drop rule joe.r_positive", "go"}));
    r = Act(rules, "SYB", "157", "ShowRules", "rule", &ExplorerCore::renameobjClick);
    EXPECT_EQ(r.ObjectOwner, "joe");
    EXPECT_EQ(InputStatements(r, {"r_positive", "r_nonneg", "", ""}).lines,
              (Lines{"use pubs2", "go", "setuser 'joe'", "go", "exec sp_rename 'r_positive','r_nonneg'",
                     "go", "setuser"}));
}

TEST_F(ListActionsTest, ACheckConstraintIsDroppedFromItsOwnTable) {
    for (const char* prefix : {"SYB", "SQL"}) {
        SCOPED_TRACE(prefix);
        const PopupRecord r = Act(R"(
match regex c.status&128 = 128
  columns name VARCHAR(30) | owner VARCHAR(30) | table VARCHAR(30)
  row ck_qty | dbo | orders
end
match any
end
)",
                                  prefix, std::string(prefix) == "SYB" ? "157" : "20000",
                                  "ShowCheckConstraints", "chkcons", &ExplorerCore::dropobjClick);
        EXPECT_EQ(r.ParentName, "orders");
        EXPECT_EQ(RecordStatements(r).lines,
                  (Lines{"alter table dbo.orders drop constraint ck_qty", "go"}));
    }
}

// SQL Server 2000 lists a login's state in its status column (column 4), 7.0 its denylogin flag
// (column 7), 2005 is_disabled (column 4); ASE its status word (column 5).
TEST_F(ListActionsTest, LockAndUnlockReadTheStateColumnOfTheVersion) {
    struct Case {
        std::string prefix, version, rows;
        Lines statements;
    } cases[] = {
        {"SQL",
         "20000",
         "  columns name VARCHAR(30) | loginname VARCHAR(30) | defaultdb VARCHAR(30) | status VARCHAR(10) "
         "| "
         "createdate VARCHAR(30) | totcpu INT | totio INT\n  row joe | joe | master | Locked | 2001-01-01 "
         "| 0 "
         "| 1\n",
         {"exec sp_grantlogin N'joe'", "go"}},
        {"SQL",
         "20000",
         "  columns name VARCHAR(30) | loginname VARCHAR(30) | defaultdb VARCHAR(30) | status VARCHAR(10) "
         "| "
         "createdate VARCHAR(30) | totcpu INT | totio INT\n  row joe | joe | master | UnLocked | "
         "2001-01-01 | 0 "
         "| 1\n",
         {"exec sp_denylogin N'joe'", "go"}},
        {"SQL",
         "70",
         "  columns name VARCHAR(30) | loginname VARCHAR(30) | defaultdb VARCHAR(30) | createdate "
         "VARCHAR(30) "
         "| totcpu INT | totio INT | denylogin INT\n  row joe | joe | master | 1999-01-01 | 0 | 1 | 1\n",
         {"exec sp_grantlogin N'joe'", "go"}},
        {"SQL",
         "20050",
         "  columns name VARCHAR(30) | db VARCHAR(30) | type VARCHAR(30) | is_disabled INT | c VARCHAR(30) "
         "| m "
         "VARCHAR(30)\n  row joe | master | SQL_LOGIN | 0 | 2020 | 2020\n",
         {"ALTER LOGIN joe DISABLE", "go"}},
        {"SYB",
         "157",
         "  columns name VARCHAR(30) | defaultdb VARCHAR(30) | fullname VARCHAR(30) | suid INT | status "
         "VARCHAR(10)\n  row joe | master | Joe | 3 | Locked\n",
         {"exec sp_locklogin joe,'unlock'", "go"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix + c.version);
        const PopupRecord r =
            Act("match regex (syslogins|server_principals|temp_index)\n" + c.rows + "end\nmatch any\nend\n",
                c.prefix, c.version, "ShowLogins", "", &ExplorerCore::LockUnlockClick);
        EXPECT_EQ(RecordStatements(r).lines, c.statements);
    }
}

TEST_F(ListActionsTest, AnIndexIsRenamedThroughItsTableAsAnIndex) {
    const std::string indexes = R"(
match regex from sysindexes s1i,sysobjects o
  columns i CHAR | o CHAR | t CHAR | cr CHAR | indid INT | st INT | st2 INT | fg CHAR | ff INT | gap INT | mr INT
  row ix_orders_date | staging | orders | 2024-01-01 | 2 | 0 | 0 | PRIMARY | 0 | 0 | 0
end
match any
end
)";
    PopupRecord r = Act(indexes, "SQL", "20050", "ShowIndexes", "index", &ExplorerCore::renameobjClick);
    EXPECT_EQ(r.ParentName, "orders");
    EXPECT_EQ(
        InputStatements(r, {"ix_orders_date", "ix_placed", "", ""}).lines,
        (Lines{"use pubs2", "go", "exec sp_rename N'staging.orders.ix_orders_date',N'ix_placed','INDEX'"}));
    r = Act(indexes, "SYB", "157", "ShowIndexes", "index", &ExplorerCore::renameobjClick);
    EXPECT_EQ(InputStatements(r, {"ix_orders_date", "ix_placed", "", ""}).lines,
              (Lines{"use pubs2", "go", "setuser 'staging'", "go",
                     "exec sp_rename 'orders.ix_orders_date','ix_placed','index'", "go", "setuser"}));
    // The generators' and the explorer's drop of a SQL Server 2005 index name it on its schema's table.
    r = Act(indexes, "SQL", "20050", "ShowIndexes", "index", &ExplorerCore::dropobjClick);
    EXPECT_EQ(RecordStatements(r).lines, (Lines{"drop index ix_orders_date ON staging.orders", "go"}));
}
