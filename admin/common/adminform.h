// What the three administration windows share on screen: the top bar (idle picture and busy
// indicator, Get, OK, Cancel, Help, the count label), the hidden work lists and scratch memo, the
// message relay, help, cancel, the session copy, the one run at a time, and the list grids' fill and
// sort handlers. The server-kind windows derive from it and add their tabs.
//
// Threading: user-interface thread. A run goes to a worker of its own under the window's run guard
// while the handler waits through WaitWhileRunning: the workbench stays live, the window's Cancel
// stops the run, the controls that start another are disabled, and a close asks, stops the run and
// closes once the handler has returned. A worker the window stops no longer waiting for ends on its
// own; what it still has to say goes to the message pane.
#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "admin/common/adminaction.h"
#include "admin/common/adminlist.h"
#include "admin/common/adminrun.h"
#include "common/gridsort/gridsort.h"
#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "platform/text/stringlist.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class StringGridView;

// One list of a tab: the grid it fills, its statement lines (order line last), where it runs and the
// count caption it sets ("" none).
struct AdminListRequest {
    StringGridView* grid = nullptr;
    std::vector<std::string> lines;
    bool inWindowDatabase = false;
    std::string caption;
};

class QRadioButton;

// What a run's worker shares with the window that waits for it; the rest is the work's own.
struct AdminWorkState {
    WorkerStop stop;
    std::atomic<bool> done{false};
    std::mutex mutex;
    bool cancelSent = false;
    // Set when the window stopped waiting: the worker's late lines go to the message pane.
    bool givenUp = false;
    // Made on the UI thread and handed back there by PostLateLines, never dropped on the worker.
    QPointer<QWidget> window;
    std::function<std::vector<std::string>()> lateLines;
    std::vector<std::string> late;  // what lateLines gave, for the UI thread to take
};

// Sends the lines to the window's outbox while it exists, else straight to the main window's pane.
void ShowLateRunLines(QPointer<QWidget> window, const std::vector<std::string>& lines);

// The action buttons after a name look-up. Found: `add` disabled and unchecked, `existing` enabled and
// `checkWhenFound` checked; not found: `add` enabled and checked, `existing` disabled.
void SetActionRadios(bool found, QRadioButton* add, const std::vector<QRadioButton*>& existing,
                     QRadioButton* checkWhenFound = nullptr);

class AdminFormPattern : public ModuleWindow {
    Q_OBJECT
  public:
    // kind: "DBAdmin", "MDBAdmin" or "ODBAdmin", also the help topic.
    AdminFormPattern(const std::string& kind, const std::string& key, QWidget* parent = nullptr);
    ~AdminFormPattern() override;

    QWidget* Panel1 = nullptr;
    QLabel* Image1d2 = nullptr;
    QProgressBar* Animate1 = nullptr;
    QPushButton *SBGet = nullptr, *SBOK = nullptr, *SBCancel = nullptr, *SBHelp = nullptr;
    QLabel* LRowCount = nullptr;
    QPlainTextEdit* Memo1 = nullptr;  // scratch memo, hidden; F8 or "w" shows it
    QTimer* Timer12 = nullptr;
    StringList REMesg;  // message outbox, relayed once a second
    StringList Rclip;

    // Run state.
    std::vector<std::string> StatementList;
    std::vector<std::string> ResultList;
    // The last ODBC run's rows as cells (empty after a client run): what the list grids show.
    std::vector<std::vector<std::string>> ResultCells;
    // The last ODBC run's rows alone as values, a NULL apart (empty after a client run): what
    // look-ups read, through AdminValue.
    std::vector<OdbcRow> ResultRows;
    std::vector<std::string> FieldList;
    int RunErrorFlag = 0;
    // The last run's connection was refused: the steps that would follow it (another login to the
    // same server) are left out, so a refusing server shows its boxes once.
    bool RunRefused = false;
    std::string ActionCaption;
    std::string RunDatabase;  // the window database of the runs
    int VersionNumber = 0;
    AdminOdbcRunner Runner;
    SortableGridState GridState;

