// The rebuild window on the stub driver as two ASE servers and the bcp stand-in: the lists and space
// figures (a choice changes no setting), an unknown target, a confirmed run that paints its pane and
// labels, and a run that meets a second request, a second window, Cancel (also one the server
// ignores), a close of the window and the workbench's close; a run whose server ignores the cancel is
// given up after the grace with its settings put back.
#include "rebuild/dbshrinkwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <cstdlib>

#include "common/modulewindow/commandqueue.h"
#include "common/session/datasourceentry.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rungrace.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

std::string Script(const std::string& sourceExtra = "") {
    return R"(
server SRC
)" + sourceExtra +
           R"(
  match prefix select convert(varchar(255),name) from master..sysdatabases
    columns CHAR(30)
    row pubs2
    row master
    row o'brien "db"
  end
  match prefix select convert(int,sum(b.size)
    columns INT
    row 12
  end
  match prefix select count(1) from systypes
    columns INT
    row 3
  end
  match any
    rowcount 0
  end
end
server TGT
  match prefix select convert(varchar(255),name) from master..sysdatabases
    columns CHAR(30)
    row pubs3
    row master
  end
  match prefix select convert(int,sum(curunreservedpgs
    columns INT
    row 200
  end
  match prefix select'Run_Value'
    columns CHAR(90)
    row 4096
  end
  match prefix select (select max(c.value)
    columns INT | INT | INT
    row 1 | 4 | 8
  end
  match prefix select count(1) from systypes
    columns INT
    row 3
  end
  match any
    rowcount 0
  end
end
)";
}

DataSourceEntry Entry(const std::string& name, const std::string& group, const std::string& host,
                      const std::string& autoConnect = "Y") {
    DataSourceEntry e;
    e.server = host;
    e.key = name + "_DSN";
    e.login = "sb";
    e.password = "t;p}w";
    e.envType = "DEV";
    e.autoConnect = autoConnect;
    e.confirmAction = "N";
    e.serverGroup = group;
    e.version = "150";
    e.host = host;
    e.port = "5000";
    return e;
}

class DbShrinkWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "dbshrinkwindow_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_.InstallDirSlot = dir_.path();
        data_.IsqlSlot = clientstandin::ToolPath("isql");
        data_.ServerTypeSlot = "SYB150";
        data_.ServerSlot = "SRC";
        data_.LoginSlot = "sa";
        data_.PasswordSlot = "s3cret";
        data_.DatabaseSlot = "pubs2";
        data_.HostSlot = "db1";
        data_.PortSlot = "5000";
        data_.ConnStrSlot = "Driver={Adaptive Server Enterprise};Server=SRC;UID=sa;PWD=s3cret";
        data_.AseDriverSlot = "FreeTDS";
        data_.LoginTimeout = 5;
        FData = &data_;
        params_.MDataSrc.Clear();
        for (const auto& e : {Entry("syb2", "SYBASE", "TGT"), Entry("mss1", "SQLSERVER", "MSS"),
                              Entry("Asked", "SYBASE", "ASK", "N")})
            AppendDataSourceEntry(params_.MDataSrc, e);
        FParams = &params_;
        SetAppDialogs(&dialogs_);
    }
    void TearDown() override {
        SetAppDialogs(nullptr);
        FData = nullptr;
        FParams = nullptr;
    }
    static void WaitIdle(TFDBShrink& w) {
        QElapsedTimer t;
        t.start();
        while (w.RunActive() && t.elapsed() < 90000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    static Lines Items(const QComboBox* box) {
        Lines items;
        for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
        return items;
    }
    // Shows the window, then takes syb2 and pubs3 as the target.
    void ChooseTarget(TFDBShrink& w) {
        w.FormShow();
        WaitIdle(w);
        w.CBDataSrcTDropDown();
        w.CBDataSrcT->setCurrentText("syb2");
        w.CBDataSrcTChange();
        WaitIdle(w);
        w.CBDatabaseT->setCurrentText("pubs3");
        w.CBDatabaseTChange();
        WaitIdle(w);
    }
    // A window in `area` whose confirmed run waits on the source's systypes count; nullptr when the
    // statement never came.
    TFDBShrink* StartHeldRun(QMdiArea& area, const std::string& key) {
        auto* w = new TFDBShrink(key);
        QMdiSubWindow* frame = area.addSubWindow(w);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        ChooseTarget(*w);
        stub_.ClearLog();
        dialogs_.Reset();
        dialogs_.Answer(DialogAnswer::Yes());
        w->SBRunClick();
        QElapsedTimer t;
        t.start();
        auto waiting = [&] {
            for (const std::string& s : stub_.StatementsOf("SRC"))
                if (s.rfind("select count(1) from systypes", 0) == 0) return true;
            return false;
        };
        while (!waiting() && t.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 10);
        return waiting() ? w : nullptr;
    }
    Lines Pane(const TFDBShrink& w) const {
        Lines lines;
        for (const QString& l : w.REResult->toPlainText().split('\n')) lines.push_back(l.toStdString());
        return lines;
    }

    TempDir dir_{"velmora-dbshrink-"};
    TFData data_;
    TFParams params_;
    ScriptedDialogs dialogs_;
    odbcstub::StubFixture stub_{{"Adaptive Server Enterprise", "FreeTDS"}};
};

TEST_F(DbShrinkWindowTest, ChoicesReadOnlyFiguresAndARunPaints) {
    stub_.WriteScript(Script());
    clientstandin::StandinFixture clients("[bcp]\n| 1 rows copied.\n");
    TFDBShrink w("ShrinkDB1");
    ChooseTarget(w);
    EXPECT_EQ(Items(w.CBDatabaseS), (Lines{"master", "o'brien \"db\"", "pubs2"}));
    EXPECT_EQ(w.CBDatabaseS->currentText().toStdString(), "pubs2");
    EXPECT_EQ(Items(w.CBDataSrcT), (Lines{"Asked", "syb2"}));
    EXPECT_EQ(Items(w.CBDatabaseT), (Lines{"master", "pubs3"}));
    EXPECT_EQ(w.Label8->text().toStdString(),
              "Source Used DataSize(MB) :12 , Target Available DataSize(MB) :200");
    // A second choice of the target database shows its figure in place of the first one's.
    w.CBDatabaseT->setCurrentText("master");
    w.CBDatabaseTChange();
    WaitIdle(w);
    EXPECT_EQ(w.Label8->text().toStdString(),
              "Source Used DataSize(MB) :12 , Target Available DataSize(MB) :200");
    w.CBDatabaseT->setCurrentText("pubs3");
    w.CBDatabaseTChange();
    WaitIdle(w);
    EXPECT_TRUE(w.SBRun->isEnabled());
    // Choosing a target reads figures only.
    for (const std::string& s : stub_.StatementsOf("TGT")) {
        EXPECT_EQ(s.find("allow updates"), std::string::npos) << s;
        EXPECT_EQ(s.find("sp_dboption"), std::string::npos) << s;
    }
    EXPECT_TRUE(dialogs_.Messages().empty());

    // Declined: nothing is sent.
    stub_.ClearLog();
    dialogs_.Answer(DialogAnswer::No());
    w.SBRunClick();
    WaitIdle(w);
    EXPECT_TRUE(stub_.Statements().empty());
    const std::string asked = dialogs_.Messages().back();
    EXPECT_NE(asked.find("'allow updates' on server TGT"), std::string::npos) << asked;
    EXPECT_NE(asked.find("on database pubs3"), std::string::npos) << asked;

    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    EXPECT_FALSE(w.SBRun->isEnabled());
    WaitIdle(w);
    const Lines pane = Pane(w);
    ASSERT_GE(pane.size(), 3u);
    EXPECT_EQ(pane[1], "Source: SRC.pubs2");
    EXPECT_EQ(pane[2], "Target: syb2.pubs3");
    EXPECT_EQ(pane[pane.size() - 2].rfind("======================Process Complete:", 0), 0u);
    EXPECT_EQ(pane.back().rfind("Time Elapsed: ", 0), 0u) << pane.back();
    EXPECT_EQ(w.Label6->text().toStdString(), "Process Complete");
    EXPECT_TRUE(w.SBRun->isEnabled());
    // A picture for a look, when wanted.
    if (const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        w.resize(700, 560);
        w.show();
        QApplication::processEvents();
        w.grab().save(QString::fromStdString(std::string(shots) + "/dbshrink.png"));
    }
    Lines log;
    ASSERT_TRUE(ReadTextLines(dir_ / "dbshrink.log", log).ok());
    EXPECT_EQ(log, pane);
    // The old settings come back at the end.
    const Lines target = stub_.StatementsOf("TGT");
    ASSERT_FALSE(target.empty());
    EXPECT_NE(target.back().find("exec sp_configure 'allow updates',1"), std::string::npos) << target.back();
    EXPECT_NE(target.back().find("'trunc log on chkpt',true"), std::string::npos) << target.back();
    // bcp came from beside the session's isql, its password on standard input.
    const auto runs = clients.Log();
    ASSERT_FALSE(runs.empty());
    for (const auto& run : runs) EXPECT_EQ(run.passwordFrom, "stdin");
    EXPECT_EQ(runs.front().args[0], "pubs2.dbo.sysusers");
}

// The run names the target's database as the target's registered version reads it.
TEST_F(DbShrinkWindowTest, TheTargetIsNamedForItsRegisteredVersion) {
    params_.MDataSrc.Clear();
    DataSourceEntry old = Entry("syb2", "SYBASE", "TGT");
    old.version = "12.5.4";
    AppendDataSourceEntry(params_.MDataSrc, old);
    stub_.WriteScript(Script());
    clientstandin::StandinFixture clients("[bcp]\n| 1 rows copied.\n");
    TFDBShrink w("ShrinkDB5");
    ChooseTarget(w);
    w.CBDatabaseT->setCurrentText("sales-3");
    w.CBDatabaseTChange();
    WaitIdle(w);
    stub_.ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    WaitIdle(w);
    Lines target = stub_.StatementsOf("TGT");
    // The run's one connection goes back to quoted_identifier off after a batch that set it on.
    ASSERT_GE(target.size(), 2u);
    EXPECT_EQ(target.back(), "set quoted_identifier off");
    target.pop_back();
    EXPECT_EQ(target.back().rfind("set quoted_identifier on\r\nuse master\r\n", 0), 0u) << target.back();
    EXPECT_NE(target.back().find("\r\nuse \"sales-3\"\r\ncheckpoint "), std::string::npos) << target.back();
}

TEST_F(DbShrinkWindowTest, AnUnknownTargetClearsTheOldOne) {
    stub_.WriteScript(Script());
    TFDBShrink w("ShrinkDB2");
    ChooseTarget(w);
    ASSERT_TRUE(w.SBRun->isEnabled());
    for (const std::string& name : {std::string("nosuch"), std::string("Asked")}) {
        w.CBDataSrcT->setCurrentText(QString::fromStdString(name));
        w.CBDataSrcTChange();
        WaitIdle(w);
        EXPECT_FALSE(w.TargetKnown()) << name;
        EXPECT_FALSE(w.SBRun->isEnabled()) << name;
        EXPECT_EQ(w.CBDatabaseT->count(), 0) << name;
        // The figure of the target given up goes with it.
        EXPECT_EQ(w.Label8->text().toStdString(), "Source Used DataSize(MB) :12") << name;
    }
    EXPECT_EQ(dialogs_.Messages().front(), "Invalid server nosuch");
    w.SBRunClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Select Target DataSource ");
}

TEST_F(DbShrinkWindowTest, ARunMeetsSecondRequestsCancelCloseAndExit) {
    enum class End { Cancel, StubbornCancel, Close, Exit };
    const std::string gate = dir_ / "gate";
    // The server that ignores the cancel answers once the test opens its gate: the run is not to be
    // given up before, however slow the machine.
    ScopedRunGiveUpGrace grace;
    for (End end : {End::Cancel, End::StubbornCancel, End::Close, End::Exit}) {
        SCOPED_TRACE(static_cast<int>(end));
        std::filesystem::remove(gate);
        const std::string wait = end == End::StubbornCancel ? "    hold " + gate + "\n" : "    sleep 60000\n";
        stub_.WriteScript(Script("  match prefix select count(1) from systypes\n" + wait + "  end\n"));
        clientstandin::StandinFixture clients("[bcp]\n| 1 rows copied.\n");
        QMdiArea area;
        area.show();
        TFDBShrink* w = StartHeldRun(area, "ShrinkDB3");
        ASSERT_NE(w, nullptr);
        QMdiSubWindow* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QPointer<TFDBShrink> alive(w);
        QPointer<QMdiSubWindow> frameAlive(frame);
        ASSERT_TRUE(w->RunActive());
        // The pane and the labels paint while the server keeps the run waiting.
        PumpUntil([&] {
            return w->Label5->text().toStdString().rfind("Time Elapsed: 0:0:", 0) == 0 &&
                   w->REResult->toPlainText().toStdString().find("Moving System Objects: ") != std::string::npos;
        });
        EXPECT_EQ(w->Label6->text().toStdString(), "Moving System Objects");
        EXPECT_EQ(w->Label5->text().toStdString().rfind("Time Elapsed: 0:0:", 0), 0u);
        EXPECT_NE(w->REResult->toPlainText().toStdString().find("Moving System Objects: "), std::string::npos);

        // A second run, here and in another window, is refused.
        w->SBRun->setEnabled(true);
        w->SBRunClick();
        EXPECT_EQ(dialogs_.Messages().back(), kRebuildBusy);
        TFDBShrink other("ShrinkDB4");
        ChooseTarget(other);
        other.SBRunClick();
        EXPECT_EQ(dialogs_.Messages().back(), kRebuildBusy);

        if (end == End::Cancel || end == End::StubbornCancel) w->SBCancel->click();
        if (end == End::Close) {
            dialogs_.Answer(DialogAnswer::Yes());
            frame->close();
        }
        if (end == End::Exit) CloseModuleWindowsForExit(area);
        if (end == End::StubbornCancel) {
            // The server ignores the cancel; the window stays usable meanwhile and ends once it answers.
            PumpUntil([] { return false; }, std::chrono::milliseconds(300));
            EXPECT_TRUE(w->RunActive());
            WriteFileAtomic(gate, "");
        }
        const bool goes = end == End::Close || end == End::Exit;
        EXPECT_TRUE(PumpUntil([&] { return goes ? frameAlive.isNull() : !w->RunActive(); }));
        EXPECT_EQ(alive.isNull(), goes);
        if (!goes) {
            EXPECT_FALSE(w->RunActive());
            EXPECT_EQ(Pane(*w).back(), "Process Cancelled");
            EXPECT_TRUE(w->SBRun->isEnabled());
            EXPECT_TRUE(frame->close());
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
        SetModuleWindowsClosing(false);
        // Whichever way it ended, the target's settings are back as they were.
        const Lines target = stub_.StatementsOf("TGT");
        ASSERT_FALSE(target.empty());
        EXPECT_NE(target.back().find("exec sp_configure 'allow updates',1"), std::string::npos) << target.back();
        EXPECT_NE(target.back().find("'select into/bulkcopy',true"), std::string::npos) << target.back();
        // Free again for the next run.
        EXPECT_TRUE(RebuildSlot::TryTake());
    }
}

// The server holds the source's statement and ignores the cancel. A Cancel, a close of the window and
// the workbench's close each let the run go after the grace: the pane says so, the target's settings
// go back on a new connection (before the workbench's close returns), the slot is free again, and
// when the server answers at last the run sends and writes nothing more.
TEST_F(DbShrinkWindowTest, ARunTheServerKeepsIsGivenUpWithItsSettingsPutBack) {
    enum class End { Cancel, Close, Exit };
    SetRunGiveUpGrace(std::chrono::milliseconds(300));
    for (End end : {End::Cancel, End::Close, End::Exit}) {
        SCOPED_TRACE(static_cast<int>(end));
        const std::string gate = dir_ / ("gate" + std::to_string(static_cast<int>(end)));
        stub_.WriteScript(Script("  match prefix select count(1) from systypes\n    hold " + gate + "\n  end\n"));
        clientstandin::StandinFixture clients("[bcp]\n| 1 rows copied.\n");
        QMdiArea area;
        area.show();
        ClearCommandFiles();
        TFDBShrink* w = StartHeldRun(area, "ShrinkDB5");
        ASSERT_NE(w, nullptr);
        QMdiSubWindow* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QPointer<TFDBShrink> alive(w);
        QPointer<QMdiSubWindow> frameAlive(frame);
        ASSERT_FALSE(RebuildSlot::TryTake());

        if (end == End::Cancel) w->SBCancel->click();
        if (end == End::Close) {
            dialogs_.Answer(DialogAnswer::Yes());
            frame->close();
        }
        if (end == End::Exit) {
            CloseModuleWindowsForExit(area, std::chrono::seconds(60));
            // Back before the program could end: the settings too.
            const Lines target = stub_.StatementsOf("TGT");
            ASSERT_FALSE(target.empty());
            EXPECT_NE(target.back().find("exec sp_configure 'allow updates',1"), std::string::npos) << target.back();
        }
        // The server still holds the statement: only the give-up can end the run.
        const bool goes = end != End::Cancel;
        EXPECT_TRUE(PumpUntil([&] { return goes ? frameAlive.isNull() : !w->RunActive(); }));
        EXPECT_EQ(alive.isNull(), goes);
        // The slot comes free once the settings are back.
        bool free = false;
        PumpUntil([&] {
            free = bool(RebuildSlot::TryTake());
            return free;
        });
        EXPECT_TRUE(free);
        const Lines target = stub_.StatementsOf("TGT");
        ASSERT_FALSE(target.empty());
        EXPECT_NE(target.back().find("exec sp_configure 'allow updates',1"), std::string::npos) << target.back();
        EXPECT_NE(target.back().find("'trunc log on chkpt',true"), std::string::npos) << target.back();
        Lines pane;
        while (std::optional<StringList> batch = TakeCommandFile())
            for (int i = 1; i < batch->Count(); ++i) pane.push_back((*batch)[i]);
        ASSERT_EQ(pane.size(), 2u);
        EXPECT_NE(pane[0].find("The rebuild was given up: it had not stopped "), std::string::npos) << pane[0];
        EXPECT_EQ(pane[1].rfind("Info:", 0), 0u) << pane[1];
        EXPECT_NE(pane[1].find("The rebuild: The target's settings were put back on a new connection."),
                  std::string::npos)
            << pane[1];
        if (!goes) {
            PumpUntil([&] { return Pane(*w).back().find("settings were put back") != std::string::npos; });
            const Lines lines = Pane(*w);
            EXPECT_EQ(lines[lines.size() - 2], "Error: Process given up: the server did not answer the cancel.");
            EXPECT_EQ(lines.back(), "Info: The target's settings were put back on a new connection.");
            EXPECT_TRUE(w->SBRun->isEnabled());
        }

        // The server answers at last: the run that was let go sends nothing more and keeps its hands
        // off the log, which may be another run's by now.
        std::string log;
        ReadFileText(dir_ / "dbshrink.log", log);
        const size_t sent = stub_.Statements().size();
        WriteFileAtomic(gate, "");
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));
        EXPECT_EQ(stub_.Statements().size(), sent);
        std::string after;
        ReadFileText(dir_ / "dbshrink.log", after);
        EXPECT_EQ(after, log);
        if (alive) {
            EXPECT_TRUE(frame->close());
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        SetModuleWindowsClosing(false);
    }
    SetRunGiveUpGrace(kRunGiveUpGrace);
}

}  // namespace
