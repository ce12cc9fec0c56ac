#include "session/connect.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/kvo/kvorunner.h"
#include "common/kvo/recordfile.h"
#include "common/session/datasourceentry.h"
#include "common/session/password.h"
#include "common/session/serverversion.h"
#include "common/session/sessioncopy.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "session/datasources.h"
#include "tests/common/session/scrambled.h"
#include "tests/session/recordingsink.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/kvodsns.h"
#include "tests/support/kvorun.h"
#include "tests/support/odbcstub/asescript.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"
#include "tests/support/versionstatements.h"

namespace {

std::vector<std::string> Lines(const StringList& list) { return list.Lines(); }

class ConnectTest : public ::testing::Test {
  protected:
    ConnectTest() : ctx{data, params, session, runner, sink} {
        params.MDataSrc.Clear();
        data.AseDriverSlot = "Adaptive Server Enterprise";
        data.MssDriverSlot = "SQL Server";
        data.OraDriverSlot = "Oracle in XE";
        data.IsqlSlot = "/opt/sybase/bin/isql";
        data.OsqlSlot = "/opt/mssql/bin/osql";
        data.SqlPlusSlot = "/opt/oracle/bin/sqlplus";
        data.LoginTimeout = 30;
        session.SelectedWindowKey = "DBExplore1";
    }
    void Register(const DataSourceEntry& e) { AppendDataSourceEntry(params.MDataSrc, e); }

    TFData data;
    TFParams params;
    MainSession session;
    DefaultQueryRunner runner;
    RecordingSink sink;
    SessionContext ctx;
};

const std::string kSybaseScript = odbcstub::AseScript(
    {.version = "Adaptive Server Enterprise/12.5.4/EBF 13382/P/Sun_svr4/OS 5.8/ase1254/2006/64-bit",
     .versionType = "CHAR",
     .databases = {"master", "pubs2"}});

DataSourceEntry SybaseEntry(const std::string& name, const std::string& login = "sa") {
    return {"SYB1", name + "_DSN", login, "pw", "PROD", "Y", "Y", "NN", "SYBASE", "12.5", "host1", "5000"};
}

}  // namespace

TEST(VersionText, CutByServerGroup) {
    struct Case {
        const char* group;
        const char* line;
        const char* version;
    } cases[] = {
        {"SQLSERVER", "Microsoft SQL Server  2000 - 8.00.2039 (Intel X86)", " 2000"},
        {"SQLSERVER", "Microsoft SQL Server 2005 - 9.00.1399.06 (Intel X86)", "2005 "},
        {"SYBASE", "Adaptive Server Enterprise/12.5.4/EBF 13382/P", "12.5.4"},
        {"ORACLE", "Oracle Database 10g Express Edition Release 10.2.0.1.0 - Product", "10.2.0."},
        {"REPSYBASE", "Replication Server/15.0.1/P/Sun_svr4", "15.0.1"},
    };
    for (const Case& c : cases) {
        auto v = ParseVersionText(c.group, c.line);
        ASSERT_TRUE(v.has_value()) << c.line;
        EXPECT_EQ(*v, c.version);
    }
    EXPECT_FALSE(ParseVersionText("ORACLE", "no marker here").has_value());
    EXPECT_FALSE(ParseVersionText("SYBASE", "").has_value());
}

TEST(RoleAndDatabaseQueries, PerServerKind) {
    EXPECT_EQ(Lines(UserRoleQuery("ORA", 92, "system")),
              (std::vector<std::string>{"select granted_role from user_role_privs",
                                        "where granted_role = 'DBA' and username in ('SYS','SYSTEM');"}));
    EXPECT_EQ(
        Lines(UserRoleQuery("ORA", 81, "scott")),
        (std::vector<std::string>{"select granted_role from user_role_privs", "where username ='SCOTT';"}));
    EXPECT_EQ(Lines(UserRoleQuery("ORA", 102, "o'hara")),
              (std::vector<std::string>{"select granted_role from user_role_privs",
                                        "where granted_role = 'DBA' and username ='O''HARA';"}));
    EXPECT_EQ(Lines(UserRoleQuery("SQL", 20000, "SA")),
              (std::vector<std::string>{"select distinct convert(nvarchar(128),user_name(groupuid))",
                                        "from sysmembers", "where memberuid = user_id('dbo')"}));
    EXPECT_EQ(Lines(UserRoleQuery("SQL", 80, "bob")).back(), "where memberuid = user_id('bob')");
    StringList modern = UserRoleQuery("SQL", 20050, "bob");
    ASSERT_EQ(modern.Count(), 7);
    EXPECT_EQ(modern[0], "SELECT SDPS.name AS [Database Role] ");
    EXPECT_EQ(modern[1], "FROM sys.database_principals SDP    ");
    EXPECT_EQ(modern[6], "and SDP.name = 'bob'");
    EXPECT_TRUE(UserRoleQuery("REP", 150, "sa").Empty());

    EXPECT_EQ(Lines(DefaultDatabaseQuery("SYB", "o'k", "", "")),
              (std::vector<std::string>{"select convert(varchar(255),dbname) from master..syslogins",
                                        "where name = 'o''k'"}));
    EXPECT_EQ(Lines(DefaultDatabaseQuery("ORA", "scott", " CONNECT DBA", "x")),
              std::vector<std::string>{"select name from v$DATABASE"});
    EXPECT_EQ(Lines(DefaultDatabaseQuery("ORA", "scott", " CONNECT DBAX", "ora'1")),
              std::vector<std::string>{"select 'ora''1' from dual ;"});
    EXPECT_TRUE(DefaultDatabaseQuery("REP", "sa", "", "").Empty());
}

