// TFSRDBAdmin, the administration window of one Replication Server: three pages that read database
// replication definitions, table replication definitions and subscriptions from the RSSD and the
// primary ASE servers, and write their commands into one script pane, which Run sends to the
// Replication Server. Every server access is an isql run; the window opens no ODBC connection.
// The statements and readers are in rsstatements/rsread, the run in rsrun.
//
// Threading: user-interface thread; a run goes to a worker as AdminFormPattern says. Run, the
// generate buttons and the drop-downs are disabled while a run waits; a close meanwhile stops the
// run and closes the window once it has returned.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <atomic>
#include <string>
#include <vector>

#include "admin/common/adminform.h"
#include "admin/replication/rsread.h"
#include "admin/replication/rsrun.h"
#include "platform/ui/dropdowncombo.h"

class QGroupBox;
class QListWidget;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;

class TFSRDBAdmin : public AdminFormPattern {
    Q_OBJECT
  public:
    explicit TFSRDBAdmin(const std::string& key, QWidget* parent = nullptr);
    ~TFSRDBAdmin() override;

    QPushButton* SBRun = nullptr;
    QWidget *Panel2 = nullptr, *Panel3 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;
    QWidget *DatabaseRepDef = nullptr, *ReplicationDefinition = nullptr, *Subscription = nullptr;

    // DatabaseRepDef
    DropDownComboBox *CBDName, *CBDPServer, *CBDPDatabase;
    QCheckBox *CBoxFunctions, *CBoxSysProcs, *CBoxTransactions, *CBoxTables, *CBoxDDL;
    QLabel *LFunctions, *LSysProcs, *LTransactions, *LTables;
    QRadioButton *RBDCreate, *RBDAlter, *RBDDrop;
    QPushButton *SBDPopulate, *SBDGenSyntax;
    QListWidget *ListBox1, *ListBox2;

    // ReplicationDefinition
    DropDownComboBox *CBRName, *CBRPServer, *CBRPDatabase, *CBROwner, *CBRTable;
    QLineEdit *ERROwner, *ERRTable, *ERSuffix;
    QLabel* LRSuffix;
    StringGridView* RSG1;
    QRadioButton *RBRSSAll, *RBRSSRepDef, *RBRRMinimal, *RBRRAll, *RBRCreate, *RBRAlter, *RBRDrop;
    QPushButton* SBRGenSyntax;

    // Subscription
    QRadioButton *RBSRepDef, *RBSDBRepDef, *RBSPublication;
    DropDownComboBox *CBSName, *CBSRDName, *CBSPServer, *CBSPDatabase, *CBSRServer, *CBSRDatabase;
    QLabel *Label16, *Label17, *LSSuffix;
    QLineEdit* ESSuffix;
    QGroupBox *GBTTable, *GBMaterialization, *GBSDrop;
    QCheckBox* CheckBox1;
    QRadioButton *RBWOHoldlock, *RBIncreamentally, *RBWOMaterialization, *RBSWOPurge, *RBSWPurge;
    QRadioButton *RBSCreate, *RBSDrop, *RBSDefine;
    QPushButton* SBSGenSyntax;

    // Work lists.
    RsLines ScriptList, OutputList, WorkList, DeferredList;
    // The rows of the last run with headings, each cell whole (RsAnswer::rows).
    RsRows OutputRows;
    // Session values of the runs.
    RsLogin RepServer, Rssd, Primary;
    std::string RssdDatabase, PrimaryDatabase;
    // One found state per page, so one page's reading never turns another's into a merge.
    int DbFound = 0, RepFound = 0, SubFound = 0;
    // The definition each page read, as the RSSD holds it: the database page's five flags ("flags"),
    // the table page's option words (held "options"). Read again after every Run.
    AdminSnapshot DbSnapshot, RepSnapshot;

    // The RSSD lookup; false (and a message shown) when the RSSD cannot be named or reached.
    bool LocateRssd();
    // The registered primary server of a page; false (message shown) when it is not registered.
    bool FindRegisteredServer(const std::string& name);
    // Runs ScriptList on the target: with headings into OutputRows (the answer read by its structure),
    // without into OutputList (its lines). A page run that failed shows the runner's message or the
    // error lines and gives false; both are then empty for a client that did not run.
    bool RunClientScript(RsRunTarget target, bool headings, bool report = true);
    const RsRunOutcome& LastRun() const { return last_; }

    void SBRunClick();
    void FormShow();

    void DatabaseRepDefShow();
    void CBDNameDropDown();
    void CBDNameExit();
    void CBDPServerDropDown();
    void CBDPDatabaseDropDown();
    void SBDPopulateClick();
    void ListBox1DblClick();
    void ListBox2DblClick();
    void SBDGenSyntaxClick();

    void ReplicationDefinitionShow();
    void CBRNameDropDown();
    void CBRNameExit();
    void CBRPServerDropDown();
    void CBRPServerChange();
    void CBRPDatabaseDropDown();
    void CBRPDatabaseChange();
    void CBRTableDropDown();
    // Loads the table's columns; false when a run failed.
    bool CBRTableChange();
    // A typed or picked table (or primary database): loaded once no run waits, with the box's text
    // at that time; several requests meanwhile make one load.
    void RequestTableLoad();
    void RequestOwnerLoad();
    void GenerateRepDefSyntax(int fromTable);
    void SBRGenSyntaxClick();

    void SubscriptionShow();
    void CBSNameDropDown();
    void CBSNameExit();
    void CBSRDNameDropDown();
    void CBSRDNameChange();
    void CBSPServerDropDown();
    void CBSRServerDropDown();
    void CBSPDatabaseDropDown();
    void CBSRDatabaseDropDown();
    void RBSRepDefClick();
    void RBSDBRepDefClick();
    void RBSPublicationClick();
    void RBSCreateClick();
    void RBSDefineClick();
    void RBSDropClick();
    // False (and why, shown) when the choices make no command.
    bool GenerateSubscriptionSyntax();
    void SBSGenSyntaxClick();

    // Plain values of the table page and its grid.
    RepDefInput RepDefValues() const;
    RsGrid ReadGrid() const;
    void WriteGrid(const RsGrid& grid);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* BuildDatabasePage();
    QWidget* BuildRepDefPage();
    QWidget* BuildSubscriptionPage();
    void PageChanged(int index);
    void SetRunControlsEnabled(bool on);
    void AppendPane(const RsLines& lines);
    void FillBox(QComboBox* box, const std::vector<std::string>& items);
    void ListRegistered(QComboBox* box);
    bool ReadSubscriptionNamed(const std::string& name);
    SubKind CurrentSubKind() const;
    // Checks a radio from code and runs its click handler, as the form library did.
    void CheckRadio(QRadioButton* radio);
    void ScheduleLoad();
    void LoadPending();

    RsRunOutcome last_;
    bool runActive_ = false;
    bool closing_ = false;  // from the disabling of the controls to their enabling
    bool shown_ = false;
    bool tablePending_ = false;
    bool ownersPending_ = false;
    bool loadScheduled_ = false;
    QList<QWidget*> runControls_;
};

ModuleWindow* CreateSRDBAdmin(const std::string& key);
extern TFSRDBAdmin* FSRDBAdmin;
