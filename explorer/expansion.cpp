// The tree expansion, the server connections and Refresh of ExplorerCore.
#include <algorithm>
#include <iterator>
#include <vector>

#include "common/modulewindow/commandqueue.h"
#include "common/session/datasourceentry.h"
#include "common/session/datasourcelookup.h"
#include "common/session/roles.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "explorer/core.h"
#include "explorer/dbesql.h"
#include "explorer/folders.h"
#include "explorer/resultgrid.h"
#include "platform/ui/dialogs.h"

namespace {

// Which ancestors of a node opened at a level name its server kind, data source, database and parent
// folder (-1: left as it is; kSchema: the database is Oracle's "Schema").
struct LevelPath {
    int dbms, dsn, database, parent;
};
constexpr int kSchema = -2;
constexpr LevelPath kLevelPaths[] = {
    {0, -1, -1, -1}, {1, 0, -1, 1}, {2, 1, -1, -1},     {3, 2, 0, 1},
    {4, 3, 1, 1},    {5, 4, 2, 1},  {6, 5, kSchema, 1},
};

// The Replication Server folders whose items become nodes of their own.
bool FolderWithItems(const std::string& folder) {
    for (const char* f :
         {"Exception Log", "Latency", "Replicated Objects", "Replication Definitions", "Subscriptions"})
        if (folder == f) return true;
    return false;
}

unsigned EnvColour(const std::string& envType) {
    if (envType == "PROD") return 0x0000FF;  // red
    if (envType == "QA") return 0x00FFFF;    // yellow
    if (envType == "DEV") return 0x008000;   // green
    if (envType == "DR") return 0x000080;    // maroon
    if (envType == "UAT") return 0xFFFF00;   // aqua
    return 0x008080;                         // olive
}

}  // namespace

// ---------------------------------------------------------------- listers

void ExplorerCore::CallLister(const std::string& name, TreeNode node, const std::string& owner,
                              const std::string& typeWord) {
    // A list that names no columns of its own keeps none of the previous list's.
    ctx_.Columns = ListColumns{};
    FindLister(name)(*this, node, owner, typeWord);
    Changed();
}

void ExplorerCore::RunFolderRow(const FolderRow& row, TreeNode node, int level, bool refresh) {
    const bool owner = refresh ? row.refreshOwner : row.owner;
    CallLister(row.lister, node, owner ? ctx_.OwnerFilter : std::string(), row.typeWord);
    if (row.folderCode) ctx_.FolderCode = row.folderCode;
    const char* kind = refresh ? row.refreshKind : row.expandKind;
    if (kind) ctx_.ObjectKind = kind;
    ApplyFolderEffects(menus_, refresh ? row.refreshEffects : row.expandEffects, level == 4);
}

// ---------------------------------------------------------------- tree shape

void ExplorerCore::ShowDSN(TreeNode root) {
    Trace("ShowDSN " + ctx_.DbmsName);
    ClearNodeChildren(root);
    TFData* d = services_.data;
    if (d) {
        ctx_.ServerName = d->DsnKeySlot;
        ctx_.OpenDsn = d->ServerSlot;
        ctx_.TypePrefix = d->ServerTypeSlot.substr(0, 3);
        ctx_.ServerVersion = d->ServerTypeSlot.size() > 3 ? d->ServerTypeSlot.substr(3) : "";
        ctx_.Role = d->WindowRoleSlot;
        ctx_.ClientCommand = d->ClientCmdSlot;
    }
    if (services_.params) {
        const StringList& list =
            marks_.OrderByEnv == 1 ? services_.params->LBEnvType : services_.params->LBDSN;
        StringList fields;
        for (const std::string& line : list) {
            fields.SetCommaText(line);
            if (fields.LineOrEmpty(2) != ctx_.DbmsName) continue;
            const std::string name = marks_.OrderByEnv == 1 ? fields.LineOrEmpty(1) : fields.LineOrEmpty(0);
            const std::string env = marks_.OrderByEnv == 1 ? fields.LineOrEmpty(0) : fields.LineOrEmpty(1);
            AddNode(root, name, ServerImage(env), kDonePlaceholder);
        }
    }
    Trace("ShowDSN-end " + ctx_.DbmsName);
}

