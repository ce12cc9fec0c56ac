// TFTopMonS, the server health dashboard: six panels (top users, disk and CPU, blocked, running,
// locks; for a Replication Server down threads, stable queues, health, partitions and queues), a
// zoomed view of one panel, and the health displays (connection gauge, resource gauges, network and
// memory charts). RefreshDashboard is the whole refresh as a free function.
//
// Threading: user-interface thread. A refresh runs on a worker with the window's own session copy;
// Timer1 is stopped meanwhile, a tick then starts none and a click or zoom runs once afterwards.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "monitoring/dashsql.h"
#include "monitoring/monitorgrid.h"
#include "monitoring/monitorrun.h"
#include "platform/text/stringlist.h"

class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;
class QToolButton;
class StringGridView;

struct DashboardRequest {
    MonitorTarget target;
    std::array<bool, 11> checked{};  // by step number 1 to 10 (index 0 unused)
    std::optional<RssdLogin> rssd;   // a Replication Server's, once found
    StringList dataSrc;
    std::string aseDriver;
};

struct DashboardPanel {
    bool run = false;
    monitoring::GridFill fill;
    std::optional<bool> red;  // the title's alarm, where the panel has one
};

struct DashboardResult {
    std::array<DashboardPanel, 7> panels;  // 1 to 6
    std::optional<ConnectionGauge> connections;
    std::vector<NameValue> resources;
    std::optional<std::vector<std::pair<std::string, long long>>> network, memory;
    std::optional<RssdLogin> rssd;
    std::vector<std::string> errors;
    bool cancelled = false;
    // The server could not be reached (a refused login, a lost link): the refresh stopped there,
    // and what the panels show stays.
    bool unreachable = false;
};

DashboardResult RefreshDashboard(const DashboardRequest& request, WorkerStop& stop);

class TFTopMonS : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFTopMonS(const std::string& key, QWidget* parent = nullptr);
    ~TFTopMonS() override;

    QLineEdit* ERefRate = nullptr;
    std::array<QCheckBox*, 11> CheckBoxes{};  // CheckBoxes[n]: the box of step n (CheckBox1..10 by step)
    QToolButton *SBRefresh = nullptr, *SBHelp = nullptr, *SBCancel = nullptr;
    QLabel *Label15 = nullptr, *Label16 = nullptr;
    std::array<QLabel*, 7> Titles{};             // Label1..Label6
    std::array<StringGridView*, 7> Grids{};      // StringGrid1..StringGrid6
    QWidget *PanelT = nullptr, *PanelM = nullptr, *PanelZ = nullptr;
    QLabel* LabelZ = nullptr;
    StringGridView* StringGridZ = nullptr;
    QWidget *Panel11 = nullptr, *Panel12 = nullptr, *Panel13 = nullptr, *Panel14 = nullptr;
    QLabel *L3 = nullptr, *L4 = nullptr, *LPCT4 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    std::array<QLabel*, 3> ResourceLabels{};        // LPCT1..LPCT3: cpu busy, cpu idle, io busy
    std::array<QProgressBar*, 3> ResourceBars{};    // ProgressBar4, 3, 2
    QChartView *Chart3 = nullptr, *Chart1 = nullptr;
    QTimer* Timer1 = nullptr;

    void SBRefreshClick();
    void Timer1Timer();
    void ERefRateChange();
    void GridDblClick(int panel);
    void StringGridZDblClick();
    void SBHelpClick();
    void SBCancelClick();

    bool RunInProgress() const { return RunActive(); }
    int ZoomPanel() const { return zoomPanel_; }
    int RefreshSeconds() const { return refreshSeconds_; }

  private:
    DashboardRequest Request() const;
    void ShowResult(RunOutcome<DashboardResult>&& outcome);
    void SetRed(QLabel* label, bool red);
    void DrawPoints(QChartView* chart, const std::string& title,
                    const std::vector<std::pair<std::string, long long>>& points);
    void StartTimer();

    MonitorServer server_;
    std::optional<RssdLogin> rssd_;
    int zoomPanel_ = 0;
    int refreshSeconds_ = 60;
    bool refreshWaiting_ = false;
    RefreshOutcome outcome_;
    bool rateWarned_ = false;
    std::optional<ResourceCounters> lastResources_;  // the previous refresh's tick counters
    std::optional<NamedCounts> lastNetwork_;         // the previous refresh's network counters
    StringList scratch_;
    WorkerRun<DashboardResult> refresh_;
};

inline constexpr const char* kDashboardKind = "Dashboard";
ModuleWindow* CreateDashboard(const std::string& key);
