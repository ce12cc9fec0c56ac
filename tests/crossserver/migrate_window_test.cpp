// The migration window offscreen against the stub driver: the defaults per session kind, a target
// name that is not registered, a run with a failed block and its retry pass asked for, and a run
// held by a server that ignores cancels meeting Stop, a second Run, a close and the workbench's
// close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <filesystem>
#include <fstream>

#include "common/session/sessionrecord.h"
#include "crossserver/migratewindow.h"
#include "platform/process/workers.h"
#include "platform/text/strings.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

namespace {

DataSourceEntry Entry(const std::string& server, const std::string& group) {
    DataSourceEntry e;
    e.server = server;
    e.key = server + "_DSN";
    e.login = "sa";
    e.password = "t'1";
    e.envType = "DEV";
    e.loginFlags = "NN";
    e.serverGroup = group + "  ";
    e.version = "15.7";
    return e;
}

const char* const kScript = R"(
server SRC
  match prefix select 'colname'
    columns colname VARCHAR(30) | datatype VARCHAR(30) | colid INTEGER | flag INTEGER
    row id | int | 1 | 0
    row name | varchar | 2 | 0
  end
  match prefix select * from
    HOLD
    columns id INTEGER | name VARCHAR(40)
    row 1 | O'Brien
    row 2 | Bad
    row 3 | c
    row 4 | d
  end
end
server TGT
  match prefix select convert(int,a.status
    columns INTEGER
    row 0
  end
  match regex a\.status & 8
    columns n VARCHAR(255) | nul INT | def INT | ide INT | t VARCHAR(30) | cmp INT
    row id | 0 | 0 | 0 | int | 0
    row name | 8 | 0 | 0 | varchar | 0
  end
  match regex 'Bad'
    error 23000 2627 [FreeTDS][SQL Server]Violation of PRIMARY KEY constraint
  end
end
match any
  rowcount 1
end
)";

class MigrateWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "migrate_window_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_.InstallDirSlot = dir_.path();
        data_.ServerSlot = "SRC";
        data_.LoginSlot = "sa";
        data_.PasswordSlot = "s1";
        data_.DatabaseSlot = "db1";
        data_.ServerTypeSlot = "SYB157";
        data_.ConnStrSlot = "DRIVER={Adaptive Server Enterprise};Server=SRC;UID=sa;PWD=s1";
        data_.AseDriverSlot = "Adaptive Server Enterprise";
        data_.MssDriverSlot = "SQL Server";
        data_.OraDriverSlot = "Oracle in XE";
        data_.DateOrderSlot = "d";
        data_.LoginTimeout = 5;
        FData = &data_;
        params_.MDataSrc.Clear();
        for (const auto& e : {Entry("TGT", "SQLSERVER"), Entry("ORA1", "ORACLE")})
            AppendDataSourceEntry(params_.MDataSrc, e);
        FParams = &params_;
        SetAppDialogs(&dialogs_);
    }
    void TearDown() override {
        SetAppDialogs(nullptr);
        FData = nullptr;
        FParams = nullptr;
    }
    void Choose(TFMigrate& w, const std::string& batch = "2") {
        w.CBSOwnerSchema->setEditText("dbo");
        w.CBSTable->setEditText("people");
        w.CBTServerType->setEditText("SQLSERVER");
        w.CBTDataSrc->setEditText("tgt");
        w.CBTDbTs->setEditText("db2");
        w.CBTOwnerSchema->setEditText("dbo");
        w.CBTTable->setEditText("people");
        w.EBatchSize->setText(QString::fromStdString(batch));
    }
    static void WaitFor(const std::function<bool()>& done, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static std::string Pane(const TFMigrate& w) { return w.REResult->toPlainText().toStdString(); }

    TempDir dir_{"velmora-migrate-window-"};
    TFData data_;
    TFParams params_;
    ScriptedDialogs dialogs_;
};

struct ShowCase {
    const char* type;
    const char* sourceKind;
    const char* labels;  // LSDBTS / LSOwnerSchema / LTDBTS / LTOwnerSchema / CBoxCons
};

