// TFPopup, the object action window: it reads the explorer's request popup9 once when it is first
// shown (and deletes it), and carries the action out on the request's data source: it shows the
// statements it is about to run (and, for the actions that need a value, asks for it first), runs
// them through the server's command-line client on OK, or shows a grid of dependencies, of a
// procedure's parameters (handed to a new SQL window as an execute statement) or of a table's rows
// (with INSERT, XML and HTML exports).
//
// The window takes the login of the request's data source from the registered entries (a prompted
// password is kept there), so it acts on the server the request names whatever session is current.
//
// Client runs, table loads and the wait for the main window hold the window's run guard: a second
// request is refused meanwhile, Cancel stops them, and a close waits until they have returned. IMAGE
// values of a load go to the window's own folder (0700), removed with the window.
//
// Threading: user-interface thread; client runs and table loads go to workers and the window waits
// for them with the event loop running.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/client/clientcommand.h"
#include "common/gridsort/gridsort.h"
#include "common/modulewindow/modulewindow.h"
#include "common/session/datasourceentry.h"
#include "explorer/popupactions.h"
#include "explorer/tableload.h"
#include "platform/text/stringlist.h"
#include "platform/ui/dropdowncombo.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QStackedWidget;
class QTimer;
class QToolButton;
class StringGridView;

class TFPopup : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFPopup(const std::string& key, QWidget* parent = nullptr);
    ~TFPopup() override;

    // Controls, by their given names.
    QToolButton *SBOK = nullptr, *SBCancel = nullptr;
    QLabel* LabelMain = nullptr;  // status line
    QLabel* LableMain = nullptr;  // the input panel's heading
    QStackedWidget* Panel1 = nullptr;
    QWidget *PInput = nullptr, *PRun = nullptr, *POpen = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
    DropDownComboBox* CBoxInp = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPlainTextEdit* RE3 = nullptr;
    QPlainTextEdit* Memo4 = nullptr;
    StringGridView* SG1 = nullptr;
    QLabel* Image2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *GenSel1 = nullptr, *GenHTML1 = nullptr, *GenXML1 = nullptr;
    QTimer* Timer1S = nullptr;

    // Request members.
    std::string ActionWord, ObjectName, ObjectOwner, ParentName, ServerTypeCode, ServerName, DatabaseName,
        ObjectKind, LoginName, ServerVersion;
    std::string PanelMode = "F";
    bool UseMaster = true;
    std::string LoadStatus;
    int StopRequested = 0;
    int ClientErrorFlag = 0;
    StringList ResultRows;
    StringList RowFields;
    std::string CommandLine;
    // How long a cancelled table load may take to end before it is abandoned.
    std::chrono::milliseconds LoadCancelGrace{std::chrono::seconds(5)};

    // Handlers.
    void FormShow();
    void SBOKClick();
    void SBCancelClick();
    void Timer1STimer();
    void LoadTableGrid();
    void CBoxInpDropDown();
    void CBoxInpChange();
    void SG1SelectCell(int col, int row);
    void SG1KeyPress(char key);
    void SG1DblClick();
    void GenSel1Click();
    void GenHTML1Click();
    void GenXML1Click();

    // Runs `statements` through the request's client: ResultRows and ClientErrorFlag. false when the
    // window closes meanwhile: the caller returns at once.
    // `action`: the statements act on the request's database, whose "use" in front must not fail
    // unnoticed (the switch runs alone first).
    bool RunClient(const std::vector<std::string>& statements, bool action = false);
    // The folder of this window's work files (the pictures of a table load).
    std::string WorkFolder() const;
    const LoadedTable* Table() const { return loader_ ? &loader_->Table() : nullptr; }

  protected:
    void showEvent(QShowEvent* event) override;
    void HelpKey() override;

  private:
    void Prepare();
    // Adds an action's statements, its quoted-identifier line once in front.
    void TakeStatements(const ActionStatements& statements);
    bool PrepareDepends();
    bool PrepareParameters();
    void PrepareOpen();
    void ShowPanel(const std::string& mode);
    void SetStatements(const std::vector<std::string>& lines);
    std::vector<std::string> Statements() const;
    void PreparationFailed();
    std::string InDir(const std::string& name) const;
    std::vector<int> SelectedRows() const;
    // The first and last selected data rows (last < first when none).
    std::pair<int, int> SelectedSpan() const;
    std::vector<struct ExportRow> ExportRows(const std::vector<int>& rows) const;
    std::vector<std::string> Titles() const;
    // false when the window closes meanwhile.
    bool HandToSqlWindow(const std::vector<std::string>& lines);
    // The selected rows written to `file` in the install folder on a worker, a batch at a time, with
    // the rows written shown and Cancel stopping it; the file is put in place only whole.
    void ExportToFile(std::unique_ptr<class ExportFormat> format, const std::string& file);
    // The window or the workbench is closing.
    bool Stopping() const;
    // True (with a message) while a table load still places rows.
    bool RefusedWhileLoading(const std::string& what);
    struct ClientJob;

    std::vector<PopupRecord> records_;
    std::optional<DataSourceEntry> entry_;
    std::string refusal_;
    std::vector<std::string> statements_;
    std::unique_ptr<TableLoader> loader_;
    SortableGridState sortState_;
    int searchRow_ = 0;
    int sortCount_ = 0;
    std::shared_ptr<ClientJob> clientJob_;
    bool running_ = false;
    bool shown_ = false;
    bool exporting_ = false;
};

// The window kind and the factory the program registers for it.
inline constexpr const char* kPopupKind = "Popup";
ModuleWindow* CreatePopup(const std::string& key);
