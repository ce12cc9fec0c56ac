// TFDataSource, the registration window: lists the registered data sources of one server group
// (repository table kvo_dsns, read and written only through kvosql), loads an entry by server and
// name, registers, edits, tests and removes data sources, exports and imports passwords, offers the
// servers the client configuration knows, and keeps the workbench's shared lists and the main window
// up to date (message batches and the change notice "redsn9.txt").
//
// Threading: user-interface thread. Repository runs and ODBC tests run with the event loop pumped
// (no user input meanwhile); a client run also takes user input, so Cancel can stop it, and every
// other handler waits its turn (it returns at once while a run is going on).
#pragma once

#include <QComboBox>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/gridsort/gridsort.h"
#include "common/kvo/kvovalues.h"
#include "common/modulewindow/modulewindow.h"
#include "datasources/connectiontest.h"
#include "platform/text/stringlist.h"
#include "platform/ui/dropdowncombo.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class StringGridView;

// Adds a name to a combo box's items at its sorted place (case ignored) unless it is listed.
void AddSortedItem(QComboBox* box, const std::string& name);

class TFDataSource : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFDataSource(const std::string& key, QWidget* parent = nullptr);
    ~TFDataSource() override;

    QPushButton *SBAdd, *SBEdit, *SBDelete, *SBPDown, *SBPUp, *SBCancel, *SBHelp, *SBTest;
    QGroupBox* RGGroup;
    QRadioButton *RBSybase, *RBOracle, *RBSqlServer, *RBRepSybase;
    QGroupBox* GroupBox1;
    DropDownComboBox* CBSrvr;
    QComboBox* CBDsn;
    QLineEdit *ELogin, *EPassword;
    QComboBox* CBType;
    QCheckBox* CBoxRegAll;
    QLabel* LDSNLike;
    QLineEdit* EDSNLike;
    QGroupBox* GroupBox2;
    QCheckBox *CheckBox1, *CheckBox2, *CBoxIsLocal, *CheckBox3;
    StringGridView* SG1;
    QTimer* Timer1;
    // The hidden message pane and scratch memos are plain lists.
    StringList REMsg, Memo1, Memo2, Memo3;

    std::vector<std::string> StatementList;
    std::vector<std::string> OutputList;
    std::vector<std::string> RowFields;
    std::vector<std::string> StoredFields;
    std::vector<std::string> RegisterServers;
    SortableGridState GridState;

    void FormShow();
    void SBCancelClick();
    void RBSybaseClick();
    void RBSqlServerClick();
    void RBOracleClick();
    void RBRepSybaseClick();
    void CBDsnExit();
    void CBTypeChange() {}
    void EPasswordDblClick();
    void SG1MouseUp(int x, int y);
    // Loads the entry of a registered row into the boxes, as the lookup of its server and name does.
    void LoadGridRow(int row);
    // A name picked from the drop-down: its row (of the typed server when several share the name).
    void CBDsnPicked(const std::string& dsn);
    void CBoxRegAllClick();
    void SBAddClick();
    void SBEditClick();
    void SBDeleteClick();
    void SBTestClick();
    void SBPDownClick();
    void SBPUpClick();
    void CBSrvrDropDown();
    void CBSrvrChange();
    void SBHelpClick();
    void Timer1Timer();
    void SG1DblClick();
    void SG1SelectCell(int col, int row, bool& canSelect);
    void SG1KeyPress(char key);

    void ReadServerGroup();
    void RefreshDataSourceList();
    void CheckServerEntry();
    // Runs the statements through kvosql and scans the answer into OutputList; false (after showing
    // why) when the engine could not be run.
    bool RunRepository(const std::vector<std::string>& statements);
    // A statement with a value refused says why and runs nothing.
    bool RunRepository(const KvoStatement& statement);
    // The ODBC check of the window's state with StatementList's text.
    void TestOdbcConnection();
    // Runs "admin version" through isql for the server; fills OutputList and RunFailed.
    void RunNativeVersion(const std::string& server);
    // After a test of a registered entry: the version its server gave, kept where it differs from the
    // stored one (and the published lists read again). The test's answer is in OutputList.
    void KeepTestedVersion(const std::string& server, const std::string& dsn);

    // The install directory (the current directory when the record names none).
    std::string Dir() const;
    bool Running() const { return running_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void ConnectHandlers();
    void DbmsButtonClick(bool showParam, const char* paramCaption, bool showLocal);
    void SetExportButtons();
    // Save is for an entry not loaded yet, and needs a name (Register All names each by its server).
    void EnableSave(bool entryFree);
    int GridColumnTitled(const char* title) const;
    // The client file the group's server entries come from (sql.ini, sql.ms, tnsnames.ora).
    std::string ServerFile() const;
    void ServerTypingDone();
    void FlushServerChange();
    void Report(const std::string& line, bool error);
    void SendLine(const std::string& line);
    std::string Alphabet() const;
    std::string DriverOf(const std::string& group) const;
    void Pump();

    bool shown_ = false;
    bool prepared_ = false;  // the show handler has run
    bool running_ = false;
    bool clientRunning_ = false;
    // The last server check was stopped by the user: nothing is stored and nothing more is asked.
    bool testCancelled_ = false;
    std::atomic<bool> cancel_{false};
    QTimer* serverTyping_ = nullptr;
    bool dsnTypedSinceServer_ = false;  // the data-source name was typed while the lookup waited
    // The server's name the data-source box was filled with, while the box still holds it untouched:
    // a later server may replace it, and the user's first keys replace it.
    std::string autoDsn_;
};

extern TFDataSource* FDataSource;

inline constexpr const char* kDataSourceKind = "DataSource";
// The factory the program registers for the kind "DataSource".
ModuleWindow* CreateDataSource(const std::string& key);