const ShowCase kShows[] = {
    {"SYB157", "SYBASE", "Database/Owner/Database/Owner/Disable/Enable Triggers"},
    {"ORA11", "ORACLE", "Tablespace/Schema/Tablespace/Schema/Disable/Enable Constraints"},
    {"REP157", "", "Database/Owner/Database/Owner/Disable/Enable Triggers"},
};

TEST_F(MigrateWindowTest, DefaultsFollowTheSessionsKind) {
    for (const ShowCase& c : kShows) {
        data_.ServerTypeSlot = c.type;
        TFMigrate w("Migrate1");
        EXPECT_EQ(w.CBSServerType->currentText().toStdString(), c.sourceKind) << c.type;
        EXPECT_EQ(w.CBTServerType->currentText().toStdString(), c.sourceKind) << c.type;
        EXPECT_EQ(w.CBSDataSrc->currentText().toStdString(), "SRC");
        EXPECT_EQ(w.CBSDbTs->currentText().toStdString(), "db1");
        EXPECT_EQ((w.LSDBTS->text() + "/" + w.LSOwnerSchema->text() + "/" + w.LTDBTS->text() + "/" +
                   w.LTOwnerSchema->text() + "/" + w.CBoxCons->text())
                      .toStdString(),
                  c.labels);
        EXPECT_FALSE(w.SBRun->isEnabled());
        EXPECT_EQ(w.TypeMappings().size(), std::string(c.type) == "ORA11" ? 14u : 17u);
    }
}

TEST_F(MigrateWindowTest, AnUnregisteredTargetLeavesNoTargetBehind) {
    TFMigrate w("Migrate2");
    Choose(w);
    EXPECT_EQ(w.Target().server, "TGT");
    EXPECT_TRUE(w.SBRun->isEnabled());
    w.CBTDataSrc->setEditText("nosuch");
    EXPECT_TRUE(w.Target().server.empty());
    w.SBRun->click();
    EXPECT_EQ(dialogs_.Messages().back(), "Select Target DataSource ");
    // A kind change drops the target looked up for the other kind.
    w.CBTDataSrc->setEditText("tgt");
    w.CBTServerType->setEditText("ORACLE");
    EXPECT_TRUE(w.Target().server.empty());
    w.CBTTable->setEditText("");
    EXPECT_TRUE(w.SBRun->isEnabled());
}

TEST_F(MigrateWindowTest, AFailedBlockAndItsRetryPass) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.SetDriverKey("SQL Server", "ParamArrays", "No");
    stub.WriteScript(StringReplace(kScript, "HOLD", ""));
    TFMigrate w("Migrate3");
    Choose(w);
    dialogs_.Answer(DialogAnswer::Accept("Y"));
    w.SBRun->click();
    EXPECT_FALSE(w.SBRun->isEnabled());
    EXPECT_TRUE(w.SBStop->isEnabled());
    WaitFor([&] { return !w.Migrating(); });
    const std::string pane = Pane(w);
    EXPECT_NE(pane.find("Failed SQL Saved to File: people.Failed.1"), std::string::npos) << pane;
    EXPECT_NE(pane.find("Source Rows: 4\nTarget Rows: 2\nFailed Rows: 2\nEnd:"), std::string::npos) << pane;
    EXPECT_NE(pane.find("Retried: 2, recovered: 1, failed again: 1"), std::string::npos) << pane;
    EXPECT_EQ(dialogs_.Last().text, "[Y/N]");
    EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/people.Failed.1.err"));
    EXPECT_EQ(std::filesystem::status(dir_.path() + "/people.Failed.1").permissions() &
                  std::filesystem::perms::others_read,
              std::filesystem::perms::none);
    EXPECT_TRUE(w.SBRun->isEnabled());
    EXPECT_FALSE(w.SBStop->isEnabled());
}

