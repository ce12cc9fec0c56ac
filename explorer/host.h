// What a folder lister, an extractor or the Replication Server folders see of the explorer: its
// state, its buffers and result lists, both runners, the grid and its fillers, the tree operations
// they need and the message log. The explorer implements it (ExplorerCore) without widgets, so the
// listers are tested on a tree in memory; the window shows what the core holds.
//
// Listers, extractors and the Replication Server folders are registered by name, so the issues
// that build them add their own without touching the explorer.
//
// Threading: user-interface thread only. The runners wait with the event loop running (the host's
// pump) while the work runs on a worker.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/client/clientcommand.h"
#include "explorer/context.h"
#include "explorer/resultgrid.h"
#include "explorer/menus.h"
#include "explorer/tree.h"
#include "platform/text/stringlist.h"
#include "platform/ui/stringgrid.h"

class TFData;
class TFParams;

// The hidden report-style list view of the window.
struct ListViewModel {
    std::vector<std::string> columns;
    // Pixels per column; a column without one keeps the view's own width.
    std::vector<int> widths;
    std::vector<std::vector<std::string>> items;
    void Clear() {
        columns.clear();
        widths.clear();
        items.clear();
    }
};

// The count label's text where the run that listed failed.
inline constexpr const char* kListRunFailed = "Refresh failed";

class ExplorerHost {
  public:
    virtual ~ExplorerHost() = default;

    virtual ExplorerContext& Context() = 0;
    virtual ExplorerMarks& Marks() = 0;
    virtual MenuModel& Menus() = 0;
    virtual StringList& SqlBuffer() = 0;
    virtual DbeResultList& ResultList(int index) = 0;
    virtual StringList& RowFields() = 0;
    virtual StringList& RowFields2() = 0;
    virtual StringList& SubItemList() = 0;
    virtual StringList& ListBox2() = 0;
    virtual ListViewModel& ListView1() = 0;
    // The session record and the shared lists (may be null in tests that need none).
    virtual TFData* Data() = 0;
    virtual TFParams* Params() = 0;
    // Where work files go as bare names ("": the current directory).
    virtual std::string InstallDir() const { return ""; }

    // Empties SqlBuffer and makes the next ODBC run connect to DatabaseName.
    virtual void BeginDbQuery() = 0;
    // The runners: SqlBuffer into result list `list` (0 to 3); RunState tells the outcome.
    virtual void RunDbeOdbcQuery(const std::string& database, int list) = 0;
    virtual void OpenOCQry(const std::string& database, int list) = 0;
    // Waits (bounded, cancellable) until the main window has finished a switch; copies RoleSlot
    // into Role. False when the wait ended without an answer.
    virtual bool WaitSwitchDone() = 0;

    // SG1 and its fillers.
    virtual StringGrid& Grid() = 0;
    virtual void FillResultGrid() = 0;
    virtual void FillClientResultGrid() = 0;
    // Fills SG1 with `rows` (the first the titles) as every list fill does: the picked rows stay
    // picked by the names they show, never by their row numbers.
    virtual void FillListGrid(const std::vector<std::vector<std::string>>& rows,
                              const explorer::GridFillOptions& options) {
        explorer::FillResultGrid(Grid(), rows, options);
    }
    // The label over the grid; where the runner's last run failed it reads kListRunFailed instead,
    // whatever count the caption claims.
    virtual void SetCountLabel(const std::string& caption) = 0;
    virtual std::string CountLabel() const = 0;

    // The tree.
    virtual ExplorerTree& Tree() = 0;
    // Deletes the node's children unless RefreshMode is 1.
    virtual void ClearNodeChildren(TreeNode node) = 0;
    // Adds a child with the image (taking ImageCounter) and, when not empty, one placeholder child.
    virtual TreeNode AddNode(TreeNode parent, const std::string& text, const std::string& image,
                             const std::string& placeholder) = 0;

    // The message log REMsg (relayed to the main window's message pane).
    virtual void Log(const std::string& line) = 0;
    virtual void LogDbeError(const std::string& text) = 0;
    // A trace line, written only with the debug switch; passwords are masked.
    virtual void Trace(const std::string& line) = 0;
    // The busy indicator: "E" starts it, anything else stops it.
    virtual void DbeEnableDisable(const std::string& mode) = 0;

    // What the Replication Server folders use besides; the defaults do nothing.
    // The distinct selected grid rows, ascending, as decimal text.
    virtual StringList SelectedRows() { return {}; }
    // The client command that the next run in title mode 3 takes.
    virtual void SetClientCommandLine(const std::optional<ClientInvocation>& invocation) {
        (void)invocation;
    }
    // Writes a hand-off file (0600) and posts the command word; false when it could not.
    virtual bool HandOff(const std::string& file, const std::vector<std::string>& lines,
                         const std::string& word) {
        (void)file;
        (void)lines;
        (void)word;
        return false;
    }
    // Shows ListView1 (with ListBox2's detail lines) in place of the grid: the column view.
    virtual void ShowColumnView() {}
};

// Runs `lines` into result list `list` (in the current database when asked); `titles` sets the
// result's column-title mode.
void RunListQuery(ExplorerHost& host, const std::vector<std::string>& lines, int list, bool titles,
                  bool inDatabase = false);
// The rows of result list `list`, every cell trimmed and NULL as empty.
std::vector<std::vector<std::string>> TrimmedRows(ExplorerHost& host, int list);
// Cell i of a row, empty past its end.
std::string CellAt(const std::vector<std::string>& row, size_t i);

// A folder lister: (host, the node expanded or nullptr, the owner filter, the Oracle type word).
using Lister = std::function<void(ExplorerHost&, TreeNode, const std::string&, const std::string&)>;

// The lister table. Registering a name again replaces it.
void RegisterLister(const std::string& name, Lister lister);
// The registered lister, or the default: GetVersion and ShowDatabases as built here, any other
// name a grid emptied to its title row with count 0 and one "Info:" line naming the list.
Lister FindLister(const std::string& name);
bool HasRegisteredLister(const std::string& name);
void ResetListers();

// The extraction of one selected grid row for a server kind ("SYB" and "SQL" share one): the
// script of the object in grid row `row` is appended to `script`.
using Extractor = std::function<void(ExplorerHost&, int row, StringList& script)>;
void RegisterExtractor(const std::string& typePrefix, Extractor extractor);
Extractor FindExtractor(const std::string& typePrefix);
void ResetExtractors();
// Puts the ASE and SQL Server extractor of the DDL library in place for "SYB" and "SQL".
void RegisterTsqlExtractor();

// What the Replication Server folders offer the explorer; the default has no system database and
// writes one "Info:" line.
class ReplicationFolders {
  public:
    virtual ~ReplicationFolders() = default;
    // Finds the RSSD of the current Replication Server; false when there is none.
    virtual bool ConnectRssd(ExplorerHost& host);
    // Lists a folder into SG1 and leaves its sub-items in SubItemList.
    virtual void ShowRsFolder(ExplorerHost& host, const std::string& folder, const std::string& mode);
    // The pprepobj items rDropObj1 to rDropObj3 on the selected rows.
    virtual void DropObject(ExplorerHost& host, int item);
    // Extract on a Replication Server folder: the script of the selected rows into `script`; false
    // when a query failed (nothing is then handed on). The default runs the "REP" extractor per row.
    virtual bool ExtractRows(ExplorerHost& host, const StringList& rows, StringList& script);
};
void SetReplicationFolders(std::shared_ptr<ReplicationFolders> folders);
ReplicationFolders& ReplicationFoldersNow();
