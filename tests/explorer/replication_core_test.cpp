// The Replication Server folders in the explorer's core: a registered Replication Server played by
// the isql stand-in, its RSSD by the stub ODBC driver (and the stand-in for the client runs), driven
// through the tree, the grid, Extract and the pprepobj items.
#include <sys/stat.h>

#include "common/gridsort/gridsort.h"
#include "common/session/datasourceentry.h"
#include "explorer/repfolders.h"
#include "explorer/replication.h"
#include "platform/files/files.h"
#include "tests/explorer/corefixture.h"
#include "tests/explorer/rssdanswers.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/stubfixture.h"

namespace {

using Lines = std::vector<std::string>;

int ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

const std::string kRssdScript =
    SubscriptionRuleAnswer("sub1", {"sub1 | rd_titles | titles | titles | DS1 | db1 | 0 | \\N | \\N | \\N "
                                    "| \\N | \\N | \\N | \\N | 0 | No"}) +
    SubscriptionRuleAnswer("sub2", {"sub2 | rd_authors | authors | authors | DS1 | db1 | 0 | \\N | \\N | "
                                    "\\N | \\N | \\N | \\N | \\N | 0 | Yes"}) +
    R"(
match regex ^set nocount on
end
match regex rssd1\.\.rs_subscriptions s,
  columns subname VARCHAR | username VARCHAR | repdef VARCHAR | table VARCHAR | RDS VARCHAR | RDB VARCHAR
  row sub1 | dbo | rd_titles | titles | DS1 | db1
  row sub2 | dbo | rd_authors | authors | DS1 | db1
end
match regex rssd1\.\.rs_maintusers m,rssd1\.\.rs_databases d
  columns username VARCHAR | password VARCHAR | enc_password VARCHAR | dsname VARCHAR | dbname VARCHAR
  row db1_maint | maintpw | \N | DS1 | db1
  row db2_maint | \N | 0x01 | DS2 | db2
end
match regex ^select min\(logical_seg\) from rssd1\.\.rs_segments[^]*logical_seg >= 0$
  columns INTEGER
  row 12
end
match regex ^select min\(logical_seg\) from rssd1\.\.rs_segments[^]*logical_seg >= 13$
  columns INTEGER
  row 14
end
match regex ^select min\(logical_seg\) from rssd1\.\.rs_segments
  columns INTEGER
  row \N
end
match regex rssd1\.\.rs_segments
  columns q_number INTEGER | type VARCHAR | dsname VARCHAR | dbname VARCHAR | size_mb INTEGER
  row 101 | inbound | DS1 | db1 | 2
end
match any
  columns x VARCHAR
end
)";

const char* kClients = R"(
[isql]
match admin log_name
| ^SRV1   ^rssd1   ^
| ^/opt/rs/REP1.log^
| ^Dec 14 2026 15:00^
| ^Replication Server/15.7.1^
| ^4711^
| ^1571^

[isql]
match admin rssd_name
| ^SRV1   ^rssd1   ^

[isql]
match dest_commit_time
| ^Days:1,Hours:2,Minutes:3^

[isql]
match dump_queue
result c1 c2 c3 c4 c5 c6 c7 c8 c9 c10 c11 c12 c13 c14 c15 c16 c17 c18 command
row 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 10 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 18 | begin transaction
row 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 10 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 18 | insert t values ('x^y', 1)
row 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 10 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 18 | commit transaction

[isql]
match sysobjects
password ds1pw
result name type c3
row titles | U | owner_off

[isql]
match drop subscription
| Subscription dropped.

[isql]
match sp_droplogin
| Login dropped.
)";

class ReplicationCoreTest : public CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        stub_ =
            std::make_unique<odbcstub::StubFixture>(std::vector<std::string>{"Adaptive Server Enterprise"});
        stub_->WriteScript(kRssdScript);
        clients_ = std::make_unique<clientstandin::StandinFixture>(kClients);
        data_.IsqlSlot = clientstandin::ToolPath("isql");
        data_.AseDriverSlot = "Adaptive Server Enterprise";
        InstallReplicationFolders();
        FakeServer rep;
        rep.name = "REP1";
        rep.group = "REPSYBASE";
        rep.password = "reppw";
        Register(rep);
        AddEntry("SRV1", "SRV1_SRV", "rssd_sa", "rssd;pw", "hostr", "5000");
        AddEntry("DS1", "DS1_SRV", "ds1_sa", "ds1pw", "hostd", "5001");
    }
    void TearDown() override {
        CoreFixture::TearDown();
        clients_.reset();
        stub_.reset();
    }
    void AddEntry(const std::string& name, const std::string& server, const std::string& login,
                  const std::string& password, const std::string& host, const std::string& port) {
        DataSourceEntry e;
        e.server = server;
        e.key = DataSourceKey(name);
        e.login = login;
        e.password = password;
        e.envType = "DEV";
        e.autoConnect = "Y";
        e.loginFlags = "NN";
        e.serverGroup = "SYBASE";
        e.host = host;
        e.port = port;
        AppendDataSourceEntry(params_.MDataSrc, e);
    }
    RepServerFolders& Folders() { return static_cast<RepServerFolders&>(ReplicationFoldersNow()); }
    void SelectRows(std::initializer_list<int> rows) {
        Core().Cells.ClearCells();
        for (int r : rows) Core().Cells.AddCell(1, r);
        Core().Context().GridRow = *rows.begin();
    }
    // Every run whose files hold `text`, in order.
    std::vector<clientstandin::LogRecord> RunsWith(const std::string& text) const {
        std::vector<clientstandin::LogRecord> found;
        for (const auto& r : clients_->Log()) {
            bool holds = false;
            for (const auto& f : r.files)
                for (const std::string& l : f.second) holds = holds || l.find(text) != std::string::npos;
            if (holds) found.push_back(r);
        }
        return found;
    }
    std::unique_ptr<odbcstub::StubFixture> stub_;
    std::unique_ptr<clientstandin::StandinFixture> clients_;
};