// The session's and the registered target's versions name each side's objects: both ASE 12.5, so a
// delimited database goes in double quotes after quoted_identifier on.
TEST_F(MigrateWindowTest, EachSideIsNamedForItsVersion) {
    data_.ServerTypeSlot = "SYB125";
    data_.DatabaseSlot = "db-1";
    DataSourceEntry target = Entry("TGT", "SYBASE");
    target.version = "12.5.4";
    target.host = "TGT";
    target.port = "5000";
    params_.MDataSrc.Clear();
    AppendDataSourceEntry(params_.MDataSrc, target);
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.SetDriverKey("Adaptive Server Enterprise", "ParamArrays", "No");
    // The reads come after the setting, in the same batch.
    std::string script = StringReplace(kScript, "HOLD", "");
    for (const auto& [prefix, regex] :
         {std::pair<std::string, std::string>{"select 'colname'", "select 'colname'"},
          {"select * from", "select \\* from"},
          {"select convert(int,a.status", "select convert\\(int,a.status"}})
        script = StringReplace(script, "match prefix " + prefix, "match regex " + regex);
    stub.WriteScript(script);
    TFMigrate w("Migrate5");
    Choose(w);
    w.CBTServerType->setEditText("SYBASE");
    w.CBTDataSrc->setEditText("tgt");
    w.CBTDbTs->setEditText("db-2");
    dialogs_.Answer(DialogAnswer::Accept("N"));
    w.SBRun->click();
    WaitFor([&] { return !w.Migrating(); });
    const auto source = stub.StatementsOf("SRC");
    EXPECT_NE(std::find(source.begin(), source.end(),
                        "set quoted_identifier on\r\nselect * from \"db-1\".dbo.people"),
              source.end());
    const auto sent = stub.StatementsOf("TGT");
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::string& s) {
        return s.rfind("set quoted_identifier on\r\nuse \"db-2\"\r\nset nocount on\r\n", 0) == 0 &&
               s.find("insert into dbo.people (id,name) values (") != std::string::npos;
    })) << Pane(w);
}

TEST_F(MigrateWindowTest, AHeldRunMeetsStopSecondRunCloseAndExit) {
    enum class End { Stop, Close, Exit };
    for (End end : {End::Stop, End::Close, End::Exit}) {
        SCOPED_TRACE(static_cast<int>(end));
        odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
        stub.SetDriverKey("SQL Server", "ParamArrays", "No");
        const std::string gate = stub.dir() + "/go";
        stub.WriteScript(StringReplace(kScript, "HOLD", "hold " + gate));
        QMdiArea area;
        area.show();
        auto* w = new TFMigrate("Migrate4");
        QMdiSubWindow* frame = area.addSubWindow(w);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        QPointer<TFMigrate> alive(w);
        QPointer<QMdiSubWindow> frameAlive(frame);
        dialogs_.Reset();
        Choose(*w);
        w->SBRun->click();
        ASSERT_TRUE(w->Migrating());
        WaitFor([&] {
            const auto s = stub.StatementsOf("SRC");
            return std::any_of(s.begin(), s.end(),
                               [](const std::string& t) { return t.rfind("select *", 0) == 0; });
        });
        w->SBRunClick();
        EXPECT_EQ(dialogs_.Messages().back(),
                  "The migration is still running; wait for it to end or stop it.");
        EXPECT_FALSE(w->CBTTable->isEnabled());
        if (end == End::Stop) {
            dialogs_.Answer(DialogAnswer::Yes());
            w->SBStop->click();
            EXPECT_FALSE(w->SBStop->isEnabled());
            EXPECT_FALSE(w->SBRun->isEnabled());
            std::ofstream(gate) << "go";
            WaitFor([&] { return !w->Migrating(); });
            const std::string pane = Pane(*w);
            EXPECT_NE(pane.find("Stopped"), std::string::npos) << pane;
            EXPECT_NE(pane.find("Source Rows: "), std::string::npos) << pane;
            EXPECT_TRUE(w->SBRun->isEnabled());
            EXPECT_TRUE(frame->close());
        }
        if (end == End::Close) {
            dialogs_.Answer(DialogAnswer::Yes());
            EXPECT_FALSE(frame->close());
            ASSERT_TRUE(alive);
            std::ofstream(gate) << "go";
        }
        if (end == End::Exit) CloseModuleWindowsForExit(area);
        WaitFor([&] { return frameAlive.isNull(); });
        EXPECT_TRUE(alive.isNull());
        std::ofstream(gate) << "go";
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
        SetModuleWindowsClosing(false);
    }
}

}  // namespace
