/*
 * Holds the process-wide tables that map names to listers and server kinds to extractors, plus the
 * one current Replication Server folders object. A lookup prefers what was registered; a lister
 * then falls back to a built-in default, while an extractor can come back empty. The default
 * listers work only through the host they are given, leaving their outcome in its grid, count
 * label and context. Nothing here locks, so registration and lookup must stay on one thread.
 */
#include "explorer/host.h"

#include <map>

#include "common/session/sessionrecord.h"
#include "explorer/dbesql.h"
#include "platform/text/strings.h"

namespace {

// Built on first use, so a registration made during static initialization of another source file
// still finds a constructed map.
std::map<std::string, Lister>& Listers() {
    static std::map<std::string, Lister> listers;
    return listers;
}

std::map<std::string, Extractor>& Extractors() {
    static std::map<std::string, Extractor> extractors;
    return extractors;
}

// Never holds null: it starts with the default object, and SetReplicationFolders replaces a null
// argument with a new default.
std::shared_ptr<ReplicationFolders>& RepFolders() {
    static std::shared_ptr<ReplicationFolders> folders = std::make_shared<ReplicationFolders>();
    return folders;
}

// The word each list stores in ListKind (what the menus and Refresh read of it).
const std::map<std::string, std::string>& ListKinds() {
    static const std::map<std::string, std::string> kinds = {
        {"ShowDatabases", "Databases"},
        {"ShowDatadevices", "DatabaseDevices"},
        {"ShowDumpDevices", "DumpDevices"},
        {"ShowLogins", "Logins"},
        {"ShowRoles", "Roles"},
        {"ShowConfiguration", "Configuration"},
        {"ShowAliases", "Aliases"},
        {"ShowCheckConstraints", "Check Constraints"},
        {"ShowGroups", "Groups"},
        {"ShowSegments", "Segments"},
        {"ShowSysTables", "SysTables"},
        {"ShowUsers", "Users"},
        {"ShowDefaults", "Defaults"},
        {"ShowFKeyConstraints", "FKey Constraints"},
        {"ShowFunctions", "Functions"},
        {"ShowIndexes", "Indexes"},
        {"ShowPKeyConstraints", "PKey Constraints"},
        {"ShowProcedures", "Procedures"},
        {"ShowRules", "Rules"},
        {"ShowTables", "Tables"},
        {"ShowTriggers", "Triggers"},
        {"ShowUniqueKeys", "UKey Constraints"},
        {"ShowUserMessages", "UserMessages"},
        {"ShowUserDatatypes", "UserDatatypes"},
        {"ShowViews", "Views"},
        {"ShowForeignKeys", "Foreign Keys"},
        {"ShowPrimaryKeys", "Primary Keys"},
        {"ShowOraConfiguration", "OConfiguration"},
        {"ShowOraInstanceDetail", "ODtl"},
        {"ShowOraSga", "OSGA"},
        {"ShowOraInvalidObjects", "OInvalidObj"},
        {"ShowOraUsers", "OUsers"},
        {"ShowOraRoles", "ORoles"},
        {"ShowOraControlFiles", "OCFiles"},
        {"ShowOraDataFiles", "ODFiles"},
        {"ShowOraRedoLogFiles", "ORFiles"},
        {"ShowOraTablespaces", "OTblSpc"},
        {"ShowOraRollbackSegments", "ORSeg"},
        {"ShowOraCheckConstraints", "OChkCons"},
        {"ShowOraDbLinks", "ODBLinks"},
        {"ShowOraFKeyConstraints", "OFKCons"},
        {"ShowOraIndexes", "OIndexes"},
        {"ShowOraPKeyConstraints", "OPKCons"},
        {"ShowOraSequences", "OSeq"},
        {"ShowOraSynonyms", "OSyn"},
        {"ShowOraTables", "OTables"},
        {"ShowOraUKeyConstraints", "OUCons"},
    };
    return kinds;
}

// Waits before reading ServerVersionSlot, since a switch still running could leave the previous
// server's version there. Without a session record the context keeps its old ServerVersion.
void DefaultGetVersion(ExplorerHost& host, TreeNode, const std::string&, const std::string&) {
    host.WaitSwitchDone();
    host.SqlBuffer().Clear();
    host.SubItemList().Clear();
    if (TFData* d = host.Data()) host.Context().ServerVersion = d->ServerVersionSlot;
}

// Runs the database query into result list 0, shows it in the grid and, on a plain expansion, also
// adds one tree node per database. The buffer is cleared before the lines are added, as the runner
// sends all it holds.
void DefaultShowDatabases(ExplorerHost& host, TreeNode node, const std::string&, const std::string&) {
    ExplorerContext& ctx = host.Context();
    ExplorerMarks& marks = host.Marks();
    host.ClearNodeChildren(node);
    if (ctx.TypePrefix != "ORA") host.Menus().AttachGridMenu("ppdb");
    host.SqlBuffer().Clear();
    for (const std::string& l : DatabaseListSql(ctx.TypePrefix)) host.SqlBuffer().Add(l);
    host.RunDbeOdbcQuery("", 0);
    const std::vector<std::vector<std::string>> rows = ListRows(host.ResultList(0));
    ctx.ListKind = "Databases";
    host.FillResultGrid();
    // Row 0 holds the titles: 5 rows mean 4 databases. The empty case is tested apart so that a
    // result without even titles gives 0, not -1.
    const int count = rows.empty() ? 0 : static_cast<int>(rows.size()) - 1;
    host.SetCountLabel(" Number Of Databases: " + std::to_string(count) + " ");
    // Without a node, or with either mark set, only the grid is filled. KeepDatabaseNodes counts
    // only outside Oracle: at 1 it stops the nodes for "SYB" but not for "ORA".
    const bool addNodes = node && marks.RefreshMode == 0 && marks.RebuildMark == 0 &&
                          (ctx.TypePrefix == "ORA" || marks.KeepDatabaseNodes == 0);
    if (!addNodes) return;
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].empty()) continue;
        TreeNode db = host.AddNode(node, Trim(rows[i][0]), "dbgrn", kDonePlaceholder);
        // Child 0 exists because AddNode was given a non-empty placeholder; with an empty one
        // there would be no child to put this second level under.
        host.Tree().AddChild(host.Tree().Child(db, 0), kDonePlaceholder, -1);
    }
}