TEST_F(ReplicationCoreTest, AFolderListsTheRssdRowsAndItsPairs) {
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1"});
    EXPECT_EQ(Core().Context().RssdServer, "SRV1_SRV");
    EXPECT_EQ(Core().Context().RssdDatabase, "rssd1");
    EXPECT_EQ(data_.RssdLoginSlot, "rssd_sa");
    EXPECT_EQ(data_.RssdHostSlot, "hostr");
    EXPECT_EQ(Core().UpTimeCaption.find("Days:1") != std::string::npos, true);

    // The Replication Server is asked with its own login; the password goes on standard input.
    const auto asked = RunsWith("admin rssd_name");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].args, (Lines{"-Usa", "-SREP1_SRV", "-X", "-n", "-b", "-w8000", "-s^",
                                    "-ikvodbe9.sql", "-okvodbe9.sql.out"}));
    EXPECT_EQ(asked[0].passwordFrom, "stdin");

    stub_->ClearLog();
    Expand({"REPSYBASE", "REP1", "Subscriptions"});
    EXPECT_EQ(stub_->ConnectionStrings(), (Lines{"Driver={Adaptive Server "
                                                 "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server="
                                                 "hostr;Port=5000;Uid=rssd_sa;Pwd={rssd;pw}"}));
    const Lines sent = stub_->Statements();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("and   i.name = 'REP1'  "), std::string::npos);
    StringGrid& g = Core().Grid();
    EXPECT_EQ(g.Rows(0), (Lines{"Sr#", "subname", "username", "repdef", "table", "RDS", "RDB"}));
    EXPECT_EQ(g.Cells(1, 2), "sub2");
    EXPECT_EQ(Core().CountLabel(), " Number Of Subscriptions: 2 ");
    EXPECT_EQ(tree_.ChildTexts(tree_.Find({"REPSYBASE", "REP1", "Subscriptions"})), (Lines{"DS1.db1"}));
    EXPECT_EQ(Core().Menus().Caption("rDropObj1"), "Drop without purge");
    EXPECT_EQ(Core().Menus().GridMenu(), "pprepobj");
}

TEST_F(ReplicationCoreTest, ExtractWritesTheRclOfTheSelectedRows) {
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1", "Subscriptions"});
    SelectRows({1, 2});
    Core().SBExtractClick();
    std::string text;
    ASSERT_TRUE(ReadFileText(Path("report9.sql"), text).ok());
    EXPECT_EQ(ModeOf(Path("report9.sql")), 0600);
    EXPECT_EQ(text,
              "create subscription sub1\r\nfor rd_titles\r\nwith replicate at DS1.db1\r\ngo\r\n"
              "create subscription sub2\r\nfor rd_authors\r\nwith replicate at DS1.db1\r\n"
              "subscribe to truncate table\r\ngo\r\n");
    // The RSSD is read over its data source with the RSSD's login, cells as the driver gives them.
    EXPECT_TRUE(RunsWith("s.subname = 'sub1'").empty());
    bool asked = false;
    for (const std::string& sent : stub_->Statements())
        asked = asked || (sent.rfind("set nocount on", 0) == 0 &&
                          sent.find("s.subname = 'sub1'") != std::string::npos);
    EXPECT_TRUE(asked);
    for (const std::string& connected : stub_->ConnectionStrings())
        EXPECT_NE(connected.find("Server=hostr;Port=5000;Uid=rssd_sa;Pwd={rssd;pw}"), std::string::npos);
}

TEST_F(ReplicationCoreTest, PasswordsAreMaskedInTheGridAndKeptForTheScript) {
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1", "Maintenance Users"});
    EXPECT_EQ(Core().Grid().Cells(2, 1), "********");
    EXPECT_EQ(Core().Grid().Cells(3, 1), "NULL");
    SelectRows({1, 2});
    Core().ShowInWindow = true;
    Core().SBExtractClick();
    EXPECT_EQ(Core().Memo1.Lines(),
              (Lines{"sp_addlogin 'db1_maint','maintpw'", "go", "-- sp_addlogin 'db2_maint','NULL'",
                     "-- the password is kept encrypted in the RSSD and cannot be read", "go"}));
}

// A password that is the text NULL is a password like any other: masked in the grid and written
// (quoted where a bare null is the command's keyword); only the RSSD's NULL, a password it keeps
// encrypted, shows as NULL and is scripted as unreadable.
TEST_F(ReplicationCoreTest, APasswordSpellingNullIsNotTheRssdsNull) {
    struct Case {
        std::string folder, answer;
        Lines row1, row2, script;
    };
    const std::vector<Case> cases = {
        {"Maintenance Users",
         "match regex rssd1\\.\\.rs_maintusers m,\n"
         "  columns username VARCHAR | password VARCHAR | enc_password VARCHAR | dsname VARCHAR"
         " | dbname VARCHAR\n"
         "  row m_null | \\N | 0x01 | DS1 | db1\n"
         "  row m_text | NULL | \\N | DS1 | db1\n"
         "end\n",
         {"1", "m_null", "NULL", "********", "DS1", "db1"},
         {"2", "m_text", "********", "NULL", "DS1", "db1"},
         {"-- sp_addlogin 'm_null','NULL'",
          "-- the password is kept encrypted in the RSSD and cannot be read", "go",
          "sp_addlogin 'm_text','NULL'", "go"}},
        {"Users",
         "match regex select username,password,enc_password\n"
         "  columns username VARCHAR | password VARCHAR | enc_password VARCHAR\n"
         "  row u_null | \\N | 0x03\n"
         "  row u_text | NULL | \\N\n"
         "end\n",
         {"1", "u_null", "NULL", "********"},
         {"2", "u_text", "********", "NULL"},
         {"-- create user u_null", "-- set password NULL",
          "-- the password is kept encrypted in the RSSD and cannot be read", "go", "create user u_text",
          "set password \"NULL\"", "go"}},
    };
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1"});
    for (const Case& c : cases) {
        stub_->WriteScript(c.answer + kRssdScript);
        Expand({"REPSYBASE", "REP1", c.folder});
        EXPECT_EQ(Core().Grid().Rows(1), c.row1) << c.folder;
        EXPECT_EQ(Core().Grid().Rows(2), c.row2) << c.folder;
        SelectRows({1, 2});
        Core().Memo1.Clear();
        Core().ShowInWindow = true;
        Core().SBExtractClick();
        EXPECT_EQ(Core().Memo1.Lines(), c.script) << c.folder;
    }
}

TEST_F(ReplicationCoreTest, ASortedGridStillNamesTheRowsObjects) {
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1", "Maintenance Users"});
    // Descending by user name: the grid renumbers its rows.
    Core().SortState.SelectedCol = 1;
    Core().SortState.SelectedRow = 0;
    Core().SortState.SortToggle = 1;
    SortGridByColumn(Core().Grid(), Core().SortState);
    ASSERT_EQ(Core().Grid().Rows(1), (Lines{"1", "db2_maint", "NULL", "********", "DS2", "db2"}));
    SelectRows({2});
    Core().ShowInWindow = true;
    Core().SBExtractClick();
    EXPECT_EQ(Core().Memo1.Lines(), (Lines{"sp_addlogin 'db1_maint','maintpw'", "go"}));
}

