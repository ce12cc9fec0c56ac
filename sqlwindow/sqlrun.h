// TFSqlRun, the SQL window: an editor, a result grid and a status bar over the session the window
// was opened with. Run sends the editor's text (or its selection) either over ODBC as one batch,
// every result set, message and row count landing in SG1, or through the session's command-line
// client (isql, osql, sqlplus), whose output streams into SG1 while the client runs. Cancel stops
// either (the statement is cancelled; the client is terminated, then killed). A close during a run
// stops the run and leaves the window open; the next close closes it. Successful runs, not cancelled
// ones, go to the server type's history file; the window's settings come from sqlcust.dat.
//
// Threading: the window lives on the UI thread; the ODBC batch and the client run on worker
// threads and hand rows back through queued calls and the output timer, which takes the client's
// output in bounded slices, so the window paints and answers Cancel and Close while rows arrive.
// No handler runs a nested event loop of its own.
#pragma once

#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/client/clientrunner.h"
#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "platform/ui/stringgridview.h"
#include "sqlwindow/catalogueread.h"
#include "sqlwindow/clientreader.h"
#include "sqlwindow/completion.h"
#include "sqlwindow/gridrun.h"
#include "sqlwindow/insertgenerator.h"
#include "sqlwindow/settings.h"

class BusyIndicator;
class DropDownComboBox;
class QCheckBox;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QSplitter;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolButton;
class QSyntaxHighlighter;

