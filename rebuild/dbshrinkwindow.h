// TFDBShrink, the database rebuild window (window kind "ShrinkDB"): the session's ASE database is
// the source, a database of another registered ASE server the target; the window shows the used
// space of the one and the free space of the other, and runs the rebuild into its result pane.
//
// Threading: user-interface thread. The database lists, the space figures and the rebuild run on
// workers under the window's run guard; the rebuild's lines, labels and progress reach the window
// through a queue it drains on a timer, so the window paints and its clock ticks throughout. A
// rebuild whose server ignores the cancel is given up after the grace: the target's settings go back
// on a connection of a worker of their own, which then frees the one-at-a-time slot.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "common/session/datasourceentry.h"
#include "common/transfer/odbctransfer.h"
#include "rebuild/rebuildrun.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// What the rebuild reports, queued for the window: the run's thread adds, the window takes.
class RebuildQueue : public RebuildSink {
  public:
    struct Event {
        enum Kind { Pane, Phase, Current, Progress } kind;
        std::string text;
        int position = 0, maximum = 0;
    };
    void Pane(const std::string& line) override { Add({Event::Pane, line}); }
    void Phase(const std::string& text) override { Add({Event::Phase, text}); }
    void Current(const std::string& text) override { Add({Event::Current, text}); }
    void Progress(int position, int maximum) override { Add({Event::Progress, {}, position, maximum}); }
    std::vector<Event> Take();

  private:
    void Add(Event e);
    std::mutex mutex_;
    std::vector<Event> events_;
};

// A list or space read of the window: rows of one query, or the failure's lines.
struct ShrinkLookup {
    std::vector<OdbcRow> rows;
    std::vector<OdbcRow> packetRows;
    std::vector<std::string> errorLines;
    bool failed = false;
};

class TFDBShrink : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFDBShrink(const std::string& key, QWidget* parent = nullptr);

    QFrame *Panel1 = nullptr, *Panel2 = nullptr;
    QPushButton *SBRun = nullptr, *SBCancel = nullptr, *SBHelp = nullptr;
    QLabel *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
    QComboBox *CBDataSrcS = nullptr, *CBDatabaseS = nullptr, *CBDataSrcT = nullptr, *CBDatabaseT = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QCheckBox* CBoxUseBCP = nullptr;
    QPlainTextEdit* REResult = nullptr;
    QTimer *Timer1m = nullptr, *Drain = nullptr;

    void FormShow();
    void CBDatabaseSChange();
    void CBDataSrcTDropDown();
    void CBDataSrcTChange();
    void CBDatabaseTChange();
    void SBRunClick();
    void SBCancelClick();
    void SBHelpClick();
    void Timer1mTimer();

    // Whether the window has what a run needs from the target (its entry was found).
    bool TargetKnown() const { return targetKnown_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    RebuildRequest Request();
    bool StartLookup(const std::string& what, bool target, std::vector<std::string> sql, bool packet,
                     std::function<void(ShrinkLookup&&)> show);
    void AddPaneLine(const std::string& line);
    void DrainEvents();
    void RunEnded(RunOutcome<RebuildOutcome>&& outcome);
    // The run was let go: its settings go back on a new connection, and the pane says how that went.
    void RestoreAfterGiveUp(bool waitForIt);
    void SetDatabases(QComboBox* box, const std::vector<OdbcRow>& rows);

    bool shown_ = false;
    bool targetKnown_ = false;
    // The space label's two figures, the source database's and the chosen target's; each replaced
    // by its own check, the target's emptied when another target is chosen.
    std::string sourceSpace_, targetSpace_;
    void ShowSpace();
    bool running_ = false;
    RebuildTarget target_;
    DataSourceEntry targetEntry_;  // as registered: its address is read again at every run
    // target_ at the address its client entry names now; refused (and said) where it is gone.
    bool LocateTarget();
    std::string targetVersion_;  // the target's registered version, normalised
    int packetSize_ = 0;
    long long startTime_ = 0;
    std::shared_ptr<RebuildQueue> queue_;
    std::shared_ptr<RebuildHandover> handover_;
    RebuildRequest runRequest_;  // the running one's, for putting its settings back
    WorkerRun<ShrinkLookup> lookup_;
    WorkerRun<RebuildOutcome> run_;
};

inline constexpr const char* kShrinkDBKind = "ShrinkDB";
ModuleWindow* CreateDBShrink(const std::string& key);