TEST_F(ReplicationCoreTest, DropsAreConfirmedAndGoToTheServerOfEachUser) {
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1", "Maintenance Users"});
    SelectRows({1, 2});
    // DS2 is not registered: nothing runs anywhere.
    Core().rDropObjClick(1);
    EXPECT_TRUE(RunsWith("sp_droplogin").empty());
    EXPECT_NE(dialogs_.Messages().back().find("DS2"), std::string::npos);

    SelectRows({1});
    dialogs_.Answer(DialogAnswer::Yes());
    Core().rDropObjClick(1);
    const auto runs = RunsWith("sp_droplogin db1_maint");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args, (Lines{"-s^", "-w8000", "-Uds1_sa", "-D", "db1", "-SDS1_SRV", "-X",
                                   "-ikvodbe9.sql", "-okvodbe9.sql.out"}));
    EXPECT_EQ(runs[0].passwordFrom, "stdin");
    const auto asked = dialogs_.Asked();
    bool confirmed = false;
    for (const auto& a : asked)
        if (a.caption == "execute query?" && a.text.find("On DS1_SRV (db1)") != std::string::npos)
            confirmed = true;
    EXPECT_TRUE(confirmed);
}

TEST_F(ReplicationCoreTest, SubscriptionsAreDroppedOnTheReplicationServer) {
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1", "Subscriptions"});
    SelectRows({1, 2});
    dialogs_.Answer(DialogAnswer::No());
    Core().rDropObjClick(1);
    EXPECT_TRUE(RunsWith("drop subscription").empty());
    dialogs_.Answer(DialogAnswer::Yes());
    Core().rDropObjClick(1);
    const auto runs = RunsWith("drop subscription");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(*runs[0].File("kvodbe9.sql"),
              (Lines{"drop subscription sub1 for rd_titles", "with replicate at DS1.db1", "without purge",
                     "drop subscription sub2 for rd_authors", "with replicate at DS1.db1", "without purge",
                     "go"}));
    EXPECT_EQ(runs[0].args[2], "-Usa");
    EXPECT_EQ(runs[0].args[3], "-SREP1_SRV");
}

// A subscription's where clause comes whole from the RSSD's cells: a bound holding "^" stays one value,
// a char bound holding the text NULL is written as that text, and only the RSSD's NULL (a bound not
// stored as text) becomes a comment.
TEST_F(ReplicationCoreTest, ASubscriptionsBoundsComeWholeAndNullApartFromItsText) {
    std::string script = kRssdScript;
    const std::string head = "sub3 | rd_orders | orders | orders | DS1 | db1 | 0 | ";
    script.insert(0, SubscriptionRuleAnswer(
                         "sub3", {head + "region | varchar | 10 | = | \\N | EU^WEST | \\N | 1 | No",
                                  head + "status | char | 4 | = | \\N | NULL | \\N | 1 | No",
                                  head + "amount | int | 4 | >= | \\N | \\N | \\N | 1 | No"}));
    const std::string first = "  row sub1 | dbo | rd_titles";
    script.insert(script.find(first), "  row sub3 | dbo | rd_orders | orders | DS1 | db1\n");
    stub_->WriteScript(script);
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1", "Subscriptions"});
    ASSERT_EQ(Core().Grid().Cells(1, 1), "sub3");
    SelectRows({1});
    Core().Memo1.Clear();
    Core().ShowInWindow = true;
    Core().SBExtractClick();
    EXPECT_EQ(Core().Memo1.Lines(),
              (Lines{"create subscription sub3", "for rd_orders", "with replicate at DS1.db1",
                     "where region = 'EU^WEST'", "and status = 'NULL'",
                     "-- amount >= ?: the bound is not stored as text and cannot be written", "go"}));
}

// A pick is kept by the name it shows: a Refresh that lists a colleague's new subscription first
// leaves sub2 picked, and Drop drops sub2, not what took its row number.
TEST_F(ReplicationCoreTest, ARefreshKeepsThePickByItsName) {
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1", "Subscriptions"});
    SelectRows({2});
    ASSERT_EQ(Core().Grid().Cells(1, 2), "sub2");
    std::string script = kRssdScript;
    const std::string first = "  row sub1 | dbo | rd_titles";
    script.insert(script.find(first), "  row sub0 | dbo | rd_orders | orders | DS1 | db1\n");
    stub_->WriteScript(script);
    Folders().ShowRsFolder(Core(), "Subscriptions", "Show");
    ASSERT_EQ(Core().Grid().Cells(1, 3), "sub2");
    EXPECT_EQ(Core().Context().GridRow, 3);
    dialogs_.Answer(DialogAnswer::Yes());
    Core().rDropObjClick(1);
    const auto runs = RunsWith("drop subscription");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(*runs[0].File("kvodbe9.sql"),
              (Lines{"drop subscription sub2 for rd_authors", "with replicate at DS1.db1", "without purge", "go"}));
}

TEST_F(ReplicationCoreTest, ObjectSummaryQueueDumpAndDetails) {
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1", "ObjectSummary"});
    EXPECT_EQ(Core().Grid().Rows(1), (Lines{"1", "rssd_name", "SRV1.rssd1"}));
    EXPECT_EQ(Core().Grid().Rows(4), (Lines{"4", "version", "Replication Server/15.7.1"}));

    Expand({"REPSYBASE", "REP1", "Queues"});
    EXPECT_EQ(Core().Grid().Cells(1, 1), "101");
    SelectRows({1});
    Core().rDropObjClick(1);
    EXPECT_EQ(Core().Menus().Caption("rDropObj1"), "ShowAll");
    // A "^" inside the command shifts nothing: the headings name the columns.
    EXPECT_EQ(Core().Grid().Cells(19, 2), "insert t values ('x^y', 1)");
    // One segment of the queue, never the whole of it: the first active one the RSSD names.
    const auto dump = RunsWith("dump_queue");
    ASSERT_EQ(dump.size(), 1u);
    EXPECT_EQ(*dump[0].File("kvodbe9.sql"), (Lines{"sysadmin dump_queue,101,1,12,1,-1,client", "go"}));
    EXPECT_EQ(Core().Menus().Caption("rDropObj2"), "Next Segment");
    // The rest is offered a segment at a time; a Refresh shows the same segment of the same queue,
    // whatever dump row is picked.
    Core().rDropObjClick(2);
    Core().SG1SelectCell(1, 3);
    Core().SBRefreshClick();
    Core().rDropObjClick(2);
    Lines sent;
    for (const auto& run : RunsWith("dump_queue")) sent.push_back(run.File("kvodbe9.sql")->front());
    EXPECT_EQ(sent, (Lines{"sysadmin dump_queue,101,1,12,1,-1,client", "sysadmin dump_queue,101,1,14,1,-1,client",
                           "sysadmin dump_queue,101,1,14,1,-1,client"}));
    EXPECT_EQ(dialogs_.Messages().back(),
              "Queue 101 has no active segment from segment 15 on: nothing more to dump.");
    // The kept commands once, whatever rows are selected.
    SelectRows({1, 2, 3});
    Core().ShowInWindow = true;
    Core().SBExtractClick();
    EXPECT_EQ(Core().Memo1.Lines(), (Lines{"insert t values ('x^y', 1)", "go"}));

    // A detail on a registered data server runs there, in the database, with its login.
    Expand({"REPSYBASE", "REP1", "Replicated Objects"});
    Core().Context().RsSubItem = "DS1.pubs2";
    Folders().ShowRsFolder(Core(), "Replicated Objects", "Show");
    EXPECT_EQ(Core().Grid().Rows(1), (Lines{"1", "titles", "U", "owner_off"}));
    const auto detail = RunsWith("pubs2..sysobjects");
    ASSERT_EQ(detail.size(), 1u);
    EXPECT_EQ(detail[0].args, (Lines{"-s^", "-w8000", "-Uds1_sa", "-D", "pubs2", "-SDS1_SRV", "-X",
                                     "-ikvodbe9.sql", "-okvodbe9.sql.out"}));
    // An unregistered one is not tried with the last login.
    Core().Context().RsSubItem = "DS9.pubs2";
    Folders().ShowRsFolder(Core(), "Replicated Objects", "Show");
    EXPECT_EQ(RunsWith("pubs2..sysobjects").size(), 1u);
    EXPECT_NE(dialogs_.Messages().back().find("DS9"), std::string::npos);
}

