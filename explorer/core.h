// ExplorerCore: the database explorer without its widgets. It holds the explorer's state, its
// buffers, result lists, grid model and message log, runs its two runners, and carries the logic of
// the tree expansion, the server connections, Refresh, the grid handlers and the object actions.
// The window (TFDBExplore) owns one, gives it the tree and shows what it holds; tests drive it on a
// tree in memory.
//
// Waiting: every run and every wait for the main window keeps the event loop going through the
// services' pump while the explorer's own input is held back (the view disables it), so the main
// window, its password prompt and other windows stay usable; a wait that lasts a second offers
// Cancel; waits for the main window are bounded by the switch time-out.
//
// Threading: user-interface thread. ODBC runs go to a worker thread of their own.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/client/clientcommand.h"
#include "common/gridsort/gridsort.h"
#include "explorer/host.h"
#include "platform/text/strings.h"

class ExplorerView {
  public:
    virtual ~ExplorerView() = default;
    // The busy indicator starts or stops.
    virtual void BusyChanged(bool busy) { (void)busy; }
    // A wait begins or ends: the explorer's own controls take no input meanwhile.
    virtual void WaitChanged(bool waiting) { (void)waiting; }
    // A wait has lasted a second: offer Cancel (RequestCancel).
    virtual void OfferCancel() {}
    // Labels, menus, panes or the grid changed: show them.
    virtual void StateChanged() {}
    virtual void SelectNode(TreeNode node) { (void)node; }
    virtual void ScrollGridToTop() {}
    virtual void ScrollGridDown() {}
    virtual void FocusGridCell(int col, int row) {
        (void)col;
        (void)row;
    }
    // The picked row went with a refill of the grid: the grid shows no row chosen.
    virtual void ClearGridPick() {}
    // Sorts the grid by the column `state` selected off the window's thread (StartGridSort), `sorted`
    // once the rows are arranged. False when the view sorts nothing itself: the core sorts then.
    virtual bool SortGrid(SortableGridState& state, std::function<void()> sorted) {
        (void)state;
        (void)sorted;
        return false;
    }
};

struct ExplorerServices {
    TFData* data = nullptr;
    TFParams* params = nullptr;
    // Lets the event loop run; called over and over while the explorer waits.
    std::function<void()> pump;
    // Where the work and hand-off files are; empty: the current directory.
    std::string installDir;
    // How long a wait for the main window's switch, or for a hand-off file to be taken, may last.
    std::chrono::milliseconds switchTimeout{std::chrono::minutes(5)};
    std::chrono::milliseconds handOffTimeout{std::chrono::seconds(30)};
    // Runs the event loop until `step` returns true; false when the window stopped the wait first
    // (its close or the workbench's). Empty: the core pumps itself.
    std::function<bool(const std::function<bool()>& step)> wait;
    // True once the window's waits must end (its close, the workbench's close), even when what they
    // wait for comes meanwhile: nothing more is sent then.
    std::function<bool()> stopping;
    // How long a run may take to return after its Cancel before it is abandoned with its
    // connection (a server that never answers the cancel).
    std::chrono::milliseconds cancelGrace{std::chrono::seconds(5)};
};

// The SwitchTimeout setting (seconds) of HKEY_LOCAL_MACHINE\SOFTWARE\Velmora2.0; 300 when unset or
// not a positive whole number.
std::chrono::milliseconds ReadSwitchTimeoutSetting();

enum class ExplorerPane { Picture, Grid, Memo, ListView };

// How SG1 paints a cell (the rules of the explorer grid).
enum class CellPaint { Fixed, SortTitle, Listed, Normal, Alert };
CellPaint ExplorerCellPaint(const std::string& text, int col, int row, bool listed, int gridCol);

// The explorer's type-ahead: from the row after `typeAheadRow`, the first row whose trimmed cell in
// `col` starts with the key (case ignored); -1 when none (the position still moves one row on).
int ExplorerTypeAhead(const StringGrid& grid, int col, int& typeAheadRow, char key, int rowsPerPage,
                      const std::function<void()>& scrollTop, const std::function<void()>& scrollDown);

