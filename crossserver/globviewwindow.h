// TFGlobView, the global view window: one information question asked of every registered server
// of the session's kind in an environment, the answers merged into one grid. The option words,
// their queries and the run are in globalview.h and globalviewoptions.h; this form holds the
// panel, starts the run on a worker and shows its grid.
//
// Threading: user-interface thread; the run goes on a worker under the window's run guard, so
// Cancel stops the clients, a close waits for them, and the panel stays locked until it returns.
// Its "Connecting :" and error lines reach the message pane through a queue the window relays, and
// so do the answers, shown a bounded number of rows a turn. The worker lays the end's grid out
// itself; the window swaps it in whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/gridsort/gridsort.h"
#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "crossserver/globalview.h"
#include "crossserver/globalviewoptions.h"
#include "platform/text/stringlist.h"

class DropDownComboBox;
class QCheckBox;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class StringGridView;

// Lines a worker leaves for the window's message pane, and the answers it has merged so far.
struct GlobalViewOutbox {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::pair<std::uint64_t, GlobalViewProgress>> progress;  // each with its run's number
    std::uint64_t run = 0;  // the run whose answers are shown
    void Add(const std::string& line);
    std::vector<std::string> Take();
    void AddProgress(std::uint64_t from, GlobalViewProgress&& p);
    // `run`'s answers; a run given up after a Cancel may still bring some while the next one runs,
    // and those are dropped.
    std::vector<GlobalViewProgress> TakeProgress();
    void SetRun(std::uint64_t number);
};

// The grid SG8 shows at a run's end, laid out as the end has always shown it: at least 2 columns and
// 2 rows, " " in every cell a row lacks, the total row appended when `total` (its number and label
// marked CellMark::Total), each column as wide as
// its widest cell (PlainCellWidth). Built on the run's worker from the merged rows, which it takes
// over one by one, so the UI thread only swaps it in (StringGrid::SwapCells).
void LayOutGlobalViewGrid(GlobalViewGrid&& merged, bool total, StringGrid& out);

// Whether the row is the total row a run appended (its label marked CellMark::Total).
bool IsGlobalViewTotalRow(const StringGrid& grid, int row);
// How the title double-click sorts the grid: the total row stays out of the sort, last.
GridSortOptions GlobalViewSortOptions(const StringGrid& grid);
// The cells ComputeTotal adds in `col`: every row's but the titles' and the total row's.
std::vector<std::string> GlobalViewColumnCells(const StringGrid& grid, int col);

// Rows of answers SG8 takes in one turn of the event loop while a run goes on: a relay that brings
// the answers of many servers at once shows them over several turns, the window answering between.
inline constexpr size_t kGlobalViewRowsPerTurn = 10000;

// The status line of a run: the servers still at work, "" when none.
std::string GlobalViewRunningText(const std::vector<std::string>& running, size_t waiting);

class TFGlobView : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFGlobView(const std::string& key, QWidget* parent = nullptr);

    QPushButton *SBOK = nullptr, *SBCancel = nullptr, *SBHelp = nullptr;
    DropDownComboBox *CBEnvType = nullptr, *CBSelect = nullptr, *CBOwner = nullptr, *CBObject = nullptr;
    QLabel *Label3 = nullptr, *Object = nullptr, *LQuery = nullptr;
    QLabel* LStatus = nullptr;  // the servers a run still waits for
    QCheckBox* CBoxAllDBs = nullptr;
    QPlainTextEdit* REQuery = nullptr;
    StringGridView* SG8 = nullptr;
    StringList REMsg;  // the message outbox
    QMenu* PPGV1 = nullptr;
    QAction* ComputeTotal = nullptr;

    void CBSelectChange();
    // The object's query for the option; `leaving` (the box lost the focus) asks for a missing name.
    void CBObjectChange(bool leaving = false);
    // The owner list, built at the first drop-down after an option was chosen.
    void CBOwnerDropDown();
    // The object list for the owner chosen.
    void CBOwnerChange();
    // A title cell selected last sorts by its column (ascending, then descending); otherwise the
    // title row is freed or fixed again.
    void SG8DblClick();
    void SG8SelectCell(int col, int row);
    void ComputeTotalClick();
    bool RunInProgress() const { return RunActive(); }
    void SBOKClick();
    void SBCancelClick();
    void SBHelpClick();
    // The last applied option word ("" after a reset).
    const std::string& AppliedOption() const { return applied_; }

  private:
    struct RunResult {
        std::unique_ptr<StringGrid> shown;  // null when the work did not return one
    };
    void ShowRun(RunOutcome<RunResult>&& outcome);
    // Starts the run of `plan` (the window's panel held until it ends).
    void StartGlobalRun(const GlobalViewPlan& plan, GlobalViewRunSetup setup);
    // A typed query over every database: each server's databases are read first, on a worker, and
    // the run goes only to those the question named, once it is answered Yes.
    void AskDatabasesThenRun(const GlobalViewPlan& plan, GlobalViewRunSetup setup, const std::string& env);
    void ShowDatabases(RunOutcome<GlobalViewDatabases>&& outcome, GlobalViewPlan plan,
                       GlobalViewRunSetup setup, const std::string& env);
    void Relay();
    // Adds the rows answers brought during a run to SG8, at most kGlobalViewRowsPerTurn a turn of the
    // event loop.
    void ShowProgress();
    void DropProgress();
    void LockPanel(bool locked);
    // The session's own server, where the panel's lists are read.
    GlobalViewTarget SessionTarget() const;
    // Runs a list query on the session's server on a worker; its first fields fill `box`.
    void RunList(const std::vector<std::string>& query, QComboBox* box, bool sorted);
    // The per-server script kind of the option applied ("" when its script is fixed).
    std::string PerServerScript() const;
    // The run's scripts with names as a server of `version` reads them.
    GlobalViewScripts RunScripts(int version, bool allDbs, bool typed) const;

    std::string applied_;
    GlobalViewOption option_;
    std::shared_ptr<GlobalViewOutbox> outbox_ = std::make_shared<GlobalViewOutbox>();
    QTimer* relay_ = nullptr;
    QTimer* steps_ = nullptr;  // shows the rest of the answers at the next turn
    std::deque<GlobalViewProgress> pending_;  // answers of the run not shown yet
    size_t pendingRow_ = 0;        // rows of the first shown
    bool pendingStarted_ = false;  // its titles, columns and status shown
    bool addTotal_ = false;
    std::vector<std::string> objectScript_;  // the chosen object's query
    // What the object's query was built from: the option word, its type code, owner and object.
    std::vector<std::string> objectAsked_;
    bool objectMatched_ = false, objectKeepTotal_ = false, objectGiven_ = false;
    bool objectListed_ = false;  // an owner was chosen: the object box stays open
    int ownerDrops_ = 0;
    int selectedCol_ = 0, selectedRow_ = 0, sortToggle_ = 0;
    int liveRows_ = 0;  // data rows SG8 shows of the run under way
    std::uint64_t runs_ = 0;  // runs started
    WorkerRun<RunResult> run_;
    WorkerRun<GlobalViewAnswer> list_;
    WorkerRun<GlobalViewDatabases> databases_;
};

// What SG8 paints for a cell of `row`: the title of the selected column green, a data cell highlighted
// on the selected row or wherever the view draws it selected (the grid selects whole rows).
SortableGridState GlobalViewCellState(int selectedCol, int selectedRow, int row, bool drawnSelected);

inline constexpr const char* kGlobViewKind = "GlobView";
ModuleWindow* CreateGlobView(const std::string& key);
