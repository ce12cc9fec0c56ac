// The run state of a module window, on a bare window in a window area as the workbench shows it.
// Runs go to the stub driver: `sleep` delays the answer until the driver's cancel ends it, `hold`
// is a server that never answers a cancel (its worker is given up after the grace and let go by the
// test once the window no longer waits, so no thread outlives the test). Waits on the UI thread meet
// a close, a delete and the workbench's close under them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rescue.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void App() {
    static int argc = 1;
    static char name[] = "runstate_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

struct Ran {
    bool cancelled = false;
    int rows = 0;
};
using Reports = std::vector<RunOutcome<Ran>>;

// The worker's part: a connection of its own, the driver's cancel through the run's stop.
Ran Query(const std::string& connection, WorkerStop& stop) {
    struct Count : OdbcSink {
        int rows = 0;
        void BeginResultSet(const std::vector<ColumnInfo>&) override {}
        bool Row(const OdbcRow&) override { return ++rows > 0; }
    } sink;
    OdbcRunResult result = RunOdbc(connection, 10, "select n", sink, &stop.odbc);
    return Ran{result.cancelled, sink.rows};
}

// A bare module window with one worker run; what comes back is kept outside the window, so a test
// reads it after the window is gone.
class RunWindow : public ModuleWindow {
  public:
    RunWindow(const std::string& key, std::shared_ptr<Reports> reports)
        : ModuleWindow("Test", key), reports_(std::move(reports)) {}

    bool Start(std::function<Ran(WorkerStop&)> work, std::string* refusal = nullptr) {
        return run_.Start(
            *this, "The query", std::move(work),
            [reports = reports_](RunOutcome<Ran>&& outcome) { reports->push_back(std::move(outcome)); },
            refusal);
    }

  private:
    std::shared_ptr<Reports> reports_;
    WorkerRun<Ran> run_;
};

class RunStateTest : public ::testing::Test {
  protected:
    RunStateTest() { App(); }

    void SetUp() override {
        area_ = std::make_unique<QMdiArea>();
        area_->resize(800, 600);
        area_->show();
    }
    void TearDown() override {
        area_.reset();
        SetModuleWindowsClosing(false);
        SetRunGiveUpGrace(kRunGiveUpGrace);
        ClearCommandFiles();
        // Every worker the test started has ended: none waits on the stub after it is gone.
        EXPECT_TRUE(WaitForWorkerThreads(60s));
    }

    RunWindow* Open(const std::string& key) {
        auto* window = new RunWindow(key, reports_);
        QMdiSubWindow* frame = area_->addSubWindow(window);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        return window;
    }
    // A window whose query is in the server's hands, answered by `script`.
    RunWindow* OpenRunning(const std::string& script) {
        stub_.WriteScript(script);
        RunWindow* window = Open("Test1");
        EXPECT_TRUE(window->Start(QueryWork()));
        EXPECT_TRUE(PumpUntil([&] { return Logged("EXEC"); }));
        return window;
    }
    static QPointer<QMdiSubWindow> FrameOf(QWidget* window) {
        return qobject_cast<QMdiSubWindow*>(window->parentWidget());
    }
    std::function<Ran(WorkerStop&)> QueryWork() {
        return [connection = stub_.ConnectionString("SERVER=s")](WorkerStop& stop) {
            return Query(connection, stop);
        };
    }
    std::vector<std::string> Kinds() const { return stub_.Kinds(); }
    bool Logged(const std::string& kind) const {
        for (const std::string& k : Kinds())
            if (k == kind) return true;
        return false;
    }
    // The lines of the message batches posted for the main window's pane.
    static std::vector<std::string> PaneBatches() {
        std::vector<std::string> lines;
        while (std::optional<StringList> batch = TakeCommandFile()) {
            if (batch->LineOrEmpty(0) != "mesg9") continue;
            for (int i = 1; i < batch->Count(); ++i) lines.push_back((*batch)[i]);
        }
        return lines;
    }

    odbcstub::StubFixture stub_{{"SQL Server"}};
    ScriptedDialogs dialogs_;
    ScopedAppDialogs scopedDialogs_{&dialogs_};
    std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
    std::unique_ptr<QMdiArea> area_;
};

const char* const kDelayedAnswer = "match any\n  sleep 60000\n  columns n INT\n  row 1\nend\n";
// Answered once `gate` exists; the driver's cancel is logged and changes nothing.
std::string HeldAnswer(const std::string& gate) {
    return "match any\n  hold " + gate + "\n  columns n INT\n  row 1\nend\n";
}

