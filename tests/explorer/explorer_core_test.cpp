// The explorer's core on a tree in memory, with the main window played by the test and the stub
// ODBC driver as the servers: start-up, server and folder expansion, switches, the lister seams,
// Refresh, the runners and the object actions.
#include <sys/stat.h>

#include "common/client/clientrunner.h"
#include "explorer/dbesql.h"
#include "explorer/explorerddlhost.h"
#include "explorer/folders.h"
#include "explorer/lists.h"
#include "explorer/popupactions.h"
#include "platform/files/files.h"
#include "tests/explorer/corefixture.h"
#include "tests/support/clients/failingclients.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

std::string Joined(const Lines& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) s += (i ? "\r\n" : "") + lines[i];
    return s;
}

// An Oracle statement as the driver gets it: its closing ";" cut with the blanks after it.
std::string OracleSent(const Lines& lines) {
    const std::string s = Joined(lines);
    return s.substr(0, s.find_last_not_of(" ;") + 1);
}

bool LogHas(const StringList& log, const std::string& text) {
    for (const std::string& l : log)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

int ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

const char* kAseUpTime = R"(
match regex datediff\(dd,crdate
  columns VARCHAR(60)
  row Days: 3,Hours: 2,Minutes: 5
end
)";

class ExplorerCoreTest : public CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        stub_ =
            std::make_unique<odbcstub::StubFixture>(std::vector<std::string>{"Adaptive Server Enterprise"});
    }
    void TearDown() override {
        CoreFixture::TearDown();
        stub_.reset();
    }
    FakeServer Ase(const std::string& name) {
        FakeServer s{name, "SYBASE"};
        s.connStr = stub_->ConnectionString("SERVER=" + name + ";UID=sa;PWD=pw");
        return s;
    }
    std::unique_ptr<odbcstub::StubFixture> stub_;
};

TEST_F(ExplorerCoreTest, RootsFollowTheRegisteredGroupsInOrder) {
    Register({"S1", "SYBASE"});
    Register({"O1", "ORACLE"});
    Register({"S2", "SYBASE"});
    Register({"M1", "MYSQL"});
    Core().BuildRootsFromDataSources();
    ASSERT_EQ(tree_.RootCount(), 2);
    EXPECT_EQ(tree_.Text(tree_.Root(0)), "ORACLE");
    EXPECT_EQ(tree_.Text(tree_.Root(1)), "SYBASE");
    EXPECT_EQ(tree_.ChildTexts(tree_.Root(1)), (Lines{"Done"}));
    EXPECT_EQ(tree_.Image(tree_.Root(1)), 1);
    EXPECT_EQ(Core().Marks().ImageCounter, 2);
    EXPECT_EQ(Core().ImageKey(0), "Srvrgrpo");
}

TEST_F(ExplorerCoreTest, ServersListByNameOrByEnvironment) {
    Register({"PRD1", "SYBASE", "15.7", "dev"});
    Register({"ALPHA", "SYBASE", "15.7", "PROD"});
    params_.LBDSN.SetSorted(true);
    params_.LBEnvType.SetSorted(true);
    params_.LBDSN = StringList{"ALPHA,PROD,SYBASE", "PRD1,dev,SYBASE"};
    params_.LBEnvType = StringList{"dev,PRD1,SYBASE", "PROD,ALPHA,SYBASE"};
    Core().BuildRootsFromDataSources();
    Open({"SYBASE"});
    TreeNode root = tree_.Root(0);
    EXPECT_EQ(tree_.ChildTexts(root), (Lines{"ALPHA", "PRD1"}));
    EXPECT_EQ(Core().ImageKey(tree_.Image(tree_.Child(root, 1))), "srvrgrn");
    Core().Marks().OrderByEnv = 1;
    Open({"SYBASE"});
    EXPECT_EQ(tree_.ChildTexts(root), (Lines{"PRD1", "ALPHA"}));
}

TEST_F(ExplorerCoreTest, ServerExpansionSwitchesWaitsAndAddsFolders) {
    stub_->WriteScript(kAseUpTime);
    Register(Ase("ASE1"));
    Core().BuildRootsFromDataSources();
    Open({"SYBASE", "ASE1"});
    EXPECT_EQ(Requests("dbedsn.19"), (Lines{"ASE1"}));
    TreeNode server = tree_.Find({"SYBASE", "ASE1"});
    EXPECT_EQ(tree_.ChildTexts(server),
              (Lines{"Databases", "Devices", "Security", "Configuration", "ServerSummary"}));
    EXPECT_EQ(Core().UpTimeCaption, "UpTime: Days: 3,Hours: 2,Minutes: 5");
    EXPECT_EQ(stub_->Statements(), (Lines{Joined(UpTimeSql())}));
    EXPECT_EQ(Core().Context().ServerVersion, "157");
    EXPECT_EQ(Core().Label1Colour, 0x008000u);
    // Expanding it again adds the folders again with new images.
    const int images = Core().Marks().ImageCounter;
    Expand({"SYBASE", "ASE1"});
    EXPECT_EQ(Core().Marks().ImageCounter, images + 5);
}

TEST_F(ExplorerCoreTest, UpTimeAndServerFactsPerKindAndVersion) {
    stub_->WriteScript(std::string(kAseUpTime) + R"(
match prefix select 'Days: '||round
  columns VARCHAR(60)
  row Days: 9,Hours: 1,Minutes: 2
end
match any
  columns NAME VARCHAR(30)
  row ORCL
end
)");
    auto server = [&](const std::string& name, const std::string& group, const std::string& version,
                      const std::string& roles) {
        FakeServer s = Ase(name);
        s.group = group;
        s.version = version;
        s.roles = roles;
        Register(s);
        return s;
    };
    struct Case {
        FakeServer server;
        Lines statements;
        std::string upTime;
    } cases[] = {
        {server("MSS1", "SQLSERVER", "2005", ""),
         {Joined(UpTimeSql())},
         "UpTime: Days: 3,Hours: 2,Minutes: 5"},
        {server("ORA1", "ORACLE", "10.2", "CONNECT DBA"),
         {OracleSent(OracleUpTimeSql()), OracleSent(OracleFactsSql(102))},
         "UpTime: Days: 9,Hours: 1,Minutes: 2"},
        // Without the DBA role (a role that only contains the word does not count) no up-time.
        {server("ORA2", "ORACLE", "8.1", "NODBA DBAX"), {OracleSent(OracleFactsSql(81))}, "UpTime"},
    };
    EXPECT_EQ(Joined(OracleFactsSql(81)), "select * from v$DATABASE;");
    // Oracle's driver refuses the closing ";" (ORA-00911).
    EXPECT_EQ(OracleSent(OracleFactsSql(81)), "select * from v$DATABASE");
    for (const Case& c : cases) {
        core_.reset();
        stub_->ClearLog();
        Core().BuildRootsFromDataSources();
        Open({c.server.group, c.server.name});
        EXPECT_EQ(stub_->Statements(), c.statements) << c.server.name;
        EXPECT_EQ(Core().UpTimeCaption, c.upTime) << c.server.name;
        EXPECT_EQ(tree_.ChildTexts(tree_.Find({c.server.group, c.server.name})).size(),
                  ServerFolders(c.server.group.substr(0, 3)).size())
            << c.server.name;
    }
}

