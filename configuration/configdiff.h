// TFConfigDiff, the configuration comparison: the configuration of the session's server against
// another registered server of the same kind, picked in CBServer; SG1 lists the current server's
// rows that the target lacks, SG2 the target's rows that the current server lacks, every column of
// the result shown.
//
// Threading: user-interface thread; a comparison runs on a worker under the window's run guard,
// and CBServer is off while it lasts.
#pragma once

#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "configuration/configrun.h"
#include "platform/text/stringlist.h"

class DropDownComboBox;
class QLabel;
class QPushButton;
class StringGridView;

class TFConfigDiff : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFConfigDiff(const std::string& key, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    DropDownComboBox* CBServer = nullptr;
    // Shown while no other data source of the kind is registered: there is nothing to compare with.
    QLabel* LNoTarget = nullptr;
    QPushButton *SBCancel = nullptr, *SBHelp = nullptr;
    StringGridView *SG1 = nullptr, *SG2 = nullptr;

    void FormShow();
    void CBServerDropDown();
    // A pick from the list or Enter in the box: compares with that data source.
    void CBServerChange();
    void SBHelpClick();
    void SBCancelClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ShowComparison(const std::string& target, const ComparisonResult& result);
    void ClearGrids(const std::string& target);
    // The other registered data sources of the session's kind, sorted; the hint follows them.
    std::vector<std::string> TargetNames();

    bool shown_ = false;
    bool changePending_ = false;
    StringList memo_;
    WorkerRun<ComparisonResult> run_;
};

inline constexpr const char* kConfigDiffKind = "CfgDiff";
ModuleWindow* CreateConfigDiff(const std::string& key);