TEST_F(ReplicationCoreTest, AnUnregisteredRssdClearsTheEarlierLogin) {
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1", "Subscriptions"});
    ASSERT_TRUE(Folders().RssdConnected());
    clients_->SetScenario("[isql]\nmatch admin rssd_name\n| ^NOSUCH^rssd9^\n");
    stub_->ClearLog();
    Expand({"REPSYBASE", "REP1", "Subscriptions"});
    EXPECT_FALSE(Folders().RssdConnected());
    EXPECT_EQ(Core().Context().RssdLogin, "");
    EXPECT_EQ(Core().Context().RssdPassword, "");
    EXPECT_EQ(data_.RssdPasswordSlot, "");
    EXPECT_TRUE(stub_->ConnectionStrings().empty());
    bool named = false;
    for (const std::string& m : dialogs_.Messages()) named = named || m.find("NOSUCH") != std::string::npos;
    EXPECT_TRUE(named);

    // A short answer empties the names too.
    clients_->SetScenario("[isql]\nmatch admin rssd_name\n| ^SRV1^\n");
    Expand({"REPSYBASE", "REP1", "Subscriptions"});
    EXPECT_EQ(Core().Context().RssdServer, "");
    EXPECT_EQ(Core().Context().RssdDatabase, "");
}

TEST_F(ReplicationCoreTest, TheConfigurationRequestIsPrivate) {
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1"});
    clients_->SetScenario(R"([isql]
match admin rssd_name
| ^SRV1^rssd1^
[isql]
match into #xx
result ConfigName DefaultValue ConfigValue RunValue comments
row batch_sz | 256 | 512 | 512 | size
)");
    Expand({"REPSYBASE", "REP1", "Configuration"});
    EXPECT_EQ(Core().Grid().Cells(1, 1), "batch_sz");
    EXPECT_EQ(Core().Menus().Caption("rDropObj1"), "Modify");
    SelectRows({1});
    Core().rDropObjClick(1);
    EXPECT_EQ(ModeOf(Path("confval9")), 0600);
    StringList request;
    request.LoadFromFile(Path("confval9"));
    EXPECT_EQ(request.Lines(), (Lines{"batch_sz", "256", "512", "unknown", "512", "REP", "SRV1_SRV",
                                      "Config", "rssd_sa", "rssd;pw", "rssd1"}));
}

const char* kEveryFolder = R"(
match regex ^set nocount on
end
match regex rssd1\.\.rs_segments
  columns q_number INTEGER | type VARCHAR | dsname VARCHAR | dbname VARCHAR | size_mb INTEGER
  row 101 | inbound | DS1 | db1 | 2
  row 102 | outbound | DS1 | db1 | 2
end
match regex rssd1\.\.rs_exceptshdr hdr
  columns XactID INTEGER | orig_site VARCHAR | orig_db VARCHAR | orig_time VARCHAR | dest_site VARCHAR
  row 42 | DS1 | db1 | now | DS2
end
match any
  columns a VARCHAR | b VARCHAR | c VARCHAR | d VARCHAR | e VARCHAR | f VARCHAR | g VARCHAR
  row n1 | n2 | n3 | n4 | n5 | n6 | n7
end
)";

TEST_F(ReplicationCoreTest, EveryFolderListsAndExtractsAndEachItemActs) {
    stub_->WriteScript(kEveryFolder);
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1"});
    for (const std::string& folder : RsFolderNames()) {
        stub_->ClearLog();
        Expand({"REPSYBASE", "REP1", folder});
        EXPECT_EQ(Folders().Folder(), folder);
        EXPECT_EQ(Core().CountLabel().rfind(" Number Of " + folder + ": ", 0), 0u) << folder;
        const bool odbc = folder != "ObjectSummary" && folder != "Configuration";
        if (odbc) {
            ASSERT_EQ(stub_->Statements().size(), 1u) << folder;
            EXPECT_NE(stub_->Statements()[0].find("rssd1..rs_"), std::string::npos) << folder;
        }
        if (!RsFolderHasGenerator(folder) || Core().Grid().RowCount() < 2) continue;
        SelectRows({1});
        Core().ShowInWindow = true;
        Core().SBExtractClick();
        ASSERT_FALSE(Core().Memo1.Lines().empty()) << folder;
        if (folder != "Users") EXPECT_EQ(Core().Memo1.Lines().back(), "go") << folder;
    }

    // rDropObj1: a drop on the Replication Server.
    Expand({"REPSYBASE", "REP1", "Articles"});
    SelectRows({1});
    dialogs_.Answer(DialogAnswer::Yes());
    Core().rDropObjClick(1);
    ASSERT_EQ(RunsWith("drop article n1").size(), 1u);

    // rDropObj2: an exception deleted in the RSSD, the answer shown.
    Expand({"REPSYBASE", "REP1", "Exception Log"});
    SelectRows({1});
    dialogs_.Answer(DialogAnswer::Yes());
    Core().rDropObjClick(2);
    const auto deleted = RunsWith("rs_delexception 42");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].args, (Lines{"-s^", "-w8000", "-Urssd_sa", "-D", "rssd1", "-SSRV1_SRV", "-X",
                                      "-ikvodbe9.sql", "-okvodbe9.sql.out"}));

    // rDropObj3: the purges, then hibernate_off as a run of its own, both answers shown.
    Expand({"REPSYBASE", "REP1", "Queues"});
    SelectRows({1, 2});
    Core().SG1SelectCell(1, 1);
    ASSERT_EQ(Core().Menus().Caption("rDropObj3"), "purge Queue");
    dialogs_.Answer(DialogAnswer::Yes());
    Core().rDropObjClick(3);
    const auto purged = RunsWith("sqm_purge_queue");
    ASSERT_EQ(purged.size(), 1u);
    EXPECT_EQ(*purged[0].File("kvodbe9.sql"),
              (Lines{"sysadmin hibernate_on", "sysadmin sqm_purge_queue,101,1",
                     "sysadmin sqm_purge_queue,102,0", "go"}));
    ASSERT_EQ(RunsWith("hibernate_off").size(), 1u);
    EXPECT_NE(dialogs_.Messages().back().find("REP1_SRV: done\n\nREP1_SRV: done"), std::string::npos);
}

