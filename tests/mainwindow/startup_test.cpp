// The start-up of the main window on the offscreen platform, against a real install directory, the
// real kvosql and the stub ODBC driver registered as "Adaptive Server Enterprise".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "common/modulewindow/commandqueue.h"
#include "common/session/sessionrecord.h"
#include "explorer/dbexplore.h"
#include "mainwindow/mainform.h"
#include "mainwindow/modulekinds.h"
#include "platform/files/filelock.h"
#include "platform/files/files.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/mainwindow/formfixture.h"
#include "tests/mainwindow/installfixture.h"
#include "tests/support/odbcstub/asescript.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/widgettexts.h"

namespace {

const std::string kAseScript = odbcstub::AseScript({.loginDatabase = "master"}) + R"(
match prefix select convert(varchar(255),name),status,status2
  columns VARCHAR(60) | INT | INT
  row master | 0 | 0
  row pubs2 | 256 | 0
  row sybsystemprocs | 36 | 0
  row tempdb | 4 | 64
end
)";

RegisteredSource AseSource(const std::string& name, const std::string& autoConnect) {
    return {"SYB1", name, "sa",     "s3cret", "PROD",   autoConnect,
            "N",    "NN", "SYBASE", "15.7",   "dbhost", "5000"};
}

class StartupTest : public MainFormFixture {
  protected:
    void RegisterKinds() override { RegisterModuleKind(kDBExploreKind, CreateDBExplore); }

    // An install directory registered as Path, with empty client locations and these data sources.
    void PrepareInstall(InstallFixture& install, const std::vector<RegisteredSource>& sources) {
        install.RegisterPath(install.dir());
        install.WriteClientLocations();
        install.MakeRepository(sources);
    }
};

}  // namespace

TEST_F(StartupTest, WithoutARegisteredInstallDirectoryItEnds) {
    InstallFixture install;
    install.RegisterPath("");
    EXPECT_FALSE(form_->FormShow());
    EXPECT_EQ(dialogs_.Messages(), (std::vector<std::string>{"ErrorCode: 00"}));
    EXPECT_FALSE(FileExists(install.dir() + "/velmora.log"));
}

// A registry line that does not read is said once in the message pane, naming the file and the
// line; where it cost the install directory, the closing box says it after "ErrorCode: 00".
TEST_F(StartupTest, ARegistryLineThatDoesNotReadIsSaidInThePane) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kAseScript);
    InstallFixture install;
    PrepareInstall(install, {AseSource("syb1", "N")});
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(install.registryFile(), lines).ok());
    lines.insert(lines.end(), {"[HKEY_CURRENT_USER\\Software\\Velmora2.0\\Find", "Item0=select"});
    ASSERT_TRUE(WriteTextLines(install.registryFile(), lines, 0600).ok());
    ASSERT_TRUE(form_->FormShow());
    const std::string said = install.registryFile() + ": line " + std::to_string(lines.size() - 1) +
                             " reads as neither a section nor a value; it is kept as it is";
    int times = 0;
    for (const std::string& line : form_->PaneLines()) times += line.find(said) != std::string::npos;
    EXPECT_EQ(times, 1);
    EXPECT_TRUE(dialogs_.Messages().empty()) << dialogs_.Messages()[0];

    InstallFixture broken;
    const std::vector<std::string> header = {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0",
                                             "Path=" + broken.dir()};
    ASSERT_TRUE(WriteTextLines(broken.registryFile(), header, 0600).ok());
    dialogs_.Reset();
    EXPECT_FALSE(form_->FormShow());
    const std::string cause =
        broken.registryFile() + ": line 1 reads as neither a section nor a value; it is kept as it is";
    EXPECT_EQ(dialogs_.Messages(), (std::vector<std::string>{"ErrorCode: 00", cause}));
}

TEST_F(StartupTest, AnInstallDirectoryOthersCanWriteIsRefused) {
    InstallFixture install;
    install.RegisterPath(install.dir());
    chmod(install.dir().c_str(), 0777);
    EXPECT_FALSE(form_->FormShow());
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find(install.dir()), std::string::npos) << dialogs_.Messages()[0];
    EXPECT_FALSE(form_->Session.LoginDone);
}