void ExplorerCore::AddSecurityFolders(TreeNode node) {
    ClearNodeChildren(node);
    AddFolders(node, SecurityFolders(ctx_.TypePrefix), kDonePlaceholder);
}

void ExplorerCore::AddDeviceFolders(TreeNode node) {
    ClearNodeChildren(node);
    AddFolders(node, DeviceFolders(), kDonePlaceholder);
    menus_.Enable("SBExtract", false);
}

void ExplorerCore::AddDatabaseFolders(TreeNode node) {
    ClearNodeChildren(node);
    AddFolders(node, DatabaseFolders(ctx_.TypePrefix), kDonePlaceholder);
    menus_.Enable("SBExtract", false);
}

// ---------------------------------------------------------------- connections

bool ExplorerCore::opendb() {
    Trace("opendb " + ctx_.DsnName);
    marks_.SwitchMode = 0;
    TFData* d = services_.data;
    std::optional<DataSourceEntry> entry;
    if (services_.params) {
        DataSourceLookup found = LookupDataSource(services_.params->MDataSrc, ctx_.DsnName);
        if (found.status != DataSourceLookupStatus::NotFound) entry = found.entry;
    }
    if (!entry || !d) {
        Trace("opendb-end " + ctx_.DsnName);
        return false;
    }
    d->ConnResultSlot.clear();
    d->SwitchStateSlot = "N";
    TakeEntry(*entry);
    if (!NormaliseVersion(entry->version)) {
        // The main window reads such a version as 0 too.
        Log("Info: the registered version \"" + entry->version + "\" of " + ctx_.DsnName +
            " is not a number; 0 is used");
    }
    Memo1.Clear();
    Memo1.Add(ctx_.DsnName);
    Memo1.Insert(0, "dbedsn.19");
    PostCommandFile(Memo1);
    marks_.SwitchMode = ctx_.AutoConnect == "Y" ? 1 : 2;
    d->SwitchStateSlot = "R";
    Trace("opendb-end " + ctx_.DsnName);
    Changed();
    return true;
}

bool ExplorerCore::EnsureBranchServer() {
    TFData* d = services_.data;
    if (!d) return false;
    auto pending = [d] { return d->SwitchStateSlot == "N" || d->SwitchStateSlot == "R"; };
    auto fail = [&](const std::string& why) {
        Log("Error: " + Now() + ": " + why);
        return false;
    };
    if (pending()) {
        const WaitEnd end = WaitUntil([&] { return !pending(); }, services_.switchTimeout);
        if (end != WaitEnd::Done) {
            // Our own request went unanswered; the next action asks afresh.
            d->SwitchStateSlot = "Y";
            return fail(end == WaitEnd::Cancelled
                            ? "the wait for the data source switch was cancelled"
                            : "the main window did not finish the data source switch in time");
        }
    }
    if (ctx_.DsnName.empty()) return fail("no data source is selected in the explorer");
    if (SameText(d->DsnKeySlot, DataSourceKey(ctx_.DsnName))) {
        if (ctx_.OpenDsn != ctx_.DsnName) TakeRegisteredEntry();
        if (d->AutoConnectSlot != "Y") return fail("DataSource " + ctx_.DsnName + " is not connected");
        return true;
    }
    if (!opendb()) return fail("DataSource " + ctx_.DsnName + " is not registered");
    const WaitEnd end = WaitUntil([d] { return d->SwitchStateSlot == "Y"; }, services_.switchTimeout);
    if (end != WaitEnd::Done) {
        d->SwitchStateSlot = "Y";
        return fail(end == WaitEnd::Cancelled
                        ? "the switch to " + ctx_.DsnName + " was cancelled"
                        : "the main window did not switch to " + ctx_.DsnName + " in time");
    }
    if (d->ConnResultSlot == "Err" || d->AutoConnectSlot != "Y" ||
        !SameText(d->DsnKeySlot, DataSourceKey(ctx_.DsnName)))
        return fail("DataSource " + ctx_.DsnName + " could not be made current");
    return true;
}