TEST_F(ExplorerCoreTest, RegisteredVersionThatIsNotANumberReadsAsZero) {
    stub_->WriteScript(kAseUpTime);
    FakeServer s = Ase("ASE1");
    s.version = "abc";
    Register(s);
    Core().BuildRootsFromDataSources();
    Open({"SYBASE"});
    Core().Context().DsnName = "ASE1";
    EXPECT_TRUE(Core().opendb());
    EXPECT_EQ(Core().Context().ServerVersion, "0");
    EXPECT_TRUE(LogHas(Core().REMsg, "Info: the registered version \"abc\" of ASE1 is not a number"));
}

TEST_F(ExplorerCoreTest, AFailedOrUnansweredSwitchAddsNoFolders) {
    stub_->WriteScript(kAseUpTime);
    Register(Ase("ASE1"));
    Core().BuildRootsFromDataSources();
    failSwitch_ = true;
    Open({"SYBASE", "ASE1"});
    TreeNode server = tree_.Find({"SYBASE", "ASE1"});
    EXPECT_EQ(tree_.ChildTexts(server), (Lines{"Done"}));
    EXPECT_TRUE(stub_->Statements().empty());

    failSwitch_ = false;
    answerSwitches_ = false;
    switchTimeout_ = std::chrono::milliseconds(20);
    core_.reset();
    tree_.Clear();
    Core().BuildRootsFromDataSources();
    Open({"SYBASE", "ASE1"});
    EXPECT_EQ(tree_.ChildTexts(tree_.Find({"SYBASE", "ASE1"})), (Lines{"Done"}));
    EXPECT_TRUE(LogHas(Core().REMsg, "did not switch to ASE1 in time"));
    // The stale request does not block the next one.
    EXPECT_EQ(data_.SwitchStateSlot, "Y");
}

