#include "common/modulewindow/modulewindow.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/messagerelay.h"
#include "common/modulewindow/usertext.h"
#include "common/session/sessionrecord.h"
#include "platform/text/datetime.h"
#include "platform/ui/dialogs.h"

namespace {
bool windowsClosing = false;
std::atomic<long long> giveUpGraceMs{kRunGiveUpGrace.count()};

std::string DurationWords(std::chrono::milliseconds d) {
    if (d.count() < 1000) return std::to_string(d.count()) + " ms";
    return std::to_string((d.count() + 500) / 1000) + " s";
}
}  // namespace

void SetModuleWindowsClosing(bool closing) { windowsClosing = closing; }
bool ModuleWindowsClosing() { return windowsClosing; }

std::chrono::milliseconds RunGiveUpGrace() { return std::chrono::milliseconds(giveUpGraceMs.load()); }

void SetRunGiveUpGrace(std::chrono::milliseconds grace) { giveUpGraceMs = grace.count(); }

std::string GivenUpLine(const std::string& what, std::chrono::milliseconds waited) {
    return "Error:" + DateTimeToStr(Now()) + ": " + what + " was given up: it had not stopped " +
           DurationWords(waited) + " after its cancel. Whatever it still brings back is dropped.";
}

void PostPaneLine(const std::string& line) {
    StringList batch;
    batch.Add("mesg9");
    batch.Add(line);
    PostCommandFile(batch);
}

bool WaitForStoppedRun(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// One run of a window, shared by the window and the guard. The window pointer empties when the
// window goes, so a guard outliving it (a wait on the stack) finds nothing to touch.
struct RunSlot {
    QPointer<ModuleWindow> window;
    std::string what;
    std::function<void()> cancel;
    std::function<void()> abandon;
    RunGuard::GiveUpCall giveUp;
    bool cancelled = false;
    bool graceRunning = false;
    std::chrono::steady_clock::time_point stopAsked;
    int nestedWaits = 0;
};

// Holds back the deferred delete of the window's frame while a run lasts: closing the frame
// deletes it later, and a nested loop of the run would carry that out under it.
class FrameDeleteHold : public QObject {
  public:
    explicit FrameDeleteHold(ModuleWindow* window) : QObject(window), window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::DeferredDelete && window_->HoldDelete(watched);
    }

  private:
    ModuleWindow* window_;
};