// A second workbench on one install directory says so at once and adds its messages to the log the
// first one keeps; while both run, neither rewrites it, a cleared pane included.
TEST_F(StartupTest, ASecondWorkbenchKeepsTheFirstOnesLog) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kAseScript);
    InstallFixture install;
    PrepareInstall(install, {AseSource("syb1", "N")});
    const std::string log = install.dir() + "/velmora.log";
    // The first workbench: its share of the lock and its log.
    Status why;
    std::unique_ptr<SharedLock> first = SharedLock::Take(install.dir() + "/velmora.lock", why);
    ASSERT_TRUE(first) << why.message();
    const std::string firstLine = "1 Info: DataSource syb9 registered";
    ASSERT_TRUE(WriteTextLines(log, {firstLine}).ok());

    ASSERT_TRUE(form_->FormShow());
    EXPECT_EQ(dialogs_.Messages(), (std::vector<std::string>{"Multiple Velmora sessions are not supported."}));
    EXPECT_TRUE(PaneHas(*form_, "Another Velmora session runs in " + install.dir()));
    auto logLines = [&] {
        std::vector<std::string> lines;
        EXPECT_TRUE(ReadTextLines(log, lines).ok());
        return lines;
    };
    form_->AddMessageLine("the second one's line");
    form_->Timer1Timer();
    std::vector<std::string> expected = {firstLine};
    for (const std::string& line : form_->PaneLines()) expected.push_back(line);
    EXPECT_EQ(logLines(), expected);
    form_->ClearPane();
    form_->AddMessageLine("after a clear");
    form_->Timer1Timer();
    expected.push_back(form_->PaneLines()[0]);
    EXPECT_EQ(logLines(), expected);

    // The first one ends: a clear starts the log over again; another one joins: it is kept.
    first.reset();
    form_->ClearPane();
    form_->AddMessageLine("alone");
    form_->Timer1Timer();
    EXPECT_EQ(logLines(), form_->PaneLines().Lines());
    std::unique_ptr<SharedLock> third = SharedLock::Take(install.dir() + "/velmora.lock", why);
    ASSERT_TRUE(third);
    ASSERT_TRUE(AppendToFile(log, "1 Info: the third one's line\r\n").ok());
    form_->ClearPane();
    form_->AddMessageLine("kept beside it");
    form_->Timer1Timer();
    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "1 Info: the third one's line");
}

// The workbench under test starts first; a second one arrives and asks whether it is alone. Asking
// leaves the second holding its share: the first one's "Clear ErrorLog" keeps the second's lines.
TEST_F(StartupTest, ASecondWorkbenchThatAsksKeepsItsShareOfTheLock) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kAseScript);
    InstallFixture install;
    PrepareInstall(install, {AseSource("syb1", "N")});
    const std::string log = install.dir() + "/velmora.log";
    ASSERT_TRUE(form_->FormShow());
    EXPECT_TRUE(dialogs_.Messages().empty());
    Status why;
    std::unique_ptr<SharedLock> second = SharedLock::Take(install.dir() + "/velmora.lock", why);
    ASSERT_TRUE(second) << why.message();
    EXPECT_FALSE(second->Alone());
    form_->AddMessageLine("the first one's line");
    form_->Timer1Timer();
    ASSERT_TRUE(AppendToFile(log, "1 Info: the second one's line\r\n").ok());
    form_->ClearPane();
    form_->AddMessageLine("after a clear");
    form_->Timer1Timer();
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(log, lines).ok());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1 Info: the second one's line"), lines.end());
    EXPECT_FALSE(second->Alone());
}

// The start removes what an engine run of a process gone left, says so, and keeps the DBA's dated
// copies of the repository, the log and the lists, whatever number their names hold.
TEST_F(StartupTest, TheStartSweepSaysWhatItRemovedAndKeepsDatedCopies) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kAseScript);
    InstallFixture install;
    PrepareInstall(install, {AseSource("syb1", "N")});
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(gone, &status, 0), gone);
    const std::string dead = std::to_string(gone);
    const std::string leftover = "kvomain9-" + dead + "-1.sql.out";
    const std::vector<std::string> kept = {"velmora-" + dead + "-12.sdb", "velmora-2019-12.log",
                                           "dsn9-" + dead + "-1.dat", "dlhist-2019-2.dat"};
    install.WriteFile(leftover, {"x"});
    for (const std::string& name : kept) install.WriteFile(name, {"x"});
    ASSERT_TRUE(form_->FormShow());
    EXPECT_FALSE(FileExists(install.dir() + "/" + leftover));
    for (const std::string& name : kept) EXPECT_TRUE(FileExists(install.dir() + "/" + name)) << name;
    EXPECT_TRUE(PaneHas(*form_, "Removed what a run of a process gone left: " + install.dir() + "/" + leftover));
}

// Two workbenches on one install directory: a script the other one handed to its own SQL window
// (report9.sql) is left for it, not opened here.
TEST_F(StartupTest, ASecondWorkbenchLeavesTheOthersScriptHandOff) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kAseScript);
    InstallFixture install;
    PrepareInstall(install, {AseSource("syb1", "N")});
    Status why;
    std::unique_ptr<SharedLock> first = SharedLock::Take(install.dir() + "/velmora.lock", why);
    ASSERT_TRUE(first) << why.message();
    ASSERT_TRUE(form_->FormShow());
    const std::string report = install.dir() + "/report9.sql";
    ASSERT_TRUE(WriteTextLines(report, {"select 'the other one''s'", "go"}).ok());
    form_->Timer1Timer();
    EXPECT_TRUE(FileExists(report));
    EXPECT_EQ(form_->FindModuleWindow("SQL1"), nullptr);
}