TEST(DatabaseBox, StatusBitsMarkDatabasesThatAreNotOnline) {
    EXPECT_TRUE(DatabaseOffline("256", "0"));
    EXPECT_TRUE(DatabaseOffline("36", "0"));  // loading (32) with another bit
    EXPECT_TRUE(DatabaseOffline("0", "16"));
    EXPECT_FALSE(DatabaseOffline("0", "64"));
    EXPECT_FALSE(DatabaseOffline("12", "0"));
    EXPECT_FALSE(DatabaseOffline("", "x"));
    StringList rows{"master ~0~0", "pubs2~256~0", "tempdb~36~0", "sybsys~0~64"};
    EXPECT_EQ(DatabaseBoxItems(rows),
              (std::vector<std::string>{"master", "??pubs2", "??tempdb", "sybsys"}));
}

TEST_F(ConnectTest, AseEntryConnectsReadsVersionDatabaseListAndRoles) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kSybaseScript);
    Register(SybaseEntry("syb1"));
    session.LoginDone = true;

    ToolbarUpdate u = ChooseDataSource(ctx, "syb1", "master");

    EXPECT_EQ(stub.ConnectionStrings().front(),
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=host1;Port=5000;Uid=sa;Pwd=pw");
    EXPECT_EQ(stub.Statements(),
              (std::vector<std::string>{versionstatements::kAse,
                                        "select convert(varchar(255),dbname) from master..syslogins\r\n"
                                        "where name = 'sa'",
                                        "select convert(varchar(255),name) from master..sysdatabases",
                                        "select show_role()"}));
    EXPECT_EQ(data.ServerVersionSlot, "125");
    EXPECT_EQ(data.ServerTypeSlot, "SYB125");
    EXPECT_EQ(data.DatabaseSlot, "pubs2");
    EXPECT_EQ(data.RoleSlot, " SA_ROLE SSO_ROLE");
    EXPECT_EQ(data.WindowRoleSlot, " SA_ROLE SSO_ROLE");
    EXPECT_EQ(data.SwitchStateSlot, "Y");
    EXPECT_EQ(data.DsnKeySlot, "syb1_DSN");
    EXPECT_EQ(data.EConfirm, "Y");
    EXPECT_EQ(data.ClientCmdSlot, "/opt/sybase/bin/isql -Usa -SSYB1 -X -Ppw");
    EXPECT_NE(data.ConnResultSlot, "Err");
    EXPECT_EQ(session.ConnectedDsnName, "syb1");
    EXPECT_EQ(session.ClientToolPath, "/opt/sybase/bin/isql");
    ASSERT_TRUE(session.Blocks.Has("DBExplore1"));
    EXPECT_EQ((*session.Blocks.Find("DBExplore1"))[BlockItem::Database], "pubs2");

    ASSERT_TRUE(u.databaseItems.has_value());
    EXPECT_EQ(*u.databaseItems, (std::vector<std::string>{"master", "pubs2"}));
    EXPECT_EQ(u.databaseText, "pubs2");
    EXPECT_EQ(u.databaseEnabled, true);
    EXPECT_EQ(u.dumpLoadCaption, "Dump Load *");
    EXPECT_EQ(u.dbOptionEnabled, true);
    EXPECT_EQ(u.connectedCaption, "Connected as < sa >");
    EXPECT_EQ(u.relabelWindow, "DBExplore1");
    EXPECT_TRUE(u.enableServerMenus);
    EXPECT_TRUE(u.repaintDataSource);
    EXPECT_TRUE(u.timerOn);
    EXPECT_TRUE(u.commandFile.empty());
    EXPECT_EQ(sink.lines,
              (std::vector<std::string>{"Connecting To syb1", "InfoDataSource syb1 Connected as < sa >",
                                        "User < sa > connected with role :  SA_ROLE SSO_ROLE"}));

    // The data source that is already current: nothing at all.
    stub.ClearLog();
    sink.lines.clear();
    ChooseDataSource(ctx, " syb1 ", "");
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_TRUE(stub.Log().empty());
}