RunGuard& RunGuard::operator=(RunGuard&& other) noexcept {
    if (this != &other) {
        Release();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

RunGuard::~RunGuard() { Release(); }

bool RunGuard::Cancelled() const { return slot_ && slot_->cancelled; }

void RunGuard::OnAbandon(std::function<void()> abandon) {
    if (slot_) slot_->abandon = std::move(abandon);
}

void RunGuard::OnGiveUp(GiveUpCall giveUp) {
    if (slot_) slot_->giveUp = std::move(giveUp);
}

void RunGuard::Release() {
    std::shared_ptr<RunSlot> slot = std::move(slot_);
    if (!slot) return;
    // A run given up by the window (or whose window is gone) no longer counts for it.
    ModuleWindow* window = slot->window;
    if (window && window->run_ == slot) window->RunEnded();
}

RunWaitEnd WaitWhileRunning(RunGuard& guard, const std::function<bool()>& done,
                            std::chrono::milliseconds limit) {
    std::shared_ptr<RunSlot> slot = guard.slot_;
    if (!slot) return RunWaitEnd::Cancelled;
    struct Nested {
        RunSlot& slot;
        explicit Nested(RunSlot& s) : slot(s) { ++slot.nestedWaits; }
        ~Nested() { --slot.nestedWaits; }
    } nested(*slot);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // The window first: `done` may read it.
        if (!slot->window) return RunWaitEnd::WindowGone;
        if (done()) return RunWaitEnd::Done;
        if (slot->cancelled) return RunWaitEnd::Cancelled;
        if (limit.count() > 0 && std::chrono::steady_clock::now() - start >= limit)
            return RunWaitEnd::TimedOut;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void CloseModuleWindowsForExit(QMdiArea& area, std::chrono::milliseconds limit) {
    SetModuleWindowsClosing(true);
    std::vector<QPointer<ModuleWindow>> windows;
    for (QMdiSubWindow* frame : area.subWindowList()) {
        if (auto* window = qobject_cast<ModuleWindow*>(frame->widget())) windows.emplace_back(window);
    }
    for (const QPointer<ModuleWindow>& window : windows) {
        if (window) window->CancelRun();
    }
    // A wait on the stack below returns only after this does, so only runs that can return
    // meanwhile are waited for.
    auto waiting = [&windows] {
        for (const QPointer<ModuleWindow>& window : windows) {
            if (window && window->RunActive() && !window->RunWaitsOnStack()) return true;
        }
        return false;
    };
    const auto start = std::chrono::steady_clock::now();
    while (waiting() && std::chrono::steady_clock::now() - start < limit) {
        // Nothing the user does may start or close anything now.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (const QPointer<ModuleWindow>& window : windows) {
        if (window) window->AbandonRun();
    }
    const QList<QMdiSubWindow*> frames = area.subWindowList();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) (*it)->close();
}

bool ConfirmWindowsDropText(QMdiArea& area) {
    std::vector<QPointer<QMdiSubWindow>> frames;
    for (QMdiSubWindow* frame : area.subWindowList()) frames.emplace_back(frame);
    for (const QPointer<QMdiSubWindow>& frame : frames) {
        auto* window = frame ? qobject_cast<ModuleWindow*>(frame->widget()) : nullptr;
        if (!window || !HoldsUnsavedText(window->TypedTextEditor())) continue;
        // The question names no window: the window it is about is the one shown.
        area.setActiveSubWindow(frame);
        if (!ConfirmDropText(window, window->TypedTextEditor(), window->TypedTextSave())) return false;
    }
    return true;
}

bool ConfirmWindowsStopRuns(QMdiArea& area) {
    std::vector<QPointer<QMdiSubWindow>> frames;
    for (QMdiSubWindow* frame : area.subWindowList()) frames.emplace_back(frame);
    for (const QPointer<QMdiSubWindow>& frame : frames) {
        QPointer<ModuleWindow> window = frame ? qobject_cast<ModuleWindow*>(frame->widget()) : nullptr;
        if (!window || !window->RunActive()) continue;
        area.setActiveSubWindow(frame);
        // A run that ended while the question was up costs nothing to stop.
        if (!window->AskStopRun() && window && window->RunActive()) return false;
    }
    return true;
}

ModuleWindow::ModuleWindow(const std::string& kind, const std::string& key, QWidget* parent)
    : QWidget(parent), kind_(kind), key_(key) {
    setObjectName(QString::fromStdString("F" + kind));
    setWindowTitle(QString::fromStdString(key));
    frameHold_ = new FrameDeleteHold(this);
    WatchFrame();
    ReloadSession();
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [this] { HelpKey(); });
}

void ModuleWindow::HelpKey() {
    if (auto* button = findChild<QAbstractButton*>("SBHelp")) return button->click();
    const HelpTopic help = WindowHelpTopic(kind_);
    if (help.topic.empty() || !FData) return;
    StringList scratch;
    const Status st = RequestHelpTopic(*FData, scratch, FData->InstallDirSlot, help.section, help.topic);
    if (!st.ok()) AppDialogs().ShowMessage(st.message());
}

void ModuleWindow::CloseFrame() {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        frame->close();
    } else {
        close();
    }
}

ModuleWindow::~ModuleWindow() {
    // Destroyed under a run (its frame or the main window deleted): the holder drops what the run
    // would hand back, and a wait on the stack sees the window gone.
    if (std::shared_ptr<RunSlot> slot = std::move(run_)) {
        if (slot->abandon) slot->abandon();
    }
    // The derived window is gone by now, but its controls are still to be destroyed: a box that
    // loses the focus on the way would call a handler of the window that no longer exists.
    for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

void ModuleWindow::ReloadSession() {
    if (FData) {
        session_ = LoadSessionParams(*FData, key_);
    } else {
        session_ = SessionCopy{};
        session_.WorkSqlFile = WorkSqlFileOf(key_);
        session_.WorkOutFile = session_.WorkSqlFile + ".out";
    }
}

RunGuard ModuleWindow::TryBeginRun(const std::string& what, std::function<void()> cancel,
                                   std::string* refusal) {
    std::string reason;
    if (closeAfterRun_ || ModuleWindowsClosing()) {
        reason = "The window is closing.";
    } else if (run_) {
        reason = run_->what + " is still running; wait for it to end or cancel it.";
    }
    if (!reason.empty()) {
        if (refusal) *refusal = reason;
        return RunGuard();
    }
    run_ = std::make_shared<RunSlot>();
    run_->window = this;
    run_->what = what;
    run_->cancel = std::move(cancel);
    return RunGuard(run_);
}

bool ModuleWindow::GridChangeRefused(const std::string& change) {
    if (!run_) return false;
    AppDialogs().ShowMessage(run_->what + " is still running: " + change + " once it has ended.");
    return true;
}

void ModuleWindow::CancelRun() {
    if (!run_) return;
    // Kept alive here: the callback may end the run and release the guard.
    std::shared_ptr<RunSlot> slot = run_;
    if (!slot->cancelled) slot->stopAsked = std::chrono::steady_clock::now();
    slot->cancelled = true;
    if (slot->cancel) slot->cancel();
    // A run whose worker may be let go gets the grace to return, then is given up.
    if (run_ != slot || !slot->giveUp || slot->graceRunning) return;
    slot->graceRunning = true;
    std::weak_ptr<RunSlot> weak = slot;
    QTimer::singleShot(RunGiveUpGrace(), this, [this, weak] {
        std::shared_ptr<RunSlot> s = weak.lock();
        if (s && s == run_) GiveUpRun();
    });
}

void ModuleWindow::CancelOrClose() {
    if (RunActive()) return CancelRun();
    CloseFrame();
}

void ModuleWindow::GiveUpRun() {
    std::shared_ptr<RunSlot> slot = run_;
    if (!slot || !slot->giveUp || slot->nestedWaits > 0) return;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - slot->stopAsked);
    RunGuard::GiveUpCall giveUp = std::move(slot->giveUp);
    slot->giveUp = nullptr;
    slot->abandon = nullptr;
    // The line before the holder's handler writes its own about what the run left.
    const std::string line = GivenUpLine(slot->what, waited);
    giveUp([&line] { PostPaneLine(line); });
    // The holder released the guard; the window no longer waits either way.
    if (run_ == slot) RunEnded();
}

