// TFSqlBuild, the SQL builder: pick two to four tables of an owner, give each an alias letter, pick
// their columns, and Proceed generates a SELECT joining the tables on the columns they have in
// common, found through work tables on the server, and opens it in a new SQL window. Every server
// access is one run of the session's command-line client on the window's work files, one at a
// time; while a run waits only Cancel acts, and it stops the run.
//
// Threading: UI thread; the client runs on a worker (CatalogueRead) and answers on the UI thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "platform/text/stringlist.h"
#include "sqlwindow/catalogueread.h"

class DropDownComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;
class QWidget;

class TFSqlBuild : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFSqlBuild(const std::string& windowKey, QWidget* parent = nullptr);
    ~TFSqlBuild() override;

    QPushButton *SBTable = nullptr, *SBColumn = nullptr, *SBProceed = nullptr, *SBReset = nullptr,
                *SBCancel = nullptr, *SBHelp = nullptr, *SBGo = nullptr;
    DropDownComboBox* CBOwner = nullptr;
    QLineEdit* ETableLike = nullptr;
    QWidget *PTable = nullptr, *PColumn = nullptr;
    QListWidget *SrcTable = nullptr, *TrgTable = nullptr, *SrcColumn = nullptr, *TrgColumn = nullptr;
    QPushButton *SBInclOne = nullptr, *SBInclAll = nullptr, *SBExcOne = nullptr, *SBExcAll = nullptr;
    QPushButton *SBInclOneC = nullptr, *SBInclAllC = nullptr, *SBExcOneC = nullptr, *SBExcAllC = nullptr;
    QTextEdit* MAlias = nullptr;

    void FormShow();
    void CBOwnerDropDown();
    void CBOwnerChange();
    void SBGoClick();
    void SBInclOneClick();
    void SBInclAllClick();
    void SBExcOneClick();
    void SBExcAllClick();
    void MAliasChange();
    void SBColumnClick();
    void SBInclOneCClick();
    void SBInclAllCClick();
    void SBExcOneCClick();
    void SBExcAllCClick();
    void SBTableClick();
    void SBResetClick();
    void SBCancelClick();
    void SBHelpClick();
    void SBProceedClick();

    bool Busy() const { return !steps_.empty() || read_ != nullptr; }
    // Waits, with the event loop running, until no client run waits (tests).
    bool WaitIdle(int ms);
    // The text of the last Proceed (also when it did not reach the hand-over).
    const std::vector<std::string>& GeneratedText() const { return memo2_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Step {
        std::vector<std::string> script;
        // Called with the run's result; false ends the chain (the rest is dropped).
        std::function<bool(const ClientRunResult&)> done;
    };
    void SessionRefresh();
    void RunSteps(std::deque<Step> steps);
    void NextStep();
    void ShowClientError(const ClientRunResult& result);
    void GiveAliases();
    std::vector<std::string> AliasLines() const;
    std::string InstallDir() const;
    void HandOver();

    bool shown_ = false;
    std::string database_, typeCode_;
    int version_ = 0;
    // The columns the join lines of the last Proceed name.
    std::vector<std::string> joinColumns_;
    int nextAliasIndex_ = 0;
    int aliasCount_ = 0;
    bool closeStopped_ = false;
    std::deque<Step> steps_;
    std::unique_ptr<CatalogueRead> read_;
    std::vector<std::string> memo2_;
    StringList scratch_;
};

ModuleWindow* CreateSqlBuildWindow(const std::string& windowKey);

extern TFSqlBuild* FSqlBuild;