// The DBA moved SYB1 in its client entry after registering it: the session reaches it where the
// entry says now; an entry taken out of the file connects nowhere, and says why.
TEST_F(ConnectTest, TheSessionReachesTheServerWhereItsClientEntrySaysNow) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kSybaseScript);
    TempDir dir("velmora-entry-");
    data.SqlIniSlot = dir.path() + "/sql.ini";
    ASSERT_TRUE(WriteTextLines(data.SqlIniSlot, {"[SYB1]", "MASTER=TCP,newhost,5100", "QUERY=TCP,newhost,5100"}).ok());
    Register(SybaseEntry("syb1"));
    session.LoginDone = true;
    ChooseDataSource(ctx, "syb1", "master");
    ASSERT_FALSE(stub.ConnectionStrings().empty());
    EXPECT_EQ(stub.ConnectionStrings().front(),
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=newhost;Port=5100;Uid=sa;Pwd=pw");
    EXPECT_EQ(data.HostSlot, "newhost");
    EXPECT_EQ(data.PortSlot, "5100");

    ASSERT_TRUE(WriteTextLines(data.SqlIniSlot, {"[SYB2]", "QUERY=TCP,other,5000"}).ok());
    Register(SybaseEntry("gone"));
    stub.ClearLog();
    sink.lines.clear();
    ChooseDataSource(ctx, "gone", "master");
    EXPECT_TRUE(stub.ConnectionStrings().empty());
    bool said = false;
    for (const std::string& l : sink.batch)
        said = said || l.find("Server entry missing for SYB1 in " + data.SqlIniSlot) != std::string::npos;
    EXPECT_TRUE(said) << ::testing::PrintToString(sink.batch);
}

TEST_F(ConnectTest, SqlServer2005TrustedNamedInstance) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(R"(
match prefix select 'version'
  columns CHAR(90)
  row Microsoft SQL Server 2005 - 9.00.1399.06 (Intel X86)
end
match prefix select convert(nvarchar(128),dbname)
  columns VARCHAR(60)
  row master
end
match prefix select convert(nvarchar(128),name)
  columns VARCHAR(30)
  row master
  row model
end
match prefix SELECT SDPS.name
  columns VARCHAR(30)
  row db_owner
  row \N
end
)");
    Register({"MSS1", "mss_DSN", "sa", "pw", "DEV", "Y", "N", "LY", "SQLSERVER", "2005", "host1", "1433"});
    ToolbarUpdate u = ChooseDataSource(ctx, "mss", "");
    EXPECT_EQ(stub.ConnectionStrings().front(),
              "Driver={SQL Server};TDS_Version=7.2;Server=host1\\MSS1;trusted_connection=yes");
    EXPECT_EQ(data.ServerVersionSlot, "20050");
    EXPECT_EQ(data.ClientCmdSlot, "/opt/mssql/bin/osql -E -S host1\\MSS1");
    EXPECT_EQ(data.RoleSlot, " DB_OWNER");
    EXPECT_EQ(
        stub.Statements().back(),
        "SELECT SDPS.name AS [Database Role] \r\nFROM sys.database_principals SDP    \r\n"
        "INNER JOIN sys.database_role_members SDRM \r\nON SDP.principal_id=SDRM.member_principal_id \r\n"
        "INNER JOIN sys.database_principals SDPS      \r\nON SDRM.role_principal_id = SDPS.principal_id\r\n"
        "and SDP.name = 'dbo'");
    EXPECT_EQ(u.dumpLoadCaption, "Backup Restore *");
    // Before the login panel is left the boxes are left alone.
    EXPECT_FALSE(u.databaseEnabled.has_value());
}

TEST_F(ConnectTest, OracleDbaRoleLastInTheSlotReadsTheDatabaseName) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(R"(
match exact select banner from v$version
  columns VARCHAR(80)
  row Oracle Database 10g Express Edition Release 10.2.0.1.0 - Product
end
match prefix select granted_role from user_role_privs
  columns VARCHAR(30)
  row DBA
end
match exact select name from v$DATABASE
  columns VARCHAR(30)
  row XE
end
)");
    Register({"XE", "ora1_DSN", "scott", "tiger", "QA", "Y", "N", "NN", "ORACLE", "10.2", "host1", "1521"});
    session.LoginDone = true;
    ToolbarUpdate u = ChooseDataSource(ctx, "ora1", "");
    // No tnsnames.ora to read the service from: the net service name, which the client resolves.
    EXPECT_EQ(stub.ConnectionStrings().front(), "Driver={Oracle in XE};Uid=scott;Dbq=XE;Pwd=tiger");
    EXPECT_EQ(data.ServerVersionSlot, "102");
    EXPECT_EQ(data.DatabaseSlot, "XE");
    EXPECT_EQ(data.RoleSlot, " DBA");
    std::vector<std::string> statements = stub.Statements();
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[1],
              "select granted_role from user_role_privs\r\n"
              "where granted_role = 'DBA' and username ='SCOTT'");
    EXPECT_EQ(statements[2], "select name from v$DATABASE");
    EXPECT_EQ(u.databaseEnabled, false);
    EXPECT_EQ(u.tableMenuEnabled, false);
    EXPECT_EQ(u.dbOptionEnabled, false);
    EXPECT_EQ(u.dumpLoadCaption, "Export Import *");
    EXPECT_EQ(data.ClientCmdSlot, "/opt/oracle/bin/sqlplus scott/tiger@XE");
}

