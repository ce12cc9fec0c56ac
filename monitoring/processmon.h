// TFProcessMon, the process monitor: the sessions, locks and running work of the server of the
// window's own session in the grid SG1, refreshed on Timer26; for a Replication Server its admin
// views through isql (its RSSD found first). Kills chosen sessions, shows and logs the SQL a session
// runs, and opens its column settings and help.
//
// Threading: user-interface thread. Every refresh, capture, list and kill runs on a worker under the
// window's run guard with the window's own session copy, so a monitor keeps to its server while
// other windows work; the UI thread fills the grid from the result. A tick during a run starts none;
// a Refresh click during one runs once afterwards; Cancel stops the run and a close waits for it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "common/session/rssdlookup.h"
#include "common/sqltext/sessionkill.h"
#include "monitoring/monitorgrid.h"
#include "monitoring/monitorrun.h"
#include "monitoring/monitorsettings.h"
#include "monitoring/monitorsql.h"
#include "platform/text/stringlist.h"

class DropDownComboBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPainter;
class QPlainTextEdit;
class QStyleOptionViewItem;
class QTimer;
class QToolButton;
class StringGridView;

class TFProcessMon : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFProcessMon(const std::string& key, QWidget* parent = nullptr);
    ~TFProcessMon() override;

    QWidget* Panel1 = nullptr;
    DropDownComboBox* CBProcess = nullptr;
    QLineEdit* ERefRate = nullptr;
    QToolButton *SBSqlText = nullptr, *SBRefresh = nullptr, *SBKill = nullptr, *SBCustomize = nullptr,
                *SBCancel = nullptr, *SBHelp = nullptr;
    QLabel *LRefresh = nullptr, *LSel = nullptr, *Label3 = nullptr;
    QLabel* LStatus = nullptr;  // the last refresh's error, red, under the grid
    QComboBox* CBUser = nullptr;
    StringGridView* SG1 = nullptr;
    QWidget* PSqlText = nullptr;
    QPlainTextEdit* RESqlText = nullptr;
    QTimer* Timer26 = nullptr;
    // The grid's menu: three Replication Server commands for the selected thread, the copy of the
    // marked rows, and an ASE session's showplan.
    QMenu* pprep = nullptr;
    QAction *opt1 = nullptr, *opt2 = nullptr, *opt3 = nullptr, *opt4 = nullptr, *opt5 = nullptr;

    // Handlers, as the controls call them (tests call them directly).
    void FormShow();
    void FormActivate();
    void CBProcessDropDown();
    void CBProcessChange();
    void CBUserChange();
    void RunView(const std::string& view);
    void Timer26Timer();
    void ERefRateChange();
    void SBRefreshClick();
    void SBKillClick();
    // The confirmation of the targets as read, and on Yes the checked kills.
    void ConfirmKill(const std::vector<KillTarget>& targets, bool timerWasOn);
    void SBSqlTextClick();
    void SBCustomizeClick();
    void SBHelpClick();
    void SBCancelClick();
    void SG1SelectCell(int col, int row);
    // A double-click on a title orders by that column, ascending and descending in turn (a
    // Replication Server's rows are sorted in the grid).
    void SG1DblClick();
    void SG1KeyPress(char key);
    // One routine for the three command items: the command of `caption` for the selected thread,
    // after a confirmation, then the view again.
    void RunReplicationAction(const std::string& caption);
    void opt4Click();
    void opt5Click();

    bool RunInProgress() const { return RunActive(); }
    const MonitorServer& Server() const { return server_; }
    int MaxConnections() const { return maxConnections_; }
    const std::string& ChosenName() const { return chosenName_; }
    const std::string& OrderClause() const { return orderClause_; }
    int RefreshSeconds() const { return refreshSeconds_; }
    const std::string& LocalHostName() const { return localHost_.name; }
    const std::vector<std::string>& LastQuery() const { return lastQuery_; }
    const CaptureSettings& Capture() const { return capture_; }
    const StringList& SqlTextLog() const { return sqlTextLog_; }
    const StringList& ShowplanLog() const { return showplanLog_; }
    // The sessions Kill acts on: those of the rows the user selected, found again after each refresh.
    const std::vector<SessionRef>& PickedSessions() const { return picked_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct ViewResult {
        MonitorRunResult run;
        monitoring::GridFill fill;
        // ASE and SQL Server: every session's start, read just before the view (KillTargetsSql).
        std::vector<KillTarget> sessions;
        bool sessionsRead = false;
        // The user sessions the connection limit counts, read beside a view that shows every
        // session (system tasks too); none where not read.
        std::optional<long long> userSessions;
    };
    struct OpenResult {
        int maxConnections = 0;
        std::string limitError;
        std::optional<RssdLogin> rssd;
        std::vector<std::string> errors;
    };
    struct CaptureResult {
        MonitorRunResult text, showplan;
    };
    struct ReplicationResult {
        std::string error;    // the lookup of the data server failed: nothing was sent
        std::string command;  // what was sent
        MonitorRunResult run;
    };

    MonitorTarget Target() const;
    void SetMonitorBusy(const std::string& word);
    void StartTimer();
    void ShowErrors(const std::vector<std::string>& errors);
    // A refresh's errors go to the status line, not to a box over every window; none clears it.
    void ShowRefreshErrors(const std::vector<std::string>& errors);
    // The keys of the rows selected now become the picked sessions.
    void PickSelection();
    // After a refresh: the rows of the picked sessions selected again, the others let go.
    void SelectPicked();
    void ShowView(const std::string& view, const std::string& started, RunOutcome<ViewResult>&& outcome);
    void ShowOpen(RunOutcome<OpenResult>&& outcome);
    void FillChoices(const std::string& view);
    void TakeCaptureSettings();
    // The session number and serial of a grid row by the result's headings; none without them.
    std::optional<SessionRef> SessionOfRow(int row) const;
    void Capture(bool sqlText, bool showplan);
    void ShowCapture(const SessionRef& session, RunOutcome<CaptureResult>&& outcome, bool sqlText,
                     bool showplan);
    void SendReplicationCommand(const std::string& command, const std::string& dataServer);
    void ShowReplicationResult(RunOutcome<ReplicationResult>&& outcome);
    void ShowShowplan(const std::string& heading, RunOutcome<MonitorRunResult>&& outcome);
    std::vector<int> SelectedRows() const;
    void SaveLog(const StringList& log, const std::string& file);
    bool DrawCell(QPainter* painter, const QStyleOptionViewItem& option, int col, int row);

    MonitorServer server_;
    std::string dialect_;
    LocalHostIdentity localHost_;
    std::optional<RssdLogin> rssd_;
    int maxConnections_ = 0;
    std::string orderClause_;
    std::string chosenName_;
    bool topLimit_ = false;
    bool sqlTextShown_ = false;
    bool sqlTextAllowed_ = false;
    bool showplanAllowed_ = false;
    bool killView_ = false;  // the view's rows may be killed
    std::string sortedHeading_;
    int sortToggle_ = 0;
    int searchRow_ = 0;
    int refreshSeconds_ = 60;
    int selectedRow_ = 0, selectedCol_ = 0;
    std::vector<SessionRef> picked_;
    // ASE and SQL Server: the sessions as read just before the view shown, by number.
    std::map<std::string, KillTarget> listedSessions_;
    bool sessionsRead_ = false;
    RefreshOutcome outcome_;
    std::optional<SessionRef> current_;  // the session of the cell selected last
    bool reselecting_ = false;
    bool shown_ = false;
    bool refreshWaiting_ = false;  // a Refresh click came during a run
    bool rateWarned_ = false;
    bool columnListWarned_ = false;
    std::string shownView_;         // the view whose rows the grid holds
    std::vector<std::string> lastQuery_;
    CaptureSettings capture_;
    StringList sqlTextLog_, showplanLog_, scratch_;
    WorkerRun<ViewResult> view_;
    WorkerRun<OpenResult> open_;
    WorkerRun<MonitorRunResult> list_;
    WorkerRun<std::vector<MonitorRunResult>> kill_;
    WorkerRun<CaptureResult> capture_run_;
    WorkerRun<ReplicationResult> replication_;
    WorkerRun<MonitorRunResult> showplan_;
    bool autoRefresh_ = true;  // off while the view is filtered on a chosen name
};

inline constexpr const char* kProcessMonKind = "Process";
ModuleWindow* CreateProcessMon(const std::string& key);
