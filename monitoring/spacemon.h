// TFHelpDB, the database space monitor: how full each database (ASE also per segment), SQL Server
// database, Oracle tablespace or Replication Server partition is, refreshed on Timer9, with the
// percentage cells at or above the threshold in red. RefreshSpace is the whole refresh as a free
// function over the window's kept connection.
//
// Threading: user-interface thread. A refresh runs on a worker with the window's own session copy
// and its connection (kept for the window's life, reopened after a lost link, freed with the
// window; a run given up keeps the one it ran on and the next run opens another); a tick during a
// refresh starts none, and Cancel or a close stop it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "monitoring/monitorgrid.h"
#include "monitoring/monitorrun.h"
#include "monitoring/spacesql.h"
#include "platform/text/stringlist.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPainter;
class QStyleOptionViewItem;
class QTimer;
class QToolButton;
class DropDownComboBox;
class StringGridView;

struct SpaceRequest {
    MonitorTarget target;     // the window's server; for a Replication Server its client
    std::string serverName;
    std::string scope = "all";
    bool segments = false;
    StringList dataSrc;       // the registered data sources, for the RSSD's login
    std::string aseDriver;
};

struct SpaceResult {
    bool filled = false;  // the final query returned rows
    monitoring::GridFill fill;
    AlertColumns alert;
    std::vector<std::string> errors;
    std::vector<std::string> notes;  // databases left out, with why
    bool cancelled = false;
};

// Keeps the window's connection and the string it was opened with; a Replication Server's RSSD
// connection is found at each refresh from this server's own RSSD.
struct SpaceConnection {
    OdbcConnection connection;
    std::string connectionString;
};

SpaceResult RefreshSpace(SpaceConnection& connection, const SpaceRequest& request, WorkerStop& stop);
// The scope list: "all" and the names the server gives.
std::vector<std::string> ReadSpaceScopes(SpaceConnection& connection, const SpaceRequest& request,
                                         WorkerStop& stop, std::vector<std::string>& errors);

// Whether a cell is at or above the threshold: its text as a whole number. "NULL", empty or any
// other text is no figure and is never over; a threshold that is no whole number colours nothing.
bool OverThreshold(const std::string& cell, const std::optional<int>& threshold);

class TFHelpDB : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFHelpDB(const std::string& key, QWidget* parent = nullptr);
    ~TFHelpDB() override;

    QLabel *Label1 = nullptr, *Label5 = nullptr;
    DropDownComboBox* CBSelect = nullptr;
    QLineEdit *Edit1 = nullptr, *EFull = nullptr;
    QToolButton *SBRefresh = nullptr, *SBCancel = nullptr, *SBHelp = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    StringGridView* SG1 = nullptr;
    QTimer* Timer9 = nullptr;

    void FormShow();
    void RefreshDatabaseSpace();
    void Timer9Timer();
    void SBRefreshClick();
    void CBSelectDropDown();
    void CBSelectChange();
    void SBHelpClick();
    void SBCancelClick();

    bool RunInProgress() const { return RunActive(); }
    const AlertColumns& Alert() const { return alert_; }
    std::optional<int> Threshold() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    SpaceRequest Request() const;
    bool DrawCell(QPainter* painter, const QStyleOptionViewItem& option, int col, int row);
    std::optional<int> Period();
    void DropConnection();

    MonitorServer server_;
    AlertColumns alert_;
    bool shown_ = false;
    bool refreshWaiting_ = false;
    RefreshOutcome outcome_;
    bool periodWarned_ = false;
    int periodSeconds_ = 30;
    mutable bool thresholdWarned_ = false;
    std::shared_ptr<SpaceConnection> connection_;
    StringList scratch_;
    WorkerRun<SpaceResult> refresh_;
    WorkerRun<std::vector<std::string>> scopes_;
};

inline constexpr const char* kHelpDBKind = "HelpDB";
ModuleWindow* CreateHelpDB(const std::string& key);
