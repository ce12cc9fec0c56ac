// TFFindColumn, the column finder: a name, list or pattern typed in its entry and Enter list every
// matching column of the session's database (on Oracle every column the login can see) in a
// numbered grid. The query and the grid are in findcolumn.h.
//
// Threading: user-interface thread; the search runs on a worker under the window's run guard, so the
// workbench stays live, a second Enter is refused while it lasts, and a close cancels the statement
// and closes the window when it returns.
#pragma once

#include <memory>
#include <string>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "common/odbc/scriptrunner.h"

class QLineEdit;
class QPushButton;
class StringGrid;
class StringGridView;

class TFFindColumn : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFFindColumn(const std::string& key, QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;
    QPushButton *SBCancel = nullptr, *SBHelp = nullptr;
    StringGridView* SG1 = nullptr;

    void Search();
    void SBCancelClick();
    void SBHelpClick();

  private:
    // The search's answer with the grid built from it on the worker, swapped in whole.
    struct Found {
        ScriptRunResult run;
        std::shared_ptr<StringGrid> grid;
        int rows = 0;
    };
    void Show(RunOutcome<Found>&& outcome);
    WorkerRun<Found> run_;
};

inline constexpr const char* kFindColumnKind = "FindColumn";
ModuleWindow* CreateFindColumn(const std::string& key);