void ExplorerCore::TakeRegisteredEntry() {
    if (!services_.params) return;
    const DataSourceLookup found = LookupDataSource(services_.params->MDataSrc, ctx_.DsnName);
    if (found.status != DataSourceLookupStatus::NotFound) TakeEntry(found.entry);
}

void ExplorerCore::TakeEntry(const DataSourceEntry& entry) {
    ctx_.ServerName = entry.server;
    ctx_.Login = entry.login;
    ctx_.Password = entry.password;
    ctx_.EnvType = entry.envType;
    ctx_.AutoConnect = entry.autoConnect;
    ctx_.ServerGroup = entry.serverGroup;
    ctx_.TypePrefix = entry.serverGroup.substr(0, 3);
    ctx_.ServerVersion = NormaliseVersionOrZero(entry.version);
    Label1Colour = EnvColour(ctx_.EnvType);
    GridFixedRed = ctx_.EnvType == "PROD";
    ctx_.OpenDsn = ctx_.DsnName;
    ctx_.LastOpenedDsn = ctx_.DsnName;
}

void ExplorerCore::addheaderstd(TreeNode node) {
    Trace("DBE addheaderstd ");
    Pane = ExplorerPane::Grid;
    TFData* d = services_.data;
    if (!d || marks_.SwitchMode == 0) {
        Log("Error: " + Now() + ": DataSource " + ctx_.DsnName + " is not registered");
        return;
    }
    auto answered = [d](bool untilYes) {
        return untilYes ? d->SwitchStateSlot == "Y" : d->SwitchStateSlot != "R";
    };
    const WaitEnd end =
        WaitUntil([&] { return answered(marks_.SwitchMode == 2); }, services_.switchTimeout);
    if (end != WaitEnd::Done) {
        d->SwitchStateSlot = "Y";
        Log("Error: " + Now() + ": " +
            (end == WaitEnd::Cancelled ? "the switch to " + ctx_.DsnName + " was cancelled"
                                       : "the main window did not switch to " + ctx_.DsnName + " in time"));
        return;
    }
    if (d->ConnResultSlot == "Err") return;
    if (marks_.SwitchMode == 2 && d->AutoConnectSlot == "N") return;
    ClearNodeChildren(node);
    menus_.Enable("SBExtract", false);
    CallLister("GetVersion", node, "", "");
    GetUpTime(node);
    if (ctx_.TypePrefix == "REP") sqlBuffer_.Clear();
    ClearNodeChildren(node);
    AddFolders(node, ServerFolders(ctx_.TypePrefix), kDonePlaceholder);
    Trace("DBE addheaderstd end");
    Changed();
}

