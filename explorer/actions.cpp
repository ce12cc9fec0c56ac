// The grid handlers and the object actions of ExplorerCore.
#include <algorithm>

#include "common/gridsort/gridhandlers.h"
#include "common/modulewindow/sqlhandoff.h"
#include "common/session/sessionrecord.h"
#include "explorer/core.h"
#include "explorer/dbesql.h"
#include "platform/files/files.h"

namespace {

// A login's state as the lists show it: a flag ("1" is_disabled or denylogin), or a word ("Locked",
// "UnLocked"; Oracle's "LOCKED(TIMED)", "EXPIRED & LOCKED", "OPEN", "EXPIRED").
bool LockedState(const std::string& cell) {
    const std::string s = UpperCase(Trim(cell));
    if (s == "1") return true;
    if (s == "0" || s.rfind("UNLOCK", 0) == 0) return false;
    return s.find("LOCKED") != std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------- grid

void ExplorerCore::SG1SelectCell(int col, int row) {
    ctx_.GridCol = col;
    ctx_.GridRow = row;
    ctx_.TypeAheadRow = row;
    SortState.SelectedCol = col;
    SortState.SelectedRow = row;
    ApplySelectedRowMenuRules(menus_, marks_, ctx_, grid_.Rows(row));
    Changed();
}

void ExplorerCore::SG1DblClick() {
    if (ctx_.GridCol > 0 && ctx_.GridRow == 0) {
        SortState.SelectedCol = ctx_.GridCol;
        SortState.SelectedRow = 0;
        // The selection names grid rows: after a sort they hold other objects.
        Cells.ClearCells();
        if (!view_ || !view_->SortGrid(SortState, [this] { Changed(); })) SortGridByColumn(grid_, SortState);
    } else if (ctx_.GridRow > 0) {
        ctx_.ObjectName = Cell(1, ctx_.GridRow);
        ctx_.ObjectOwner = Cell(2, ctx_.GridRow);
        const std::string& kind = ctx_.ListKind;
        if (kind == "Tables" || kind == "OTables") {
            if (EnsureBranchServer()) CallLister("ShowTableColumns", nullptr, "", "");
        } else if (kind == "SysTables") {
            if (EnsureBranchServer()) CallLister("ShowSysTableColumns", nullptr, "", "");
        } else if (kind.find("Configuration") == std::string::npos) {
            Pane = ExplorerPane::Memo;
            ShowInWindow = true;
            SBExtractClick();
        }
        if (IsOneOf(kind, {"RConfiguration", "Configuration", "OConfiguration"})) {
            if (auto lines = ConfigRequestLines(ctx_, grid_.Rows(ctx_.GridRow)))
                HandOff("confval9", *lines, "ShowConfDlg");
        }
    }
    grid_.SetFixedRows(1);
    DbeEnableDisable("D");
    Changed();
}

void ExplorerCore::SG1KeyPress(char key) {
    const int row = ExplorerTypeAhead(
        grid_, ctx_.GridCol, ctx_.TypeAheadRow, key, RowsPerPage,
        [this] {
            if (view_) view_->ScrollGridToTop();
        },
        [this] {
            if (view_) view_->ScrollGridDown();
        });
    if (row > 0 && view_) view_->FocusGridCell(ctx_.GridCol, row);
}

void ExplorerCore::SG1MouseDown(bool left, bool ctrl, int col, int row, int selLeft, int selTop,
                                int selRight, int selBottom) {
    if (col > 0 && row > 0 && left) {
        if (ctrl) {
            // A Ctrl+click on a listed row takes it out of the selection again.
            if (Cells.HasCell(col, row)) {
                Cells.RemoveRow(row);
            } else {
                Cells.AddSelectionCells(selLeft, selTop, selRight, selBottom);
            }
        } else {
            Cells.ClearCells();
        }
        DeselectPending = false;
    }
    GridHeaderMouseDown(grid_, row);
    Changed();
}

void ExplorerCore::SG1MouseMove(int row) { GridHeaderMouseMove(grid_, row); }

void ExplorerCore::SG1MouseUp(bool left, bool ctrl, int selLeft, int selTop, int selRight, int selBottom) {
    if (left && !ctrl) Cells.AddSelectionCells(selLeft, selTop, selRight, selBottom);
    Changed();
}

void ExplorerCore::SG1RightClick(int row, int selLeft, int selRight) {
    if (row <= 0 || row >= grid_.RowCount()) return;
    if (row == ctx_.GridRow && Cells.HasCell(selLeft, row)) return;
    Cells.ClearCells();
    Cells.AddSelectionCells(selLeft, row, selRight, row);
    Changed();
}

bool ExplorerCore::ObjectRowChosen() const { return ctx_.GridRow > 0 && ctx_.GridRow < grid_.RowCount(); }

void ExplorerCore::SG1ArrowDown() { Cells.ClearCells(); }

void ExplorerCore::SG1ArrowUp(int selLeft, int selTop, int selRight, int selBottom) {
    Cells.AddSelectionCells(selLeft, selTop, selRight, selBottom);
    Changed();
}

void ExplorerCore::Memo1DblClick() {
    listBox2_.Clear();
    Pane = ExplorerPane::Grid;
    Changed();
}

void ExplorerCore::ListView1DblClick() {
    listBox2_.Clear();
    Pane = ExplorerPane::Grid;
    Changed();
}

void ExplorerCore::SBExtractClick() {
    const StringList rows = CollectSelectedRows(Cells);
    listBox2_.Clear();
    RichEdit1.Clear();
    Extractor extractor = FindExtractor(ctx_.TypePrefix);
    if (!extractor) {
        Log("Info: scripts of " + (ctx_.ListKind.empty() ? std::string("these objects") : ctx_.ListKind) +
            " cannot be extracted yet");
        if (ShowInWindow) Pane = ExplorerPane::Grid;
        ShowInWindow = false;
        DbeEnableDisable("D");
        return;
    }
    if (!EnsureBranchServer()) {
        if (ShowInWindow) Pane = ExplorerPane::Grid;
        ShowInWindow = false;
        DbeEnableDisable("D");
        return;
    }
    DbeEnableDisable("E");
    if (ctx_.DbmsName == "REPSYBASE") {
        // A failed RSSD query ends the run: nothing is handed on.
        if (!ReplicationFoldersNow().ExtractRows(*this, rows, RichEdit1)) {
            if (ShowInWindow) Pane = ExplorerPane::Grid;
            ShowInWindow = false;
            DbeEnableDisable("D");
            Changed();
            return;
        }
    } else {
        for (const std::string& r : rows) extractor(*this, StrToIntDef(r, 0), RichEdit1);
    }
    if (ShowInWindow) {
        Memo1 = RichEdit1;
        Pane = ExplorerPane::Memo;
        ShowInWindow = false;
    } else {
        if (services_.data) {
            const Status s =
                OpenScriptInSqlWindow(*services_.data, services_.installDir, JoinCrLf(RichEdit1.Lines()));
            if (!s.ok()) Log("Error: " + Now() + ": " + s.message());
        }
    }
    DbeEnableDisable("D");
    Changed();
}

// ---------------------------------------------------------------- object actions

void ExplorerCore::LaunchObjectAction(const std::string& requested, int row) {
    const int rowOfBlock = row >= 0 ? row : ctx_.GridRow;
    if (ctx_.ObjectKind == "default" || ctx_.ObjectKind == "group") {
        ctx_.ParentName = "xxx";
    } else if (ctx_.ObjectKind == "trigger") {
        ctx_.ParentName = GridCellTrim(ctx_.Columns.table > 0 ? ctx_.Columns.table : 3, ctx_.ActionRow);
    } else if (ctx_.Columns.table > 0) {
        // The row's own table, from the column its list names.
        ctx_.ParentName = GridCellTrim(ctx_.Columns.table, rowOfBlock);
    } else if (grid_.ColCount() > 4) {
        ctx_.ParentName = GridCellTrim(3, rowOfBlock);
    } else {
        // Never the table of the previous action.
        ctx_.ParentName.clear();
    }
    if (!IsOneOf(requested,
               {"dropobj", "dropdev", "droplogin", "truncate", "execute", "enabledisable", "lockunlock"}))
        Memo1.Clear();
    std::string action = requested;
    // Only Enable/Disable reads the trigger's state; Drop and Rename of a trigger stay what they are.
    if (action == "enabledisable")
        action = UpperCase(GridCellTrim(ctx_.Columns.state > 0 ? ctx_.Columns.state : 5, ctx_.ActionRow)) ==
                         "ENABLED"
                     ? "disabletrigger"
                     : "enabletrigger";
    for (const std::string& line : RequestBlock(action, ctx_)) Memo1.Add(line);
    if (!IsOneOf(action, {"dropobj", "dropdev", "droplogin", "truncate", "execute", "enabletrigger",
                        "disabletrigger", "lockunlock"}))
        HandOff("popup9", Memo1.Lines(), "ShowPopup");
}

void ExplorerCore::RowActionClick(const RowAction& a) {
    // No row picked (its object left the list at a refresh): the title row is no object.
    if (!ObjectRowChosen()) return Log("Info: pick an object of the list first");
    ctx_.ObjectName = GridCellTrim(a.nameCol, ctx_.GridRow);
    if (a.ownerCol >= 0) ctx_.ObjectOwner = GridCellTrim(a.ownerCol, ctx_.GridRow);
    LaunchObjectAction(a.word);
}

void ExplorerCore::renamedbClick() {
    ctx_.ParentName = GridCellTrim(3, ctx_.GridRow);
    RowActionClick({"renamedb", 1, 2});
}

void ExplorerCore::setonlineClick() {
    const int owner = ctx_.TypePrefix == "SYB" ? 7 : ctx_.TypePrefix == "SQL" ? 6 : -1;
    RowActionClick({"setonline", 1, owner});
}

void ExplorerCore::dropdbClick() { RowActionClick({"dropdb", 1, 2}); }
void ExplorerCore::ChangeOwnerClick() { RowActionClick({"changedbowner", 1, 3}); }
void ExplorerCore::changepassClick() { RowActionClick({"changepassword", 1, 2}); }
void ExplorerCore::chgdflttsClick() { RowActionClick({"changedefaulttablespace", 1, 2}); }
void ExplorerCore::chgtmptsClick() { RowActionClick({"changetemptablespace", 1, 3}); }
void ExplorerCore::renameobjClick() {
    RowActionClick({"renameobj", ctx_.Columns.name, ctx_.Columns.owner});
}

void ExplorerCore::map1Click() {
    RowActionClick({menus_.Caption("map1") == "Map Userid" ? "map" : "depends", ctx_.Columns.name,
                    ctx_.Columns.owner});
}

void ExplorerCore::TBLOpenClick() {
    if (!ObjectRowChosen()) return Log("Info: pick a table of the list first");
    const std::string owner = GridCellTrim(2, ctx_.GridRow);
    const std::string table = GridCellTrim(1, ctx_.GridRow);
    ctx_.ObjectName = ctx_.TypePrefix == "SQL" ? owner + ".[" + table + "]" : owner + "." + table;
    ctx_.ObjectOwner = ctx_.DatabaseName;
    LaunchObjectAction("open");
}

void ExplorerCore::MultiRowAction(const std::string& handler) {
    const StringList rows = CollectSelectedRows(Cells);
    Memo1.Clear();
    for (const std::string& text : rows) {
        const int r = StrToIntDef(text, 0);
        ctx_.ObjectName = GridCellTrim(ctx_.Columns.name, r);
        ctx_.ObjectOwner = GridCellTrim(ctx_.Columns.owner, r);
        std::string word = handler;
        if (handler == "lockunlock") {
            // The state from the column the logins list names for its version (is_disabled, the
            // status word, denylogin, account_status); the request carries it as a word.
            const int col = ctx_.Columns.state;
            ctx_.ObjectOwner = col > 0 && LockedState(GridCellTrim(col, r)) ? "LOCKED" : "UNLOCKED";
        } else if (handler == "truncate1") {
            ctx_.ActionRow = r;
            const std::string& caption = menus_.Caption("Truncate1");
            if (caption == "Truncate") {
                word = "truncate";
            } else if (caption == "Execute") {
                word = "execute";
            } else if (caption == "Enable/Disable") {
                word = "enabledisable";
            } else {
                continue;
            }
        }
        LaunchObjectAction(word, r);
    }
    HandOff("popup9", Memo1.Lines(), "ShowPopup");
}

void ExplorerCore::dropdevClick() { MultiRowAction("dropdev"); }
void ExplorerCore::droploginClick() { MultiRowAction("droplogin"); }
void ExplorerCore::dropobjClick() { MultiRowAction("dropobj"); }
void ExplorerCore::LockUnlockClick() { MultiRowAction("lockunlock"); }
void ExplorerCore::Truncate1Click() { MultiRowAction("truncate1"); }

void ExplorerCore::CompileClick() {
    ctx_.ObjectName = GridCellTrim(2, ctx_.GridRow);
    ctx_.ObjectOwner = GridCellTrim(1, ctx_.GridRow);
    if (menus_.Caption("Compile") != "Compile") {
        HandOff("erd.txt", {ctx_.ObjectName, ctx_.ObjectOwner, ctx_.ObjectKind == "table" ? "U" : "S"},
                "ShowERD");
        return;
    }
    if (!EnsureBranchServer()) return;
    sqlBuffer_.Clear();
    for (const std::string& l : CompileSql(ctx_.ObjectKind, ctx_.ObjectName, ctx_.ObjectOwner))
        sqlBuffer_.Add(l);
    marks_.ColumnTitleMode = 0;
    RunDbeOdbcQuery("", 2);
    marks_.OraOwnerNodes = "T";
    RefreshOraObjectList();
    DbeEnableDisable("D");
}

void ExplorerCore::CompileAllClick() {
    if (!EnsureBranchServer()) return;
    // The rows behind the grid: the result list they came from is emptied when a run ends.
    std::vector<std::vector<std::string>> invalid;
    for (int r = 1; r < grid_.RowCount(); ++r) {
        if (UpperCase(GridCellTrim(3, r)) == "INVALID")
            invalid.push_back({GridCellTrim(1, r), GridCellTrim(2, r)});
    }
    for (const std::vector<std::string>& object : invalid) {
        sqlBuffer_.Clear();
        for (const std::string& l : CompileSql(ctx_.ObjectKind, object[1], object[0])) sqlBuffer_.Add(l);
        marks_.ColumnTitleMode = 0;
        RunDbeOdbcQuery("", 3);
    }
    marks_.OraOwnerNodes = "T";
    RefreshOraObjectList();
    DbeEnableDisable("D");
}

void ExplorerCore::RefreshOraObjectList() {
    const std::string word = OraRefreshTypeWord(ctx_.ObjectKind);
    if (word.empty()) return;
    CallLister("ShowOraObjects", nullptr, "", word);
}

void ExplorerCore::rDropObjClick(int item) {
    ReplicationFoldersNow().DropObject(*this, item);
    Changed();
}