// One row per folder, each answered by its own block; the list heads tell the queries apart.
const std::string kTourRssd =
    R"(
match regex a\.articlename = 'art1'
)"
    "  columns c1 VARCHAR | c2 VARCHAR | c3 VARCHAR | c4 VARCHAR | c5 VARCHAR | c6 VARCHAR"
    " | c7 VARCHAR | c8 VARCHAR | c9 VARCHAR | c10 VARCHAR | c11 VARCHAR | c12 VARCHAR"
    " | c13 VARCHAR\n"
    R"(
  row art1 | pub1 | DS1 | db1 | rd1 | \N | \N | \N | \N | \N | \N | \N | \N
end
match regex rs_config c
  columns c1 VARCHAR | c2 VARCHAR
  row batch | 256
  row dsi_serialization_method | wait_for_commit
end
match regex rs_maintusers u
  columns c1 VARCHAR | c2 VARCHAR | c3 VARCHAR | c4 VARCHAR | c5 VARCHAR | c6 VARCHAR
  row 1 | 1 | db1_maint | maintpw | DS1 | db1
end
match regex r\.dbrepname = 'dbrd1'
)"
    "  columns c1 VARCHAR | c2 VARCHAR | c3 VARCHAR | c4 VARCHAR | c5 VARCHAR | c6 VARCHAR"
    " | c7 VARCHAR | c8 VARCHAR | c9 VARCHAR | c10 VARCHAR\n"
    R"(
  row dbrd1 | DS1 | db1 | zzzz | 0 | 0 | 0 | 0 | 0 |
end
match regex A\.subname  = 'dbsub1'
)"
    "  columns c1 VARCHAR | c2 VARCHAR | c3 VARCHAR | c4 VARCHAR | c5 VARCHAR | c6 VARCHAR"
    " | c7 VARCHAR | c8 VARCHAR | c9 VARCHAR\n"
    R"(
  row dbsub1 | DS2 | db2 | REP1 | dbrd1 | DS1 | db1 | No | Bulk
end
match regex 'ErrorMsg'=textval
  columns c1 VARCHAR
  row begin transaction
  row insert users_audit values (1)
  row commit transaction
end
match regex t\.sequence,t\.textval
  columns c1 VARCHAR | c2 VARCHAR | c3 VARCHAR | c4 VARCHAR
  row fs1 | cls1 | 1 | insert t values (?a!new?)
end
match regex 'thru_dsn'=s3\.name
  columns c1 VARCHAR | c2 VARCHAR | c3 VARCHAR | c4 VARCHAR
  row RS2 | RS2 | RS2_ru | rpw
end
match regex v\.value > 0
  columns c1 VARCHAR
  row create object
end
)" +
    SubscriptionRuleAnswer("sub1", {"sub1 | rd_titles | titles | titles | DS1 | db1 | 0 | \\N | \\N | \\N "
                                    "| \\N | \\N | \\N | \\N | 0 | No"}) +
    R"(
match regex ^set nocount on
end
match regex select a\.articlename
  columns articlename VARCHAR | pubname VARCHAR | dsname VARCHAR | dbname VARCHAR | repdefn VARCHAR
  row art1 | pub1 | DS1 | db1 | rd1
end
match regex select classname,'classtype'
  columns classname VARCHAR | classtype VARCHAR
  row ec1 | Error
end
match regex 'funcclass'=c\.classname
)"
    "  columns dsname VARCHAR | dbname VARCHAR | funcclass VARCHAR"
    " | errorclass VARCHAR | conntype VARCHAR | dist_status VARCHAR | src_status VARCHAR\n"
    R"(
  row DS1 | db1 | fclass | eclass | Active | Valid | Valid
  row DS2 | db2 | fclass | eclass | Standby | Suspended | Valid
end
match regex select distinct r\.dbrepname
  columns dbrepname VARCHAR | dsname VARCHAR | dbname VARCHAR | requestdate VARCHAR
  row dbrd1 | DS1 | db1 | Dec 1 2026
end
match regex select distinct  A\.subname
)"
    "  columns subname VARCHAR | RDS VARCHAR | RDB VARCHAR | RRS VARCHAR"
    " | StatusAtRRS VARCHAR | RepDef VARCHAR | PDS VARCHAR | PDB VARCHAR\n"
    R"(
  row dbsub1 | DS2 | db2 | REP1 | Valid | dbrd1 | DS1 | db1
end
match regex 'XactID'=
  columns XactID INTEGER | orig_site VARCHAR | orig_db VARCHAR | orig_time VARCHAR
  row 42 | DS1 | db1 | Dec 1 2026
end
match regex 'primary table'=o\.phys_tablename
)"
    "  columns objname VARCHAR | crdate VARCHAR | primary_table VARCHAR"
    " | replicate_table VARCHAR | dsname VARCHAR | dbname VARCHAR\n"
    R"(
  row rd1 | Dec 1 2026 | titles | titles | DS1 | db1
end
match regex select o\.objname,o\.crdate,o\.phys_tablename
)"
    "  columns objname VARCHAR | crdate VARCHAR | phys_tablename VARCHAR"
    " | deliver_as_name VARCHAR | dsname VARCHAR | dbname VARCHAR\n"
    R"(
  row frd1 | Dec 1 2026 | upd_price | upd_price | DS1 | db1
end
match regex select distinct f\.name,c\.classname
  columns name VARCHAR | classname VARCHAR
  row fs1 | cls1
end
match regex select d\.dsname,d\.dbname from
  columns dsname VARCHAR | dbname VARCHAR
  row DS1 | db1
end
match regex select d\.dsname,d\.dbname,
  columns dsname VARCHAR | dbname VARCHAR
  row LDS | ldb
