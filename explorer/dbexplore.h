// The database explorer window: the first module window, opened maximised when the login panel is
// left and kept for the whole run. This form holds the window and its tree; the tree's contents, its
// connections and its object actions come with the explorer's own work.
//
// Threading: user-interface thread only.
#pragma once

#include <string>

#include "common/modulewindow/modulewindow.h"

class QTreeWidget;

class TFDBExplore : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFDBExplore(const std::string& key, QWidget* parent = nullptr);

    QTreeWidget* TreeView1 = nullptr;
};

// The window kind the main window registers the explorer under.
inline constexpr const char* kDBExploreKind = "DBExplore";

// The factory the program registers for the kind "DBExplore".
ModuleWindow* CreateDBExplore(const std::string& key);
