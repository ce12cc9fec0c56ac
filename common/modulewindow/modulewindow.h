// The base of every module window: a child of the main window's multiple-document area, named by
// its window key. When it is created it takes its copy of the current session (LoadSessionParams)
// and names its work files after its key; when it closes it posts its own key as the close notice,
// so the dispatcher removes exactly this window's tab, menu item and session block.
//
// Runs and closes, one rule for every window: whatever outlasts one handler (a query or client run,
// a load, a wait for the main window) holds the RunGuard that TryBeginRun gives, until it has
// returned. While a guard is held a second start is refused with a message to show; a close asks,
// cancels the run through the guard's cancel callback and closes the window once the guard is
// released; the window and its frame are never deleted under a guard. Work goes off the UI thread
// through WorkerRun (workerrun.h), whose worker owns all it touches, so a run asked to stop (a
// Cancel, a close) that has not returned within RunGiveUpGrace() is given up: its guard is released,
// the message pane says so and a late result is dropped; the workbench's close gives up what is
// still going after kExitRunWait. A window that must wait on the UI thread waits only through
// WaitWhileRunning. A window overriding closeEvent begins it with
// `if (CloseWaitsForRun(event)) return;`.
//
// Threading: user-interface thread only (guards included; workers never touch them).
#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/session/sessioncopy.h"

class QCloseEvent;
class QMdiArea;
class ModuleWindow;
class RunGuard;
struct RunSlot;

enum class RunWaitEnd {
    Done,
    TimedOut,
    Cancelled,   // the window asked the run to stop (or the guard was empty)
    WindowGone,  // the window was destroyed meanwhile: the caller returns without touching it
};

// Waits until `done`, with the event loop running and user input admitted (the workbench stays live
// and the window's Cancel works), at most `limit` (0: no bound). `guard` is the held guard of the
// window that waits; while the wait lasts the window refuses to close or be deleted, and the
// workbench's close cancels the wait instead of giving it up.
RunWaitEnd WaitWhileRunning(RunGuard& guard, const std::function<bool()>& done,
                            std::chrono::milliseconds limit);

// Set by the main window when the program closes its windows for good; a window that refuses the
// user's close (the explorer) lets them go then.
void SetModuleWindowsClosing(bool closing);
bool ModuleWindowsClosing();

// The longest the workbench's close waits for the runs of its windows once it has cancelled them.
// A statement whose driver honours SQLCancel or a client that ends on its terminate (the client
// runner kills it 2 s later) returns well within it; a worker still going then is given up.
inline constexpr std::chrono::milliseconds kExitRunWait{5000};

// How long a run asked to stop may take to return before its window gives it up (a driver that
// honours SQLCancel, or a client that ends on its terminate, returns well within it).
inline constexpr std::chrono::milliseconds kRunGiveUpGrace{3000};
// The grace in force: kRunGiveUpGrace unless set (tests shorten it).
std::chrono::milliseconds RunGiveUpGrace();
void SetRunGiveUpGrace(std::chrono::milliseconds grace);

// After a wait on the UI thread ended Cancelled: serves events (user input held back) until `done`, at
// most `limit`. False when the run is still going: the caller lets its worker go (the worker owns
// its connection) and says so with GivenUpLine.
bool WaitForStoppedRun(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = RunGiveUpGrace());

// The message pane's red line for a run given up after its stop: "<what> was given up: ...".
std::string GivenUpLine(const std::string& what, std::chrono::milliseconds waited);
// Sends one line to the main window's message pane as a batch of its own; it needs no window, so a
// line of a window that is going still arrives.
void PostPaneLine(const std::string& line);

// Held by a window's run, load or wait for as long as it lasts; empty when the run was refused.
// Destroying it releases it.
class RunGuard {
  public:
    RunGuard() = default;
    RunGuard(RunGuard&& other) noexcept = default;
    RunGuard& operator=(RunGuard&& other) noexcept;
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    ~RunGuard();

    explicit operator bool() const { return slot_ != nullptr; }
    // The window asked the run to stop (its Cancel, a close, the workbench's close).
    bool Cancelled() const;
    // What the holder does when the window goes under the run: drop the result and let the worker
    // go. The window stops waiting for the run either way.
    void OnAbandon(std::function<void()> abandon);
    // A holder whose worker may be let go while the window stays: `giveUp` drops the result, lets the
    // worker go, calls `said` (the pane's line that the run was given up), releases the guard and
    // tells the window's own handler; it returns false when the run had returned after all (and was
    // handled as such, without `said`). The window calls it once a stop has gone unanswered for
    // RunGiveUpGrace(), and at the workbench's close.
    using GiveUpCall = std::function<bool(const std::function<void()>& said)>;
    void OnGiveUp(GiveUpCall giveUp);
    // The run has returned: the window may start another, and a close put off is done now.
    void Release();

  private:
    friend class ModuleWindow;
    friend RunWaitEnd WaitWhileRunning(RunGuard&, const std::function<bool()>&, std::chrono::milliseconds);
    explicit RunGuard(std::shared_ptr<RunSlot> slot) : slot_(std::move(slot)) {}
    std::shared_ptr<RunSlot> slot_;
};