// Stands in for a list nobody registered. It still sets ListKind and empties the grid, so the rows
// of the folder shown before do not remain under the new one.
void DefaultLister(const std::string& name, ExplorerHost& host) {
    ExplorerContext& ctx = host.Context();
    auto kind = ListKinds().find(name);
    // A name without an entry leaves ListKind as the previous list set it.
    if (kind != ListKinds().end()) ctx.ListKind = kind->second;
    StringGrid& grid = host.Grid();
    grid.BeginUpdate();
    grid.Clear();
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetCells(0, 0, "Sr#");
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    grid.EndUpdate();
    host.SetCountLabel(" Number Of " + ctx.NodeText + ": 0 ");
    host.Log("Info: the list " + name + " is not available");
}

}  // namespace

void RegisterLister(const std::string& name, Lister lister) { Listers()[name] = std::move(lister); }

bool HasRegisteredLister(const std::string& name) { return Listers().count(name) > 0; }

// The built-in defaults are not in the map, so FindLister still answers every name afterwards.
void ResetListers() { Listers().clear(); }

// Returns a copy, so the caller's lister stays valid if the name is registered again or the table
// is reset. The result is never empty unless an empty function was registered.
Lister FindLister(const std::string& name) {
    auto it = Listers().find(name);
    if (it != Listers().end()) return it->second;
    if (name == "GetVersion") return DefaultGetVersion;
    if (name == "ShowDatabases") return DefaultShowDatabases;
    // The name is captured by value because the returned function outlives this call and its
    // argument.
    return [name](ExplorerHost& host, TreeNode, const std::string&, const std::string&) {
        DefaultLister(name, host);
    };
}

void RegisterExtractor(const std::string& typePrefix, Extractor extractor) {
    Extractors()[typePrefix] = std::move(extractor);
}

// An exact entry wins, so "SQL" can have its own extractor; without one it takes that of "SYB".
// The recursion ends after one step, as "SYB" does not redirect. Callers must test the result
// before calling it, since an empty function throws when called.
Extractor FindExtractor(const std::string& typePrefix) {
    auto it = Extractors().find(typePrefix);
    if (it != Extractors().end()) return it->second;
    // ASE and SQL Server share one extractor.
    if (typePrefix == "SQL") return FindExtractor("SYB");
    return {};
}

void ResetExtractors() { Extractors().clear(); }

bool ReplicationFolders::ConnectRssd(ExplorerHost& host) {
    host.Log("Info: the Replication Server folders of " + host.Context().DsnName + " are not available");
    return false;
}

void ReplicationFolders::ShowRsFolder(ExplorerHost& host, const std::string& folder, const std::string&) {
    host.SubItemList().Clear();
    host.Log("Info: the Replication Server folder " + folder + " is not available");
}

void ReplicationFolders::DropObject(ExplorerHost&, int) {}

// Rows arrive as decimal text, so "3" calls the extractor with row 3, and the scripts are appended
// in the order given. With no "REP" extractor the script stays unchanged and the result is still
// true.
bool ReplicationFolders::ExtractRows(ExplorerHost& host, const StringList& rows, StringList& script) {
    if (Extractor extractor = FindExtractor("REP"))
        for (const std::string& r : rows) extractor(host, StrToIntDef(r, 0), script);
    return true;
}

void SetReplicationFolders(std::shared_ptr<ReplicationFolders> folders) {
    RepFolders() = folders ? std::move(folders) : std::make_shared<ReplicationFolders>();
}

// The reference can dangle once SetReplicationFolders installs another object, so fetch it anew
// for each use rather than keeping it.
ReplicationFolders& ReplicationFoldersNow() { return *RepFolders(); }