class TFSqlRun : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFSqlRun(const std::string& windowKey, QWidget* parent = nullptr);
    ~TFSqlRun() override;

    // Controls, by their given names.
    QWidget* Panel1 = nullptr;
    QToolButton *SBPrev = nullptr, *SBRun = nullptr, *SBNext = nullptr, *SBClearHist = nullptr,
                *SBCust = nullptr, *SBToggle = nullptr, *SBHighLight = nullptr, *SBQAdd = nullptr,
                *SBQSelect = nullptr, *SBCancel = nullptr, *SBHelp = nullptr;
    QCheckBox *CBoxAutoRun = nullptr, *CBoxMulti = nullptr, *CBoxNative = nullptr;
    QLineEdit* EAutoRun = nullptr;
    QLabel* LAutoRun = nullptr;
    QTextEdit* RichEdit1 = nullptr;  // the editor
    QTextEdit* RichEdit4 = nullptr;  // line numbers beside it
    StringGridView* SG1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    std::vector<QLabel*> StatusPanels;  // panels 0 to 5
    QMenu* PMHist = nullptr;
    QMenu* PopupMenu19 = nullptr;
    QTimer* Timer11 = nullptr;          // 2000 ms: duration, hand-off files
    QTimer* Timer12 = nullptr;          // auto-run
    QTimer* Timer1s1 = nullptr;         // 200 ms: settings reload
    QTimer* Timer1Q = nullptr;          // client output into the grid
    BusyIndicator* Animate1 = nullptr;  // shown and turning while a run waits
    BusyIndicator* Image1s1 = nullptr;  // the idle picture in its place
    QLabel* LColumn = nullptr;          // "Select Table" in insert mode, else "Column Editor"
    DropDownComboBox* CBColumn = nullptr;
    QListWidget* ListBox2 = nullptr;  // the completion list
    QSplitter* Splitter1 = nullptr;   // editor panel | grid
    QWidget* Panel2 = nullptr;        // the grid panel: SG1, or the kept result sets
    QMdiArea* MultiArea = nullptr;    // the kept result sets inside Panel2
    QMenu* PopupMenu20 = nullptr;     // the kept result sets' menu
    QAction* CmpResult1 = nullptr;    // "Compare Result Set"

    // Handlers.
    void SBRunClick();
    void SBCancelClick();
    void SBPrevClick();
    void SBNextClick();
    void SBClearHistClick();
    void PMHist1Click();
    void SBHelpClick();
    void SBCustClick();
    void SBQAddClick();
    void SBQSelectClick();
    void SG1DblClick();
    void SG1KeyPress(const QString& text);
    void SG1SelectCell(int col, int row, bool& canSelect);
    void SG1Click();
    void SelectAll1Click();
    void SelectCurCell1Click();
    void Timer11Timer();
    void Timer12Timer();
    void Timer1s1Timer();
    void Timer1QTimer();
    void CBoxAutoRunClick();
    void EAutoRunChange();
    void RichEdit1SelectionChange();
    void SBHighLightClick();
    void GenInsClick();
    void CBColumnDropDown();
    void CBColumnChange();
    // Writes the generator's statements (UTF-8) after the editor's text, as a choice of table does.
    void AppendToEditor(const std::string& added);
    // Generate Insert over the rows the grid shows now, in the order shown, for the chosen table's
    // columns (what a choice of table does once its columns are read). The statements are built on a
    // worker from a copy of the rows, with the rows done in the status bar, under the window's run
    // guard (Cancel and a close stop it; nothing is written then). Those of up to
    // kInsertRowsForEditor rows go after the editor's text in one edit; for more, a save dialog
    // offers a file, written whole or not at all. A second request while one builds is refused.
    void GenerateInserts(const std::string& type, int version, const std::string& owner,
                         const std::string& table, InsertCatalogue catalogue);
    bool InsertBuildRunning() const { return insertBuild_.Running(); }
    // Tests: called on the worker at each step of a build (the grid row reached) before it goes on.
    void SetInsertBuildHold(std::function<void(int row)> hold) { insertBuildHold_ = std::move(hold); }
    // Esc and F8 in the editor; the window's filter on RichEdit1 consumes both keys.
    void TableCompletion();
    void ColumnCompletion();
    void ListBox2DblClick();
    void GoToLine1Click();
    void SBToggleClick();
    void CmpResult1Click();
    void CompareResultSets1Click();
    // The kept result sets, in creation order.
    int ExtraGridCount() const { return static_cast<int>(extraGrids_.size()); }
    QMdiSubWindow* ExtraGrid(int i) const { return extraGrids_.at(static_cast<size_t>(i)); }

    // State tests and the end-to-end test read.
    bool RunInProgress() const { return runInProgress_; }
    int RunFailed() const { return runFailed_; }
    const std::vector<std::string>& RunText() const { return runText_; }
    const std::vector<std::string>& SetOptions() const { return setOptions_; }
    const std::string& RowCountCommand() const { return rowCountCommand_; }
    const std::string& Separator() const { return separator_; }
    int HistoryCount() const { return static_cast<int>(history_.size()); }
    int HistoryPosition() const { return historyPosition_; }
    int SearchPosition() const { return searchPosition_; }
    std::string StatusText(int panel) const;
    // Runs the settings step now (the first show does it too).
    void ApplySettingsStep();
    // Waits, with the event loop running, until the run has ended (tests; at most `ms`).
    bool WaitRunEnded(int ms);
    // Run as the auto-run timer does: on the window's own session copy.
    void AutoRun();
    bool InsertMode() const { return insertMode_; }
    CompletionMode Completion() const { return completionMode_; }
    // A catalogue read (table or column list) of this window waits for its client.
    bool CatalogueReadWaiting() const { return catalogueRead_ != nullptr; }
    // Waits, with the event loop running, until the catalogue read has been answered and the
    // Generate Insert build it started has ended (tests).
    bool WaitCatalogueRead(int ms);

    QWidget* TypedTextEditor() const override { return RichEdit1; }
    // The run text of the result SG1 shows, or of the kept result a grid of its own shows.
    std::vector<std::string> ResultStatement(const QWidget* grid) const override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    void BuildForm();
    void ColourKeywords(bool on);
    void Run(bool fromTimer);
    void StartOdbcRun(const std::vector<std::string>& statements);
    void StartClientRun(std::vector<std::string> statements);
    void DrainOdbc();
    void EndOdbcRun();
    void EndClientRun();
    void StopClientRun();
    // The run guard's stop: the window's Cancel, a close, the workbench's close.
    void StopRun();
    // An ODBC run that has not returned after its stop is let go and ends as cancelled, with `said`
    // (the pane's line) first; false when it had returned (and was ended as such).
    bool GiveUpOdbcRun(const std::function<void()>& said);
    std::chrono::milliseconds SinceStopAsked() const;
    void FinishResultGrid(int rowCount);
    void SwitchRunState(const std::string& word);
    void SaveRunToHistory();
    void LoadSqlHistory();
    void ShowHistoryEntry();
    void SetEditorLines(const std::vector<std::string>& lines);
    std::string InstallPath(const std::string& name) const;
    void ShowWarning(const std::string& text);
    // Statement errors go to the main window's message pane as "Error:" lines.
    void ReportRunErrors(const std::vector<std::string>& errors);

    bool firstShown_ = false;
    bool editorReady_ = false;
    bool runInProgress_ = false;
    int runFailed_ = 0;
    int cancelState_ = 0;  // 0 none, 1 requested, 2 done
    long long startTime_ = 0;
    std::vector<std::string> runText_;
    // Where a server's "Line N" counts from: the run text's first line in the editor (a selection's),
    // the first batch's line in the run text, and per grid row its batch's line (ODBC runs).
    int runFirstLine_ = 0;
    std::string odbcConnStr_;  // the run's connection, at the address the server's entry names now
    int firstBatchLine_ = 0;
    std::vector<int> rowBatchLines_;
    // A native run's batch markers, which its output reader takes out (MarkBatches).
    MarkedStatements clientMarks_;
    // A native run's start mark (RunStartMark); empty where the client prints none.
    std::string clientStart_;
    // The editor's whole text when the whole of it was run; kept once the run reaches the history.
    QString runWholeText_;
    std::vector<std::string> setOptions_;
    std::string rowCountCommand_;
    std::string separator_ = "^";
    std::vector<std::string> history_;
    int historyPosition_ = 0;
    int searchCol_ = 1, searchPosition_ = 0, sortCount_ = 0, selCol_ = 0, selRow_ = 0;
    std::vector<SortKind> sortKinds_;  // of the result in the grid, by column
    bool selectAll_ = false;
    int visibleRows_ = 10;

    std::unique_ptr<OdbcGridRun> odbcRun_;
    // Held from a run's start to its end (or its give-up).
    RunGuard runGuard_;
    std::chrono::steady_clock::time_point stopAsked_;
    std::atomic<bool> drainPosted_{false};
    int lastReportedRow_ = 0;

    // The current client run, or the last one while its client is still being stopped.
    std::unique_ptr<NativeClientRun> clientRun_;
    std::unique_ptr<ClientGridReader> clientReader_;  // set while a client run is in progress
    ClientOutputSlices clientOutput_;
    bool closeStoppedRun_ = false;
    QSyntaxHighlighter* highlighter_ = nullptr;  // only while keywords are coloured
    QTextBlockFormat paragraphIndent_;           // of every paragraph of the editor

    // Reads the catalogue through the client on the window's work files; one at a time, never beside
    // a run.
    bool StartCatalogueRead(const std::vector<std::string>& statements,
                            std::function<void(const ClientRunResult&)> done);
    bool insertMode_ = false;
    std::vector<QMdiSubWindow*> extraGrids_;
    // The run text of each kept result, by its grid.
    std::map<const QWidget*, std::vector<std::string>> extraStatements_;
    // At a run's end: keep the result in a grid of its own, or close the kept ones.
    void KeepResultSet();
    CompletionMode completionMode_ = CompletionMode::None;
    std::string completionFragment_;
    int completionBlock_ = -1;
    int completionColumn_ = 0;
    void ShowCompletion(const ClientRunResult& result);
    bool tablesLoaded_ = false;
    std::unique_ptr<CatalogueRead> catalogueRead_;
    // Generate Insert's build: the text for the editor, or the file it wrote.
    struct InsertBuild {
        Status status = Status::Ok();
        std::string text;
        std::string file;
    };
    WorkerRun<InsertBuild> insertBuild_;
    std::string insertBuildTable_;
    std::shared_ptr<std::atomic<int>> insertRowsDone_;
    QTimer* insertProgress_ = nullptr;  // the rows done into the status bar while a build lasts
    std::function<void(int row)> insertBuildHold_;
    // The rows a build reads, copied from the grid a piece at a time between the window's events.
    struct InsertRowsCopied {
        std::mutex mutex;
        std::condition_variable done;
        bool whole = false;
        // On the worker: false when the stop came first.
        bool Wait(const WorkerStop& stop);
    };
    struct InsertCopy {
        std::shared_ptr<StringGrid> rows;
        std::shared_ptr<InsertRowsCopied> copied;
        std::shared_ptr<WorkerStop> stop;
        int next = 0;
    };
    InsertCopy insertCopy_;
    void CopyInsertRows();
    int insertRowsTotal_ = 0;
    QString insertStatusBefore_;
    void ShowInsertProgress();
    void EndInsertBuild(RunOutcome<InsertBuild>&& outcome);
    void RefuseSecondInsertBuild();
};

// The window kind the main window registers: "SQL".
ModuleWindow* CreateSqlWindow(const std::string& windowKey);

// The status panel's text at the end of an ODBC run: "Cancelled", "Run Failed: 2 errors", or
// "Rows Affected: " and the rows written.
std::string RunEndStatus(bool failed, bool cancelled, size_t errors, int rows);

// The global of the form, the window created last.
extern TFSqlRun* FSqlRun;