end
match regex select m\.username
  columns username VARCHAR | password VARCHAR | enc_password VARCHAR | dsname VARCHAR | dbname VARCHAR
  row db1_maint | maintpw | 0x02 | DS1 | db1
end
match regex select p\.pubname
  columns pubname VARCHAR | dsname VARCHAR | dbname VARCHAR | create_date VARCHAR
  row pub1 | DS1 | db1 | Dec 1 2026
end
match regex select q_number
  columns q_number INTEGER | type VARCHAR | dsname VARCHAR | dbname VARCHAR | size_mb INTEGER
  row 101 | inbound | DS1 | db1 | 2
end
match regex select min\(logical_seg\)
  columns INTEGER
  row 12
end
match regex 'dest_dsn'=s2\.name
)"
    "  columns dest_dsn VARCHAR | username VARCHAR | password VARCHAR"
    " | src_version INTEGER | status VARCHAR | type VARCHAR\n"
    R"(
  row RS2 | RS2_ru | rpw | 1571 | Suspended | Direct
end
match regex rssd1\.\.rs_diskpartitions
  columns name VARCHAR | logical_name VARCHAR | sizeMB INTEGER | freeMB INTEGER
  row /dev/p1 | part1 | 100 | 50
end
match regex select distinct s\.subname
  columns subname VARCHAR | username VARCHAR | repdef VARCHAR | table VARCHAR | RDS VARCHAR | RDB VARCHAR
  row sub1 | dbo | rd_titles | titles | DS1 | db1
end
match regex select username,password,enc_password
  columns username VARCHAR | password VARCHAR | enc_password VARCHAR
  row ruser | upw | 0x03
end
)";

// The client side: the Replication Server, the RSSD's data server for the generators' queries and
// the queue dump.
const char* kTourClients = R"(
[isql]
match admin log_name
| ^SRV1   ^rssd1   ^
| ^/opt/rs/REP1.log^
[isql]
match admin rssd_name
| ^SRV1   ^rssd1   ^
[isql]
match into #xx
result ConfigName DefaultValue ConfigValue RunValue comments
row batch_sz | 256 | 512 | 512 | size
[isql]
match dump_queue
result c1 c2 c3 c4 c5 c6 c7 c8 c9 c10 c11 c12 c13 c14 c15 c16 c17 c18 command
row 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 10 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 18 | begin transaction
row 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 10 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 18 | insert t values (1)
row 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 10 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 18 | commit transaction
[isql]
match rs_helprep
| Replication Definition Name    PRS    Type
[isql]
match drop
| Dropped.
[isql]
match sysadmin
| Done.
[isql]
match resume
| Resumed.
[isql]
match rs_delexception
| Deleted.
)";

class ReplicationTourTest : public ReplicationCoreTest {
  protected:
    void SetUp() override {
        ReplicationCoreTest::SetUp();
        stub_->WriteScript(kTourRssd);
        clients_->SetScenario(kTourClients);
        Core().BuildRootsFromDataSources();
        Open({"REPSYBASE", "REP1"});
    }
    // The last client run whose script holds `text`.
    std::optional<clientstandin::LogRecord> LastRunWith(const std::string& text) const {
        const auto runs = RunsWith(text);
        if (runs.empty()) return std::nullopt;
        return runs.back();
    }
};

const Lines kOnRepServer = {"-s^",           "-w8000",           "-Usa", "-SREP1_SRV", "-X",
                            "-ikvodbe9.sql", "-okvodbe9.sql.out"};
const Lines kOnRssd = {"-s^", "-w8000",        "-Urssd_sa",        "-D", "rssd1", "-SSRV1_SRV",
                       "-X",  "-ikvodbe9.sql", "-okvodbe9.sql.out"};

struct FolderCase {
    std::string folder;
    Lines row1;         // grid row 1 as shown
    std::string route;  // "odbc", or the text of the client run that fills the folder
    Lines args;         // that run's command line
    std::string item1;  // caption of rDropObj1
};

TEST_F(ReplicationTourTest, EveryFolderShowsItsListFromItsRoute) {
    const std::vector<FolderCase> cases = {
        {"Articles", {"1", "art1", "pub1", "DS1", "db1", "rd1"}, "odbc", {}, "Drop"},
        {"Classes", {"1", "ec1", "Error"}, "odbc", {}, "Drop"},
        {"Configuration",
         {"1", "batch_sz", "256", "512", "512", "size"},
         "into #xx",
         {"-s^", "-w8000", "-Urssd_sa", "-SSRV1_SRV", "-X", "-ikvodbe9.sql", "-okvodbe9.sql.out"},
         "Modify"},
        {"Connections",
         {"1", "DS1", "db1", "fclass", "eclass", "Active", "Valid", "Valid"},
         "odbc",
         {},
         "Drop"},
        {"Database Replication Definitions",
         {"1", "dbrd1", "DS1", "db1", "Dec 1 2026"},
         "odbc",
         {},
         "Drop"},
        {"Database Subscriptions",
         {"1", "dbsub1", "DS2", "db2", "REP1", "Valid", "dbrd1", "DS1", "db1"},
         "odbc",
         {},
         "Drop without purge"},
        {"Exception Log", {"1", "42", "DS1", "db1", "Dec 1 2026"}, "odbc", {}, "Detail"},
        {"Function Replication Definitions",
         {"1", "frd1", "Dec 1 2026", "upd_price", "upd_price", "DS1", "db1"},
         "odbc",
         {},
         "Drop"},
        {"Function Strings", {"1", "fs1", "cls1"}, "odbc", {}, "Drop"},
        {"Latency", {"1", "DS1", "db1"}, "odbc", {}, "Drop"},
        {"Logical Connections", {"1", "LDS", "ldb"}, "odbc", {}, "Drop"},
        {"Maintenance Users", {"1", "db1_maint", "********", "********", "DS1", "db1"}, "odbc", {}, "Drop"},
        {"ObjectSummary",
         {"1", "rssd_name", "SRV1.rssd1"},
         "admin log_name",
         {"-s^", "-b", "-w8000", "-Usa", "-SREP1_SRV", "-X", "-ikvodbe9.sql", "-okvodbe9.sql.out"},
         "Drop"},
        {"Publications", {"1", "pub1", "DS1", "db1", "Dec 1 2026"}, "odbc", {}, "Drop"},
        {"Queues", {"1", "101", "inbound", "DS1", "db1", "2"}, "odbc", {}, "View Dump_Queue"},
        {"Replicated Objects", {"1", "DS1", "db1"}, "odbc", {}, "Drop"},
        {"Replication Definitions",
         {"1", "rd1", "Dec 1 2026", "titles", "titles", "DS1", "db1"},
         "odbc",
         {},
         "Drop"},
        {"Routes", {"1", "RS2", "RS2_ru", "********", "1571", "Suspended", "Direct"}, "odbc", {}, "Drop"},
        {"Stable Devices", {"1", "/dev/p1", "part1", "100", "50"}, "odbc", {}, "Drop"},
        {"Subscriptions",
         {"1", "sub1", "dbo", "rd_titles", "titles", "DS1", "db1"},
         "odbc",
         {},
         "Drop without purge"},
        {"Users", {"1", "ruser", "********", "********"}, "odbc", {}, "Drop"},
    };
    ASSERT_EQ(cases.size(), RsFolderNames().size());
    for (const FolderCase& c : cases) {
        stub_->ClearLog();
        Expand({"REPSYBASE", "REP1", c.folder});
        EXPECT_EQ(Core().Grid().Rows(1), c.row1) << c.folder;
        const int shown = Core().Grid().RowCount() - 1;
        EXPECT_EQ(Core().CountLabel(), " Number Of " + c.folder + ": " + std::to_string(shown) + " ")
            << c.folder;
        EXPECT_EQ(shown, c.folder == "Connections" || c.folder == "ObjectSummary" ? 2 : 1) << c.folder;
        EXPECT_EQ(Core().Menus().Caption("rDropObj1"), c.item1) << c.folder;
        if (c.route == "odbc") {
            ASSERT_EQ(stub_->Statements().size(), 1u) << c.folder;
            EXPECT_NE(stub_->Statements()[0].find("rssd1..rs_"), std::string::npos) << c.folder;
        } else {
            EXPECT_TRUE(stub_->Statements().empty()) << c.folder;
            const auto run = LastRunWith(c.route);
            ASSERT_TRUE(run) << c.folder;
            EXPECT_EQ(run->args, c.args) << c.folder;
            EXPECT_EQ(run->passwordFrom, "stdin") << c.folder;
        }
    }
    // The pair folders name their data-server databases in the tree.
    for (const char* folder : {"Latency", "Replicated Objects"})
        EXPECT_EQ(tree_.ChildTexts(tree_.Find({"REPSYBASE", "REP1", folder})), (Lines{"DS1.db1"}))
            << folder;
}