TEST_F(ConnectTest, ReplicationServerVersionComesFromTheClientWithThePasswordOnStandardInput) {
    clientstandin::StandinFixture clients(R"(
[isql]
match admin version
result Version
row Replication Server/15.7.1/EBF 25405 SP206/Linux AMD64
)");
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    data.IsqlSlot = clientstandin::ToolPath("isql");
    data.InstallDirSlot = clients.Dir();
    Register(
        {"REP1", "rep_DSN", "sa", "s3cret", "DEV", "Y", "N", "NN", "REPSYBASE", "15", "host1", "5005"});
    session.LoginDone = true;
    ToolbarUpdate u = ChooseDataSource(ctx, "rep", "master");

    EXPECT_EQ(data.ServerVersionSlot, "157");
    EXPECT_EQ(data.DatabaseSlot, "");
    EXPECT_EQ(data.RoleSlot, "");
    EXPECT_TRUE(stub.Log().empty()) << "Replication Server is not asked over ODBC";
    std::vector<clientstandin::LogRecord> runs = clients.Log();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].passwordFrom, "stdin");
    for (const std::string& arg : runs[0].args) EXPECT_EQ(arg.find("s3cret"), std::string::npos) << arg;
    auto script = runs[0].File("kvomain9.sql");
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(*script, (std::vector<std::string>{"admin version", "go"}));
    EXPECT_FALSE(std::filesystem::exists(clients.Path("kvomain9.sql.out")));
    EXPECT_EQ(u.databaseEnabled, false);
    EXPECT_EQ(u.dumpLoadCaption, "Export Import *");
    EXPECT_EQ(data.SwitchStateSlot, "Y");
}

TEST_F(ConnectTest, AClientThatCannotStartIsAFailureNotAnOldAnswer) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    clientstandin::StandinFixture clients;
    data.IsqlSlot = clients.Path("no-such-isql");
    data.InstallDirSlot = clients.Dir();
    // An answer left by an earlier run must not be read as this run's.
    std::filesystem::path old = clients.Path("kvomain9.sql.out");
    FILE* f = fopen(old.c_str(), "w");
    fputs("~Replication Server/15.7.1/x~\n", f);
    fclose(f);
    Register({"REP1", "rep_DSN", "sa", "pw", "DEV", "Y", "N", "NN", "REPSYBASE", "15", "host1", "5005"});
    ChooseDataSource(ctx, "rep", "");
    EXPECT_EQ(session.QueryStatus, 1);
    EXPECT_EQ(data.ConnResultSlot, "Err");
    EXPECT_EQ(data.SwitchStateSlot, "");
    ASSERT_FALSE(sink.batch.empty());
    EXPECT_NE(sink.batch[0].find("Unable to Execute: "), std::string::npos) << sink.batch[0];
}

TEST_F(ConnectTest, AFailedConnectFallsBackToTheDataSourceConnectedBefore) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(std::string(R"(
connect
  refuse Uid=bad
  error 28000 4002 [Sybase][ODBC Driver][Adaptive Server Enterprise]Login failed.
end
)") + kSybaseScript);
    Register(SybaseEntry("syb1"));
    Register(SybaseEntry("syb2", "bad"));
    session.LoginDone = true;
    ChooseDataSource(ctx, "syb1", "");
    stub.ClearLog();
    sink.batch.clear();

    ToolbarUpdate u = ChooseDataSource(ctx, "syb2", "pubs2");
    EXPECT_TRUE(stub.Statements().empty()) << "no statement runs after a failed connect";
    EXPECT_EQ(data.ConnResultSlot, "Err");
    EXPECT_EQ(u.commandFile, (std::vector<std::string>{"ReConnect", "syb1"}));
    EXPECT_TRUE(u.timerOn);
    EXPECT_EQ(sink.batch, (std::vector<std::string>{"Error:14/12/2026 10:00:00: Error-1 Login failed."}));
    EXPECT_EQ(session.QueryErrorText, "Login failed.");
}

TEST_F(ConnectTest, AFailedFirstConnectLeavesErrNotOk) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript("connect\n  refuse\nend\n");
    Register(SybaseEntry("syb1"));
    session.LoginDone = true;
    ToolbarUpdate u = ChooseDataSource(ctx, "syb1", "");
    EXPECT_EQ(data.ConnResultSlot, "Err");
    EXPECT_TRUE(u.commandFile.empty());
    EXPECT_NE(data.SwitchStateSlot, "Y");
}