// The configuration parameter request (confval9) for the selected row; nothing for an Oracle
// parameter that cannot be changed. Passwords are not written (only the Replication Server form
// keeps lines 8 and 9 for its RSSD login, as the dialog reads them).
std::optional<std::vector<std::string>> ConfigRequestLines(const ExplorerContext& ctx,
                                                           const std::vector<std::string>& row);

// The eleven lines of an object action request block; line 7 (the password) stays empty: the
// object action window looks the data source up itself.
std::vector<std::string> RequestBlock(const std::string& action, const ExplorerContext& ctx);

class ExplorerCore : public ExplorerHost {
  public:
    ExplorerCore(ExplorerTree& tree, ExplorerServices services);
    ~ExplorerCore() override;

    void SetView(ExplorerView* view) { view_ = view; }
    const ExplorerServices& Services() const { return services_; }

    // ---- ExplorerHost
    ExplorerContext& Context() override { return ctx_; }
    ExplorerMarks& Marks() override { return marks_; }
    MenuModel& Menus() override { return menus_; }
    StringList& SqlBuffer() override { return sqlBuffer_; }
    DbeResultList& ResultList(int index) override;
    StringList& RowFields() override { return rowFields_; }
    StringList& RowFields2() override { return rowFields2_; }
    StringList& SubItemList() override { return subItems_; }
    StringList& ListBox2() override { return listBox2_; }
    ListViewModel& ListView1() override { return listView_; }
    TFData* Data() override { return services_.data; }
    TFParams* Params() override { return services_.params; }
    void BeginDbQuery() override;
    void RunDbeOdbcQuery(const std::string& database, int list) override;
    void OpenOCQry(const std::string& database, int list) override;
    bool WaitSwitchDone() override;
    StringGrid& Grid() override { return grid_; }
    const std::shared_ptr<StringGrid>& GridHold() const { return gridHold_; }
    void FillResultGrid() override;
    void FillClientResultGrid() override;
    void FillListGrid(const std::vector<std::vector<std::string>>& rows,
                      const explorer::GridFillOptions& options) override;
    void SetCountLabel(const std::string& caption) override;
    std::string CountLabel() const override { return countLabel_; }
    ExplorerTree& Tree() override { return tree_; }
    std::string InstallDir() const override { return services_.installDir; }
    void ClearNodeChildren(TreeNode node) override;
    TreeNode AddNode(TreeNode parent, const std::string& text, const std::string& image,
                     const std::string& placeholder) override;
    void Log(const std::string& line) override;
    void LogDbeError(const std::string& text) override;
    void Trace(const std::string& line) override;
    void DbeEnableDisable(const std::string& mode) override;
    StringList SelectedRows() override { return CollectSelectedRows(Cells); }
    void SetClientCommandLine(const std::optional<ClientInvocation>& invocation) override {
        ClientCommandLine = invocation;
    }
    void ShowColumnView() override {
        Pane = ExplorerPane::ListView;
        Changed();
    }

    // ---- what the window shows
    StringList REMsg;      // the message and trace log, relayed to the main window
    StringList Memo1;      // request buffer, status lines, and the script shown in place of the grid
    StringList RichEdit1;  // the extraction's script
    ExplorerPane Pane = ExplorerPane::Picture;
    std::string Label1Caption;
    unsigned Label1Colour = 0x008080;  // B*65536 + G*256 + R; olive until a server is opened
    bool GridFixedRed = false;         // a PROD server's grid marks its fixed cells red
    std::string UpTimeCaption = "UpTime";
    bool Panel1Enabled = true;
    bool Busy() const { return busy_; }
    bool Waiting() const { return waitDepth_ > 0; }
    // The image shown for an image index of the tree.
    std::string ImageKey(int index) const;
    int GridFontSize = 9;
    int RowsPerPage = 1;
    CellList Cells;
    bool DeselectPending = false;
    SortableGridState SortState;
    bool ShowInWindow = false;  // the Extract action's show-in-window mode
    std::string LogoPicturePath;