// The Cancel a wait offers: a switch the main window does not answer, and a run the server does not.
TEST_F(ExplorerCoreTest, CancelEndsASwitchWaitAndARun) {
    stub_->WriteScript(kAseUpTime + std::string(R"(
match prefix select slow
  sleep 600000
  columns a INT
  row 1
end
)"));
    Register(Ase("ASE1"));
    Core().BuildRootsFromDataSources();
    answerSwitches_ = false;
    int pumps = 0;
    onPump_ = [&] {
        if (++pumps == 20) Core().RequestCancel();
    };
    Open({"SYBASE", "ASE1"});
    EXPECT_EQ(tree_.ChildTexts(tree_.Find({"SYBASE", "ASE1"})), (Lines{"Done"}));
    EXPECT_TRUE(LogHas(Core().REMsg, "the switch to ASE1 was cancelled"));
    EXPECT_EQ(data_.SwitchStateSlot, "Y");
    EXPECT_FALSE(Core().Waiting());

    answerSwitches_ = true;
    onPump_ = nullptr;
    Expand({"SYBASE", "ASE1"});
    ASSERT_EQ(tree_.ChildTexts(tree_.Find({"SYBASE", "ASE1"})).size(), 5u);
    pumps = 0;
    onPump_ = [&] {
        if (++pumps == 20) Core().RequestCancel();
    };
    Core().SqlBuffer().Add("select slow");
    Core().RunDbeOdbcQuery("", 0);
    EXPECT_EQ(Core().Marks().RunState, 1);
    EXPECT_TRUE(LogHas(Core().REMsg, "Error-dbe2 The run was cancelled."));
    EXPECT_FALSE(Core().Waiting());
}

TEST_F(ExplorerCoreTest, AFolderOfAnotherServerWaitsForItsSwitch) {
    stub_->WriteScript(kAseUpTime + std::string(R"(
match any
  columns DBName VARCHAR(30) | status INT | status2 INT
  row pubs2 | 0 | 0
end
)"));
    Register(Ase("ASEA"));
    Register(Ase("ASEB"));
    Core().BuildRootsFromDataSources();
    Open({"SYBASE", "ASEA"});
    Expand({"SYBASE", "ASEB"});
    // The user goes back to A in the main window; B stays open in the tree.
    MakeCurrent("ASEA");
    stub_->ClearLog();
    Expand({"SYBASE", "ASEB", "Databases"});
    EXPECT_EQ(Requests("dbedsn.19"), (Lines{"ASEA", "ASEB", "ASEB"}));
    const Lines conns = stub_->ConnectionStrings();
    ASSERT_EQ(conns.size(), 1u);
    EXPECT_NE(conns[0].find("SERVER=ASEB"), std::string::npos);
    EXPECT_EQ(tree_.ChildTexts(tree_.Find({"SYBASE", "ASEB", "Databases"})), (Lines{"pubs2"}));
    // A database node opens its own two levels of placeholders.
    TreeNode db = tree_.Find({"SYBASE", "ASEB", "Databases", "pubs2"});
    EXPECT_EQ(tree_.ChildTexts(tree_.Child(db, 0)), (Lines{"Done"}));
    EXPECT_EQ(Core().CountLabel(), " Number Of Databases: 1 ");
    EXPECT_EQ(Core().Grid().Cells(1, 1), "pubs2");
    EXPECT_EQ(Core().Menus().GridMenu(), "ppdb");
    EXPECT_EQ(Core().Context().FolderCode, "ShowDatabases");
}

TEST_F(ExplorerCoreTest, AnOwnerFolderListsThroughTheRegisteredLister) {
    stub_->WriteScript(kAseUpTime);
    Register(Ase("ASE1"));
    std::vector<std::string> owners;
    RegisterLister("ShowTables",
                   [&](ExplorerHost& host, TreeNode node, const std::string& owner, const std::string&) {
                       owners.push_back(owner);
                       host.Context().ListKind = "Tables";
                       DbeResultList& list = host.ResultList(0);
                       list.Clear();
                       list.sets.push_back({{{"tablename"}, {"owner"}}, true, {}});
                       if (owner.empty() || owner == "dbo")
                           list.sets[0].rows.push_back({std::string("emp"), std::string("dbo")});
                       if (owner.empty() || owner == "app")
                           list.sets[0].rows.push_back({std::string("log"), std::string("app")});
                       host.FillResultGrid();
                       if (owner.empty() && host.Marks().RebuildMark == 0 && node) {
                           host.ClearNodeChildren(node);
                           for (const std::string& o : {"app", "dbo"})
                               host.AddNode(node, o, OwnerImage(host.Context().EnvType), "End");
                       }
                   });
    Core().BuildRootsFromDataSources();
    Open({"SYBASE", "ASE1", "Databases"});
    // The database node comes from the default list, which the stub answers with nothing: add one.
    TreeNode dbs = tree_.Find({"SYBASE", "ASE1", "Databases"});
    Core().AddNode(dbs, "pubs2", "dbgrn", "Done");
    Expand({"SYBASE", "ASE1", "Databases", "pubs2"});
    Expand({"SYBASE", "ASE1", "Databases", "pubs2", "Tables"});
    TreeNode tables = tree_.Find({"SYBASE", "ASE1", "Databases", "pubs2", "Tables"});
    EXPECT_EQ(tree_.ChildTexts(tables), (Lines{"app", "dbo"}));
    EXPECT_EQ(Core().Context().FolderCode, "GetTables");
    EXPECT_EQ(Core().Context().ObjectKind, "table");
    EXPECT_TRUE(Core().Menus().Enabled("Truncate1"));
    EXPECT_EQ(Core().Menus().Caption("Compile"), "Entity Relationship (ER)");
    EXPECT_EQ(Core().Menus().GridMenu(), "ppobj");
    EXPECT_EQ(Requests("dbedb.19").back(), "pubs2");

    Expand({"SYBASE", "ASE1", "Databases", "pubs2", "Tables", "dbo"});
    EXPECT_EQ(Core().Context().OwnerFilter, "dbo");
    EXPECT_EQ(Core().Grid().RowCount(), 2);
    EXPECT_EQ(Core().Grid().Cells(1, 1), "emp");

    // Refresh lists the owner again and adds no node.
    Core().SBRefreshClick();
    EXPECT_EQ(owners, (Lines{"", "dbo", "dbo"}));
    EXPECT_EQ(tree_.ChildTexts(tables), (Lines{"app", "dbo"}));
    EXPECT_EQ(Core().Context().FolderCode, "GetTables");
}

TEST_F(ExplorerCoreTest, AListWithoutListerEmptiesTheGrid) {
    stub_->WriteScript(kAseUpTime);
    Register(Ase("ASE1"));
    Core().BuildRootsFromDataSources();
    Open({"SYBASE", "ASE1", "Databases"});
    Core().AddNode(tree_.Find({"SYBASE", "ASE1", "Databases"}), "pubs2", "dbgrn", "Done");
    Expand({"SYBASE", "ASE1", "Databases", "pubs2"});
    Expand({"SYBASE", "ASE1", "Databases", "pubs2", "Views"});
    EXPECT_EQ(Core().Grid().RowCount(), 2);
    EXPECT_EQ(Core().Grid().Cells(0, 0), "Sr#");
    EXPECT_EQ(Core().Grid().Cells(1, 1), "");
    EXPECT_EQ(Core().CountLabel(), " Number Of Views: 0 ");
    EXPECT_TRUE(LogHas(Core().REMsg, "Info: the list ShowViews is not available"));
    EXPECT_EQ(Core().Context().ListKind, "Views");
}

TEST_F(ExplorerCoreTest, OracleSchemaFoldersAreRebuiltStorageOnce) {
    stub_->WriteScript(R"(
match any
  columns NAME VARCHAR(30) | A VARCHAR(1) | B VARCHAR(1)
  row ORCL | 1 | 1
end
)");
    FakeServer o{"ORA1", "ORACLE", "9.2"};
    o.connStr = stub_->ConnectionString("SERVER=ORA1;UID=sa;PWD=pw");
    Register(o);
    Core().BuildRootsFromDataSources();
    Open({"ORACLE", "ORA1", "Databases", "ORCL", "Schema"});
    TreeNode schema = tree_.Find({"ORACLE", "ORA1", "Databases", "ORCL", "Schema"});
    EXPECT_EQ(tree_.ChildCount(schema), 20);
    const int images = Core().Marks().ImageCounter;
    Core().TreeView1Expanding(schema);
    EXPECT_EQ(Core().Marks().ImageCounter, images + 20);
    Expand({"ORACLE", "ORA1", "Databases", "ORCL", "Storage"});
    const int after = Core().Marks().ImageCounter;
    Core().TreeView1Expanding(tree_.Find({"ORACLE", "ORA1", "Databases", "ORCL", "Storage"}));
    EXPECT_EQ(Core().Marks().ImageCounter, after);
    // Oracle sends the database request for the database node alone.
    EXPECT_EQ(Requests("dbedb.19"), (Lines{"ORCL"}));
}

TEST_F(ExplorerCoreTest, ReplicationServerFoldersComeThroughTheirInterface) {
    struct TestFolders : ReplicationFolders {
        std::vector<std::string> calls;
        bool ConnectRssd(ExplorerHost& host) override {
            calls.push_back("rssd");
            host.Context().RssdServer = "RSSD1";
            host.Context().RssdDatabase = "rs1_rssd";
            return false;
        }
        void ShowRsFolder(ExplorerHost& host, const std::string& folder, const std::string& mode) override {
            calls.push_back(folder + "/" + mode + "/" + host.Context().RsSubItem);
            host.SubItemList().Clear();
            if (folder == "Exception Log")
                for (const char* item : {"zeta", "Alpha", "mid"}) host.SubItemList().Add(item);
        }
        void DropObject(ExplorerHost&, int item) override {
            calls.push_back("drop" + std::to_string(item));
        }
    };
    auto folders = std::make_shared<TestFolders>();
    SetReplicationFolders(folders);
    FakeServer rep{"REP1", "REPSYBASE"};
    Register(rep);
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1", "Exception Log"});
    EXPECT_EQ(tree_.ChildTexts(tree_.Find({"REPSYBASE", "REP1", "Exception Log"})),
              (Lines{"Alpha", "mid", "zeta"}));
    Expand({"REPSYBASE", "REP1", "Exception Log", "mid"});
    EXPECT_EQ(Core().Context().RsExceptionItem, "mid");
    Core().SBRefreshClick();
    Core().rDropObjClick(2);
    EXPECT_EQ(folders->calls, (Lines{"rssd", "rssd", "Exception Log/Show/", "rssd",
                                     "Exception Log/Show/mid", "Exception Log/Show/mid", "drop2"}));
}

// ---------------------------------------------------------------- runners

TEST_F(ExplorerCoreTest, OdbcRunKeepsResultsOfTheOtherStatementsWhenOneFails) {
    stub_->WriteScript(R"(
match prefix select a
  columns a INT | a2 INT
  row 1 | 2
  error 42S02 208 [Sybase][ODBC Driver][Adaptive Server Enterprise]Invalid object name 'nosuch'.
  columns b VARCHAR(10) | c VARCHAR(10)
  row x^y | two\nlines
end
)");
    ExplorerCore& core = Core();
    data_.ConnStrSlot = stub_->ConnectionString("SERVER=ASE1;UID=sa;PWD=pw");
    core.Context().DbmsName = "SYBASE";
    core.SqlBuffer().Add("select a");
    core.RunDbeOdbcQuery("", 1);
    EXPECT_EQ(core.Marks().RunState, 1);
    EXPECT_TRUE(LogHas(core.REMsg, "Error-dbe2 Invalid object name 'nosuch'."));
    const std::vector<Lines> rows = ListRows(core.ResultList(1));
    ASSERT_EQ(rows.size(), 4u);
    // A "^" or a line break in a value moves no column.
    EXPECT_EQ(rows[3], (Lines{"x^y", "two\nlines"}));
    core.ResultList(0) = core.ResultList(1);
    core.FillResultGrid();
    EXPECT_EQ(core.Grid().Rows(3), (Lines{"3", "x^y", "two\nlines"}));
    EXPECT_TRUE(core.SqlBuffer().Empty());
    EXPECT_EQ(core.Marks().ColumnTitleMode, 1);
}

// On SQLite, whose driver makes each REAL of 15 digits, the run shows the double SQLite holds, under
// the query's own titles; other values as the driver gives them.
TEST_F(ExplorerCoreTest, OdbcRunOnSqliteShowsRealsAsStored) {
    const char* const driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    if (!std::filesystem::exists(driver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
    TempDir dir("velmora-dbe-sqlite-");
    const std::string conn = std::string("DRIVER=") + driver + ";Database=" + dir.path() + "/t.db;";
    {
        OdbcConnection c;
        ASSERT_TRUE(c.Connect(conn, 10).ok());
        CollectingSink sink;
        ASSERT_TRUE(c.Execute("create table f (id integer, r real)", sink).status.ok());
        ASSERT_TRUE(c.Execute("insert into f values (1, 0.1 + 0.2), (2, 'text')", sink).status.ok());
    }
    ExplorerCore& core = Core();
    core.Context().DbmsName = "SQLITE";
    data_.ConnStrSlot = conn;
    core.SqlBuffer().Add("select r, r as r from f order by id");
    core.RunDbeOdbcQuery("", 1);
    EXPECT_EQ(core.Marks().RunState, 0);
    const std::vector<Lines> rows = ListRows(core.ResultList(1));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Lines{"r", "r"}));
    EXPECT_EQ(rows[1], (Lines{"0.30000000000000004", "0.30000000000000004"}));
    EXPECT_EQ(rows[2], (Lines{"text", "text"}));
}

// A lost link ends the run: the statements after it are not sent, and one error says so.
TEST_F(ExplorerCoreTest, OdbcRunEndsAtALostLink) {
    stub_->WriteScript(R"(
match prefix select 2
  error 08S01 0 [Oracle][ODBC]Communication link failure
end
match any
  rowcount 1
end
)");
    ExplorerCore& core = Core();
    data_.ConnStrSlot = stub_->ConnectionString("SERVER=ORA1;UID=scott;PWD=pw");
    core.Context().DbmsName = "ORACLE";
    core.Context().TypePrefix = "ORA";
    for (const char* line : {"select 1 from dual;", "select 2 from dual;", "select 3 from dual;"})
        core.SqlBuffer().Add(line);
    core.RunDbeOdbcQuery("", 1);
    EXPECT_EQ(stub_->Statements(), (Lines{"select 1 from dual", "select 2 from dual"}));
    EXPECT_EQ(core.Marks().RunState, 1);
    // One lost link is one error: the driver's message with what did not run.
    EXPECT_TRUE(LogHas(core.REMsg,
                       "Error-dbe2 Communication link failure. The link to the server was lost "
                       "in batch 2 of 3. Not run: batch 3."));
    int errors = 0;
    for (const std::string& line : core.REMsg) errors += line.find("Error-dbe2") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

TEST_F(ExplorerCoreTest, OdbcRunRefusedAndInformational) {
    stub_->WriteScript(R"(
connect
  refuse PWD=wrong
  error 08001 0 [Stub]Server SYB1 not open
end
match any
  info 01000 5701 [Sybase][ODBC Driver]Changed database context to 'pubs2'.
  columns n INT
  row 7
end
)");
    ExplorerCore& core = Core();
    core.Context().DbmsName = "SYBASE";
    data_.ConnStrSlot = stub_->ConnectionString("SERVER=ASE1;UID=sa;PWD=wrong");
    core.SqlBuffer().Add("select n");
    core.RunDbeOdbcQuery("", 0);
    EXPECT_EQ(core.Marks().RunState, 1);
    EXPECT_TRUE(LogHas(core.REMsg, "Error-dbe1 Server SYB1 not open, please check login / password"));
    EXPECT_TRUE(stub_->Statements().empty());

    core.REMsg.Clear();
    data_.ConnStrSlot = stub_->ConnectionString("SERVER=ASE1;UID=sa;PWD=pw");
    core.SqlBuffer().Add("select n");
    core.Marks().RunInDatabase = 1;
    core.Context().DatabaseName = "pubs2";
    core.RunDbeOdbcQuery("", 0);
    EXPECT_EQ(core.Marks().RunState, 0);
    EXPECT_TRUE(LogHas(core.REMsg, "Info: Changed database context to 'pubs2'."));
    EXPECT_EQ(ListRows(core.ResultList(0))[1], (Lines{"         7"}));
    EXPECT_NE(stub_->ConnectionStrings().back().find(";database=pubs2"), std::string::npos);
    EXPECT_EQ(core.Marks().RunInDatabase, 0);
}

// The session was connected while SYB1's entry named oldhost: once the entry moves, the tree's next
// list reaches the new address, as the object window and the agent do (the old server still answers);
// once the entry is gone, no server is reached and the pane says why.
TEST_F(ExplorerCoreTest, AListGoesWhereTheSessionsClientEntrySaysNow) {
    stub_->WriteScript("connect\n  refuse Server=oldhost\nend\nmatch any\n  columns n INT\n  row 7\nend\n");
    ExplorerCore& core = Core();
    core.Context().DbmsName = "SYBASE";
    data_.SqlIniSlot = Path("sql.ini");
    data_.AseDriverSlot = "Adaptive Server Enterprise";
    data_.ServerTypeSlot = "SYB157";
    data_.ServerSlot = "SYB1";
    data_.LoginSlot = "sa";
    data_.PasswordSlot = "pw";
    data_.LoginFlagsSlot = "NN";
    data_.HostSlot = "oldhost";
    data_.PortSlot = "5000";
    data_.ConnStrSlot =
        "Driver={Adaptive Server "
        "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=oldhost;Port=5000;Uid=sa;Pwd=pw";
    ASSERT_TRUE(WriteTextLines(data_.SqlIniSlot, {"[SYB1]", "QUERY=TCP,newhost,5100"}).ok());
    core.SqlBuffer().Add("select n");
    core.RunDbeOdbcQuery("", 0);
    EXPECT_EQ(core.Marks().RunState, 0);
    EXPECT_EQ(
        stub_->ConnectionStrings(),
        Lines{"Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=newhost;Port=5100;Uid=sa;Pwd=pw"});
    EXPECT_EQ(ListRows(core.ResultList(0))[1], (Lines{"         7"}));

    ASSERT_TRUE(WriteTextLines(data_.SqlIniSlot, {"[SYB2]", "QUERY=TCP,newhost,5100"}).ok());
    stub_->ClearLog();
    core.REMsg.Clear();
    core.SqlBuffer().Add("select n");
    core.RunDbeOdbcQuery("", 0);
    EXPECT_EQ(core.Marks().RunState, 1);
    EXPECT_TRUE(stub_->ConnectionStrings().empty());
    EXPECT_TRUE(LogHas(core.REMsg, "Error-dbe1 Server entry missing for SYB1 in " + data_.SqlIniSlot));
}

// ---------------------------------------------------------------- client runner

class ExplorerClientTest : public CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        data_.IsqlSlot = clientstandin::ToolPath("isql");
        data_.OsqlSlot = clientstandin::ToolPath("osql");
        data_.SqlPlusSlot = clientstandin::ToolPath("sqlplus");
        ExplorerContext& ctx = Core().Context();
        ctx.Login = "sa";
        ctx.Password = "s3cret";
        ctx.ServerName = "SYB1";
        ctx.DbmsName = "SYBASE";
    }
    void TearDown() override {
        SetDefaultClientTimeout(std::chrono::seconds(3600));
        CoreFixture::TearDown();
    }
};

TEST_F(ExplorerClientTest, ErrorWordsOfTheClientFailTheRun) {
    clientstandin::StandinFixture clients(
        "[isql]\nresult name\nrow pubs2\nmsg 208 16 1 Invalid object name 'x'.\n");
    ExplorerCore& core = Core();
    core.SqlBuffer().Add("select name from x");
    core.OpenOCQry("pubs2", 1);
    EXPECT_EQ(core.Marks().RunState, 1);
    // The message comes whole: its header with the lines that say why.
    EXPECT_EQ(dialogs_.Messages().front(),
              "Error:MSG 208, LEVEL 16, STATE 1: SERVER 'SYB1', LINE 1: INVALID OBJECT NAME 'X'.");
    EXPECT_TRUE(LogHas(core.REMsg, "Error:"));
    // The password went to standard input, the script began with the database.
    const auto log = clients.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].passwordFrom, "stdin");
    EXPECT_EQ(*log[0].File("kvodbe9.sql"), (Lines{"use pubs2", "go", "select name from x"}));
    for (const std::string& a : log[0].args) EXPECT_EQ(a.find("s3cret"), std::string::npos);

    // The user messages list keeps message texts without failing.
    clients.SetScenario("[isql]\nresult id text\nrow 20001 | error: shown to users\n");
    core.Context().ListKind = "UserMessages";
    core.SqlBuffer().Clear();
    core.SqlBuffer().Add("select 1");
    core.OpenOCQry("", 1);
    EXPECT_EQ(core.Marks().RunState, 0);
    EXPECT_EQ(core.ResultList(1).lines.size(), 2u);
}