// The workbench's close of every module window in `area`: sets ModuleWindowsClosing, cancels their
// runs, waits for them with the event loop running and user input held back, at most `limit`,
// gives up the runs still going, then closes the windows, last opened first. A window waiting in a
// nested loop below the caller cannot return before the caller does: its wait is cancelled and the
// window closes once it has returned.
void CloseModuleWindowsForExit(QMdiArea& area, std::chrono::milliseconds limit = kExitRunWait);

// Before the workbench's exit: asks once for each window of `area` whose editor holds unsaved typed
// text (usertext.h), showing that window first. False when the user kept a text: the exit stops.
bool ConfirmWindowsDropText(QMdiArea& area);
// Before the workbench's exit: asks each window of `area` whose run lasts the question its own close
// asks (what the run is and what a stop costs), showing that window first. False at the first No:
// the exit stops and every run goes on.
bool ConfirmWindowsStopRuns(QMdiArea& area);

class ModuleWindow : public QWidget {
    Q_OBJECT
  public:
    // kind: the window kind ("DBExplore", "SQL"); key: the window key OpenMenuItem made for it.
    ModuleWindow(const std::string& kind, const std::string& key, QWidget* parent = nullptr);
    ~ModuleWindow() override;

    const std::string& Kind() const { return kind_; }
    const std::string& WindowKey() const { return key_; }
    // The window's copy of the session, taken at creation; ReloadSession takes it again.
    const SessionCopy& Session() const { return session_; }
    void ReloadSession();
    // Closes the window from its own buttons: inside the main window's window area its frame closes
    // with it (the frame asks the window first); closing the window alone leaves an empty frame.
    void CloseFrame();
    // The key followed by "9.sql", and that name followed by ".out".
    const std::string& WorkSqlFile() const { return session_.WorkSqlFile; }
    const std::string& WorkOutFile() const { return session_.WorkOutFile; }

    // Begins a run, load or wait. `what` names it in the window's messages ("The query"); `cancel`
    // asks it to stop and returns at once (sets a flag, SendOdbcCancel, a client's cancel flag). An
    // empty guard while another run lasts or the window or the workbench is closing; `refusal`
    // then says why.
    RunGuard TryBeginRun(const std::string& what, std::function<void()> cancel,
                         std::string* refusal = nullptr);
    bool RunActive() const { return run_ != nullptr; }
    // Asked by every change of the window's grids (a sort, an edit, a refill) before it is made: a
    // run reads or fills them (a save reads the rows as they stood when it began), so while one
    // lasts the change is refused with a message naming the run, and true is returned.
    bool GridChangeRefused(const std::string& change);
    // A close waits for the run to return.
    bool ClosePending() const { return closeAfterRun_; }
    // Asks the run to stop (the window's Cancel); the guard stays held until the run returns.
    void CancelRun();
    // A window's Cancel button: while any run of the window lasts (its own, a sort of its grid, a
    // file loading into its editor) it stops that run and the window stays; otherwise it closes.
    void CancelOrClose();
    // The editor whose typed text a close would drop; none by default. A close by the user asks
    // before that text goes (usertext.h), before the window's own close handling runs.
    virtual QWidget* TypedTextEditor() const { return nullptr; }
    // What Yes to that question runs; empty: the main window's Save. A window whose editor is a
    // file of its own saves it itself.
    virtual std::function<void()> TypedTextSave() { return {}; }
    // The statement whose result `grid` (a grid of the window's) shows, for a saved result's
    // "Include SQL Text"; none where the window does not know it.
    virtual std::vector<std::string> ResultStatement(const QWidget* grid) const {
        (void)grid;
        return {};
    }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    // The run state's part of a close: true when the close was put off (the event ignored) because a
    // run lasts, after asking the user unless the workbench is closing.
    bool CloseWaitsForRun(QCloseEvent* event);
    // F1 anywhere in the window: its Help button's click (a child named "SBHelp"); a window without
    // one asks for its kind's topic (WindowHelpTopic) or names its own here.
    virtual void HelpKey();

  private:
    friend class RunGuard;
    friend class FrameDeleteHold;
    friend RunWaitEnd WaitWhileRunning(RunGuard&, const std::function<bool()>&, std::chrono::milliseconds);
    friend void CloseModuleWindowsForExit(QMdiArea&, std::chrono::milliseconds);

    // A deferred delete of the window or its frame while a run lasts is held until it has returned.
    bool HoldDelete(QObject* target);
    void WatchFrame();
    // The run is over (returned or given up): whatever waited for it happens now.
    void RunEnded();
    // The workbench's close gives up a run that did not return in time; a wait on the stack below
    // cannot be given up.
    bool AbandonRun();
    // A stop unanswered after the grace: the run is given up (when its holder can let it go).
    void GiveUpRun();
    bool RunWaitsOnStack() const;
    // The close's question about the run that lasts: "<what> is still running. Stop it and close
    // the window?". True on Yes; the window may be gone when it returns.
    bool AskStopRun();
    friend bool ConfirmWindowsStopRuns(QMdiArea&);

    std::string kind_;
    std::string key_;
    SessionCopy session_;
    bool noticePosted_ = false;
    std::shared_ptr<RunSlot> run_;
    bool closeAfterRun_ = false;
    bool deleteAfterRun_ = false;
    QPointer<QWidget> frame_;
    bool frameDeleteAfterRun_ = false;
    QObject* frameHold_ = nullptr;
};
