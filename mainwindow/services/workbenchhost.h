// What the workbench services need of the main window, as a small interface: the message pane,
// the module windows, the dispatcher's timer and the session routines' boxes. The main window
// implements it; tests implement it over a bare multiple-document area.
//
// Threading: user-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "session/connect.h"
#include "session/mainsession.h"

class QWidget;
class QMdiSubWindow;

enum class PaneColour { Black, Red, Maroon };

class WorkbenchHost {
  public:
    virtual ~WorkbenchHost() = default;

    virtual QWidget* MainWidget() = 0;
    virtual std::string InstallDir() const = 0;

    // Message pane: a numbered, stamped line (AddMessageLine), a batch of "Error:"/"Info:" lines, and
    // a line written as it is in a colour.
    virtual void AddMessageLine(const std::string& text) = 0;
    virtual void AddBatch(const std::vector<std::string>& lines) = 0;
    virtual void AddPaneLine(const std::string& text, PaneColour colour) = 0;

    // Module windows: registers a kind (key, tab, Windows-menu item) and returns the key; creates a
    // registered kind's window and shows it; the active window and all of them in child order.
    virtual std::string OpenMenuItem(const std::string& kind) = 0;
    virtual QWidget* OpenModuleWindow(const std::string& kind, bool maximised) = 0;
    virtual QWidget* ActiveModuleWindow() = 0;
    virtual std::vector<QWidget*> ModuleWindows() = 0;

    virtual void SetTimerEnabled(bool on) = 0;
    virtual void SetMainEnabled(bool on) = 0;

    // Session: the routines' context, applying their toolbar changes, and the toolbar boxes.
    virtual SessionContext Context() = 0;
    virtual void ApplyUpdate(const ToolbarUpdate& update) = 0;
    virtual std::string DataSourceText() = 0;
    virtual std::string DatabaseText() = 0;
    virtual void SelectDataSource(const std::string& name) = 0;
    virtual void SetDataSourceText(const std::string& text) = 0;
    virtual void DataSourceChange() = 0;
    virtual void SetDatabaseText(const std::string& text) = 0;
    virtual void DatabaseChange() = 0;
    virtual void SetDatabaseEnabled(bool on) = 0;
    virtual void EnableServerMenus() = 0;
    // Reloads the registered data sources (LoadDataSources and the lists that follow them).
    virtual void ReloadDataSources() = 0;
    // The reply of the password prompt was served in this tick.
    virtual void MarkPasswordReplyHandled() = 0;
};