void ExplorerCore::GetUpTime(TreeNode) {
    Trace("DBE GetUpTime ");
    TFData* d = services_.data;
    if (marks_.RunState == 1) {
        Trace("DBE GetUpTime end");
        return;
    }
    if (ctx_.TypePrefix == "ORA") {
        if (d && HasDbaRole(d->RoleSlot)) {
            sqlBuffer_.Clear();
            for (const std::string& l : OracleUpTimeSql()) sqlBuffer_.Add(l);
            marks_.ColumnTitleMode = 0;
            RunDbeOdbcQuery("", 2);
            for (const std::vector<std::string>& row : ListRows(results_[2]))
                if (!row.empty()) UpTimeCaption = ::UpTimeCaption(row[0]);
        }
        sqlBuffer_.Clear();
        for (const std::string& l : OracleFactsSql(StrToIntDef(ctx_.ServerVersion, 0))) sqlBuffer_.Add(l);
        RunDbeOdbcQuery("", 0);
        FillResultGrid();
    } else if (ctx_.TypePrefix == "REP") {
        if (ReplicationFoldersNow().ConnectRssd(*this)) {
            sqlBuffer_.Clear();
            for (const std::string& l : RssdUpTimeScript(ctx_.RssdDatabase, ctx_.RssdVersion))
                sqlBuffer_.Add(l);
            marks_.ColumnTitleMode = 2;
            OpenOCQry("", 0);
            if (!results_[0].lines.empty()) {
                const std::string& l = results_[0].lines[0];
                UpTimeCaption = ::UpTimeCaption(l.size() >= 2 ? l.substr(1, l.size() - 2) : std::string());
            }
            AppDialogs().ShowMessage(" rssd_server " + ctx_.RssdServer);
        }
    } else {
        sqlBuffer_.Clear();
        for (const std::string& l : UpTimeSql()) sqlBuffer_.Add(l);
        marks_.ColumnTitleMode = 0;
        RunDbeOdbcQuery("", 0);
        for (const std::vector<std::string>& row : ListRows(results_[0]))
            if (!row.empty()) UpTimeCaption = ::UpTimeCaption(row[0]);
    }
    Trace("DBE GetUpTime end");
    Changed();
}

// ---------------------------------------------------------------- expansion

void ExplorerCore::SendDatabaseRequest() {
    Memo1.Clear();
    Memo1.Add("dbedb.19");
    Memo1.Add(ctx_.DatabaseName);
    Memo1.Add(ctx_.DsnName);
    Memo1.Add(ctx_.DbmsName);
    PostCommandFile(Memo1);
}

void ExplorerCore::Postamble() {
    Memo1.Clear();
    Memo1.Add("Server: " + ctx_.DsnName + "      Database: " + ctx_.DatabaseName);
    Memo1.Add("");
    DbeEnableDisable("D");
    Trace("expand-end ");
    Changed();
}

void ExplorerCore::ShowServerFolder(TreeNode node) {
    listView_.Clear();
    switch (tree_.Index(node)) {
        case 0:
            CallLister("ShowDatabases", node, "", "");
            ctx_.FolderCode = "ShowDatabases";
            menus_.Enable("SBExtract", true);
            break;
        case 1:
            AddDeviceFolders(node);
            break;
        case 3:
            CallLister("ShowConfiguration", node, "", "");
            menus_.Enable("SBExtract", false);
            break;
        case 4:
            CallLister("ShowServerSummary", node, "", "");
            menus_.Enable("SBExtract", false);
            menus_.Enable("SBRefresh", false);
            break;
        default:
            break;
    }
}

void ExplorerCore::ShowSecurityList(TreeNode node) {
    listView_.Clear();
    switch (tree_.Index(node)) {
        case 0:
            CallLister("ShowLogins", node, "", "");
            ctx_.FolderCode = "ShowLogins";
            break;
        case 1:
            CallLister("ShowRoles", node, "", "");
            ctx_.FolderCode = "ShowRoles";
            break;
        default:
            break;
    }
    menus_.Enable("SBExtract", true);
}