TEST_F(ExplorerClientTest, AClientThatWritesNothingOrNeverStartsFails) {
    clientstandin::StandinFixture clients("[isql]\nnooutput\n");
    ExplorerCore& core = Core();
    core.SqlBuffer().Add("select 1");
    core.OpenOCQry("", 0);
    EXPECT_EQ(core.Marks().RunState, 1);
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_EQ(dialogs_.Messages().back().rfind("Unable to Execute: ", 0), 0u) << dialogs_.Messages().back();
    data_.IsqlSlot = "/no/such/isql";
    core.SqlBuffer().Add("select 1");
    core.OpenOCQry("", 0);
    EXPECT_EQ(core.Marks().RunState, 1);
}

// A client that failed by itself gives no list: the run failed and the box shows the client's line.
TEST_F(ExplorerClientTest, AFailedClientFailsTheListWithItsOwnLine) {
    for (const clientstandin::FailingClient& c : clientstandin::FailingClients()) {
        SCOPED_TRACE(c.name);
        clientstandin::StandinFixture clients(c.scenario);
        ExplorerCore& core = Core();
        dialogs_.Reset();
        core.SqlBuffer().Clear();
        core.SqlBuffer().Add("select name from sysdatabases");
        core.OpenOCQry("", 0);
        EXPECT_EQ(core.Marks().RunState, 1);
        EXPECT_TRUE(core.ResultList(0).lines.empty());
        ASSERT_FALSE(dialogs_.Messages().empty());
        EXPECT_NE(dialogs_.Messages().back().find(c.line), std::string::npos) << dialogs_.Messages().back();
        EXPECT_NE(dialogs_.Messages().back().find(c.why), std::string::npos) << dialogs_.Messages().back();
    }
}