TEST_F(RunStateTest, ACloseDuringARunAsksStopsItAndClosesOnceItHasReturned) {
    RunWindow* w = OpenRunning(kDelayedAnswer);
    QPointer<RunWindow> window(w);
    QPointer<QMdiSubWindow> frame = FrameOf(w);

    dialogs_.Answer(DialogAnswer::Yes());
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(dialogs_.Asked().size(), 1u);
    EXPECT_EQ(dialogs_.Last().text, "The query is still running.\nStop it and close the window?");
    EXPECT_EQ(dialogs_.Last().buttons, dlg::kYesNo);
    // Put off, not refused: the window waits for the run, starts nothing and asks nothing more.
    ASSERT_TRUE(window);
    EXPECT_TRUE(w->ClosePending());
    std::string refusal;
    EXPECT_FALSE(w->Start(QueryWork(), &refusal));
    EXPECT_EQ(refusal, "The window is closing.");
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(dialogs_.Asked().size(), 1u);

    ASSERT_TRUE(PumpUntil([&] { return !window && !frame; }));
    ASSERT_EQ(reports_->size(), 1u);
    EXPECT_TRUE((*reports_)[0].cancelled);
    EXPECT_TRUE((*reports_)[0].closing);
    EXPECT_TRUE((*reports_)[0].result.cancelled);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"CONNECT", "EXEC", "CANCEL", "DISCONNECT"}));
    EXPECT_TRUE(dialogs_.Problems().empty());
}

TEST_F(RunStateTest, AnsweringNoKeepsTheRunAndTheWindow) {
    RunWindow* w = OpenRunning("match any\n  sleep 400\n  columns n INT\n  row 1\nend\n");
    QPointer<RunWindow> window(w);
    QPointer<QMdiSubWindow> frame = FrameOf(w);

    dialogs_.Answer(DialogAnswer::No());
    EXPECT_FALSE(frame->close());
    EXPECT_FALSE(w->ClosePending());
    EXPECT_TRUE(w->RunActive());

    ASSERT_TRUE(PumpUntil([&] { return !reports_->empty(); }));
    ASSERT_TRUE(window);
    EXPECT_FALSE((*reports_)[0].cancelled);
    EXPECT_FALSE((*reports_)[0].closing);
    EXPECT_EQ((*reports_)[0].result.rows, 1);
    EXPECT_FALSE(Logged("CANCEL"));
    // With the run over, a close closes at once.
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(dialogs_.Asked().size(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return !window; }));
}

TEST_F(RunStateTest, ASecondStartIsRefusedWhileARunLasts) {
    RunWindow* w = OpenRunning(kDelayedAnswer);
    std::string refusal;
    EXPECT_FALSE(w->Start(QueryWork(), &refusal));
    EXPECT_EQ(refusal, "The query is still running; wait for it to end or cancel it.");
    EXPECT_FALSE(w->TryBeginRun(
        "The switch", [] {}, &refusal));

    // The window's Cancel stops the run; the window stays.
    w->CancelRun();
    ASSERT_TRUE(PumpUntil([&] { return !reports_->empty(); }));
    EXPECT_TRUE((*reports_)[0].cancelled);
    EXPECT_FALSE((*reports_)[0].closing);
    EXPECT_FALSE(w->RunActive());

    stub_.WriteScript("match any\n  columns n INT\n  row 1\nend\n");
    ASSERT_TRUE(w->Start(QueryWork()));
    ASSERT_TRUE(PumpUntil([&] { return reports_->size() == 2; }));
    EXPECT_FALSE((*reports_)[1].cancelled);
    EXPECT_EQ((*reports_)[1].result.rows, 1);
}

TEST_F(RunStateTest, WhatTheWorkThrowsComesBackAsItsFailure) {
    RunWindow* w = Open("Test1");
    ASSERT_TRUE(w->Start([](WorkerStop&) -> Ran { throw std::runtime_error("no memory left"); }));
    ASSERT_TRUE(PumpUntil([&] { return !reports_->empty(); }));
    EXPECT_EQ((*reports_)[0].failure, "no memory left");
    EXPECT_FALSE(w->RunActive());
}

