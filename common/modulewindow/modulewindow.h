// The base of every module window: a child of the main window's multiple-document area, named by
// its window key. When it is created it takes its copy of the current session (LoadSessionParams)
// and names its work files after its key; when it closes it posts its own key as the close notice,
// so the dispatcher removes exactly this window's tab, menu item and session block.
//
// Threading: user-interface thread only.
#pragma once

#include <QWidget>
#include <string>

#include "common/session/sessioncopy.h"

class QCloseEvent;

// Set by the main window when the program closes its windows for good; a window that refuses the
// user's close (the explorer) lets them go then.
void SetModuleWindowsClosing(bool closing);
bool ModuleWindowsClosing();

class ModuleWindow : public QWidget {
    Q_OBJECT
  public:
    // kind: the window kind ("DBExplore", "SQL"); key: the window key OpenMenuItem made for it.
    ModuleWindow(const std::string& kind, const std::string& key, QWidget* parent = nullptr);
    ~ModuleWindow() override;

    const std::string& Kind() const { return kind_; }
    const std::string& WindowKey() const { return key_; }
    // The window's copy of the session, taken at creation; ReloadSession takes it again.
    const SessionCopy& Session() const { return session_; }
    void ReloadSession();
    // Closes the window from its own buttons: inside the main window's window area its frame closes
    // with it (the frame asks the window first); closing the window alone leaves an empty frame.
    void CloseFrame();
    // The key followed by "9.sql", and that name followed by ".out".
    const std::string& WorkSqlFile() const { return session_.WorkSqlFile; }
    const std::string& WorkOutFile() const { return session_.WorkOutFile; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::string kind_;
    std::string key_;
    SessionCopy session_;
    bool noticePosted_ = false;
};