TEST_F(ExplorerClientTest, AHangEndsByTimeOutOrByCancel) {
    clientstandin::StandinFixture clients("[isql]\nhang\n");
    SetDefaultClientTimeout(std::chrono::seconds(1));
    ExplorerCore& core = Core();
    core.SqlBuffer().Add("select 1");
    core.OpenOCQry("", 0);
    EXPECT_EQ(core.Marks().RunState, 1);
    EXPECT_FALSE(core.Waiting());

    SetDefaultClientTimeout(std::chrono::seconds(3600));
    int pumps = 0;
    onPump_ = [&] {
        if (++pumps == 20) core.RequestCancel();
    };
    core.SqlBuffer().Add("select 1");
    core.OpenOCQry("", 0);
    EXPECT_EQ(core.Marks().RunState, 1);
}

TEST_F(ExplorerClientTest, TitleModeThreeRunsTheCallersCommand) {
    clientstandin::StandinFixture clients("[isql]\nresult v\nrow 1\n");
    ExplorerCore& core = Core();
    core.ClientCommandLine = ClientInvocation{
        clientstandin::ToolPath("isql"), {"-Urs", "-SRS1", "-ikvodbe9.sql", "-okvodbe9.sql.out"}, "pw\n"};
    core.Marks().ColumnTitleMode = 3;
    core.SqlBuffer().Add("admin who");
    core.OpenOCQry("", 0);
    EXPECT_EQ(core.Marks().RunState, 0);
    const auto log = clients.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].args, (Lines{"-Urs", "-SRS1", "-ikvodbe9.sql", "-okvodbe9.sql.out"}));
    // A one-line buffer is sent without "go" in mode 3 as in the others.
    EXPECT_EQ(*log[0].File("kvodbe9.sql"), (Lines{"admin who"}));
    EXPECT_EQ(core.Marks().ColumnTitleMode, 1);
}

// ---------------------------------------------------------------- actions

