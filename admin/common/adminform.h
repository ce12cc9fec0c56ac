// What the three administration windows share on screen: the top bar (idle picture and busy
// indicator, Get, OK, Cancel, Help, the count label), the hidden work lists and scratch memo, the
// message relay, help, cancel, the session copy, the one run at a time, and the list grids' fill and
// sort handlers. The server-kind windows derive from it and add their tabs.
//
// Threading: user-interface thread. A run goes to a worker while the event loop is pumped without
// user input (the busy indicator and the relay keep going); a close meanwhile is refused and
// cancels the run.
#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "admin/common/adminaction.h"
#include "admin/common/adminlist.h"
#include "admin/common/adminrun.h"
#include "common/gridsort/gridsort.h"
#include "common/modulewindow/modulewindow.h"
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
    std::vector<std::string> FieldList;
    int RunErrorFlag = 0;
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
    // Runs the statement list through isql on the session's server or the target.
    void RunClientScript(bool onTarget);
    // Fills the list's grid and count caption from one run.
    void LoadAdminList(const AdminListRequest& list);
    // The grid from the result list of the last run with names (blank 2 by 2 when it failed).
    AdminGrid FillListGrid(StringGridView* grid);
    // The items of a drop-down from the first field of each line of one run; false when it failed.
    bool FillComboFromQuery(QComboBox* box, const std::vector<std::string>& lines, bool inWindowDatabase);
    // Double-click sorting, cell memory and the title-row mouse handlers for a list grid.
    void MakeSortable(StringGridView* grid);

    bool RunInProgress() const { return runDepth_ > 0; }

    // One OK action at a time: held from the first confirmation to the end of the action, so a
    // second OK, a close or a deletion meanwhile waits for it (a close cancels the running run).
    class ActionScope {
      public:
        explicit ActionScope(AdminFormPattern& form) : form_(form) { form_.BeginRun(); }
        ~ActionScope() { form_.EndRun(); }
        ActionScope(const ActionScope&) = delete;
        ActionScope& operator=(const ActionScope&) = delete;

      private:
        AdminFormPattern& form_;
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
    void SBCancelClick();

  protected:
    // The tab area below the top bar.
    void SetBody(QWidget* body);
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Runs `work` on a worker while the event loop turns without user input.
    template <class F>
    auto RunAway(F work) -> decltype(work()) {
        BeginRun();
        auto future = std::async(std::launch::async, std::move(work));
        PumpUntil([&future] {
            return future.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready;
        });
        EndRun();
        return future.get();
    }
    void ShowTrace(const std::vector<std::string>& lines);
    // The cancels a close sets during a run, for a window's own runs inside RunAway.
    OdbcCancel* RunCancel() { return &cancel_; }
    const std::atomic<bool>* ClientCancelFlag() const { return &clientCancel_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The window (or its frame) is not deleted while a run uses it: a deletion asked for meanwhile
    // cancels the run and is asked again once the handler has returned.
    void BeginRun();
    void EndRun();
    void PumpUntil(const std::function<bool()>& done);
    QPointer<QObject> deferredDelete_;
    std::string kind_;
    int runDepth_ = 0;
    OdbcCancel cancel_;
    std::atomic<bool> clientCancel_{false};
};