    // Title mode 3 runs this command line (the caller builds it).
    std::optional<ClientInvocation> ClientCommandLine;
    // Called after FillClientResultGrid laid the grid out (the Replication Server summary's own layout).
    std::function<void(ExplorerCore&)> ClientGridLayoutHook;

    // The wait's Cancel.
    void RequestCancel() { cancelRequested_ = true; }
    void SetCancelGrace(std::chrono::milliseconds grace) { services_.cancelGrace = grace; }

    // ---- start-up and events
    // Builds one root per server group of MDataSrc (sorted); other groups get none.
    void BuildRootsFromDataSources();
    // Rebuilds the roots from LBDSN's kinds that MModule offers.
    void RebuildRootsFromList();
    // Activation: a "redsn91.txt" notice in MMisc (taken, nothing else) asks for a rebuild.
    void FormActivate();
    // The server order: toggles OrderByEnv and rebuilds the roots.
    void DBETV1Click();
    // Help: help9.txt with "DBMS" and "DBExplore", then "ShowHelp".
    void SBHelpClick();
    void SBCustomizeClick();

    // ---- tree
    void TreeView1Expanding(TreeNode node);
    void ShowDSN(TreeNode root);
    void AddSecurityFolders(TreeNode node);
    void AddDeviceFolders(TreeNode node);
    void AddDatabaseFolders(TreeNode node);
    void AddFolders(TreeNode node, const std::vector<FolderEntry>& folders, const std::string& placeholder);

    // ---- connections
    // Takes the registered entry of DsnName, colours the label and asks the main window to switch.
    // False when the name is not registered.
    bool opendb();
    // The server expansion: wait for the switch, version, up-time, folders.
    void addheaderstd(TreeNode node);
    void GetUpTime(TreeNode node);
    // Before a branch's runs and hand-offs: the branch's data source must be the main window's
    // current one; switches and waits when it is not. False (with one "Error:" line) when it
    // cannot be made current.
    bool EnsureBranchServer();

    // ---- refresh and grid
    void SBRefreshClick();
    void SG1SelectCell(int col, int row);
    void SG1DblClick();
    // A key typed into the grid.
    void SG1KeyPress(char key);
    // Mouse and keys keep CellList: `selection` is the grid's selection after the event.
    void SG1MouseDown(bool left, bool ctrl, int col, int row, int selLeft, int selTop, int selRight,
                      int selBottom);
    void SG1MouseUp(bool left, bool ctrl, int selLeft, int selTop, int selRight, int selBottom);
    // A right-click on a data row not already chosen makes it the one chosen row (the view has made it
    // the current row first), so the menu acts on the row under the pointer.
    void SG1RightClick(int row, int selLeft, int selRight);
    // A data row is chosen: the object actions have something to act on.
    bool ObjectRowChosen() const;
    void SG1ArrowDown();
    void SG1ArrowUp(int selLeft, int selTop, int selRight, int selBottom);
    void Memo1DblClick();
    void ListView1DblClick();
    void SBExtractClick();

    // ---- object actions
    // `row`: the grid row the block is for (-1: the selected row).
    void LaunchObjectAction(const std::string& action, int row = -1);
    void renamedbClick();
    void setonlineClick();
    void dropdbClick();
    void ChangeOwnerClick();
    void changepassClick();
    void chgdflttsClick();
    void chgtmptsClick();
    void renameobjClick();
    void map1Click();
    void TBLOpenClick();
    void dropdevClick();
    void droploginClick();
    void dropobjClick();
    void LockUnlockClick();
    void Truncate1Click();
    void CompileClick();
    void CompileAllClick();
    void RefreshOraObjectList();
    // The Replication Server row items rDropObj1 to rDropObj3.
    void rDropObjClick(int item);
    void SG1MouseMove(int row);
    // Writes a hand-off file (0600) once the previous one was taken, then posts the command word.
    // False, with an "Error:" line, when the previous one is still there after the time-out.
    bool HandOff(const std::string& file, const std::vector<std::string>& lines,
                 const std::string& word) override;