class ExplorerActionsTest : public ExplorerCoreTest {
  protected:
    void SetUp() override {
        ExplorerCoreTest::SetUp();
        ExplorerContext& ctx = Core().Context();
        ctx.TypePrefix = "SYB";
        ctx.OpenDsn = "ASE1";
        ctx.DatabaseName = "pubs2";
        ctx.Login = "sa";
        ctx.Password = "secret";
        ctx.ServerVersion = "157";
        // The previous request is taken as soon as the main window sees its word.
        onPump_ = [this] {
            while (!data_.CommandSlot.Empty()) {
                words_.push_back(data_.CommandSlot.Take());
                if (takeRequests_) {
                    std::string text;
                    if (ReadFileText(Path("popup9"), text).ok()) taken_.push_back(text);
                    DeleteFileIfExists(Path("popup9"));
                }
            }
        };
    }
    void Rows(const std::vector<Lines>& rows) {
        StringGrid& g = Core().Grid();
        g.SetColCount(static_cast<int>(rows[0].size()));
        g.SetRowCount(static_cast<int>(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r) g.SetRows(static_cast<int>(r), rows[r]);
    }
    void Select(std::initializer_list<int> rows) {
        Core().Cells.ClearCells();
        for (int r : rows) Core().Cells.AddCell(1, r);
    }
    Lines Request() {
        std::vector<std::string> lines;
        ReadTextLines(Path("popup9"), lines);
        return lines;
    }
    std::vector<std::string> words_;
    std::vector<std::string> taken_;
    bool takeRequests_ = false;
};

TEST_F(ExplorerActionsTest, DropOfThreeLoginsIsOneRequestOfThreeBlocks) {
    Rows({{"Sr#", "name", "x"}, {"1", "joe ", "a"}, {"2", "ann", "b"}, {"3", "bob", "c"}});
    Core().Context().ObjectKind = "user";
    Select({3, 1, 2});
    Core().droploginClick();
    Pump();
    const Lines req = Request();
    ASSERT_EQ(req.size(), 33u);
    EXPECT_EQ(req[0], "droplogin");
    EXPECT_EQ(req[1], "joe");
    EXPECT_EQ(req[12], "ann");
    EXPECT_EQ(req[23], "bob");
    // No password travels in the request.
    EXPECT_EQ(req[7], "");
    EXPECT_EQ(req[9], "sa");
    EXPECT_EQ(req[10], "157");
    EXPECT_EQ(words_, (Lines{"ShowPopup"}));
    EXPECT_EQ(ModeOf(Path("popup9")), 0600);
}

TEST_F(ExplorerActionsTest, TriggerStateDecidesOnlyEnableDisable) {
    Rows({{"Sr#", "name", "owner", "table", "x", "state"},
          {"1", "t1", "dbo", "emp", "", "ENABLED"},
          {"2", "t2", "dbo", "dept", "", "disabled"}});
    Core().Context().ObjectKind = "trigger";
    Core().Menus().SetCaption("Truncate1", "Enable/Disable");
    Select({1, 2});
    Core().Truncate1Click();
    Lines req = Request();
    ASSERT_EQ(req.size(), 22u);
    EXPECT_EQ(req[0], "disabletrigger");
    EXPECT_EQ(req[3], "emp");
    EXPECT_EQ(req[11], "enabletrigger");
    EXPECT_EQ(req[14], "dept");

    // Drop of a trigger stays a drop, whatever the last Enable/Disable left in ActionRow.
    takeRequests_ = true;
    Pump();
    Select({1});
    Core().dropobjClick();
    req = Request();
    EXPECT_EQ(req[0], "dropobj");
    Pump();
    Core().Context().GridRow = 2;
    Core().renameobjClick();
    EXPECT_EQ(Request()[0], "renameobj");
}

TEST_F(ExplorerActionsTest, MultiRowDropTakesEachRowsTable) {
    Rows({{"Sr#", "name", "owner", "table", "x"},
          {"1", "ix1", "dbo", "emp", ""},
          {"2", "ix2", "dbo", "dept", ""}});
    Core().Context().ObjectKind = "index";
    Core().Context().GridRow = 2;
    Select({1, 2});
    Core().dropobjClick();
    const Lines req = Request();
    EXPECT_EQ(req[3], "emp");
    EXPECT_EQ(req[14], "dept");
}

TEST_F(ExplorerActionsTest, LockStateAndOpen) {
    Core().Context().TypePrefix = "ORA";
    // The state column the Oracle users list names: account_status.
    Core().Context().Columns = FindFolderList("ShowOraUsersDba", "ORA", 102)->columns;
    Rows({{"Sr#", "name", "x", "y", "status"}, {"1", "SCOTT", "", "", "EXPIRED & LOCKED"}});
    Select({1});
    Core().LockUnlockClick();
    EXPECT_EQ(Request()[2], "LOCKED");
    // Expired but open: it is locked, not unlocked.
    takeRequests_ = true;
    Pump();
    Rows({{"Sr#", "name", "x", "y", "status"}, {"1", "SCOTT", "", "", "EXPIRED"}});
    Select({1});
    Core().LockUnlockClick();
    EXPECT_EQ(Request()[2], "UNLOCKED");
    takeRequests_ = false;

    takeRequests_ = true;
    Pump();
    Core().Context().TypePrefix = "SQL";
    Core().Context().DatabaseName = "sales";
    Rows({{"Sr#", "name", "owner"}, {"1", "orders", "dbo"}});
    Core().Context().GridRow = 1;
    Core().TBLOpenClick();
    Lines req = Request();
    EXPECT_EQ(req[0], "open");
    EXPECT_EQ(req[1], "dbo.[orders]");
    EXPECT_EQ(req[2], "sales");
}

// Every object action of the grid menus: the request's word, name, owner and parent by the grid
// columns each one reads.
TEST_F(ExplorerActionsTest, TheRequestOfEveryActionWord) {
    takeRequests_ = true;
    Rows({{"Sr#", "c1", "c2", "c3", "c4", "c5", "c6", "c7"},
          {"1", "n1 ", "o2", "p3", "x4", "s5", "s6", "s7"}});
    using Click = void (ExplorerCore::*)();
    struct Case {
        Click click;
        std::string type, kind, caption;  // the caption the item "map1" or "Truncate1" shows
        Lines request;                    // word, name, owner, parent
    } cases[] = {
        {&ExplorerCore::renamedbClick, "SYB", "", "", {"renamedb", "n1", "o2", "p3"}},
        {&ExplorerCore::setonlineClick, "SYB", "", "", {"setonline", "n1", "s7", "p3"}},
        {&ExplorerCore::setonlineClick, "SQL", "", "", {"setonline", "n1", "s6", "p3"}},
        {&ExplorerCore::dropdbClick, "SYB", "", "", {"dropdb", "n1", "o2", "p3"}},
        {&ExplorerCore::ChangeOwnerClick, "SYB", "", "", {"changedbowner", "n1", "p3", "p3"}},
        {&ExplorerCore::changepassClick, "ORA", "", "", {"changepassword", "n1", "o2", "p3"}},
        {&ExplorerCore::chgdflttsClick, "ORA", "", "", {"changedefaulttablespace", "n1", "o2", "p3"}},
        {&ExplorerCore::chgtmptsClick, "ORA", "", "", {"changetemptablespace", "n1", "p3", "p3"}},
        {&ExplorerCore::renameobjClick, "SYB", "table", "", {"renameobj", "n1", "o2", "p3"}},
        {&ExplorerCore::map1Click, "SYB", "user", "Map Userid", {"map", "n1", "o2", "p3"}},
        {&ExplorerCore::map1Click, "SYB", "table", "Dependency", {"depends", "n1", "o2", "p3"}},
        {&ExplorerCore::TBLOpenClick, "SYB", "table", "", {"open", "o2.n1", "pubs2", "p3"}},
        {&ExplorerCore::dropobjClick, "SYB", "table", "", {"dropobj", "n1", "o2", "p3"}},
        {&ExplorerCore::dropdevClick, "SYB", "", "", {"dropdev", "n1", "o2", "p3"}},
        {&ExplorerCore::droploginClick, "SYB", "", "", {"droplogin", "n1", "o2", "p3"}},
        // No state column named: the login is taken as unlocked.
        {&ExplorerCore::LockUnlockClick, "SYB", "", "", {"lockunlock", "n1", "UNLOCKED", "p3"}},
        {&ExplorerCore::Truncate1Click, "SYB", "table", "Truncate", {"truncate", "n1", "o2", "p3"}},
        {&ExplorerCore::Truncate1Click, "SYB", "procedure", "Execute", {"execute", "n1", "o2", "p3"}},
        {&ExplorerCore::Truncate1Click,
         "SYB",
         "trigger",
         "Enable/Disable",
         {"enabletrigger", "n1", "o2", "p3"}},
        {&ExplorerCore::Truncate1Click, "SYB", "default", "Truncate", {"truncate", "n1", "o2", "xxx"}},
    };
    for (const Case& c : cases) {
        ExplorerContext& ctx = Core().Context();
        ctx.TypePrefix = c.type;
        ctx.ObjectKind = c.kind;
        ctx.GridRow = 1;
        ctx.ObjectOwner = "before";
        if (!c.caption.empty()) {
            Core().Menus().SetCaption("map1", c.caption);
            Core().Menus().SetCaption("Truncate1", c.caption);
        }
        Select({1});
        (Core().*c.click)();
        const Lines req = Request();
        ASSERT_EQ(req.size(), 11u) << c.request[0];
        EXPECT_EQ(Lines(req.begin(), req.begin() + 4), c.request) << c.request[0];
        EXPECT_EQ(req[4], c.type);
        EXPECT_EQ(req[7], "") << "no password in the request";
        EXPECT_EQ(req[8], c.kind);
        Pump();
        EXPECT_FALSE(FileExists(Path("popup9")));
    }
    EXPECT_EQ(words_, Lines(std::size(cases), "ShowPopup"));
}

// SQL Server lists a login's state as a flag, is_disabled (column 4), from 2005, as the status word
// (column 4) on 2000 and as the denylogin flag (column 7) before: the column the logins list of the
// version names. The request carries the state and the object action window turns it into the
// opposite statement.
TEST_F(ExplorerActionsTest, SqlServerLockStateComesFromTheFlagOfTheVersion) {
    takeRequests_ = true;
    Core().Context().TypePrefix = "SQL";
    struct Case {
        std::string version;
        Lines row;
        std::string state;
        Lines statements;
    } cases[] = {
        {"20050",
         {"1", "joe", "master", "SQL_LOGIN", "1", "2020-01-01", "2020-01-02"},
         "LOCKED",
         {"ALTER LOGIN joe ENABLE", "go"}},
        {"20080",
         {"1", "joe", "master", "SQL_LOGIN", "0", "2020-01-01", "2020-01-02"},
         "UNLOCKED",
         {"ALTER LOGIN joe DISABLE", "go"}},
        {"20050",
         {"1", "my login", "master", "SQL_LOGIN", "0", "2020-01-01", "2020-01-02"},
         "UNLOCKED",
         {"ALTER LOGIN [my login] DISABLE", "go"}},
        {"70",
         {"1", "joe", "joe", "master", "1999-01-01", "0", "0", "1"},
         "LOCKED",
         {"exec sp_grantlogin N'joe'", "go"}},
        {"70",
         {"1", "joe", "joe", "master", "1999-01-01", "0", "0", "0"},
         "UNLOCKED",
         {"exec sp_denylogin N'joe'", "go"}},
        {"20000",
         {"1", "o'neil", "o'neil", "master", "UnLocked", "2001-01-01", "0", "1"},
         "UNLOCKED",
         {"exec sp_denylogin N'o''neil'", "go"}},
        {"20000",
         {"1", "joe", "joe", "master", "Locked", "2001-01-01", "0", "0"},
         "LOCKED",
         {"exec sp_grantlogin N'joe'", "go"}},
    };
    for (const Case& c : cases) {
        Lines titles{"Sr#"};
        for (size_t i = 1; i < c.row.size(); ++i) titles.push_back("c" + std::to_string(i));
        Rows({titles, c.row});
        Core().Context().ServerVersion = c.version;
        Core().Context().Columns = FindFolderList("ShowLogins", "SQL", std::stoi(c.version))->columns;
        Select({1});
        Core().LockUnlockClick();
        const Lines req = Request();
        ASSERT_EQ(req.size(), 11u) << c.version;
        EXPECT_EQ(req[0], "lockunlock");
        EXPECT_EQ(req[2], c.state) << c.version << " " << c.row[1];
        const std::vector<PopupRecord> records = ReadPopupRecords(req);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(RecordStatements(records[0]).lines, c.statements) << c.version << " " << c.row[1];
        Pump();
    }
}

TEST_F(ExplorerActionsTest, ASecondRequestWaitsUntilTheFirstIsTaken) {
    Rows({{"Sr#", "name", "owner"}, {"1", "pubs2", "sa"}, {"2", "tempdb", "sa"}});
    Core().Context().GridRow = 1;
    Core().dropdbClick();
    int pumps = 0;
    // The main window takes the first request after a few ticks.
    onPump_ = [&] {
        if (++pumps == 3) {
            std::string text;
            ReadFileText(Path("popup9"), text);
            taken_.push_back(text);
            DeleteFileIfExists(Path("popup9"));
        }
    };
    Core().Context().GridRow = 2;
    Core().dropdbClick();
    ASSERT_EQ(taken_.size(), 1u);
    EXPECT_EQ(SplitTextLines(taken_[0])[1], "pubs2");
    EXPECT_EQ(Request()[1], "tempdb");
    EXPECT_EQ(data_.CommandSlot.Count(), 2);
}

// A pick is what its row names. A Refresh that lists a new database above the one picked moves its
// row: Drop still names the database picked, a multi-row action the rows picked; a database gone
// from the list leaves nothing picked, and another list keeps no pick of the last one.
TEST_F(ExplorerActionsTest, APickFollowsWhatItNamesThroughARefresh) {
    stub_->WriteScript(kAseUpTime);
    Register(Ase("ASE1"));
    std::vector<Lines> listed = {{"master", "sa"}, {"pubs2", "sa"}, {"sales", "app"}};
    RegisterLister("ShowDatabases", [&](ExplorerHost& host, TreeNode, const std::string&, const std::string&) {
        host.Context().ListKind = "Databases";
        DbeResultList& list = host.ResultList(0);
        list.Clear();
        list.sets.push_back({{{"name"}, {"owner"}}, true, {}});
        for (const Lines& r : listed) list.sets[0].rows.push_back({r[0], r[1]});
        host.FillResultGrid();
    });
    Core().BuildRootsFromDataSources();
    Open({"SYBASE", "ASE1", "Databases"});
    ASSERT_EQ(Core().Grid().Cells(1, 3), "sales");
    Core().SG1SelectCell(1, 3);
    Select({2, 3});
    listed.insert(listed.begin() + 2, {"qa_copy", "app"});
    Core().SBRefreshClick();
    ASSERT_EQ(Core().Grid().Cells(1, 3), "qa_copy");
    EXPECT_EQ(Core().Context().GridRow, 4);
    EXPECT_EQ(CollectSelectedRows(Core().Cells).Lines(), (Lines{"2", "4"}));
    Core().dropdbClick();
    EXPECT_EQ(Request()[1], "sales");
    Pump();

    listed.erase(listed.begin() + 3);
    Core().SBRefreshClick();
    EXPECT_EQ(Core().Context().GridRow, 0);
    EXPECT_FALSE(Core().ObjectRowChosen());
    EXPECT_EQ(CollectSelectedRows(Core().Cells).Lines(), (Lines{"2"}));

    // The server is gone: no count is claimed, and nothing of the list stays picked.
    Core().SG1SelectCell(1, 2);
    RegisterLister("ShowDatabases", [](ExplorerHost& host, TreeNode, const std::string&, const std::string&) {
        host.SqlBuffer().Add("select name from master..sysdatabases");
        RunFolderList(host, "Databases");
    });
    stub_->WriteScript("connect\n  refuse\n  error 08001 0 [Stub]Server is not answering.\nend\n");
    Core().SBRefreshClick();
    EXPECT_EQ(Core().CountLabel(), "Refresh failed");
    EXPECT_EQ(Core().Context().GridRow, 0);
    EXPECT_TRUE(CollectSelectedRows(Core().Cells).Empty());
}

TEST_F(ExplorerActionsTest, ARequestNeverTakenStopsTheNextOne) {
    core_.reset();
    switchTimeout_ = std::chrono::milliseconds(20);
    ASSERT_TRUE(WriteTextLines(Path("popup9"), {"dropdb", "tempdb"}).ok());
    Rows({{"Sr#", "name", "owner"}, {"1", "master", "sa"}});
    Core().Context().GridRow = 1;
    Core().dropdbClick();
    EXPECT_EQ(Request()[1], "tempdb");
    EXPECT_TRUE(LogHas(Core().REMsg, "the previous request popup9 has not been taken"));
    EXPECT_TRUE(data_.CommandSlot.Empty());
}

TEST_F(ExplorerActionsTest, CompileRunsAndRelistsCompileAllReadsTheGrid) {
    stub_->WriteScript("match any\nend\n");
    FakeServer o{"ORA1", "ORACLE", "9.2"};
    o.connStr = stub_->ConnectionString("SERVER=ORA1;UID=sa;PWD=pw");
    Register(o);
    ExplorerContext& ctx = Core().Context();
    ctx.DsnName = "ORA1";
    ctx.TypePrefix = "ORA";
    ctx.ObjectKind = "package body";
    std::vector<std::string> relisted;
    RegisterLister("ShowOraObjects",
                   [&](ExplorerHost& host, TreeNode, const std::string&, const std::string& word) {
                       relisted.push_back(word + "/" + host.Marks().OraOwnerNodes);
                   });
    Rows({{"Sr#", "OBJECT_NAME", "OWNER", "STATUS"},
          {"1", "PKG", "APP", "INVALID"},
          {"2", "OK1", "APP", "VALID"},
          {"3", "Pkg2", "APP", "invalid"}});
    Core().Menus().SetCaption("Compile", "Compile");
    ctx.GridRow = 1;
    Core().CompileClick();
    EXPECT_EQ(stub_->Statements(), (Lines{"ALTER PACKAGE APP.PKG COMPILE BODY"}));
    EXPECT_EQ(relisted, (Lines{"package body/T"}));

    stub_->ClearLog();
    // The busy indicator's stop has emptied result list 0; the grid still holds the rows.
    Core().DbeEnableDisable("D");
    Core().CompileAllClick();
    EXPECT_EQ(stub_->Statements(),
              (Lines{"ALTER PACKAGE APP.PKG COMPILE BODY", "ALTER PACKAGE APP.\"Pkg2\" COMPILE BODY"}));
}

TEST_F(ExplorerActionsTest, EntityRelationshipRequest) {
    Rows({{"Sr#", "name", "owner"}, {"1", "emp", "dbo"}});
    Core().Context().ObjectKind = "table";
    Core().Context().GridRow = 1;
    Core().Menus().SetCaption("Compile", "Entity Relationship (ER)");
    Core().CompileClick();
    Lines erd;
    ReadTextLines(Path("erd.txt"), erd);
    EXPECT_EQ(erd, (Lines{"dbo", "emp", "U"}));
    Pump();
    EXPECT_EQ(words_, (Lines{"ShowERD"}));
}

TEST_F(ExplorerActionsTest, ExtractHandsEachSelectedRowToTheExtractorOfItsKind) {
    stub_->WriteScript(R"(
match prefix select a
  columns a VARCHAR(10)
  row one
end
match prefix select b
  columns b VARCHAR(10)
  row two
end
)");
    Register(Ase("ASE1"));
    MakeCurrent("ASE1");
    Core().Context().DsnName = "ASE1";
    Core().Context().OpenDsn = "ASE1";
    Core().Context().DbmsName = "SYBASE";
    std::vector<int> rows;
    RegisterExtractor("SYB", [&](ExplorerHost& host, int row, StringList& script) {
        rows.push_back(row);
        ExplorerDdlHost ddl(host, script);
        const DdlResult r = ddl.Run({"select a", "go", "select b", "GO"}, "pubs2");
        ASSERT_TRUE(r.status.ok());
        ASSERT_EQ(r.resultSets.size(), 2u);
        ddl.Write("-- " + *r.resultSets[0][0][0] + " " + *r.resultSets[1][0][0] + " row " +
                  std::to_string(row));
    });
    Rows({{"Sr#", "name"}, {"1", "a"}, {"2", "b"}, {"3", "c"}});
    Select({3, 1});
    // SQL Server shares the ASE extractor.
    Core().Context().TypePrefix = "SQL";
    Core().SBExtractClick();
    EXPECT_EQ(rows, (std::vector<int>{1, 3}));
    Lines report;
    ASSERT_TRUE(ReadTextLines(Path("report9.sql"), report).ok());
    EXPECT_EQ(report, (Lines{"-- one two row 1", "-- one two row 3"}));
    Pump();
    EXPECT_EQ(words_, (Lines{"ShowRunSql"}));
    EXPECT_NE(stub_->ConnectionStrings().back().find("database=pubs2"), std::string::npos);

    // A double-click on a row shows its script in place of the grid.
    Core().Context().GridRow = 2;
    Core().Context().ListKind = "Procedures";
    Select({2});
    Core().SG1DblClick();
    EXPECT_EQ(Core().Pane, ExplorerPane::Memo);
    EXPECT_EQ(Core().Memo1.Lines(), (Lines{"-- one two row 2"}));

    // A kind without an extractor says so and sends nothing.
    Core().Context().TypePrefix = "ORA";
    Core().SBExtractClick();
    EXPECT_TRUE(LogHas(Core().REMsg, "cannot be extracted yet"));
}

TEST_F(ExplorerActionsTest, GridSelectionHandlersKeepTheCellList) {
    ExplorerCore& core = Core();
    Rows({{"Sr#", "a", "b"}, {"1", "x", "y"}, {"2", "x", "y"}, {"3", "x", "y"}});
    core.SG1MouseDown(true, false, 1, 1, 1, 1, 2, 1);
    core.SG1MouseUp(true, false, 1, 1, 2, 1);
    core.SG1MouseDown(true, true, 1, 3, 1, 3, 2, 3);
    core.SG1MouseUp(true, true, 1, 3, 2, 3);
    EXPECT_EQ(CollectSelectedRows(core.Cells).Lines(), (Lines{"1", "3"}));
    // Ctrl+click on a listed row takes it out again.
    core.SG1MouseDown(true, true, 2, 1, 1, 1, 2, 1);
    EXPECT_EQ(CollectSelectedRows(core.Cells).Lines(), (Lines{"3"}));
    // A plain click starts over with the grid's selection.
    core.SG1MouseDown(true, false, 1, 2, 1, 2, 2, 2);
    core.SG1MouseUp(true, false, 1, 2, 2, 2);
    EXPECT_EQ(CollectSelectedRows(core.Cells).Lines(), (Lines{"2"}));
    core.SG1MouseDown(false, false, 1, 0, 1, 2, 2, 2);
    EXPECT_EQ(core.Grid().FixedRows(), 0);
    core.SG1MouseMove(2);
    EXPECT_EQ(core.Grid().FixedRows(), 1);
    // A title sort moves other objects into the selected rows: the selection goes.
    core.SG1SelectCell(1, 0);
    core.SG1DblClick();
    EXPECT_TRUE(CollectSelectedRows(core.Cells).Empty());
}

TEST_F(ExplorerActionsTest, HelpAndActivation) {
    Core().SBHelpClick();
    Lines help;
    ReadTextLines(Path("help9.txt"), help);
    EXPECT_EQ(help, (Lines{"DBMS", "DBExplore"}));
    EXPECT_EQ(data_.CommandSlot.Take(), "ShowHelp");

    // Activation takes the notice, and only the notice.
    Register({"S1", "SYBASE"});
    params_.MModule = StringList{"ORACLE", "SYBASE", "SQLSERVER", "REPSYBASE"};
    params_.MMisc = StringList{"redsn91.txt"};
    Core().FormActivate();
    EXPECT_EQ(tree_.RootCount(), 1);
    EXPECT_EQ(Core().Marks().RebuildRequest, 9);
    params_.MMisc = StringList{"FMain", "ASE2", "SYBASE", "DEV", "sa"};
    Core().FormActivate();
    EXPECT_EQ(params_.MMisc.Count(), 5);
}

}  // namespace
