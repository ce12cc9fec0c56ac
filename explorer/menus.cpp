#include "explorer/menus.h"

#include "explorer/context.h"
#include "platform/text/strings.h"

const std::vector<MenuLayout>& ExplorerMenus() {
    static const std::vector<MenuLayout> menus = {
        {"ppobj",
         {"renameobj", "dropobj", "TBLOpen", "Truncate1", "map1", "Compile", "CompileAll", "Extract1"}},
        {"ppdb", {"renamedb", "setonline", "dropdb", "ChangeOwner", "Extract2"}},
        {"ppdev", {"dropdev"}},
        {"pplogin", {"changepass", "droplogin", "LockUnlock", "chgdfltts", "chgtmpts"}},
        {"pprepobj", {"rDropObj1", "rDropObj2", "rDropObj3"}},
        {"ppblank", {}},
        {"ppm1", {}},
    };
    return menus;
}

MenuModel::MenuModel() {
    const std::pair<const char*, const char*> captions[] = {
        {"renamedb", "Rename Database"},
        {"setonline", "SetOnline"},
        {"dropdb", "Drop Database"},
        {"ChangeOwner", "Change Owner"},
        {"Extract2", "Extract"},
        {"dropdev", "Drop Device"},
        {"changepass", "Change Password"},
        {"droplogin", "Drop"},
        {"LockUnlock", "Lock Unlock"},
        {"chgdfltts", "change default tablespace"},
        {"chgtmpts", "change temporary tablespace"},
        {"renameobj", "Rename"},
        {"dropobj", "Drop"},
        {"TBLOpen", "Open"},
        {"Truncate1", "Truncate"},
        {"map1", "Map Userid"},
        {"Compile", "Compile"},
        {"CompileAll", "Compile All Invalid"},
        {"Extract1", "Extract"},
        {"rDropObj1", "Drop"},
        {"rDropObj2", "DropObj2"},
        {"rDropObj3", "DropObj3"},
        {"SBExtract", "Extract"},
        {"SBRefresh", "Refresh"},
        {"SBCustomize", "Customize"},
        {"SBHelp", "Help"},
        {"DBETV1", "OrderByEnv"},
    };
    for (const auto& [name, caption] : captions) items_[name] = MenuItemState{caption, true, true};
    for (const char* off : {"Truncate1", "map1", "Compile", "CompileAll", "SBExtract"})
        items_[off].enabled = false;
}

const MenuItemState& MenuModel::Item(const std::string& name) const {
    static const MenuItemState none{"", false, false};
    auto it = items_.find(name);
    return it == items_.end() ? none : it->second;
}

void MenuModel::Enable(const std::string& name, bool on) { items_[name].enabled = on; }
void MenuModel::SetCaption(const std::string& name, const std::string& caption) {
    items_[name].caption = caption;
}
void MenuModel::SetVisible(const std::string& name, bool on) { items_[name].visible = on; }

void ResetMenusForExpansion(MenuModel& menus) {
    menus.Enable("SBExtract", true);
    menus.Enable("renameobj", true);
    menus.Enable("dropobj", true);
    menus.Enable("map1", false);
    menus.SetCaption("map1", "Map Userid");
    menus.Enable("dropdb", false);
    menus.Enable("setonline", false);
    menus.Enable("Truncate1", false);
    menus.SetCaption("Truncate1", "Truncate");
    menus.SetCaption("Compile", "Compile");
    menus.Enable("Compile", false);
    menus.AttachGridMenu("ppblank");
}

void ApplySelectedRowMenuRules(MenuModel& menus, ExplorerMarks& marks, const ExplorerContext& ctx,
                               const std::vector<std::string>& rowCells) {
    auto cell = [&](int col) -> std::string {
        return col >= 0 && col < static_cast<int>(rowCells.size()) ? rowCells[col] : std::string();
    };
    const std::string& kind = ctx.ListKind;
    if ((ctx.TypePrefix == "SYB" || ctx.TypePrefix == "SQL") &&
        (kind == "Procedures" || kind == "Triggers" || kind == "Tables" || kind == "SysTables" ||
         kind == "Views")) {
        menus.Enable("map1", true);
        menus.SetCaption("map1", "Depends");
    }
    if (ctx.TypePrefix == "ORA") {
        static const char* codes[] = {"OFunctions", "OTrigs", "OTables",  "OPkg", "OSyn",
                                      "OViews",     "OProcs", "OPkgbody", "OType"};
        for (const char* c : codes)
            if (ctx.FolderCode == c) {
                menus.Enable("map1", true);
                menus.SetCaption("map1", "Depends");
            }
    }
    if (ctx.TypePrefix == "SYB" && ctx.NodeText == "Databases") {
        menus.Enable("dropdb", true);
        menus.Enable("setonline", UpperCase(Trim(cell(6))) == "OFFLINE");
    }
    if (ctx.TypePrefix == "REP" || ctx.DbmsName == "REPSYBASE") {
        if (ctx.NodeText == "Queues" && !ctx.RsSubItem.empty()) {
            // A queue dump's rows are commands, no queues: only its own items.
            marks.RsRowMark = 1;
            menus.SetVisible("rDropObj2", true);
            menus.SetCaption("rDropObj2", "Next Segment");
            menus.Enable("rDropObj2", true);
            menus.SetVisible("rDropObj3", false);
        } else if (ctx.NodeText == "Queues") {
            marks.RsRowMark = 1;
            if (cell(2) == "inbound") {
                menus.SetVisible("rDropObj2", true);
                menus.SetCaption("rDropObj2", "purge_first_open");
            } else {
                menus.SetVisible("rDropObj2", false);
            }
            menus.SetVisible("rDropObj3", true);
            menus.SetCaption("rDropObj3", "purge Queue");
        } else if (ctx.NodeText == "Routes" || ctx.NodeText == "Connections") {
            marks.RsRowMark = 1;
            // A route's state is its status column; a connection's is its distribution status
            // (its column 5 is the Active/Standby role, which never reads "Suspended").
            const bool route = ctx.NodeText == "Routes";
            const std::string state = Trim(cell(route ? 5 : 6));
            if (state == (route ? "Active" : "Valid")) {
                menus.SetVisible("rDropObj2", true);
                menus.SetCaption("rDropObj2", "Suspend");
            } else if (state == "Suspended") {
                menus.SetVisible("rDropObj2", true);
                menus.SetCaption("rDropObj2", "Resume");
            } else {
                // Neither applies (being rebuilt, waiting for a marker): no item left from another row.
                menus.SetVisible("rDropObj2", false);
            }
        }
    }
}