bool ModuleWindow::RunWaitsOnStack() const { return run_ && run_->nestedWaits > 0; }

bool ModuleWindow::AbandonRun() {
    if (!run_ || run_->nestedWaits > 0) return false;
    // The window is still there: a holder that can say so gives its run up as a stop's grace would.
    if (run_->giveUp) {
        GiveUpRun();
        return true;
    }
    std::shared_ptr<RunSlot> slot = run_;
    if (slot->abandon) slot->abandon();
    // The holder may have released the guard meanwhile; the window no longer waits either way.
    if (run_ == slot) RunEnded();
    return true;
}

void ModuleWindow::RunEnded() {
    run_.reset();
    if (deleteAfterRun_) {
        deleteAfterRun_ = false;
        deleteLater();
    }
    if (frameDeleteAfterRun_) {
        frameDeleteAfterRun_ = false;
        if (frame_) frame_->deleteLater();
    }
    if (closeAfterRun_) {
        // From the event loop, not from inside the handler that released the guard.
        QTimer::singleShot(0, this, [this] {
            closeAfterRun_ = false;
            if (!run_) CloseFrame();
        });
    }
}

bool ModuleWindow::HoldDelete(QObject* target) {
    if (!run_) return false;
    if (target == this)
        deleteAfterRun_ = true;
    else
        frameDeleteAfterRun_ = true;
    return true;
}

void ModuleWindow::WatchFrame() {
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (frame == frame_) return;
    if (frame_) frame_->removeEventFilter(frameHold_);
    frame_ = frame;
    frameDeleteAfterRun_ = false;
    if (frame_) frame_->installEventFilter(frameHold_);
}

bool ModuleWindow::event(QEvent* event) {
    if (event->type() == QEvent::DeferredDelete && HoldDelete(this)) return true;
    // The workbench's exit asked already, once for every window.
    if (event->type() == QEvent::Close && !ModuleWindowsClosing() &&
        !ConfirmDropText(this, TypedTextEditor(), TypedTextSave())) {
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::ParentChange) WatchFrame();
    return QWidget::event(event);
}

bool ModuleWindow::CloseWaitsForRun(QCloseEvent* event) {
    if (!run_) return false;
    event->ignore();
    if (!closeAfterRun_ && !ModuleWindowsClosing()) {
        QPointer<ModuleWindow> self(this);
        const bool stop = AskStopRun();
        if (!self || !stop) return true;
        // Ended while the question was up: nothing left to wait for.
        if (!run_) {
            event->accept();
            return false;
        }
    }
    closeAfterRun_ = true;
    CancelRun();
    return true;
}

bool ModuleWindow::AskStopRun() {
    if (!run_) return true;
    const std::string text = run_->what + " is still running.\nStop it and close the window?";
    return AppDialogs().MessageBox(text, "Confirm", dlg::kYesNo, MsgDlgType::Confirmation) ==
           DialogButton::Yes;
}

void ModuleWindow::closeEvent(QCloseEvent* event) {
    if (CloseWaitsForRun(event)) return;
    // The window's own key, not whatever window is active now: a window closed while another is
    // selected must not take the other's tab with it.
    if (!noticePosted_ && FData) {
        FData->CloseNoticeSlot.Post(key_);
        noticePosted_ = true;
    }
    event->accept();
}