    void SetBusyAnimation(const std::string& mode);
    // Takes the session again (LoadSessionParams); RunDatabase becomes the session's database.
    void LoadSessionParams();
    // "use <db>" and "go" into the statement list, and the next run connects to the database.
    void UseSessionDatabase();

    // Runs the statement list over ODBC (0 rows, 1 with names, 9 on the target) into ResultList and
    // RunErrorFlag; a refused connection shows its boxes. A window whose server runs statements
    // differently brings its own; the list loaders and RunEach call that one.
    virtual void RunOdbcScript(int mode);
    // What the ODBC runs of the window connect with: the session's copy and the window database.
    AdminOdbcSettings OdbcRunSettings() const;
    // A read (a list, a drop-down, a look-up): RunOdbcScript(mode), and when it failed its errors go
    // to the message pane as red lines (nothing for a stop); false then, and the caller shows
    // nothing of it, so a failed read is never taken for an empty one.
    bool RunRead(int mode);
    // Runs the statement list through isql on the session's server or the target.
    void RunClientScript(bool onTarget);
    // Fills the list's grid and count caption from one read. Within an action the window stopped
    // it reads nothing and the list stays as it was.
    void LoadAdminList(const AdminListRequest& list);
    // The list's grid and count caption for a read that failed (or was not made), the failure in
    // the pane.
    void ShowFailedList(const AdminListRequest& list);
    // The grid from the result list of the last run with names (blank 2 by 2 when it failed).
    AdminGrid FillListGrid(StringGridView* grid);
    // A list whose run failed: its error texts as red lines for the message pane.
    void ReportFailedList();
    // The items of a drop-down from the first field of each line of one read; false when it failed
    // (the box keeps its text and no items, the failure in the pane).
    bool FillComboFromQuery(QComboBox* box, const std::vector<std::string>& lines, bool inWindowDatabase);
    // After a run: the object the snapshot holds read again (or, after an Add, the one the typed name
    // made: `added` gives its catalogue name), its name box showing it, with the tab's own reader.
    // Nothing for a tab that holds no object. An action the window stopped reads nothing: the snapshot
    // is left Stopped, so the next action waits for a read of what the server holds now.
    void ReadSnapshotAgain(AdminSnapshot& snapshot, QComboBox* box, const std::string& added,
                           const std::function<void(const std::string&)>& read);
    // The same for a snapshot whose reader takes its object from the tab's boxes.
    void ReadSnapshotAgain(AdminSnapshot& snapshot, const std::function<void()>& read);
    // Double-click sorting, cell memory and the title-row mouse handlers for a list grid.
    void MakeSortable(StringGridView* grid);

    bool RunInProgress() const { return runDepth_ > 0; }
    // A read runs (RunRead): a run of it the window gives up on reports no late outcome.
    bool Reading() const { return reading_; }

    // One OK action at a time: holds the window's run guard from the first confirmation to the end
    // of the action, so a second OK is refused (with its message) and a close stops the running run
    // and the rest of the action. False when refused: the action does not start.
    class ActionScope {
      public:
        explicit ActionScope(AdminFormPattern& form) : form_(&form), held_(form.BeginRun("The action")) {}
        ~ActionScope() {
            if (held_ && form_) form_->EndRun();
        }
        ActionScope(const ActionScope&) = delete;
        ActionScope& operator=(const ActionScope&) = delete;
        explicit operator bool() const { return held_; }

      private:
        QPointer<AdminFormPattern> form_;
        bool held_;
    };
    // "Are you sure execute query ?" when the session wants actions confirmed; false on No.
    bool ConfirmSessionAction();
    // The script (passwords masked) under the action's caption, Yes and No; true on Yes.
    bool ConfirmScript(const std::string& caption, const std::string& script);
    // The date and time that lead a result line.
    static std::string ResultStamp();
    // A box value that may enter a statement list; false (and the message shown) when it may not.
    bool CheckBoxText(const std::string& caption, const std::string& text);

