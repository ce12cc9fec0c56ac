// The least form of the module windows whose own areas are not built yet, so every launcher and
// command word opens its window now: a generic window per kind that names itself and shows (and,
// for one-time requests, consumes) the request file the real window reads; and an SQL window with
// its editor, result grid and status panels. The real windows replace these
// kinds as their areas land.
//
// Threading: user-interface thread only.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "platform/ui/statuspanels.h"

class QLabel;
class QPlainTextEdit;
class QStatusBar;
class QTextEdit;
class QTimer;
class StringGridView;

struct StandInKind {
    const char* kind;
    const char* formName;     // the component name ("FConfig"); its first five characters tell the kind
    const char* title;        // what the window is for
    const char* requestFile;  // the file the window reads on show, "" when none
    bool consumes;            // the window deletes the file after reading it
};
const std::vector<StandInKind>& StandInKinds();
const StandInKind* FindStandInKind(const std::string& kind);


class StandInWindow : public ModuleWindow {
    Q_OBJECT
  public:
    StandInWindow(const StandInKind& kind, const std::string& key, const std::string& installDir,
                  QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    StandInKind kind_;
    std::string installDir_;
    bool shown_ = false;
};

// The SQL window's least form: RichEdit1 (the SQL editor), SG1 (the result grid), StatusBar1 with
// six panels (panel 5 the open file), and Timer11, which inserts the file named by "childinsert9"
// at the caret line and deletes the request.
class SqlRunStandIn : public ModuleWindow {
    Q_OBJECT
  public:
    SqlRunStandIn(const std::string& key, const std::string& installDir, QWidget* parent = nullptr);

    QTextEdit* RichEdit1 = nullptr;
    StringGridView* SG1 = nullptr;
    StatusPanels StatusBar1;
    QTimer* Timer11 = nullptr;

    void Timer11Timer();

  private:
    std::string installDir_;
};

// The kinds these services can create (stand-ins, the help viewer and the date card) and the
// factory the program registers for each; installDir is the install directory, read when a window
// is created (FData's InstallDirSlot, else the current directory).
std::vector<std::string> ServiceWindowKinds();
ModuleWindow* CreateServiceWindow(const std::string& kind, const std::string& key);