TEST_F(RunStateTest, TheWorkbenchsCloseStopsTheRunsAndWaitsForThem) {
    QPointer<RunWindow> running(OpenRunning(kDelayedAnswer));
    QPointer<RunWindow> idle(Open("Test2"));

    CloseModuleWindowsForExit(*area_, 20s);
    EXPECT_TRUE(ModuleWindowsClosing());
    // No question at exit; the run came back, stopped, before the windows closed: not given up at
    // the limit (the server answers only after a minute unless cancelled).
    EXPECT_TRUE(dialogs_.Asked().empty());
    ASSERT_EQ(reports_->size(), 1u);
    EXPECT_TRUE((*reports_)[0].cancelled);
    EXPECT_FALSE((*reports_)[0].givenUp);
    EXPECT_TRUE((*reports_)[0].closing);
    EXPECT_TRUE(PumpUntil([&] { return !running && !idle && area_->subWindowList().isEmpty(); }));
}

TEST_F(RunStateTest, TheWorkbenchsCloseGivesUpAWorkerThatNeverReturns) {
    const std::string gate = stub_.dir() + "/answer";
    QPointer<RunWindow> window(OpenRunning(HeldAnswer(gate)));
    QPointer<QMdiSubWindow> frame = FrameOf(window);

    {
        // Waiting out its limit first, then giving the worker up, not waiting for the server's gate.
        Rescue rescue([&] { std::ofstream(gate) << "go"; });
        const auto start = Clock::now();
        CloseModuleWindowsForExit(*area_, 300ms);
        EXPECT_GE(Clock::now() - start, 300ms);
        EXPECT_TRUE(rescue.Done()) << "the close waited for the server";
    }
    ASSERT_TRUE(PumpUntil([&] { return !window && !frame; }));
    ASSERT_TRUE(PumpUntil([&] { return Logged("CANCEL"); }));
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"CONNECT", "EXEC", "CANCEL"}));
    // The window heard of it before it closed, as the workbench closing.
    ASSERT_EQ(reports_->size(), 1u);
    EXPECT_TRUE((*reports_)[0].givenUp);
    EXPECT_TRUE((*reports_)[0].closing);

    // The server answers after all: the worker ends on its own, with its own connection, and
    // what it brings back has nowhere to go.
    std::ofstream(gate) << "go";
    ASSERT_TRUE(WaitForWorkerThreads(60s));
    PumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(reports_->size(), 1u);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"CONNECT", "EXEC", "CANCEL", "DISCONNECT"}));
}

// A server that ignores the cancel: the window's Cancel, its close and the workbench's close each end
// the run once the grace is over, with a pane line saying it was given up; the window is free (or
// gone) at once, and what the worker brings back later is dropped.
TEST_F(RunStateTest, AStopTheServerIgnoresIsGivenUpAfterTheGrace) {
    enum class Stop { Cancel, Close, Exit };
    SetRunGiveUpGrace(300ms);
    for (Stop stop : {Stop::Cancel, Stop::Close, Stop::Exit}) {
        SCOPED_TRACE(static_cast<int>(stop));
        ClearCommandFiles();
        reports_->clear();
        stub_.ClearLog();
        const std::string gate = stub_.dir() + "/answer" + std::to_string(static_cast<int>(stop));
        RunWindow* w = OpenRunning(HeldAnswer(gate));
        QPointer<RunWindow> window(w);
        QPointer<QMdiSubWindow> frame = FrameOf(w);

        if (stop == Stop::Cancel) w->CancelRun();
        if (stop == Stop::Close) {
            dialogs_.Answer(DialogAnswer::Yes());
            EXPECT_FALSE(frame->close());
        }
        // A limit far above the grace: the give-up, not the limit, ends the wait.
        if (stop == Stop::Exit) CloseModuleWindowsForExit(*area_, 60s);
        // The gate stays shut: only the give-up can bring the report.
        ASSERT_TRUE(PumpUntil([&] { return !reports_->empty(); }));
        EXPECT_TRUE((*reports_)[0].givenUp);
        EXPECT_TRUE((*reports_)[0].cancelled);
        EXPECT_EQ((*reports_)[0].closing, stop != Stop::Cancel);
        const std::vector<std::string> pane = PaneBatches();
        ASSERT_EQ(pane.size(), 1u);
        EXPECT_EQ(pane[0].rfind("Error:", 0), 0u) << pane[0];
        EXPECT_NE(pane[0].find(": The query was given up: it had not stopped "), std::string::npos) << pane[0];
        if (stop == Stop::Cancel) {
            ASSERT_TRUE(window);
            EXPECT_FALSE(w->RunActive());
            RunGuard next = w->TryBeginRun("The next query", {});
            EXPECT_TRUE(next);
        } else {
            EXPECT_TRUE(PumpUntil([&] { return !window && !frame; }));
        }

        std::ofstream(gate) << "go";
        ASSERT_TRUE(WaitForWorkerThreads(60s));
        PumpUntil([] { return false; }, 50ms);
        EXPECT_EQ(reports_->size(), 1u);
        if (window) delete FrameOf(window).data();
        SetModuleWindowsClosing(false);
    }
}