// A query that cannot be sent fails by itself: no routine reads the status or rows of the query
// before it, so nothing reads as connected.
TEST_F(ConnectTest, AQueryThatCannotBeSentDoesNotReuseTheLastStatus) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kSybaseScript);
    Register(SybaseEntry("syb1"));
    DataSourceEntry odd = SybaseEntry("odd");
    odd.serverGroup = "SYBASEX";
    Register(odd);
    ChooseDataSource(ctx, "syb1", "");
    ASSERT_EQ(session.QueryStatus, 0);
    const std::string database = data.DatabaseSlot;
    stub.ClearLog();
    sink.lines.clear();

    // An entry whose group is no server kind is neither published nor connected.
    ToolbarUpdate u = ChooseDataSource(ctx, "odd", "");
    EXPECT_TRUE(stub.Log().empty());
    EXPECT_EQ(data.DsnKeySlot, "syb1_DSN");
    EXPECT_EQ(session.CurrentServerGroup, "SYBASE");
    EXPECT_FALSE(u.enableServerMenus);
    EXPECT_EQ(sink.batch,
              std::vector<std::string>{
                  "Error:14/12/2026 10:00:00: DataSource odd has no valid server group 'SYBASEX'"});

    // The routines themselves, on a session that lost its group after a good query.
    for (const std::string group : {"", "DB2"}) {
        sink.batch.clear();
        sink.lines.clear();
        session.QueryStatus = 0;
        session.CurrentServerGroup = group;
        u = ConnectDataSource(ctx, "odd");
        EXPECT_EQ(session.QueryStatus, 1) << group;
        EXPECT_EQ(data.ConnResultSlot, "Err") << group;
        EXPECT_FALSE(u.connectedCaption.has_value()) << group;
        EXPECT_EQ(sink.lines, std::vector<std::string>{}) << group;
        EXPECT_EQ(sink.batch, std::vector<std::string>{"Error:14/12/2026 10:00:00: Unknown server group '" +
                                                       group + "'"});

        session.QueryStatus = 0;
        GetDB(ctx);
        EXPECT_EQ(session.QueryStatus, 1) << group;
        EXPECT_EQ(data.DatabaseSlot, database) << group;
    }
    EXPECT_TRUE(stub.Log().empty());
}

TEST_F(ConnectTest, AnEntryWithoutAutoConnectAsksForThePassword) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    DataSourceEntry e = SybaseEntry("syb1");
    e.autoConnect = "N";
    Register(e);
    session.LoginDone = true;
    ToolbarUpdate u = ChooseDataSource(ctx, "syb1", "");
    EXPECT_TRUE(stub.Log().empty());
    EXPECT_EQ(data.PasswordSlot, "");
    EXPECT_EQ(data.ConnStrSlot,
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=host1;Port=5000;Uid=sa;Pwd=");
    EXPECT_EQ(u.commandFile, std::vector<std::string>{"ShowDBDlg"});
    EXPECT_EQ(data.CommandSlot.Front(), "ShowDBDlg");
    EXPECT_EQ(Lines(params.MOther), std::vector<std::string>{"ShowDBDlg"});
    EXPECT_EQ(Lines(params.MMisc), (std::vector<std::string>{"FMain", "syb1", "SYBASE", "PROD", "sa"}));
    EXPECT_TRUE(u.timerOn);

    // While the dispatcher serves a database switch no prompt is asked for.
    TFData other;
    other.AseDriverSlot = data.AseDriverSlot;
    MainSession quiet;
    quiet.NoPasswordPrompt = true;
    SessionContext c2{other, params, quiet, runner, sink};
    ToolbarUpdate u2 = ChooseDataSource(c2, "syb1", "");
    EXPECT_TRUE(u2.commandFile.empty());
    EXPECT_TRUE(other.CommandSlot.Empty());
}

TEST_F(ConnectTest, VersionTextsThatAreNoNumberGiveVersionZeroWithAnInfoLine) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(R"(
match prefix select 'version'
  columns CHAR(90)
  row something unexpected
end
match any
  columns VARCHAR(30)
  row master
end
)");
    DataSourceEntry e = SybaseEntry("syb1");
    e.version = "abc";
    Register(e);
    ChooseDataSource(ctx, "syb1", "");
    EXPECT_EQ(data.ServerTypeSlot, "SYB0");
    EXPECT_EQ(data.ServerVersionSlot, "0");
    EXPECT_EQ(data.SwitchStateSlot, "Y");
    ASSERT_EQ(sink.batch.size(), 2u);
    EXPECT_EQ(sink.batch[0].rfind("Info:", 0), 0u);
    EXPECT_EQ(sink.batch[1].rfind("Info:", 0), 0u);
}

