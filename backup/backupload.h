// TFBackupLoad, the backup and restore window: the panel of the session's server kind composes an ASE
// dump or load, a SQL Server backup or restore or an Oracle export or import parameter file; Save keeps
// it by name in the repository, the name box loads it back, and Run checks, asks once, and runs it
// through the vendor's tool while Timer25 follows the answer, keeps the load target's users and grants
// across a load and records the run in dlhist.dat and the run logs.
//
// Units: backupload.cpp the form; backupload_definitions.cpp the saved definitions; backupload_ase.cpp,
// backupload_mssql.cpp and backupload_oracle.cpp each server kind's panel; backupload_run.cpp Run,
// which walks the definition's plan (common/client's dumploadwalk.h) with the window as its runner
// (backupload_runner.h), the final run and its monitor; backupload_epilogue.cpp the steps after the
// load.
//
// Threading: user-interface thread. Repository runs wait with the events pumped and user input held
// back; client runs go to a worker while the window waits through WaitWhileRunning; the final run goes
// to a worker that nothing waits for, under the run guard until the monitor has ended the run, so
// Cancel, a close and the workbench's close stop it.
#pragma once

#include <QPointer>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backup/bnrlogic.h"
#include "common/client/clientrunner.h"
#include "common/client/outputtail.h"
#include "common/kvo/bnrdefinitions.h"
#include "common/modulewindow/modulewindow.h"
#include "common/sqltext/dumpstatement.h"
#include "platform/text/datetime.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStatusBar;
class QTimer;
class DropDownComboBox;
class StringGridView;