TEST_F(RunStateTest, AWindowDestroyedUnderARunGivesItUp) {
    const std::string gate = stub_.dir() + "/answer";
    RunWindow* window = OpenRunning(HeldAnswer(gate));
    delete FrameOf(window).data();
    std::ofstream(gate) << "go";
    ASSERT_TRUE(WaitForWorkerThreads(60s));
    PumpUntil([] { return false; }, 50ms);
    EXPECT_TRUE(reports_->empty());
}

// A wait on the UI thread, as for a data-source switch of the main window.
TEST_F(RunStateTest, ACloseDuringAWaitStopsItAndClosesOnceItHasReturned) {
    RunWindow* w = Open("Test1");
    QPointer<RunWindow> window(w);
    QPointer<QMdiSubWindow> frame = FrameOf(w);
    bool stopAsked = false;
    RunGuard guard = w->TryBeginRun("The switch", [&stopAsked] { stopAsked = true; });
    ASSERT_TRUE(guard);
    dialogs_.Answer(DialogAnswer::Yes());
    QTimer::singleShot(20ms, frame, [frame] { frame->close(); });

    EXPECT_EQ(WaitWhileRunning(
                  guard, [] { return false; }, 20s),
              RunWaitEnd::Cancelled);
    EXPECT_TRUE(stopAsked);
    EXPECT_EQ(dialogs_.Last().text, "The switch is still running.\nStop it and close the window?");
    // Nothing was deleted under the wait.
    ASSERT_TRUE(window && frame);
    guard.Release();
    EXPECT_TRUE(PumpUntil([&] { return !window && !frame; }));
}

// File, Exit pressed while a window waits: the wait lies below the workbench's close on the stack,
// so the close cancels it instead of waiting out its limit, and the window goes once it returned.
TEST_F(RunStateTest, TheWorkbenchsCloseUnderAWaitStopsItWithoutWaitingForIt) {
    RunWindow* w = Open("Test1");
    QPointer<RunWindow> window(w);
    RunGuard guard = w->TryBeginRun("The switch", [] {});
    // A close that waited out its limit instead would wait for the rescue's release of the guard.
    bool rescued = false;
    QTimer::singleShot(20ms, area_.get(), [&] {
        Rescue rescue([&] {
            QMetaObject::invokeMethod(area_.get(), [&] { guard.Release(); }, Qt::QueuedConnection);
        });
        CloseModuleWindowsForExit(*area_, 10min);
        rescued = !rescue.Done();
    });

    EXPECT_EQ(WaitWhileRunning(
                  guard, [] { return false; }, 20s),
              RunWaitEnd::Cancelled);
    EXPECT_FALSE(rescued) << "the close waited out its limit";
    EXPECT_TRUE(dialogs_.Asked().empty());
    ASSERT_TRUE(window);
    guard.Release();
    EXPECT_TRUE(PumpUntil([&] { return !window && area_->subWindowList().isEmpty(); }));
}

TEST_F(RunStateTest, ADeferredDeleteUnderAWaitIsHeldUntilTheWaitHasReturned) {
    RunWindow* w = Open("Test1");
    QPointer<RunWindow> window(w);
    QPointer<QMdiSubWindow> frame = FrameOf(w);
    RunGuard guard = w->TryBeginRun("The switch", [] {});
    QTimer::singleShot(20ms, frame, [frame] { frame->deleteLater(); });
    const auto start = Clock::now();

    EXPECT_EQ(WaitWhileRunning(
                  guard, [&] { return Clock::now() - start > 300ms; }, 20s),
              RunWaitEnd::Done);
    ASSERT_TRUE(window && frame);
    guard.Release();
    EXPECT_TRUE(PumpUntil([&] { return !window && !frame; }));
}

TEST_F(RunStateTest, AWaitWhoseWindowIsDestroyedReturnsWithoutTouchingIt) {
    RunWindow* w = Open("Test1");
    QPointer<QMdiSubWindow> frame = FrameOf(w);
    RunGuard guard = w->TryBeginRun("The switch", [] {});
    QTimer::singleShot(20ms, area_.get(), [frame] { delete frame.data(); });

    EXPECT_EQ(WaitWhileRunning(
                  guard, [] { return false; }, 20s),
              RunWaitEnd::WindowGone);
    guard.Release();
}

}  // namespace