TEST_F(ConnectTest, AFailedDefaultDatabaseQueryShowsTheErrorAndKeepsThePublishedDatabase) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(R"(
match prefix select 'version'
  columns CHAR(90)
  row Adaptive Server Enterprise/15.7/EBF
end
match prefix select convert(varchar(255),dbname)
  error 42S02 208 [Sybase][ODBC Driver][Adaptive Server Enterprise]syslogins not found.
end
match any
  columns VARCHAR(30)
  row master
end
)");
    Register(SybaseEntry("syb1"));
    ChooseDataSource(ctx, "syb1", "tempdb");
    EXPECT_EQ(data.DatabaseSlot, "tempdb");
    EXPECT_EQ(sink.boxes, std::vector<std::string>{"syslogins not found."});
    EXPECT_EQ(data.ConnResultSlot, "Err");
}

TEST_F(ConnectTest, SessionBlocksFollowTheSelectedWindow) {
    data.ServerSlot = "MSS1";
    data.LoginSlot = "sa";
    data.PasswordSlot = "pw";
    data.AutoConnectSlot = "Y";
    data.DatabaseSlot = "master";
    data.ServerTypeSlot = "SQL20050";
    data.DsnKeySlot = "mss_DSN";
    data.LoginFlagsSlot = "LY";
    data.HostSlot = "host1";
    data.PortSlot = "1433";
    data.ConnStrSlot = "unchanged";
    data.ClientCmdSlot = "unchanged";

    // With an empty data-source box the block is stored but the strings stay.
    session.SelectedWindowKey = "SQL1";
    ToolbarUpdate stored = StoreSessionBlock(ctx, "");
    EXPECT_TRUE(session.Blocks.Has("SQL1"));
    EXPECT_EQ(data.ConnStrSlot, "unchanged");
    EXPECT_EQ(stored.relabelWindow, "SQL1");
    StoreSessionBlock(ctx, "mss");
    EXPECT_EQ(data.ClientCmdSlot, "/opt/mssql/bin/osql -E -S host1\\MSS1");
    EXPECT_EQ(session.Blocks.Count(), 1);

    // A window of another data source, version 80.
    data.ServerTypeSlot = "SQL80";
    data.DsnKeySlot = "old_DSN";
    data.ConfirmActionSlot = "Y";
    session.SelectedWindowKey = "SQL10";
    StoreSessionBlock(ctx, "old");
    EXPECT_EQ(data.ClientCmdSlot, "/opt/mssql/bin/osql -E -Usa -SMSS1");

    // Back to SQL1: the other data source's flags come with it.
    session.SelectedWindowKey = "SQL1";
    data.EConfirm = "keep";
    ToolbarUpdate u = MakeBlockCurrent(ctx);
    EXPECT_EQ(data.ServerTypeSlot, "SQL20050");
    EXPECT_EQ(data.DsnKeySlot, "mss_DSN");
    EXPECT_EQ(data.EConfirm, "");
    EXPECT_EQ(data.WindowKeySlot, "SQL1");
    EXPECT_EQ(data.ClientCmdSlot, "/opt/mssql/bin/osql -E -S host1\\MSS1");
    EXPECT_EQ(data.ConnStrSlot,
              "Driver={SQL Server};TDS_Version=7.2;Server=host1\\MSS1;trusted_connection=yes");
    EXPECT_EQ(u.dataSourceText, "mss");
    EXPECT_EQ(u.databaseText, "master");
    EXPECT_EQ(u.databaseEnabled, true);
    EXPECT_EQ(session.CurrentServerGroup, "SQLSERVER");
    EXPECT_EQ(session.LastBoxChoice, "mss");

    // The same data source again leaves the flag edits alone.
    data.EConfirm = "keep";
    MakeBlockCurrent(ctx);
    EXPECT_EQ(data.EConfirm, "keep");

    // A window without a block changes nothing.
    session.SelectedWindowKey = "SQL2";
    data.ServerSlot = "other";
    ToolbarUpdate none = MakeBlockCurrent(ctx);
    EXPECT_EQ(data.ServerSlot, "other");
    EXPECT_FALSE(none.dataSourceText.has_value());
    EXPECT_FALSE(none.databaseText.has_value());
}

TEST_F(ConnectTest, TracesMaskPasswords) {
    data.SwitchArgSlot = "-d";
    data.ServerTypeSlot = "SYB125";
    data.LoginSlot = "sa";
    data.PasswordSlot = "topsecret";
    session.SelectedWindowKey = "SQL1";
    StoreSessionBlock(ctx, "syb1");
    ASSERT_FALSE(sink.lines.empty());
    for (const std::string& line : sink.lines) EXPECT_EQ(line.find("topsecret"), std::string::npos) << line;
    EXPECT_EQ(sink.lines.front(), ">> setparam SQL1");
}

