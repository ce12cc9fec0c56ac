// TFTable, the table designer: the user names an owner and a table, which loads its columns,
// storage options, lock scheme and segment when it exists (Alter) or starts a new one (Add); the
// grids and boxes become CREATE, ALTER or DROP TABLE text in the pane (tablegen.h) and Run sends the
// pane through the session's client (tableclient.h).
//
// Threading: user-interface thread; loads and runs go to a worker under the window's run guard, so
// Cancel and Close stop them, and a newer load stops an older one whose answer is then dropped.
#pragma once

#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "design/tableclient.h"
#include "design/tableconstraints.h"
#include "design/tableload.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTimer;
class QToolButton;
class QPushButton;
class StringGridView;
class DropDownComboBox;

// What one load found: the columns' grid rows, lock, segment and storage options.
struct TableLoad {
    DesignerRun columns;
    DesignerRun storage;
    TableConstraintLoad constraints;
    long long sequence = 0;
};

class TFTable : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFTable(const std::string& key, QWidget* parent = nullptr);
    ~TFTable() override;

    QToolButton *SBRun = nullptr, *SBCancel = nullptr, *SBHelp = nullptr;
    QPushButton* SBGenSyntax = nullptr;
    DropDownComboBox *CBOwnerS = nullptr, *CBTableS = nullptr, *CBSegS = nullptr;
    QComboBox* CBLockingS = nullptr;
    StringGridView *SG1 = nullptr, *SG2 = nullptr;
    QRadioButton *RBAddS = nullptr, *RBAlterS = nullptr, *RBDropS = nullptr;
    QLineEdit *EMaxrowsS = nullptr, *ERespagegap = nullptr, *EIdentitygap = nullptr, *EExprowsize = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;
    QTimer* TypingTimer = nullptr;

    // A change of the table box: at once for a pick, after a pause for typing.
    void CBTableSChange();
    void SBGenSyntaxClick();
    void RBAlterSClick();
    void SBRunClick();
    void SBCancelClick();
    void SBHelpClick();
    // The owner list (and the data types), the table list and the segment list, filled on a worker.
    void CBOwnerSDropDown();
    void CBTableSDropDown();
    void CBSegSDropDown();
    const std::vector<std::string>& DataTypes() const { return types_; }

    // The grids and boxes as the generator takes them.
    TableDesign Design() const;
    const TableSnapshot& Snapshot() const { return snapshot_; }
    bool RunInProgress() const { return RunActive(); }

  private:
    std::optional<ClientScriptRequest> Request(const std::vector<std::string>& statements) const;
    ClientRunOptions RunOptions() const;
    void StartLoad();
    void LoadDone(RunOutcome<TableLoad>&& outcome);
    void ShowErrors(const std::vector<std::string>& errors, const std::string& what);
    void SetRunning(bool running);
    void ResetColumnGrid(int rows);
    DdlServer Server() const;
    void StartLists(DropDownComboBox* box, std::vector<std::vector<std::string>> reads);
    void SetupChoosers();

    TableSnapshot snapshot_;
    long long loadSequence_ = 0;
    bool loadAgain_ = false;
    WorkerRun<TableLoad> load_;
    WorkerRun<DesignerRun> run_;
    WorkerRun<std::vector<DesignerRun>> lists_;
    std::vector<std::string> types_;
    bool reshowing_ = false;
};

// The window created last (the given global).
extern TFTable* FTable;

inline constexpr const char* kTableKind = "Table";
ModuleWindow* CreateTable(const std::string& key);