struct ExtractCase {
    std::string folder;
    Lines script;  // what Extract shows for grid row 1
};

TEST_F(ReplicationTourTest, ExtractWritesTheRclOfEveryGenerator) {
    const std::vector<ExtractCase> cases = {
        {"Articles",
         {"create article art1", "for pub1", "with primary at DS1.db1", "with replication definition rd1",
          "go"}},
        {"Classes", {"create error class ec1", "go"}},
        {"Connections",
         {"create connection to DS1.db1", "set error class to eclass",
          "set function string class to fclass", "set username to db1_maint", "set password to maintpw",
          "set batch to '256'", "set dsi_serialization_method to 'wait_for_commit'", "with log transfer on",
          "go"}},
        {"Database Replication Definitions",
         {"create database replication definition dbrd1", "with primary at DS1.db1", "replicate DDL",
          "go"}},
        {"Database Subscriptions",
         {"create subscription dbsub1", "for database replication definition dbrd1",
          "with primary at DS1.db1", "with replicate at DS2.db2", "go"}},
        {"Exception Log", {"insert users_audit values (1)", "go"}},
        // No parameter rows: the definition is named, not half written.
        {"Function Replication Definitions",
         {"-- function replication definition frd1: its parameters were not read from the RSSD", "go"}},
        {"Function Strings",
         {"create function string fs1", "for cls1", "output language", "'insert t values (?a!new?)", "'",
          "go"}},
        {"Logical Connections", {"create logical connection to LDS.ldb", "go"}},
        {"Maintenance Users", {"sp_addlogin 'db1_maint','maintpw'", "go"}},
        {"Publications", {"create publication pub1", "with primary at DS1.db1", "go"}},
        {"Replication Definitions", {"-- replication definition rd1 was not found in the RSSD", "go"}},
        {"Routes", {"create route to RS2", "set username to RS2_ru", "set password to rpw", "go"}},
        {"Stable Devices", {"add partition part1 on '/dev/p1'", "with size 100", "go"}},
        {"Subscriptions", {"create subscription sub1", "for rd_titles", "with replicate at DS1.db1", "go"}},
        {"Users", {"create user ruser", "set password upw", "go", "grant create object to ruser", "go"}},
    };
    for (const ExtractCase& c : cases) {
        ASSERT_TRUE(RsFolderHasGenerator(c.folder)) << c.folder;
        Expand({"REPSYBASE", "REP1", c.folder});
        SelectRows({1});
        Core().Memo1.Clear();
        Core().ShowInWindow = true;
        Core().SBExtractClick();
        EXPECT_EQ(Core().Memo1.Lines(), c.script) << c.folder;
    }
    // Queues writes from its dump view: the data commands once.
    Expand({"REPSYBASE", "REP1", "Queues"});
    SelectRows({1});
    Core().rDropObjClick(1);
    SelectRows({1, 2, 3});
    Core().Memo1.Clear();
    Core().ShowInWindow = true;
    Core().SBExtractClick();
    EXPECT_EQ(Core().Memo1.Lines(), (Lines{"insert t values (1)", "go"}));
    // Every folder with a generator has its case here.
    int generators = 0;
    for (const std::string& f : RsFolderNames()) generators += RsFolderHasGenerator(f) ? 1 : 0;
    EXPECT_EQ(generators, static_cast<int>(cases.size()) + 1);
}

struct ActionCase {
    std::string folder;
    int item;
    std::string caption;  // of the item when the row is selected
    bool confirmed;       // a command run asks first
    std::string marker;   // text of the run's script
    Lines args;
    Lines script;
};