TEST_F(ConnectTest, AnOracleOrReplicationBlockDisablesTheDatabaseBox) {
    SessionBlock block;
    block[BlockItem::ServerType] = "ORA92";
    block[BlockItem::DsnKey] = "ora1_DSN";
    block[BlockItem::Login] = "scott";
    block[BlockItem::Password] = "tiger";
    block[BlockItem::Server] = "XE";
    block[BlockItem::LoginFlags] = "NY";
    session.Blocks.Store("SQL3", block);
    session.SelectedWindowKey = "SQL3";
    ToolbarUpdate u = MakeBlockCurrent(ctx);
    EXPECT_EQ(u.databaseEnabled, false);
    EXPECT_EQ(session.CurrentTypeCode, "ORA");
    EXPECT_EQ(data.ClientCmdSlot, "/opt/oracle/bin/sqlplus scott/tiger@XE as sysdba");
    EXPECT_EQ(data.ConnStrSlot, "Driver={Oracle in XE};Uid=scott;Dbq=XE;Pwd=tiger as sysdba");
}

namespace {

// A repository of the engine's own making in a private install directory, its data sources published
// as the main window publishes them.
class UpgradedServerTest : public ConnectTest {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "bin");
        std::filesystem::create_symlink(std::string(VELMORA_BIN) + "/kvosql", dir_ / "bin/kvosql");
        ASSERT_TRUE(kvo::CreateRepositoryFile(dir_ / "velmora.sdb",
                                              "~SYBASE~repsrv~repdb~sa~secret~~~14/12/2026 10:00:00")
                        .ok());
        std::vector<std::string> create = KvoDsnsCreateLines();
        Kvo(create);
        data.InstallDirSlot = dir_.path();
        data.PwdAlphabetSlot = kDefaultPwdAlphabet;
    }
    void Kvo(const std::vector<std::string>& statements) {
        KvoRunOptions options;
        options.installDir = dir_.path();
        ASSERT_TRUE(RunKvoSql("velmora.sdb", "fixture9.sql", statements, options).ok());
    }
    std::string StoredVersion(const std::string& dsn) {
        KvoRunOptions options;
        options.installDir = dir_.path();
        KvoResult answer;
        EXPECT_TRUE(::RunKvoSql("velmora.sdb", "fixture9.sql", {"select version from kvo_dsns where dsn = \"" + dsn + "\""},
                                options, answer)
                        .ok());
        const std::vector<std::string> rows = KvoResultRows(answer.lines);
        return rows.empty() ? "(no row)" : Trim(StringReplace(rows[0], "\"", "", ReplaceAll));
    }

    TempDir dir_{"upgraded"};
};

}  // namespace

// Servers registered at an old version and upgraded in place: the connect reads the version the
// server gives, and the session (its type code, every window's copy, the TDS version) speaks to that
// one; the row and the agent's dsn9.dat take it. One that answers as registered writes nothing. Each
// kind is asked with the one statement every reader sends (Oracle's without a closing ";", which its
// drivers refuse), and a text as long as the server gives it is read whole.
TEST_F(UpgradedServerTest, TheVersionReadAtConnectIsTheSessionsAndIsStored) {
    struct Case {
        const char* group;
        const char* stored;
        const char* banner;
        const char* typeSlot;
        const char* kept;
        const char* tds;  // in the session's connection string, empty: none expected
    } cases[] = {
        {"SYBASE", "12.5.4", versionstatements::kAse16Text, "SYB160", "16.0 SP04 PL05", "TDS_Version=5.0"},
        {"SQLSERVER", "2000", versionstatements::kMss2019Text, "SQL20190", "2019", "TDS_Version=7.4"},
        {"ORACLE", "9.2.0.1", "Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production",
         "ORA190", "19.0.0.", ""},
        // Controls: the server answers as registered.
        {"SYBASE", "12.5.4", "Adaptive Server Enterprise/12.5.4/EBF 13382/P/Sun_svr4/OS 5.8", "SYB125",
         "12.5.4", "TDS_Version=5.0"},
        {"SQLSERVER", "2000", "Microsoft SQL Server  2000 - 8.00.2039 (Intel X86)", "SQL20000", "2000",
         "TDS_Version=7.1"},
    };
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server", "Oracle in XE"});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.banner);
        const std::string dsn = "src" + std::to_string(++n);
        Kvo({"insert into kvo_dsns values(\"SRV" + std::to_string(n) + "\",\"" + dsn + "\",\"sa\",\"" +
             Scrambled("pw") + "\",\"PROD\",\"Y\",\"N\",\"NN\",\"" + c.group + "\",\"" + c.stored +
             "\",\"host1\",\"5000\")"});
        std::vector<std::string> skipped;
        ASSERT_TRUE(LoadDataSources(params, dir_.path(), kDefaultPwdAlphabet, skipped).ok());
        const std::string group = c.group;
        const std::string asked = group == "ORACLE"      ? versionstatements::kOracle
                                  : group == "SQLSERVER" ? versionstatements::kMss
                                                         : versionstatements::kAse;
        const std::string width = group == "SQLSERVER" ? "300" : group == "SYBASE" ? "255" : "80";
        stub.WriteScript("match exact " + asked + "\n  columns version VARCHAR(" + width + ")\n  row " +
                         c.banner + "\nend\nmatch any\n  columns VARCHAR(30)\n  row master\nend\n");
        stub.ClearLog();
        session = MainSession{};
        session.SelectedWindowKey = "DBExplore1";
        data.DsnKeySlot.clear();
        sink.batch.clear();

        ChooseDataSource(ctx, dsn, "");

        const std::vector<std::string> sent = stub.Statements();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), asked);
        for (const std::string& statement : sent)
            if (group == "ORACLE") EXPECT_NE(Trim(statement).back(), ';') << statement;
        EXPECT_EQ(data.ServerTypeSlot, c.typeSlot);
        EXPECT_EQ(data.ServerVersionSlot, std::string(c.typeSlot).substr(3));
        EXPECT_EQ(LoadSessionParams(data, "DBExplore1").Version, std::string(c.typeSlot).substr(3));
        if (*c.tds) {
            EXPECT_NE(data.ConnStrSlot.find(c.tds), std::string::npos) << data.ConnStrSlot;
        }
        EXPECT_EQ(StoredVersion(dsn), c.kept);
        std::string raw;
        ASSERT_TRUE(ReadFileText(dir_ / "dsn9.dat", raw).ok());
        EXPECT_NE(raw.find("~" + std::string(c.group) + "~" + c.kept), std::string::npos) << raw;
        const bool changed = std::string(c.kept) != c.stored;
        bool said = false;
        for (const std::string& line : sink.batch) said = said || line.find("answers as version") != std::string::npos;
        EXPECT_EQ(said, changed);
    }
}