TEST_F(StartupTest, ReconnectsTheLastDataSourceAndListsItsDatabases) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kAseScript);
    InstallFixture install;
    PrepareInstall(install, {AseSource("syb1", "Y"), AseSource("syb2", "N")});
    // The name as the user typed it last time: matched without regard to case.
    install.WriteFile("KVOconnect.env", {"SYB1"});
    // Nothing stands where the connected login is named until a connection names it.
    EXPECT_TRUE(form_->LIAM->text().isEmpty());

    ASSERT_TRUE(form_->FormShow());
    EXPECT_TRUE(dialogs_.Messages().empty()) << dialogs_.Messages()[0];
    EXPECT_TRUE(form_->Session.LoginDone);
    EXPECT_EQ(FData->LoginTimeout, 30);
    EXPECT_EQ(FData->InstallDirSlot, install.dir());
    EXPECT_EQ(QDir::currentPath().toStdString(), install.dir());
    EXPECT_EQ(FData->AseDriverSlot, "Adaptive Server Enterprise");
    EXPECT_EQ(FParams->MModule, (StringList{"ORACLE", "SYBASE", "SQLSERVER", "REPSYBASE"}));
    EXPECT_EQ(form_->CBSType->count(), 4);
    EXPECT_EQ(FParams->MDataSrc.Count(), 24);
    ASSERT_NE(form_->FDBExplore, nullptr);
    EXPECT_EQ(form_->FDBExplore->WindowKey(), "DBExplore1");

    EXPECT_EQ(form_->CBDataSrc->currentText().toStdString(), "syb1");
    EXPECT_EQ(stub.ConnectionStrings().front(),
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=dbhost;Port=5000;Uid=sa;Pwd=s3cret");
    EXPECT_EQ(FData->ServerVersionSlot, "157");
    EXPECT_EQ(FData->DatabaseSlot, "master");
    EXPECT_EQ(form_->CBDatabase->currentText().toStdString(), "master");
    EXPECT_EQ(BoxItems(form_->CBDatabase), (std::vector<std::string>{"master", "pubs2", "tempdb"}));
    EXPECT_EQ(form_->LIAM->text().toStdString(), "Connected as < sa >");
    EXPECT_EQ(FData->RoleSlot, " SA_ROLE SSO_ROLE");
    EXPECT_TRUE(PaneHas(*form_, "Connecting To syb1"));
    EXPECT_TRUE(PaneHas(*form_, "DataSource syb1 Connected as < sa >"));
    EXPECT_TRUE(PaneHas(*form_, "User < sa > connected with role :  SA_ROLE SSO_ROLE"));
    EXPECT_EQ(form_->Session.CurrentEnvType, "PROD");
    EXPECT_TRUE(form_->CBDataSrc->styleSheet().contains("#ff0000"));

    // The drop-down marks the databases that are not online by their status bits: 36 holds the
    // bit 32, though the text is none of the listed values.
    form_->Session.LastBoxChoice = "master";
    form_->CBDatabaseDropDown();
    EXPECT_EQ(BoxItems(form_->CBDatabase), (std::vector<std::string>{"??pubs2", "??sybsystemprocs", "master", "tempdb"}));
    EXPECT_EQ(form_->CBDatabase->currentText().toStdString(), "master");

    // The log the tick writes never holds the password.
    form_->Timer1Timer();
    std::string log;
    ASSERT_TRUE(ReadFileText(install.dir() + "/velmora.log", log).ok());
    EXPECT_NE(log.find("Connected as < sa >"), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

TEST_F(StartupTest, ChoosingAnotherDataSourceInTheBoxConnectsIt) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(kAseScript);
    InstallFixture install;
    PrepareInstall(install, {AseSource("syb1", "Y"), AseSource("syb3", "Y")});
    ASSERT_TRUE(form_->FormShow());
    EXPECT_TRUE(stub.ConnectionStrings().empty());
    EXPECT_EQ(form_->CBDataSrc->currentText().toStdString(), "");

    form_->CBDataSrcDropDown();
    ASSERT_EQ(form_->CBDataSrc->count(), 2);
    form_->CBDataSrc->setCurrentIndex(1);
    form_->CBDataSrcChange();
    EXPECT_EQ(form_->Session.ConnectedDsnName, "syb3");
    EXPECT_EQ(FData->DsnKeySlot, "syb3_DSN");
    // The explorer opened before any connect; its label follows the connect.
    EXPECT_EQ(form_->TabSet1->tabText(0).toStdString(), "DBExplore1.syb3");
    EXPECT_TRUE(form_->Timer1->isActive());
}

TEST_F(StartupTest, AFailedConnectReportsTheDriversReason) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        std::string("connect\n  refuse\n  error 28000 4002 [Sybase][ODBC Driver]Login failed.\nend\n") +
        kAseScript);
    InstallFixture install;
    PrepareInstall(install, {AseSource("syb1", "Y")});
    install.WriteFile("KVOconnect.env", {"syb1"});
    ASSERT_TRUE(form_->FormShow());
    EXPECT_TRUE(PaneHas(*form_, "Error-1 Login failed."));
    EXPECT_NE(form_->LIAM->text().toStdString(), "Connected as < sa >");
    // The first connect has nothing to fall back to.
    EXPECT_EQ(FData->ConnResultSlot, "Err");
    EXPECT_EQ(PendingCommandFiles(), 0u);
}