void ExplorerCore::TreeView1Expanding(TreeNode node) {
    if (!node) return;
    const int level = tree_.Level(node);
    Trace("Expand Level " + std::to_string(level));
    if (view_) view_->SelectNode(node);
    ResetMenusForExpansion(menus_);
    marks_.OraOwnerNodes = "F";
    ctx_.NodeText.clear();
    ctx_.OwnerFilter.clear();
    ctx_.FolderCode.clear();
    ctx_.ParentText.clear();
    ctx_.RsSubItem.clear();
    ctx_.RsExceptionItem.clear();
    ctx_.ListKind.clear();
    marks_.RebuildMark = 0;
    marks_.KeepDatabaseNodes = 0;
    ctx_.TypeAheadRow = 0;
    marks_.RefreshMode = 0;
    marks_.RunState = 0;
    listView_.Clear();
    if (Pane != ExplorerPane::Picture) Pane = ExplorerPane::Grid;
    DbeEnableDisable("E");
    Cells.ClearCells();
    // The count belongs to the grid just cleared: another server's count must not stand over it.
    countLabel_.clear();
    lastRunFailed_ = false;
    listedNode_ = node;
    DeselectPending = false;

    auto text = [&](int n) { return tree_.Text(tree_.Ancestor(node, n)); };
    if (level >= 0 && level < static_cast<int>(std::size(kLevelPaths))) {
        const LevelPath& p = kLevelPaths[level];
        ctx_.DbmsName = text(p.dbms);
        if (p.dsn >= 0) ctx_.DsnName = text(p.dsn);
        if (p.database >= 0) ctx_.DatabaseName = text(p.database);
        if (p.database == kSchema) ctx_.DatabaseName = "Schema";
        if (p.parent >= 0) ctx_.ParentText = text(p.parent);
        if (level > 0) ctx_.NodeText = text(0);
    }
    // Folders, owners and their lists: the row of the folder table for the level, when there is one.
    auto listFolder = [&] {
        if (const FolderRow* row = FindExpandRow(level, ctx_.TypePrefix, ctx_.NodeText, ctx_.ParentText))
            RunFolderRow(*row, node, level, false);
    };
    switch (level) {
        case 0:
            ctx_.LastOpenedDsn.clear();
            ShowDSN(node);
            menus_.Enable("SBExtract", false);
            DbeEnableDisable("D");
            Pane = ExplorerPane::Picture;
            break;
        case 1:
            startPictureReleased_ = true;
            if (ctx_.DbmsName == "REPSYBASE") ctx_.LastOpenedDsn.clear();
            Pane = ExplorerPane::Grid;
            opendb();
            addheaderstd(node);
            DbeEnableDisable("D");
            break;
        case 2:
            if (!EnsureBranchServer()) break;
            if (ctx_.DbmsName == "REPSYBASE") {
                ShowRepFolder(ctx_.NodeText);
                if (FolderWithItems(ctx_.NodeText)) ClearNodeChildren(node);
                std::vector<std::string> items = subItems_.Lines();
                std::stable_sort(
                    items.begin(), items.end(),
                    [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
                for (const std::string& item : items)
                    AddNode(node, item, OwnerImage(ctx_.EnvType), kEndPlaceholder);
            } else if (ctx_.NodeText == "Security") {
                AddSecurityFolders(node);
            } else {
                ShowServerFolder(node);
            }
            DbeEnableDisable("D");
            break;
        case 3:
            menus_.Enable("SBExtract", false);
            if (!EnsureBranchServer()) break;
            if (ctx_.DbmsName == "REPSYBASE") {
                ctx_.RsSubItem = ctx_.NodeText;
                if (ctx_.ParentText == "Exception Log") ctx_.RsExceptionItem = ctx_.NodeText;
                ShowRepFolder(ctx_.ParentText);
                ClearNodeChildren(node);
                ctx_.NodeText = ctx_.ParentText;
            } else if (ctx_.ParentText == "Databases") {
                AddDatabaseFolders(node);
                SendDatabaseRequest();
            } else if (ctx_.NodeText == "Database Devices") {
                menus_.Enable("SBExtract", true);
                CallLister("ShowDatadevices", node, "", "");
                ctx_.FolderCode = "ShowDataDevices";
            } else if (ctx_.NodeText == "Dump Devices") {
                menus_.Enable("SBExtract", true);
                CallLister("ShowDumpDevices", node, "", "");
                ctx_.FolderCode = "ShowDumpDevices";
            } else {
                menus_.Enable("SBExtract", true);
                ShowSecurityList(node);
            }
            DbeEnableDisable("D");
            menus_.Enable("SBRefresh", true);
            break;
        case 4:
            menus_.Enable("SBExtract", true);
            menus_.Enable("TBLOpen", false);
            if (!EnsureBranchServer()) break;
            if (ctx_.DbmsName != "ORACLE") SendDatabaseRequest();
            if (ctx_.TypePrefix == "ORA") {
                const int index = tree_.Index(node);
                if (tree_.ChildCount(node) < OraSubFolderLimit(index)) {
                    ClearNodeChildren(node);
                    AddFolders(node, OraSubFolders(index), kDonePlaceholder);
                }
            } else {
                menus_.Enable("SBExtract", true);
                menus_.AttachGridMenu("ppobj");
                listFolder();
            }
            DbeEnableDisable("D");
            menus_.Enable("SBRefresh", true);
            break;
        case 5:
            ctx_.OwnerFilter = ctx_.NodeText;
            for (const char* item : {"TBLOpen", "map1", "Compile", "CompileAll"})
                menus_.Enable(item, false);
            if (!EnsureBranchServer()) break;
            if (ctx_.DbmsName != "ORACLE") {
                SendDatabaseRequest();
                ctx_.NodeText = ctx_.ParentText;
            }
            if (ctx_.TypePrefix == "ORA") {
                ctx_.OwnerFilter.clear();
            } else {
                menus_.AttachGridMenu("ppobj");
            }
            if (ctx_.ParentText == "Schema") menus_.AttachGridMenu("ppobj");
            listFolder();
            DbeEnableDisable("D");
            menus_.Enable("SBRefresh", true);
            break;
        case 6:
            ctx_.OwnerFilter = ctx_.NodeText;
            if (!EnsureBranchServer()) break;
            menus_.AttachGridMenu("ppobj");
            listFolder();
            DbeEnableDisable("D");
            menus_.Enable("SBRefresh", true);
            break;
        default:
            break;
    }
    Postamble();
}

void ExplorerCore::ShowRepFolder(const std::string& folder) {
    menus_.Enable("SBRefresh", true);
    ReplicationFolders& rep = ReplicationFoldersNow();
    rep.ConnectRssd(*this);
    Pane = ExplorerPane::Grid;
    rep.ShowRsFolder(*this, folder, "Show");
    DbeEnableDisable("D");
}

void ExplorerCore::SBRefreshClick() {
    lastRunFailed_ = false;
    marks_.KeepDatabaseNodes = 1;
    DbeEnableDisable("E");
    marks_.RefreshMode = 1;
    marks_.RebuildMark = 99;
    if (ctx_.DbmsName == "SYBASE" || ctx_.DbmsName == "SQLSERVER" || ctx_.DbmsName == "ORACLE") {
        const FolderRow* row =
            FindRefreshRow({ctx_.DbmsName, ctx_.NodeText, ctx_.ParentText, ctx_.FolderCode, ctx_.ListKind});
        // A folder whose first list was empty has no nodes to keep: this list may add them.
        TreeNode empty = InTree(listedNode_) && tree_.ChildCount(listedNode_) == 0 ? listedNode_ : nullptr;
        if (empty) {
            marks_.RefreshMode = 0;
            marks_.RebuildMark = 0;
            marks_.KeepDatabaseNodes = 0;
        }
        if (row && EnsureBranchServer()) RunFolderRow(*row, empty, 0, true);
    } else if (ctx_.DbmsName == "REPSYBASE") {
        if (EnsureBranchServer()) ReplicationFoldersNow().ShowRsFolder(*this, ctx_.NodeText, "Show");
    }
    DbeEnableDisable("D");
    Changed();
}

bool ExplorerCore::InTree(TreeNode node) const {
    if (!node) return false;
    // Compared, never followed: the node may have gone with a rebuilt branch.
    std::vector<TreeNode> pending;
    for (int i = 0; i < tree_.RootCount(); ++i) pending.push_back(tree_.Root(i));
    while (!pending.empty()) {
        TreeNode n = pending.back();
        pending.pop_back();
        if (n == node) return true;
        for (int i = 0; i < tree_.ChildCount(n); ++i) pending.push_back(tree_.Child(n, i));
    }
    return false;
}