TEST_F(ReplicationTourTest, EachItemSendsItsCommandsToItsServer) {
    const std::vector<ActionCase> cases = {
        {"Articles",
         1,
         "Drop",
         true,
         "drop article",
         kOnRepServer,
         {"drop article art1", "for pub1", "with primary at DS1.db1", "go"}},
        {"Classes", 1, "Drop", true, "drop error class", kOnRepServer, {"drop error class ec1", "go"}},
        {"Connections",
         1,
         "Drop",
         true,
         "drop connection",
         kOnRepServer,
         {"drop connection to DS1.db1", "go"}},
        {"Connections",
         2,
         "Suspend",
         true,
         "suspend connection",
         kOnRepServer,
         {"suspend connection to DS1.db1", "go"}},
        {"Database Replication Definitions",
         1,
         "Drop",
         true,
         "drop database replication",
         kOnRepServer,
         {"drop database replication definition dbrd1", "with primary at DS1.db1", "go"}},
        {"Database Subscriptions",
         2,
         "Drop with purge",
         true,
         "drop subscription dbsub1",
         kOnRepServer,
         {"drop subscription dbsub1", "for database replication definition dbrd1",
          "with primary at DS1.db1", "with replicate at DS2.db2", "with purge", "go"}},
        {"Exception Log", 2, "Delete", true, "rs_delexception", kOnRssd, {"rs_delexception 42", "go"}},
        {"Function Replication Definitions",
         1,
         "Drop",
         true,
         "drop function replication",
         kOnRepServer,
         {"drop function replication definition frd1", "go"}},
        {"Function Strings",
         1,
         "Drop",
         true,
         "drop function string",
         kOnRepServer,
         {"drop function string fs1", "for cls1", "go"}},
        {"Logical Connections",
         1,
         "Drop",
         true,
         "drop logical connection",
         kOnRepServer,
         {"drop logical connection to LDS.ldb", "go"}},
        {"Maintenance Users",
         1,
         "Drop",
         true,
         "sp_droplogin",
         {"-s^", "-w8000", "-Uds1_sa", "-D", "db1", "-SDS1_SRV", "-X", "-ikvodbe9.sql",
          "-okvodbe9.sql.out"},
         {"sp_droplogin db1_maint", "go"}},
        {"Publications",
         1,
         "Drop",
         true,
         "drop publication",
         kOnRepServer,
         {"drop publication pub1", "with primary at DS1.db1", "go"}},
        {"Queues",
         1,
         "View Dump_Queue",
         false,
         "dump_queue",
         kOnRepServer,
         {"sysadmin dump_queue,101,1,12,1,-1,client", "go"}},
        {"Queues",
         2,
         "purge_first_open",
         true,
         "purge_first_open",
         kOnRepServer,
         {"sysadmin purge_first_open,101,1", "go"}},
        {"Queues",
         3,
         "purge Queue",
         true,
         "sqm_purge_queue",
         kOnRepServer,
         {"sysadmin hibernate_on", "sysadmin sqm_purge_queue,101,1", "go"}},
        {"Replication Definitions",
         2,
         "ShowDetail",
         false,
         "rs_helprep",
         {"-s^", "-w8000", "-Urssd_sa", "-SSRV1_SRV", "-X", "-ikvodbe9.sql", "-okvodbe9.sql.out"},
         {"use rssd1", "go", "rs_helprep rd1", "go"}},
        {"Routes", 2, "Resume", true, "resume route", kOnRepServer, {"resume route to RS2", "go"}},
        {"Stable Devices", 1, "Drop", true, "drop partition", kOnRepServer, {"drop partition part1", "go"}},
        {"Subscriptions",
         1,
         "Drop without purge",
         true,
         "drop subscription sub1",
         kOnRepServer,
         {"drop subscription sub1 for rd_titles", "with replicate at DS1.db1", "without purge", "go"}},
        {"Users", 1, "Drop", true, "drop user", kOnRepServer, {"drop user ruser", "go"}},
    };
    for (const ActionCase& c : cases) {
        const std::string where = c.folder + " " + c.caption;
        Expand({"REPSYBASE", "REP1", c.folder});
        SelectRows({1});
        Core().SG1SelectCell(1, 1);
        ASSERT_EQ(Core().Menus().Caption("rDropObj" + std::to_string(c.item)), c.caption) << where;
        const size_t asked = dialogs_.Asked().size();
        if (c.confirmed) dialogs_.Answer(DialogAnswer::Yes());
        Core().rDropObjClick(c.item);
        const auto run = LastRunWith(c.marker);
        ASSERT_TRUE(run) << where;
        EXPECT_EQ(run->args, c.args) << where;
        EXPECT_EQ(run->passwordFrom, "stdin") << where;
        EXPECT_EQ(*run->File("kvodbe9.sql"), c.script) << where;
        bool confirmation = false;
        for (size_t i = asked; i < dialogs_.Asked().size(); ++i)
            confirmation = confirmation || dialogs_.Asked()[i].caption == "execute query?";
        EXPECT_EQ(confirmation, c.confirmed) << where;
    }
    // The purges leave the server's hibernation in a run of their own.
    ASSERT_TRUE(LastRunWith("hibernate_off"));
    EXPECT_EQ(*LastRunWith("hibernate_off")->File("kvodbe9.sql"), (Lines{"sysadmin hibernate_off", "go"}));
}

TEST_F(ReplicationTourTest, ASuspendedConnectionIsResumed) {
    Expand({"REPSYBASE", "REP1", "Connections"});
    SelectRows({2});
    Core().SG1SelectCell(1, 2);
    ASSERT_EQ(Core().Menus().Caption("rDropObj2"), "Resume");
    dialogs_.Answer(DialogAnswer::Yes());
    Core().rDropObjClick(2);
    const auto run = LastRunWith("resume connection");
    ASSERT_TRUE(run);
    EXPECT_EQ(*run->File("kvodbe9.sql"), (Lines{"resume connection to DS2.db2", "go"}));
}

TEST_F(ReplicationCoreTest, ARefusedLoginAndAServerErrorStopTheirRuns) {
    AddEntry("DS3", "DS3_SRV", "ds3_sa", "wrong", "hostd", "5001");
    Core().BuildRootsFromDataSources();
    Open({"REPSYBASE", "REP1", "Replicated Objects"});
    Core().Context().RsSubItem = "DS3.pubs2";
    Folders().ShowRsFolder(Core(), "Replicated Objects", "Show");
    const auto refused = RunsWith("pubs2..sysobjects");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].passwordFrom, "stdin");
    EXPECT_EQ(dialogs_.Messages().back(), "Unable to Connect DSN DS3");

    Expand({"REPSYBASE", "REP1", "Subscriptions"});
    std::string rssd = kRssdScript;
    rssd.insert(rssd.find("match regex s\\.subname = 'sub2'"),
                "match regex s\\.subname = 'sub2'\nerror 42S02 208 rssd1..rs_rules not found.\nend\n");
    stub_->WriteScript(rssd);
    SelectRows({1, 2});
    Core().SBExtractClick();
    // The first row's lines stay in the buffer; the failed second row ends the run: nothing is handed on.
    EXPECT_FALSE(FileExists(Path("report9.sql")));
    EXPECT_EQ(Core().RichEdit1.Lines(),
              (Lines{"create subscription sub1", "for rd_titles", "with replicate at DS1.db1", "go"}));
    bool shown = false;
    for (const std::string& line : Core().REMsg)
        shown = shown || line.find("Error-dbe2 rssd1..rs_rules not found.") != std::string::npos;
    EXPECT_TRUE(shown);
}

}  // namespace
