// TFDBOption, the database options window (window kind "DBOption"): lists the options that can be
// set on the session's ASE or SQL Server database, ticks those that are set, and sets or clears the
// double-clicked one through the session's client: sp_dboption, or from SQL Server 2012 on the
// database's own setting, read first where two options share it; the ticks are read again after.
//
// Threading: user-interface thread; every client run goes to a worker under the window's run guard,
// so the list paints meanwhile, a second request is refused, Cancel or a close stops the client.
#pragma once

#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "rebuild/dboptions.h"

class QFrame;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// What a show or Refresh read: the listed names (show only) and the names set.
struct DbOptionLoad {
    bool listRead = false;
    std::vector<std::string> names;
    std::vector<std::string> ticked;
    bool failed = false;
    std::vector<std::string> errorLines;  // the failing run's kept lines, or why it did not run
};

// The reads of a show (`list`: also the masks and the settable names) or of a Refresh.
DbOptionLoad LoadDbOptions(const ClientLogin& login, const std::string& kind, const std::string& database,
                           bool list, const std::string& scriptFile, const std::string& outputFile,
                           const std::string& workDir, const std::atomic<bool>* cancel);

class TFDBOption : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFDBOption(const std::string& key, QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QPushButton *SBRefresh = nullptr, *SBCancel = nullptr, *SBHelp = nullptr;
    QTreeWidget* ListView1 = nullptr;

    void FormShow();
    void SBRefreshClick();
    void SBCancelClick();
    void SBHelpClick();
    void ListView1DblClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool StartLoad(bool list);
    void ShowLoad(RunOutcome<DbOptionLoad>&& outcome, bool list);
    void ShowSet(RunOutcome<DbOptionRun>&& outcome, QTreeWidgetItem* item, bool on);
    // SQL Server 2012 on: the database's shared settings are read, then the change planned from them.
    void ReadStateThenSet(QTreeWidgetItem* item, const std::string& option, bool on);
    void ShowState(RunOutcome<DbOptionRun>&& outcome, QTreeWidgetItem* item, const std::string& option,
                   bool on);
    void StartSet(QTreeWidgetItem* item, bool on, const std::vector<std::string>& sql);
    bool SessionLogin(ClientLogin& login);
    void ShowLines(const std::vector<std::string>& lines);

    bool shown_ = false;
    WorkerRun<DbOptionLoad> load_;
    WorkerRun<DbOptionRun> set_;
};

inline constexpr const char* kDBOptionKind = "DBOption";
ModuleWindow* CreateDBOption(const std::string& key);