// A window opened before its server was upgraded: picking the data source again connects anew and
// reads the new version, and the old window, made current again, speaks to the server as it is now
// (type code, TDS version), not as it was when the window opened.
TEST_F(UpgradedServerTest, AWindowOpenedBeforeAnUpgradeTakesTheVersionReadSince) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server", "Oracle in XE"});
    Kvo({"insert into kvo_dsns values(\"SRV1\",\"mss1\",\"sa\",\"" + Scrambled("pw") +
         "\",\"PROD\",\"Y\",\"N\",\"NN\",\"SQLSERVER\",\"2000\",\"host1\",\"1433\")"});
    std::vector<std::string> skipped;
    ASSERT_TRUE(LoadDataSources(params, dir_.path(), kDefaultPwdAlphabet, skipped).ok());
    auto answer = [&](const std::string& banner) {
        stub.WriteScript("match prefix select 'version'\n  columns version CHAR(90)\n  row " + banner +
                         "\nend\nmatch any\n  columns VARCHAR(30)\n  row master\nend\n");
    };
    answer("Microsoft SQL Server  2000 - 8.00.2039 (Intel X86)");
    session.SelectedWindowKey = "SQL1";
    ChooseDataSource(ctx, "mss1", "");
    ASSERT_EQ(LoadSessionParams(data, "SQL1").Version, "20000");

    // Upgraded in place; another window picks the source again.
    answer("Microsoft SQL Server 2019 (RTM-CU18) (KB5017593) - 15.0.4261.1 (X64)");
    stub.ClearLog();
    session.SelectedWindowKey = "DBExplore1";
    ChooseDataSource(ctx, "mss1", "", true);
    EXPECT_FALSE(stub.Log().empty());
    EXPECT_EQ(data.ServerTypeSlot, "SQL20190");
    EXPECT_EQ(StoredVersion("mss1"), "2019");

    // The first window made current again.
    session.SelectedWindowKey = "SQL1";
    MakeBlockCurrent(ctx);
    EXPECT_EQ(data.ServerTypeSlot, "SQL20190");
    EXPECT_NE(data.ConnStrSlot.find("TDS_Version=7.4"), std::string::npos) << data.ConnStrSlot;
    EXPECT_EQ(LoadSessionParams(data, "SQL1").Version, "20190");
    // A source not picked again is left as it is: no connect.
    stub.ClearLog();
    ChooseDataSource(ctx, "mss1", "");
    EXPECT_TRUE(stub.Log().empty());
}

// A SQL Server data source where no SQL Server driver is set (only the ASE driver is installed): the
// connect logs in nowhere and names the setting.
TEST_F(ConnectTest, AKindWithoutItsDriverConnectsNowhere) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kSybaseScript);
    data.MssDriverSlot = "";
    Register({"MS1", "ms1_DSN", "sa", "pw", "PROD", "Y", "Y", "NN", "SQLSERVER", "2019", "mshost", "1433"});
    ChooseDataSource(ctx, "ms1", "");
    EXPECT_TRUE(stub.ConnectionStrings().empty());
    ASSERT_FALSE(sink.batch.empty());
    EXPECT_NE(sink.batch.back().find("The setting MssDriver"), std::string::npos) << sink.batch.back();
    EXPECT_NE(data.DsnKeySlot, "ms1_DSN");
}
