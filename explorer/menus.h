// The explorer's popup menus and toolbar buttons as plain state: which items are enabled or visible
// and what they read, and which popup menu the grid offers. The tree expansion, the listers and the
// cell selection change this state; the window shows it. The rules of a grid cell selection are a
// pure function of the context and the selected row.
//
// Threading: user-interface thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ExplorerContext;
struct ExplorerMarks;

struct MenuItemState {
    std::string caption;
    bool enabled = true;
    bool visible = true;
    friend bool operator==(const MenuItemState&, const MenuItemState&) = default;
};

// One popup menu and its items in order.
struct MenuLayout {
    std::string name;
    std::vector<std::string> items;
};

// ppobj, ppdb, ppdev, pplogin, pprepobj, ppblank (empty) and ppm1 (empty), with the form's items.
const std::vector<MenuLayout>& ExplorerMenus();

class MenuModel {
  public:
    // The form's captions and states: Truncate1, map1, Compile and CompileAll disabled; SBExtract
    // disabled; the grid offers no menu until a folder is opened.
    MenuModel();

    const MenuItemState& Item(const std::string& name) const;
    void Enable(const std::string& name, bool on);
    void SetCaption(const std::string& name, const std::string& caption);
    void SetVisible(const std::string& name, bool on);
    bool Enabled(const std::string& name) const { return Item(name).enabled; }
    const std::string& Caption(const std::string& name) const { return Item(name).caption; }

    // The popup menu attached to SG1: "ppobj", "ppdb", "ppdev", "pplogin", "pprepobj", "ppblank".
    const std::string& GridMenu() const { return gridMenu_; }
    void AttachGridMenu(const std::string& menu) { gridMenu_ = menu; }

    const std::map<std::string, MenuItemState>& Items() const { return items_; }

  private:
    std::map<std::string, MenuItemState> items_;
    std::string gridMenu_;
};

// Step 3 of every expansion: Extract, Rename and Drop on; Map Userid, Drop Database, SetOnline,
// Truncate and Compile off with their first captions; the empty menu on the grid.
void ResetMenusForExpansion(MenuModel& menus);

// The rules a grid cell selection applies, in order: "Depends" on object lists, Drop Database and
// SetOnline on the ASE database list, the Replication Server row items. `rowCells` is the selected
// row, column 0 first.
void ApplySelectedRowMenuRules(MenuModel& menus, ExplorerMarks& marks, const ExplorerContext& ctx,
                               const std::vector<std::string>& rowCells);
