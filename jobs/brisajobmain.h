// TFBrisaJobMain, the job window: hosts, jobs of every job type, their schedules and notifications
// in the job repository (brisajob.sdb or a server database named by its header), and the history
// the agent wrote. It reads the repository record when it opens, hands it to the agent as repo9,
// and tells a running agent of each change with amd9.txt. Statements come from jobbatches and
// common/jobs; this form copies its controls into values and shows the answers.
//
// Threading: user-interface thread. Every repository run goes to a worker thread (the server
// repository's connection is kept there) while the window paints with its tabs disabled; Cancel
// stops the run, a server's is bounded by the ClientTimeout setting. A close or the workbench's close
// during a run stops it and closes once the handler has returned.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/gridsort/gridsort.h"
#include "common/jobs/jobrepository.h"
#include "common/jobs/schedule.h"
#include "common/modulewindow/modulewindow.h"
#include "jobs/jobbatches.h"
#include "platform/text/stringlist.h"

class DropDownComboBox;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFont;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QWidget;
class StringGridView;

// The window kind the main window opens from Tools, BrisaJob, Client.
ModuleWindow* CreateBrisaJobMain(const std::string& key);

class TFBrisaJobMain : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFBrisaJobMain(const std::string& key, QWidget* parent = nullptr);
    ~TFBrisaJobMain() override;

    QWidget* Panel1;
    QPushButton *SBAdd, *SBEdit, *SBDelete, *SBList, *SBCancel, *SBHelp;
    QTabWidget* PageControl7;
    QWidget *TSHost, *TSProcess, *TSSchedule, *TSNotify, *TSHistory;
    // Host
    DropDownComboBox *CBHHostType, *CBHHostName;
    QLineEdit *CBHLogin, *EHPassword;
    StringGridView* HostGrid;
    // Process
    QRadioButton *RBPSybase, *RBPOracle, *RBPSqlServer;
    DropDownComboBox *CBPJobID, *CBPProcType, *CBPDataSrc, *CBPJobName, *CBPParam1;
    QLabel* Label7;
    QCheckBox* CBoxSaveHist;
    QGroupBox* CBAddlparm;
    QLabel *Lbl1, *Lbl2, *LOutFmt;
    QLineEdit* EPParam2;
    QPushButton *SBLbl1, *SBLbl2;
    QComboBox* CBPOutFmt;
    QRadioButton *RBActive, *RBInActive;
    QGroupBox* GBoxPOpt;
    QRadioButton *RBPAll, *RBPAllDSN, *RBPAllProcessType, *RBPAllJobName;
    StringGridView* ProcGrid;
    // Schedule
    DropDownComboBox* CBSJobID;
    QRadioButton *RBDaily, *RBWeekly, *RBMonthly, *RBOnce;
    QGroupBox* GBDaily;
    QCheckBox *CBSun, *CBMon, *CBTue, *CBWed, *CBThu, *CBFri, *CBSat;
    QLabel *LMonthly, *LDate, *LBetween, *LAnd;
    QSpinBox *EMonthly, *EFreq;
    QDateEdit* DateTimePicker4;
    QRadioButton *RBOccurOnce, *RBOccursEvery;
    QTimeEdit *DateTimePicker1, *DateTimePicker2, *DateTimePicker3;
    QComboBox* CBSHM;
    StringGridView* SchGrid;
    // Notify
    DropDownComboBox *CBNJobID, *CBNToEmail, *CBNFromEmail;
    QLineEdit *ENMailHost, *ENSubject, *ENAttempts;
    QRadioButton *RBFailed, *RBSuccessful, *RBBoth;
    QPushButton* SBAll;
    QLabel* LNotSent;  // says that no notification is sent
    StringGridView* NotiGrid;
    // History
    QRadioButton *RBJobHist, *RBDtlHist, *RBEMailHist;
    QLineEdit* EDate;
    QLabel* LHPType;
    DropDownComboBox *CBHPType, *CBHJobID;
    StringGridView* HistGrid;

    // The repository record as read at opening; empty type until then, and when it failed.
    RepoRecord Repo;
    std::string JobServerType = "SYBASE";
    std::string LoadedJobType;
    int RecordShown = 0;
    std::vector<std::string> KeptRows;    // the loaded record's fields, column n at n - 1
    std::vector<std::string> ResultRows;  // the answer of the last run
    std::vector<std::string> HostRows;    // the hosts listed for a host job's data-source box
    StringList HelpScratch;

    // Opening: the record, repo9, the server-type preselection.
    void FormCreate();
    void SBAddClick();
    void SBEditClick();
    void SBDeleteClick();
    void SBListClick();
    void SBCancelClick();
    void SBHelpClick();
    void TSHostShow();
    void TSProcessShow();
    void TSScheduleShow();
    void TSNotifyShow();
    void TSHistoryShow();
    void UpdateJobButtons();
    void ResetProcessTypes();
    void ApplyJobTypePanel();
    // Host
    void CBHHostTypeDropDown();
    void CBHHostNameDropDown();
    void CBHHostNameChange();
    void EHPasswordDblClick();
    // Process
    void ServerTypeClick(const std::string& type);
    void CBPJobIDDropDown();
    void CBPJobIDChange();
    void CBPProcTypeChange();
    void CBPDataSrcDropDown();
    void CBPDataSrcChange();
    void CBPJobNameDropDown();
    void CBPJobNameExit();
    void CBPParam1DropDown();
    void CBPParam1Change();
    void SBLbl1Click();
    void SBLbl2Click();
    // Schedule
    void CBSJobIDDropDown();
    void CBSJobIDChange();
    void OccurrenceClick(Occurrence occurrence);
    void RBOccurOnceClick();
    void RBOccursEveryClick();
    void CBSHMChange();
    ScheduleInput ScheduleChoices() const;
    // Notify
    void CBNJobIDDropDown();
    void CBNJobIDChange();
    void CBNToEmailDropDown();
    void CBNFromEmailDropDown();
    // "Change MailHost For All Jobs": the button stays disabled, as the tab has always had it.
    void SBAllClick();
    // History
    void HistoryViewClick();
    void CBHPTypeDropDown();
    void CBHJobIDDropDown();
    void CBHJobIDChange();

    // Whether a repository run lasts (tests wait on it).
    bool RunInProgress() const { return RunActive(); }
    // The Data folder that output files are proposed in.
    std::string DataFolder() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Work = std::function<RepoAnswer(const RepoStop& stop)>;
    // A run on the window's repository runner.
    using RepoWork = std::function<RepoAnswer(JobRepository& repo, const RepoStop& stop)>;
    // What Edit changes on the showing tab: the table, the values compared with the loaded row (their
    // column numbers), the condition lines, the journal and its key; `many`: a status change of many
    // jobs to `manyStatus`.
    struct EditPlan {
        std::string table;
        std::vector<TabValue> values;
        std::vector<int> columns;
        std::vector<std::string> conditions;
        Status checked;
        bool many = false;
        std::string journal, journalKey, manyStatus;
    };
    // Each tab's controls and their wiring, in the tab's own source file.
    void BuildHostTab(const QFont& courier9);
    void BuildProcessTab();
    void BuildScheduleTab(const QFont& courier9);
    void BuildNotifyTab(const QFont& courier9);
    void BuildHistoryTab();
    // A change typed or picked; the loads by job id run when one is picked or the box is left.
    void OnChange(DropDownComboBox* box, void (TFBrisaJobMain::*handler)());
    void OnPickOrLeave(DropDownComboBox* box, void (TFBrisaJobMain::*handler)());
    // The showing tab's part of Add, Delete and Edit: the batch and the checks of its values. An Add
    // part returns false when the click ends there (a message shown).
    void HostAddition(const std::string& kind, std::vector<std::string>& batch, Status& checked);
    void ProcessAddition(const std::string& kind, NewJobBatch& newJob, Status& checked);
    // The schedule's insert goes only where the job has none (JobRepository::InsertJobRow).
    bool ScheduleAddition(const std::string& kind, RepoWork& insert, Status& checked);
    void NotifyAddition(const std::string& kind, std::vector<std::string>& batch, Status& checked);
    void HostDeletion(const std::string& kind, std::vector<std::string>& batch, Status& checked);
    void JobIdDeletion(DropDownComboBox* box, const std::string& table, const char* journal,
                       std::vector<std::string>& batch, Status& checked);
    void HistoryDeletion(const std::string& kind, std::vector<std::string>& batch, Status& checked);
    void HostEditPlan(const std::string& kind, const std::vector<std::string>& kept, EditPlan& plan);
    // `kept` gets param2's "->" back, as the row holds it.
    void ProcessEditPlan(const std::string& kind, std::vector<std::string>& kept, EditPlan& plan);
    void ScheduleEditPlan(const std::vector<std::string>& kept, EditPlan& plan);
    // An answer of the Schedule tab that stored a row, with what the row's schedule means that a
    // reader would not expect (ScheduleNote); other answers as they are.
    std::vector<std::string> WithScheduleNote(QWidget* tab, const std::vector<std::string>& answer) const;
    void NotifyEditPlan(const std::vector<std::string>& kept, EditPlan& plan);
    // Runs `work` off the UI thread under the window's run guard and waits with the tabs disabled.
    // The answer, or none when it was refused, cancelled, timed out or failed (a message shown), or
    // when the window went meanwhile (`gone` set: touch nothing then). `unknown`, when given, is set
    // when the work started and its outcome never came back whole (a Cancel, a close, a time-out).
    std::optional<std::vector<std::string>> Await(const std::string& what, Work work, bool server,
                                                  bool& gone, bool* unknown = nullptr);
    // The job repository's batch; `select`: it returns rows. A change whose outcome is not known
    // tells the running agent to read its job lists again, since the repository may hold it.
    std::optional<std::vector<std::string>> RunRepo(const std::vector<std::string>& batch, bool select,
                                                    bool& gone);
    // The same with a work of the repository's own (`select`: it changes nothing).
    std::optional<std::vector<std::string>> RunRepoWork(const RepoWork& work, bool select, bool& gone);
    // A new job's insert with the id the repository gives it, which CBPJobID then shows.
    std::optional<std::vector<std::string>> RunNewJob(const NewJobBatch& batchFor, bool& gone);
    // Before the first host write on a server repository: its columns made narrower before are
    // widened (JobRepository::WidenColumns), a refusal shown. False when the write must not go: the
    // repository did not answer (said), or the window went (`gone`).
    bool WidenRepository(bool& gone);
    // The job tables' columns the repository holds narrower than today's (JobRepository::NarrowColumns).
    std::map<std::string, int> NarrowColumns() const;
    // The passwords an answer shown may quote: the host's typed and listed ones, the repository's.
    std::vector<std::string> Secrets() const;
    std::string InstallDir() const;
    std::string Kind() const { return Repo.type; }
    void SetBusy(bool busy);
    void ShowAnswer(const std::vector<std::string>& lines);
    bool FillJobIds(DropDownComboBox* box);
    void ChangeSignal();
    Status ProcessValues(std::vector<TabValue>& values, const std::string& jobId);
    // A dated job its definition's date suffix does not suit, read from the workbench's repository
    // file: a load the agent could not run unattended (DatedLoadProblem), a transaction dump run more
    // often than its file's name changes (DatedDumpScheduleProblem: the process tab's job with the
    // schedule `jobId` has stored, the schedule tab's schedule with its job's definition). The refusal,
    // else Ok (also when the definition cannot be read: the agent's own check stands). `gone`: the
    // window went meanwhile.
    Status DatedLoadRefusal(bool& gone, const std::string& jobId = "");
    Status ScheduleDumpRefusal(const std::string& jobId, bool& gone);
    Status DefinitionRefusal(const std::string& op, const std::string& ds, const std::string& name,
                             const std::string& serverType, std::optional<int> shortestGap, bool& gone);
    void FillList(StringGridView* grid, int gridKind);
    void SetScheduleControls(const ScheduleInput& in);
    void LoadHostsForJob();

    std::shared_ptr<JobRepository> repo_;
    std::vector<std::string> hostTabRows_;  // the host rows of the Host tab's last drop-down
    int passwordClicks_ = 0;
    bool abandoned_ = false;  // the last run was cancelled or timed out before it returned
    bool loading_ = false;    // controls are being filled: their change handlers stay quiet
};
