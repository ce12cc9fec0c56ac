// TFSchema, the schema extraction and compare window: pick an object kind, owner, name (or "ALL")
// and mode; OK scripts the objects into the pane or one file per object through the DDL generators,
// or compares them with a second registered server of the same kind in a sortable grid. The lists,
// the scripts and the compares are built by schemakinds, schemacompare and schemarun; this form
// copies its controls into a request and shows what comes back.
//
// Threading: user-interface thread. OK's run goes to a worker (WorkerRun) while the window paints
// and its selection waits; Cancel stops it (the running statement too). The drop-down lists run their
// query on a worker while the event loop turns with the selection disabled; Cancel stops such a query
// too. Closing during a run or a list's query stops it and closes once it has returned. A run or a
// query that has not returned within the grace after its stop is given up with the connection it
// holds (the window's kept one), and the next read connects anew.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/gridsort/gridsort.h"
#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "common/odbc/scriptrunner.h"
#include "common/session/datasourceentry.h"
#include "platform/text/stringlist.h"
#include "schema/window/schemarun.h"

class BusyIndicator;
class DropDownComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class StringGridView;

class TFSchema : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFSchema(const std::string& key, QWidget* parent = nullptr);
    ~TFSchema() override;

    QPushButton *SBOK, *SBCancel, *SBHelp;
    BusyIndicator* Image1s2;
    QLabel* Label1;
    QProgressBar* PBar;
    QLabel *Label3, *LOwner, *Label5, *Label4, *Label6, *Label7, *LExt;
    DropDownComboBox *CBObjType, *CBOwner, *CBObjName, *CBUser, *CBCmpSrvr, *CBCmpDB;
    QRadioButton *RBCreate, *RBDrop, *RBGrant, *RBRevoke, *RBCompare, *RBCompareDDL;
    QCheckBox *CBoxSave, *CBoxForLoad, *CBoxRepObj;
    QLineEdit *EExt, *ELocation;
    QPushButton* SBFolder;
    QPlainTextEdit* RE1;
    StringGridView* SGCmp;
    QTimer *Timer92, *Timer1s22;
    StringList REMsg;                // lines for the main window's message pane
    std::vector<std::string> Memo2;  // trace of the last run
    SortableGridState GridState;
    // The compare server chosen in CBCmpSrvr; empty key when none is.
    DataSourceEntry CompareTarget;
    int OkCount = 0, MismatchCount = 0;

    void FormShow();
    void SBOKClick();
    void SBCancelClick();
    void SBHelpClick();
    void Timer92Timer();
    void Timer1s22Timer();
    void CBObjTypeDropDown();
    void CBObjTypeChange();
    void CBObjNameDropDown();
    void CBUserDropDown();
    void CBCmpSrvrDropDown();
    void CBCmpSrvrChange();
    void CBCmpDBChange();
    void ModeClick();
    void CBoxSaveClick();
    void SBFolderClick();

    bool RunInProgress() const { return running_; }
    // The mode word of the checked button: "CREATE" ... "COMPARE", "COMPAREDDL".
    std::string ModeWord() const;

  private:
    // The query of a drop-down on the current (or compare) server; rows of every result set. The
    // window's message boxes show what failed. Nothing while a run is under way.
    bool ListQuery(bool compareSide, const std::vector<std::string>& sql, std::vector<OdbcRow>& rows);
    // Runs a generator in SHOW mode for the name list.
    std::vector<std::string> ShowNames();
    // Runs `work` on a worker with the window's connection while the event loop turns, the selection
    // disabled, Cancel and closing live. False when it did not return: refused, or given up after a
    // stop (the worker keeps the connection; the next read connects anew).
    bool AwaitList(std::function<void(OdbcScriptRunner& runner, WorkerStop& stop)> work);
    SchemaRunRequest Request(const std::string& mode);
    std::string SessionConnection() const;
    // The compare server's, where its client entry says it is now; empty, with the reason in
    // `refusal`, where that entry is gone or names no address.
    std::string CompareConnection(std::string* refusal = nullptr) const;
    // The next current-server run connects anew, in the session's database. Nothing while a run or a
    // list's query holds the connection.
    void ResetConnection();
    // ReloadSession; another server than before connects anew.
    void ReloadSessionParams();
    void SetBusyAnimation(const std::string& letter);
    void StartRun(std::function<SchemaRunOutcome(SchemaRunHost&)> work, SchemaRunRequest request);
    void FinishRun(RunOutcome<SchemaRunOutcome>&& ran);
    void FlushRunLines();
    void ShowMessages(const std::vector<std::string>& messages);

    // The connection kept between runs; a run or a list's query holds it too while it lasts.
    std::shared_ptr<OdbcScriptRunner> runner_ = std::make_shared<OdbcScriptRunner>(true);
    std::shared_ptr<SchemaRunHost> host_;
    bool running_ = false;
    bool listing_ = false;  // a drop-down's query is under way
    std::string runMode_;
    long long runStart_ = 0;
    int animationStep_ = 0;
    std::string workSuffix_;
    WorkerRun<SchemaRunOutcome> run_;
};

// Module kind factory for "Schema".
ModuleWindow* CreateSchema(const std::string& key);
extern TFSchema* FSchema;
