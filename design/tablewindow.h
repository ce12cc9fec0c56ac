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
    DesignerRun defaults;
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
    // The key-column picker, shown over a constraint row's Key Details once its type is chosen.
    DropDownComboBox* CBConsCols = nullptr;

    // A change of the table box: at once for a pick, after a pause for typing.
    void CBTableSChange();
    void SBGenSyntaxClick();
    // Picks Alter; the snapshot it compares with is the server's answer to the last load.
    void RBAlterSClick();
    void SBRunClick();
    void SBCancelClick();
    // A selected column-grid cell: fill-down of Data Type and Nullable/Identity.
    void SG1SelectCell(int col, int row);
    // A constraint type chosen in `row`: the picker opens over its Key Details.
    void CBConstSChange(int row, const std::string& type);
    void CBConsColsDropDown();
    void CBConsColsChange(const std::string& column);
    void CBConsColsExit();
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
    // The boxes name another table than the one on screen while the pane holds a script not run:
    // the user drops it or keeps it (the boxes then name its table again, false).
    bool LeaveScript();
    void SetRunning(bool running);
    void ResetColumnGrid(int rows);
    // Add mode on an empty numbered grid, no constraints and no snapshot: no table is loaded.
    void ClearLoadedTable();
    DdlServer Server() const;
    void StartLists(DropDownComboBox* box, std::vector<std::vector<std::string>> reads);
    void SetupChoosers();
    std::vector<DesignColumn> Columns() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TableSnapshot snapshot_;
    long long loadSequence_ = 0;
    bool loadAgain_ = false;
    WorkerRun<TableLoad> load_;
    WorkerRun<DesignerRun> run_;
    WorkerRun<std::vector<DesignerRun>> lists_;
    std::vector<std::string> types_;
    bool reshowing_ = false;
    int pickerRow_ = -1;  // the constraint row the picker serves; -1 while it is hidden
    std::string shownOwner_, shownTable_;  // the table on screen: the last one loaded
    std::vector<std::string> generated_;   // the script Generate wrote last, while it is not run
};

// The window created last (the given global).
extern TFTable* FTable;

inline constexpr const char* kTableKind = "Table";
ModuleWindow* CreateTable(const std::string& key);