    struct RunEachOutcome {
        int runs = 0;    // scripts run
        int failed = 0;  // of which failed
    };
    // One ODBC run per script, in order (mode 0, or 9 on the target), each with the DatabaseRunFlag
    // the caller set, which a run clears. A failed run goes on to the next script unless
    // `stopOnFailure`; a close of the window stops the rest. With `caption`, each run's result line
    // (AdminResultLine) goes to the outbox; with `announce`, the script (masked) goes there first.
    // Empty scripts are skipped.
    RunEachOutcome RunEach(const std::vector<std::vector<std::string>>& statements, bool onTarget,
                           bool stopOnFailure, const std::string& caption = {}, bool announce = false);

    void Timer12Timer();
    void SBHelpClick();
    // During a run it stops the run; otherwise it closes the window.
    void SBCancelClick();

    // The window asked the run of the current action to stop (its Cancel or a close).
    bool RunStopped() const { return actionGuard_.Cancelled(); }

  protected:
    // The tab area below the top bar; it is disabled while a run lasts.
    void SetBody(QWidget* body);
    void keyPressEvent(QKeyEvent* event) override;
    // Runs `work` on a worker of its own and waits for it with the workbench live. `work` is handed
    // the run's stop (`stop.odbc` for ODBC calls, `stop.flag` for a client's cancel and its own
    // loops) and must touch nothing of the window. Empty when the run was refused (another lasts,
    // the window is closing; the reason shown), stopped before it returned, or the window went.
    // `late`, when given, names what a worker stopped before it returned still has to report: its
    // lines go to the message pane once it has. `evenWhenStopped`: work that puts right what a
    // stopped run left (a reset, a lock) starts after a stop too, and is then not waited for.
    template <class F, class R = std::invoke_result_t<F&, WorkerStop&>>
    std::optional<R> RunAway(
        F work, std::type_identity_t<std::function<std::vector<std::string>(const R&)>> late = {},
        bool evenWhenStopped = false) {
        struct State : AdminWorkState {
            std::optional<R> result;
        };
        auto state = std::make_shared<State>();
        if (late) {
            // Called by the worker under the state's mutex, after the result is in.
            State* s = state.get();
            state->lateLines = [s, late] {
                return s->result ? late(*s->result) : std::vector<std::string>{};
            };
        }
        std::function<void()> run = [state, work = std::move(work)]() mutable {
            std::optional<R> result;
            try {
                result = work(state->stop);
            } catch (...) {
                // Nothing may escape a worker; the run counts as failed.
            }
            std::lock_guard<std::mutex> lock(state->mutex);
            state->result = std::move(result);
            state->done = true;
            if (state->givenUp) PostLateLines(state);
        };
        if (!AwaitWork(state, std::move(run), evenWhenStopped)) return std::nullopt;
        std::lock_guard<std::mutex> lock(state->mutex);
        return std::move(state->result);
    }
    void ShowTrace(const std::vector<std::string>& lines);

  private:
    // Takes the window's run guard for the outermost run or action; false (and why, shown) when
    // refused. Disables the controls that start a run while the guard is held.
    bool BeginRun(const std::string& what);
    void EndRun();
    // Starts `run` on a worker for `state` and waits; false when the wait ended without it.
    bool AwaitWork(const std::shared_ptr<AdminWorkState>& state, std::function<void()> run,
                   bool evenWhenStopped);
    // The worker of a run the window stopped waiting for, under the state's lock: its late lines,
    // and the window's pointer, go to the UI thread.
    static void PostLateLines(const std::shared_ptr<AdminWorkState>& state);
    void StopWork();
    std::string kind_;
    QWidget* body_ = nullptr;
    QWidget* runButtons_ = nullptr;  // Get and OK
    int runDepth_ = 0;
    bool reading_ = false;
    RunGuard actionGuard_;
    std::shared_ptr<AdminWorkState> work_;
};