class TFBackupLoad : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFBackupLoad(const std::string& key, QWidget* parent = nullptr);
    ~TFBackupLoad() override;

    // Toolbar, status bar and the right-hand area.
    QPushButton *SBAdd, *SBModify, *SBDelete, *SBRun, *SBHist, *SBList, *SBCancel, *SBHelp;
    QProgressBar* ProgressBar1;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel[4];
    QPlainTextEdit* RESyntax;
    StringGridView* SG1;
    QLabel* LNoPanel;          // a session of no kind this window serves
    QScrollArea* PanelScroll;  // holds the panels, so every control can be reached on a small screen
    QTimer* Timer25;

    // ASE panel.
    QWidget* PSybase;
    QRadioButton *RBDumpDBS, *RBLoadDBS, *RBDumpTranS, *RBLoadTranS;
    QRadioButton *RBFileS, *RBDumpS, *RBTapeS;
    QRadioButton *RBListOnlyS, *RBHeaderOnlyS, *RBNoLogS;
    QRadioButton *RBRegularS, *RBCompressS, *RBCompressLevelS;
    DropDownComboBox *CBNameS, *CBDatabaseS, *CBDeviceS, *CBRmtBS;
    QComboBox *CBSuffixS, *CBCompLevelS;
    QLabel *Label6, *Label12, *LTotStripes, *LSuffixS;
    QLineEdit *ELocS, *EStripeSize, *ETotStripes;
    QPushButton *SBFileS, *SBLocS, *SBOK2;
    QCheckBox *CBAutoGen, *CBoxOnlineS, *CBoxAGUS, *CBoxGrantS;

    // SQL Server panel.
    QWidget* PSqlServer;
    QRadioButton *RBDumpDBM, *RBLoadDBM, *RBDumpTranM, *RBLoadTranM, *RBFLOnly;
    QRadioButton *RBFileM, *RBDumpM, *RBTapeM, *RB1M, *RB2M, *RB3M;
    DropDownComboBox *CBNameM, *CBDatabaseM, *CBDeviceM;
    QComboBox* CBSuffixM;
    QLabel *Label3, *LSuffixM;
    QLineEdit* ELocM;
    QPushButton *SBFileM, *SBLocM;
    QCheckBox *CBoxAGUM, *CBoxGrantM;

    // Oracle panel.
    QWidget* POracle;
    QRadioButton *RBExp, *RBImp, *RBAllTbl, *RBSingleTbl;
    DropDownComboBox *CBNameO, *CBUser, *CBFUser, *CBTable;
    QComboBox* CBSuffixO;
    QGroupBox* GBTable;
    QLabel* Label10;
    QLineEdit *EPass, *EFile;
    QPushButton *SpeedButton1, *SBLocO;

    // Handlers.
    void FormShow();
    void SBAddClick();
    void SBModifyClick();
    void SBDeleteClick();
    void SBListClick();
    void SBRunClick();
    void SBHistClick();
    void SBCancelClick();
    void SBHelpClick();
    void NameDropDown();
    void NameChange();
    void OperationSwitchS(const std::string& op);
    void DeviceSwitchS();
    void CBDatabaseSChange();
    void SBLocSClick();
    void SBOK2Click();
    void OperationSwitchM(const std::string& op);
    void FileListSwitch();
    void DeviceSwitchM();
    void SBLocMClick();
    void SBLocOClick();
    void CBUserChange();
    // Fills a server list box from the first "~" field of each answer row of one client run.
    void FillFromClient(DropDownComboBox* box, const std::vector<std::string>& query);
    // One tick of the monitor; tests call it.
    void Timer25Timer();

    // For tests and the status: the panel code ("S", "M", "O", or empty), the run state.
    const std::string& PanelCode() const { return panelCode_; }
    const std::string& ServerKind() const { return serverKind_; }
    std::string StatusText(int panel) const;
    bool RunInProgress() const { return RunActive(); }
    bool Monitoring() const { return monitorState_ == 1; }
    // The value the last run put into file names (empty without a suffix format).
    const std::string& SuffixValue() const { return suffixValue_; }
    // Where Run takes its date and time from; tests set it.
    void SetClock(std::function<DateTime()> clock) { clock_ = std::move(clock); }

    // A double click on the password shows it, the next one masks it again.
    void EPassDblClick();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct FinalRun;
    class WindowRunner;

    void BuildForm();
    QWidget* BuildSybasePanel();
    QWidget* BuildSqlServerPanel();
    QWidget* BuildOraclePanel();
    std::string Dir() const;
    std::string InDir(const std::string& name) const;
    void SetStatus(int panel, const std::string& text);
    void ShowGrid(bool grid);
    void AddGridRow(const std::string& text, bool numbered = true);
    void Message(const std::string& text);
    void Log(const std::string& line);

    DropDownComboBox* NameBox() const;
    std::string OperationOfPanel() const;
    DumpLoadDefinition DefinitionOfPanel() const;
    // Oracle: a password typed in clear into a "USERID=" line is masked in the command text and, when
    // Password is empty and the line's user is not the session's login, kept in Password.
    void MaskUseridOfPanel();
    void KeepClearPassword(const std::vector<std::pair<std::string, std::string>>& clear);
    // Oracle: the typed password in its stored form for the definition's password row; a password
    // that form cannot hold is said and nothing is saved.
    bool PanelPasswordStored(DumpLoadDefinition& def);
    // Save (replace false) and Modify: true when the definition went in.
    bool SavePanel(bool replace);
    BnrStoreOptions StoreOptions(const std::atomic<bool>* cancel) const;
    // Runs one repository operation under the run guard, the window taking no input meanwhile.
    bool RepositoryRun(const std::function<Status(const BnrStoreOptions&)>& run, Status& result);
    void LoadDefinition(const DumpLoadDefinition& def);
    void ShowLastRun();

    std::optional<ClientScriptRequest> StepRequest(const std::vector<std::string>& statements) const;
    // One client run of the window: framed, on a worker, the window waiting. None when the run was
    // stopped or the window went meanwhile (then nothing of it may be touched).
    std::optional<ClientRunResult> RunStep(const std::vector<std::string>& statements, RunGuard& guard);
    // A run of the panel's lists and lookups that must succeed: errors are reported.
    bool StepOk(const std::optional<ClientRunResult>& r, const std::string& what);
    void StepFailed(const std::string& what, const std::string& why);
    std::vector<std::vector<std::string>> Rows(const ClientRunResult& r) const;
    using FinalWork = std::function<ClientRunResult(const std::atomic<bool>* stop)>;
    // Runs `work` on a worker, the window waiting as for a step; none when stopped or the window went.
    std::optional<ClientRunResult> RunWork(const FinalWork& work, RunGuard& guard);

    // The plan of the picked definition as the panel shows it; none, said and the run marked failed,
    // when it is refused.
    std::optional<DumpLoadRunPlan> PlanOfPanel();
    // Walks the plan up to its load, then starts the load; the steps after it run from FinishLoad.
    void RunPlan(RunGuard& guard);
    // The end of a walk that did not get through: said in the status, the grid and the log.
    void WalkEnded(const WalkOutcome& out);
    // `commandLine`, when given, follows the lines in <name>.log9.
    // `judged`: a bulk tool whose work leaves its own verdict in the result (OracleToolWork).
    void StartFinalRun(const std::vector<std::string>& lines, RunGuard&& guard, FinalWork work,
                       const std::string& tool, const std::string& commandLine = {}, bool judged = false);
    // The final run of ASE and SQL Server: the statement through the session's client.
    void StartClientRun(const std::vector<std::string>& lines, RunGuard&& guard);
    // The parameter file's lines with the passwords of its USERID lines; none, said, when one is missing.
    std::optional<std::vector<std::string>> FilledParameters(const std::vector<std::string>& lines);
    // The tool's run on a parameter file written 0600 and deleted when the tool has ended.
    FinalWork OracleToolWork(const std::vector<std::string>& parfile) const;
    int OracleVersion() const;
    void FinalRunReturned();
    void EndRun(const std::string& status, bool history);
    bool FinishLoad(RunGuard& guard);
    std::string Mask(const std::string& text) const;
    void ShowToolLines(const std::vector<std::string>& lines);
    void WriteProgressLog();

    std::string panelCode_, serverKind_, operationCode_;
    std::vector<DumpLoadDefinition> listed_;  // the rows the name list read
    std::optional<DumpLoadDefinition> loaded_;
    std::string suffixValue_;
    std::vector<std::string> usedLocations_;
    long long sizeEstimate_ = 0;
    std::string dumpDirectory_;

    // The run.
    RunGuard runGuard_;
    std::shared_ptr<std::atomic<bool>> stepCancel_;
    std::shared_ptr<FinalRun> final_;
    QObject* receiver_;
    int monitorState_ = 0;
    long long runStart_ = 0;
    int gridRowBase_ = 0;
    int shownLines_ = 0;
    int toolProgress_ = 0;
    OutputTail tail_{"", false};
    std::vector<std::string> runLog_;         // the run log, <name>.log
    std::vector<std::string> progressLines_;  // "n,m" lines of bnr.log
    std::vector<std::string> sentLines_;      // the statement the final run sends
    ErrorLineCollector toolErrors_;  // the tool's error lines as they come, with their messages' text
    // The run's plan and what its walk learned, for the steps after the load.
    DumpLoadRunPlan plan_;
    WalkState walk_;
    std::string runName_, runDatabase_, runOperation_, runHistoryKey_;
    bool historyClear_ = false;
    // The date and time a Run starts with: each run dates its files anew.
    std::function<DateTime()> clock_;
    DateTime runWhen_;
};

inline constexpr const char* kBackupLoadKind = "BackupLoad";
ModuleWindow* CreateBackupLoad(const std::string& key);
