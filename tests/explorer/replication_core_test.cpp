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
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/stubfixture.h"

namespace {

using Lines = std::vector<std::string>;

int ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

const char* kRssdScript = R"(
match regex rssd1\.\.rs_subscriptions s,
  columns subname VARCHAR | username VARCHAR | repdef VARCHAR | table VARCHAR | RDS VARCHAR | RDB VARCHAR
  row sub1 | dbo | rd_titles | titles | DS1 | db1
  row sub2 | dbo | rd_authors | authors | DS1 | db1
end
match regex rssd1\.\.rs_maintusers m,rssd1\.\.rs_databases d
  columns username VARCHAR | password VARCHAR | enc_password VARCHAR | dsname VARCHAR | dbname VARCHAR
  row db1_maint | maintpw | \N | DS1 | db1
  row db2_maint | NULL | 0x01 | DS2 | db2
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
match s.subname = 'sub1'
| ^sub1^rd_titles^titles^titles^DS1^db1^0^NULL^NULL^NULL^NULL^NULL^NULL^NULL^0^No^

[isql]
match s.subname = 'sub2'
| ^sub2^rd_authors^authors^authors^DS1^db1^0^NULL^NULL^NULL^NULL^NULL^NULL^NULL^0^Yes^

[isql]
match dump_queue
result c1 c2 c3 c4 c5 c6 c7 c8 c9 c10 c11 c12 c13 c14 c15 c16 c17 c18 command
row 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 10 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 18 | begin transaction
row 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 10 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 18 | insert t values (1)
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
    std::vector<clientstandin::LogRecord> RunsWith(const std::string& text) const {
        std::vector<clientstandin::LogRecord> found;
        for (const auto& r : clients_->Log())
            for (const auto& f : r.files)
                for (const std::string& l : f.second)
                    if (l.find(text) != std::string::npos) {
                        found.push_back(r);
                        goto next;
                    }
    next:;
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
    EXPECT_EQ(asked[0].args, (Lines{"-Usa", "-SREP1_SRV", "-n", "-b", "-w8000", "-s^", "-ikvodbe9.sql",
                                    "-okvodbe9.sql.out"}));
    EXPECT_EQ(asked[0].passwordFrom, "stdin");

    stub_->ClearLog();
    Expand({"REPSYBASE", "REP1", "Subscriptions"});
    EXPECT_EQ(
        stub_->ConnectionStrings(),
        (Lines{"Driver={Adaptive Server Enterprise};Server=hostr;Port=5000;Uid=rssd_sa;Pwd={rssd;pw}"}));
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
    // The RSSD is read with the RSSD's login, on its data server.
    const auto runs = RunsWith("s.subname = 'sub1'");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args, (Lines{"-n", "-s^", "-b", "-w8000", "-Urssd_sa", "-SSRV1_SRV", "-ikvodbe9.sql",
                                   "-okvodbe9.sql.out"}));
    EXPECT_EQ(runs[0].stdinLines, (Lines{"rssd;pw"}));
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
    EXPECT_EQ(runs[0].args, (Lines{"-s^", "-w8000", "-Uds1_sa", "-D", "db1", "-SDS1_SRV", "-ikvodbe9.sql",
                                   "-okvodbe9.sql.out"}));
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
    EXPECT_EQ(Core().Grid().Cells(19, 2), "insert t values (1)");
    const auto dump = RunsWith("dump_queue");
    ASSERT_EQ(dump.size(), 1u);
    EXPECT_EQ(*dump[0].File("kvodbe9.sql"), (Lines{"sysadmin dump_queue,101,1,-1,1,-2,client", "go"}));
    // The kept commands once, whatever rows are selected.
    SelectRows({1, 2, 3});
    Core().ShowInWindow = true;
    Core().SBExtractClick();
    EXPECT_EQ(Core().Memo1.Lines(), (Lines{"insert t values (1)", "go"}));

    // A detail on a registered data server runs there, in the database, with its login.
    Expand({"REPSYBASE", "REP1", "Replicated Objects"});
    Core().Context().RsSubItem = "DS1.pubs2";
    Folders().ShowRsFolder(Core(), "Replicated Objects", "Show");
    EXPECT_EQ(Core().Grid().Rows(1), (Lines{"1", "titles", "U", "owner_off"}));
    const auto detail = RunsWith("pubs2..sysobjects");
    ASSERT_EQ(detail.size(), 1u);
    EXPECT_EQ(detail[0].args, (Lines{"-s^", "-w8000", "-Uds1_sa", "-D", "pubs2", "-SDS1_SRV",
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
    EXPECT_EQ(deleted[0].args, (Lines{"-s^", "-w8000", "-Urssd_sa", "-D", "rssd1", "-SSRV1_SRV",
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
    clients_->SetScenario(R"([isql]
match admin rssd_name
| ^SRV1^rssd1^
[isql]
match s.subname = 'sub1'
| ^sub1^rd_titles^titles^titles^DS1^db1^0^NULL^NULL^NULL^NULL^NULL^NULL^NULL^0^No^
[isql]
match s.subname = 'sub2'
msg 208 16 1 rssd1..rs_rules not found. Specify owner.objectname or use sp_help to check whether the object exists.
)");
    SelectRows({1, 2});
    Core().SBExtractClick();
    // The first row's lines stay in the buffer; the failed second row ends the run: nothing is handed on.
    EXPECT_FALSE(FileExists(Path("report9.sql")));
    EXPECT_EQ(Core().RichEdit1.Lines(),
              (Lines{"create subscription sub1", "for rd_titles", "with replicate at DS1.db1", "go"}));
    bool shown = false;
    for (const std::string& m : dialogs_.Messages())
        shown = shown || m.find("MSG 208") != std::string::npos;
    EXPECT_TRUE(shown);
}

}  // namespace