  private:
    // Abandoned: the run was cancelled but did not return within the cancel grace, or the window
    // stopped the wait; the caller leaves the run's worker to end on its own.
    enum class WaitEnd { Done, TimedOut, Cancelled, Abandoned };
    // Waits with the event loop running until `done`; `limit` 0 waits without bound. On a Cancel,
    // `onCancel` (when given) is called once and the wait goes on until `done`, at most the cancel
    // grace. When the window stops the wait, `onCancel` is called and the wait ends at once.
    WaitEnd WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                      const std::function<void()>& onCancel = {});
    void BeginWait();
    void EndWait();
    void OfferCancelWhenDue();
    // The run options the listers set go back to their defaults and the buffer is emptied.
    void ResetRunOptions();
    void Pump();
    void Changed();
    std::string InInstallDir(const std::string& name) const;
    std::string Cell(int col, int row) const;
    std::string GridCellTrim(int col, int row) const { return Trim(Cell(col, row)); }
    void CallLister(const std::string& name, TreeNode node, const std::string& owner,
                    const std::string& typeWord);
    void RunFolderRow(const struct FolderRow& row, TreeNode node, int level, bool refresh);
    void TakeRegisteredEntry();
    void TakeEntry(const struct DataSourceEntry& entry);
    // A Replication Server folder (or a folder item) listed through the folders' interface.
    void ShowRepFolder(const std::string& folder);
    void ShowServerFolder(TreeNode node);
    void ShowSecurityList(TreeNode node);
    void SendDatabaseRequest();
    void Postamble();
    void MultiRowAction(const std::string& handler);
    // A single-row action: the request word and the grid columns its name and owner come from
    // (-1: the owner stays as it is).
    struct RowAction {
        const char* word;
        int nameCol;
        int ownerCol;
    };
    void RowActionClick(const RowAction& action);
    std::string Now() const;
    // A pick is what its row names (name and owner by the list's columns), never its row number: the
    // list's identity and the picked rows' names are read before the grid is filled again, and the
    // rows naming them are picked in the new one. Another list, or a name no longer listed (or
    // listed twice), leaves nothing picked.
    struct KeptPicks {
        bool sameList = false;
        std::optional<std::pair<std::string, std::string>> current;
        std::vector<std::pair<std::string, std::string>> selected;
    };
    std::string ListIdentity() const;
    std::pair<std::string, std::string> RowName(int row) const;
    KeptPicks TakePicks() const;
    void RestorePicks(const KeptPicks& picks);

    ExplorerTree& tree_;
    ExplorerServices services_;
    ExplorerView* view_ = nullptr;
    ExplorerContext ctx_;
    ExplorerMarks marks_;
    MenuModel menus_;
    StringList sqlBuffer_;
    DbeResultList results_[kResultListCount];
    DbeResultList spare_;
    StringList rowFields_, rowFields2_, subItems_, listBox2_;
    ListViewModel listView_;
    // Shared, so a sort's worker that reads the rows keeps them alive.
    std::shared_ptr<StringGrid> gridHold_ = std::make_shared<StringGrid>();
    StringGrid& grid_ = *gridHold_;
    std::string countLabel_;
    // The folder the last expansion listed: Refresh gives it the nodes a first, empty list did not.
    TreeNode listedNode_ = nullptr;
    std::string filledList_;  // ListIdentity of the list the grid holds
    bool lastRunFailed_ = false;  // the last run of a runner failed: no label counts its rows
    void RunOdbcInto(const std::string& database, int list);
    void RunClientInto(const std::string& database, int list);
    bool InTree(TreeNode node) const;
    std::vector<std::string> images_;
    bool busy_ = false;
    int waitDepth_ = 0;
    bool cancelRequested_ = false;
    bool cancelOffered_ = false;
    std::chrono::steady_clock::time_point waitStart_;
    bool startPictureReleased_ = false;
};
