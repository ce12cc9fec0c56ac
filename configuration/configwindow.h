// TFConfig, the server configuration window: lists every configuration parameter of the session's
// server (ASE, SQL Server, Oracle, Replication Server) with its default, configured and running value,
// sorts and searches the list, lists the ASE data caches, extracts the modified ASE parameters as an
// sp_configure script for a new SQL window, and hands a double-clicked parameter to the change dialog
// (confval9 and "ShowConfDlg").
//
// Threading: user-interface thread; listings and client runs go to a worker under the window's run
// guard, during which the buttons that start another are off.
#pragma once

#include <string>

#include "common/gridsort/gridsort.h"
#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "configuration/configrun.h"
#include "platform/text/stringlist.h"

class QPushButton;
class StringGridView;

class TFConfig : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFConfig(const std::string& key, QWidget* parent = nullptr);

    QPushButton *SBCache = nullptr, *SBRefresh = nullptr, *SBExtract = nullptr, *SBCancel = nullptr,
                *SBHelp = nullptr;
    StringGridView* SG1 = nullptr;
    SortableGridState GridState;

    void FormShow();
    void SBRefreshClick();
    void SBCacheClick();
    void SBExtractClick();
    void SG1DblClick();
    void SG1KeyPress(char key);
    void SBHelpClick();
    void SBCancelClick();

    // The parameter Refresh scrolls back to (the last one asked to change).
    const std::string& LastParameter() const { return lastParameter_; }
    int SearchPosition() const { return searchPosition_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    enum class After { Nothing, ScrollBack };
    ConfigRunContext Context();
    void StartListing(After after);
    void StartClientRun(const ClientScriptRequest& request, const std::string& what, bool extract);
    void Busy(bool busy);
    void ShowMessages(const ConfigRunResult& result);
    void ScrollBackToParameter();
    void HandOffRequest(const std::vector<std::string>& lines);

    bool shown_ = false;
    std::string listedKind_;
    int listedVersion_ = 0;
    RssdLogin rssd_;
    std::string lastParameter_;
    int searchPosition_ = 0;
    int visibleRows_ = 0;
    StringList memo_;
    WorkerRun<ConfigRunResult> run_;
};

inline constexpr const char* kConfigKind = "Config";
ModuleWindow* CreateConfig(const std::string& key);
