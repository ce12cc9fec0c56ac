#include "explorer/replication.h"

#include <algorithm>

#include "common/session/datasourcelookup.h"
#include "common/session/rssdlookup.h"
#include "common/session/sessionrecord.h"
#include "common/sqltext/sqlscan.h"
#include "common/text/secrets.h"
#include "explorer/repactions.h"
#include "explorer/repgen.h"
#include "explorer/resultgrid.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"

namespace {

using Lines = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

bool HoldsLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

std::string JoinLines(const Lines& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

// Runs the generators' RSSD scripts with the explorer's RSSD client run (runner switch 2).
class HostQueries : public RsQueries {
  public:
    HostQueries(ExplorerHost& host, bool connected) : host_(host), connected_(connected) {}
    std::optional<std::vector<RsResultLine>> Run(const Lines& script, size_t minCells) override {
        if (!connected_) {
            AppDialogs().ShowMessage("Error: the RSSD of " + host_.Context().DsnName + " is not known");
            return std::nullopt;
        }
        // Over the driver, as the folder lists: each cell whole whatever it holds ("EU^WEST"), and
        // a NULL apart from the text "NULL". The batch runs as one, without its go lines.
        host_.SqlBuffer().Clear();
        for (const std::string& l : script)
            if (GoTextCount(l) == 0) host_.SqlBuffer().Add(l);
        host_.Marks().ColumnTitleMode = 0;
        host_.RunDbeOdbcQuery("", 0);
        if (host_.Marks().RunState == 1) return std::nullopt;
        std::vector<RsResultLine> rows;
        for (const DbeResultSet& set : host_.ResultList(0).sets)
            for (const OdbcRow& row : set.rows) {
                RsResultLine l = RsLineOf(row);
                if (l.cells.size() < minCells) {
                    host_.Marks().RunState = 1;
                    AppDialogs().ShowMessage(MaskSecrets(
                        "Error: the RSSD answered " + std::to_string(l.cells.size()) + " columns where " +
                        std::to_string(minCells) + " were asked: " + l.text));
                    return std::nullopt;
                }
                rows.push_back(std::move(l));
            }
        return rows;
    }

  private:
    ExplorerHost& host_;
    bool connected_;
};

}  // namespace

void RepServerFolders::ClearRssd(ExplorerHost& host) {
    ExplorerContext& ctx = host.Context();
    ctx.RssdServer.clear();
    ctx.RssdDatabase.clear();
    ctx.RssdLogin.clear();
    ctx.RssdPassword.clear();
    ctx.RssdVersion = 0;
    ctx.ConnString.clear();
    connString_.clear();
    rssdOk_ = false;
    if (TFData* d = host.Data()) {
        d->RssdDataServerSlot.clear();
        d->RssdLoginSlot.clear();
        d->RssdPasswordSlot.clear();
        d->RssdDatabaseSlot.clear();
        d->RssdHostSlot.clear();
        d->RssdPortSlot.clear();
    }
}

bool RepServerFolders::ConnectRssd(ExplorerHost& host) {
    ExplorerContext& ctx = host.Context();
    host.SqlBuffer().Clear();
    host.SqlBuffer().Add("admin rssd_name");
    host.SqlBuffer().Add("go");
    host.Marks().ColumnTitleMode = 0;
    host.OpenOCQry("", 0);
    const Lines answer = host.ResultList(0).lines;
    const RssdLogin rssd =
        ReadRssdLogin(host.Marks().RunState == 1 ? Lines{} : answer,
                      host.Params() ? host.Params()->MDataSrc : StringList{},
                      host.Data() ? host.Data()->AseDriverSlot : std::string(), ctx.DsnName);
    if (!rssd.ok) {
        // The login of an earlier Replication Server's RSSD must not reach this one's.
        ClearRssd(host);
        ctx.RssdServer = rssd.server;
        ctx.RssdDatabase = rssd.database;
        AppDialogs().ShowMessage(MaskSecrets(rssd.error));
        return false;
    }
    ctx.RssdServer = rssd.server;
    ctx.RssdDatabase = rssd.database;
    ctx.RssdLogin = rssd.login;
    ctx.RssdPassword = rssd.password;
    ctx.RssdVersion = rssd.version;
    connString_ = rssd.connectionString;
    ctx.ConnString = connString_;
    if (TFData* d = host.Data()) {
        d->RssdDataServerSlot = rssd.server;
        d->RssdLoginSlot = rssd.login;
        d->RssdPasswordSlot = rssd.password;
        d->RssdDatabaseSlot = rssd.database;
        d->RssdHostSlot = rssd.host;
        d->RssdPortSlot = rssd.port;
    }
    rssdOk_ = true;
    return true;
}

bool RepServerFolders::LookupDataServerLogin(ExplorerHost& host, const std::string& name,
                                             Login& out) const {
    out = Login{};
    const DataSourceLookup found =
        host.Params() ? LookupDataSource(host.Params()->MDataSrc, Trim(name)) : DataSourceLookup{};
    if (found.status == DataSourceLookupStatus::NotFound) return false;
    out.server = found.entry.server;
    out.login = found.entry.login;
    out.password = found.entry.password;
    return true;
}

bool RepServerFolders::RunOnClient(ExplorerHost& host, const Login& target, bool headings,
                                   const std::string& database, Lines script) const {
    // The login goes to the client on standard input, one value a line.
    if (HoldsLineBreak(target.login) || HoldsLineBreak(target.password) || HoldsLineBreak(target.server)) {
        host.Marks().RunState = 1;
        AppDialogs().ShowMessage("Error: the login, password or server name of " + target.server +
                                 " holds a line break; nothing was run");
        return false;
    }
    ClientLogin login;
    login.kind = ClientKind::Sybase;
    login.program = host.Data() ? host.Data()->IsqlSlot : std::string();
    login.login = target.login;
    login.password = target.password;
    login.server = target.server;
    ClientScriptOptions options;
    options.scriptFile = host.Context().ScriptFile;
    options.outputFile = host.Context().ScriptOutputFile;
    options.ownLogin = true;
    options.headings = headings;
    options.databaseOption = database;
    if (script.empty() || GoTextCount(script.back()) == 0) script.push_back("go");
    host.SqlBuffer().Clear();
    for (const std::string& l : script) host.SqlBuffer().Add(l);
    host.SetClientCommandLine(ClientScriptCommand(login, options));
    host.Marks().ColumnTitleMode = 3;
    host.OpenOCQry("", 0);
    host.SetClientCommandLine(std::nullopt);
    host.Marks().ColumnTitleMode = 1;
    return host.Marks().RunState != 1;
}

size_t RepServerFolders::KeptIndex(ExplorerHost& host, int gridRow) const {
    const StringGrid& grid = host.Grid();
    if (gridRow <= 0 || gridRow >= grid.RowCount()) return 0;
    // The grid renumbers its rows when sorted: the kept row is the one that shows as this row.
    const std::vector<int> secret = RsPasswordColumns(folder_);
    auto shows = [&](size_t k) {
        const std::vector<std::string>& kept = fetched_[k];
        const std::vector<bool>& nulls = fetchedNulls_[k];
        for (size_t c = 1; c < kept.size(); ++c) {
            const bool masked =
                std::find(secret.begin(), secret.end(), static_cast<int>(c)) != secret.end();
            const std::string expected = RsShownCell(Trim(kept[c]), c < nulls.size() && nulls[c], masked);
            if (Trim(grid.Cells(static_cast<int>(c), gridRow)) != expected) return false;
        }
        return true;
    };
    const int n = StrToIntDef(Trim(grid.Cells(0, gridRow)), -1);
    if (n > 0 && n < static_cast<int>(fetched_.size()) && shows(static_cast<size_t>(n)))
        return static_cast<size_t>(n);
    for (size_t k = 1; k < fetched_.size(); ++k)
        if (shows(k)) return k;
    return 0;
}

std::vector<std::string> RepServerFolders::KeptRow(ExplorerHost& host, int gridRow) const {
    const size_t k = KeptIndex(host, gridRow);
    return k == 0 ? std::vector<std::string>{} : fetched_[k];
}

void RepServerFolders::ShowRsFolder(ExplorerHost& host, const std::string& folder,
                                    const std::string& mode) {
    ExplorerContext& ctx = host.Context();
    ExplorerMarks& marks = host.Marks();
    MenuModel& menus = host.Menus();
    ctx.RssdDatabase = Trim(ctx.RssdDatabase);
    host.SqlBuffer().Clear();
    menus.AttachGridMenu("pprepobj");
    menus.SetVisible("rDropObj2", false);
    menus.SetVisible("rDropObj3", false);
    menus.Enable("rDropObj1", true);
    menus.SetCaption("rDropObj1", "Drop");
    host.DbeEnableDisable("E");

    RsFolderInput in;
    in.folder = folder;
    in.rssd = ctx.RssdDatabase;
    in.server = ctx.DsnName;
    in.subItem = ctx.RsSubItem;
    in.savedItem = ctx.RsExceptionItem;
    in.version = ctx.ServerVersion;
    in.rowMark = marks.RsRowMark;
    const std::vector<std::string> selected = KeptRow(host, ctx.GridRow);
    in.selected1 = selected.size() > 1 ? Trim(selected[1]) : "";
    in.selected2 = selected.size() > 2 ? Trim(selected[2]) : "";
    // A queue dump names its queue itself: the grid then shows the dump's rows, not the queue list.
    if (folder == "Queues" && !in.subItem.empty() && !FindDumpSegment(host, in)) {
        host.DbeEnableDisable("D");
        return;
    }
    const RsFolderPlan plan = PlanRsFolder(in);

    menus.SetCaption("rDropObj1", plan.item1.caption);
    menus.Enable("rDropObj1", plan.item1.enabled);
    if (!plan.item2.caption.empty()) {
        menus.SetCaption("rDropObj2", plan.item2.caption);
        menus.Enable("rDropObj2", plan.item2.enabled);
    }
    menus.SetVisible("rDropObj2", plan.item2.visible && !plan.item2.caption.empty());
    if (plan.extract) menus.Enable("SBExtract", *plan.extract);
    ctx.ListKind = plan.folderCode.empty() ? folder : plan.folderCode;
    ctx.RsSubItem = plan.subItem;
    ctx.RsExceptionItem = plan.savedItem;
    folder_ = folder;
    if (!plan.error.empty()) {
        AppDialogs().ShowMessage(plan.error);
        host.DbeEnableDisable("D");
        return;
    }
    if (plan.sql.empty()) {
        host.DbeEnableDisable("D");
        return;
    }

    Rows rows;
    std::vector<std::vector<bool>> nulls;
    Login target;
    const bool needsRssd = plan.route == RsRoute::Odbc || plan.route == RsRoute::RssdClient;
    if (needsRssd && !rssdOk_) {
        host.Log("Error: the RSSD of " + ctx.DsnName + " is not known; the folder " + folder +
                 " was not read");
    } else if (plan.route == RsRoute::Odbc) {
        for (const std::string& l : plan.sql) host.SqlBuffer().Add(l);
        marks.ColumnTitleMode = 1;
        host.RunDbeOdbcQuery("", 0);
        rows = ListRows(host.ResultList(0));
        nulls = ListNulls(host.ResultList(0));
        // Numbers come right-aligned; the kept rows and the grid take the values themselves.
        for (auto& r : rows)
            for (std::string& c : r) c = Trim(c);
    } else {
        bool headings = true;
        std::string database;
        if (plan.route == RsRoute::RssdClient) {
            target = {ctx.RssdServer, "", ctx.RssdLogin, ctx.RssdPassword};
        } else if (plan.route == RsRoute::RepServer || plan.route == RsRoute::RepServerTitled) {
            target = {ctx.ServerName, "", ctx.Login, ctx.Password};
            headings = plan.route == RsRoute::RepServerTitled;
        } else if (!LookupDataServerLogin(host, plan.lookupServer, target)) {
            AppDialogs().ShowMessage("The data server " + plan.lookupServer +
                                     " is not a registered data source; nothing was run");
            host.DbeEnableDisable("D");
            return;
        } else {
            database = plan.lookupDatabase;
        }
        const bool ran = RunOnClient(host, target, headings, database, plan.sql);
        rows = RsClientRows(host.ResultList(0).lines, headings);
        if (!ran && plan.route == RsRoute::DataServer)
            AppDialogs().ShowMessage("Unable to Connect DSN " + plan.lookupServer);
    }

    if (mode == "Show") {
        const RsGridRows fill = RsGridFill(rows, plan, folder, nulls);
        if (fill.unableToConnect) AppDialogs().ShowMessage("Unable to Connect DSN " + plan.lookupServer);
        fetched_.clear();
        fetchedNulls_.clear();
        Rows shown;
        size_t width = 0;
        for (const auto& r : fill.rows) width = std::max(width, r.size());
        const std::vector<int> secret = RsPasswordColumns(folder);
        for (size_t k = 0; k < fill.rows.size(); ++k) {
            std::vector<std::string> kept = fill.rows[k];
            kept.insert(kept.begin(), k == 0 ? "Sr#" : std::to_string(k));
            fetched_.push_back(kept);
            std::vector<bool> marks = k < fill.nulls.size() ? fill.nulls[k] : std::vector<bool>{};
            if (!marks.empty()) marks.insert(marks.begin(), false);
            std::vector<std::string> row = fill.rows[k];
            if (k == 0) row.resize(width);
            for (int c : secret) {
                const size_t at = static_cast<size_t>(c);
                if (k > 0 && at - 1 < row.size())
                    row[at - 1] = RsShownCell(row[at - 1], at < marks.size() && marks[at], true);
            }
            fetchedNulls_.push_back(std::move(marks));
            shown.push_back(std::move(row));
        }
        explorer::GridFillOptions o{ctx.ListKind, ctx.TypePrefix, folder, 9};
        host.FillListGrid(shown, o);
        host.SubItemList().Clear();
        for (const std::string& p : fill.pairs) host.SubItemList().Add(p);
        marks.RsRowMark = 0;
        const size_t count = shown.empty() ? 0 : shown.size() - 1;
        host.DbeEnableDisable("D");
        host.SetCountLabel(" Number Of " + folder + ": " + std::to_string(count) + " ");
    }
    host.DbeEnableDisable("D");
}

bool RepServerFolders::ExtractRows(ExplorerHost& host, const StringList& rows, StringList& script) {
    const std::string folder = folder_;
    const RsGenerator generator = FindRsGenerator(folder);
    HostQueries queries(host, rssdOk_);
    bool queuesDone = false;
    for (const std::string& r : rows) {
        const int gridRow = StrToIntDef(r, 0);
        if (generator && !(folder == "Queues" && queuesDone)) {
            RsGenInput in;
            in.rssd = Trim(host.Context().RssdDatabase);
            in.server = host.Context().DsnName;
            const size_t kept = KeptIndex(host, gridRow);
            if (kept > 0) {
                in.row = fetched_[kept];
                in.nulls = fetchedNulls_[kept];
            }
            in.gridCols = host.Grid().ColCount();
            in.subItem = host.Context().RsSubItem;
            if (folder == "Queues") in.allRows = fetched_;
            RsScript out;
            generator(in, queries, out);
            for (const std::string& l : out.lines) script.Add(l);
            if (out.failed) return false;
            // The queue's kept commands are the whole dump: written once, not once per row.
            if (folder == "Queues") queuesDone = true;
        } else if (folder == "Queues" && queuesDone) {
            continue;
        }
        if (folder != "Users") script.Add("go");
    }
    return true;
}

bool RepServerFolders::FindDumpSegment(ExplorerHost& host, RsFolderInput& in) {
    in.selected1 = dump_.number;
    in.selected2 = dump_.type;
    if (!IsDigits(dump_.number) || !IsDigits(dump_.from) || !IsRsName(in.rssd)) {
        AppDialogs().ShowMessage("Select a queue of the list first");
        return false;
    }
    if (!rssdOk_) {
        host.Log("Error: the RSSD of " + host.Context().DsnName + " is not known; the queue was not dumped");
        return false;
    }
    host.SqlBuffer().Clear();
    for (const std::string& l : QueueSegmentSql(in.rssd, dump_.number, QueueTypeCode(dump_.type), dump_.from))
        host.SqlBuffer().Add(l);
    host.Marks().ColumnTitleMode = 0;
    host.RunDbeOdbcQuery("", 2);
    if (host.Marks().RunState == 1) return false;
    const Rows found = ListRows(host.ResultList(2));
    const std::string segment = !found.empty() && !found.back().empty() ? Trim(found.back()[0]) : "";
    if (!IsDigits(segment)) {
        AppDialogs().ShowMessage("Queue " + dump_.number + " has no active segment from segment " + dump_.from +
                                 " on: nothing more to dump.");
        return false;
    }
    dump_.segment = segment;
    in.segment = segment;
    return true;
}

void RepServerFolders::DropObject(ExplorerHost& host, int item) {
    const std::string name = "rDropObj" + std::to_string(item);
    if (!host.Menus().Enabled(name)) return;
    RunAction(host, item, RsActionOf(item, host.Menus().Caption(name)));
}

void RepServerFolders::RunAction(ExplorerHost& host, int item, RsAction action) {
    ExplorerContext& ctx = host.Context();
    ExplorerMarks& marks = host.Marks();
    const std::string folder = folder_;
    if (item == 1) marks.RsRowMark = 1;
    if (folder == "Queues" && action == RsAction::NextSegment) {
        int segment = 0;
        if (!TryStrToInt(dump_.segment, segment) || segment < 0) return;
        dump_.from = std::to_string(segment + 1);
        ctx.RsSubItem = dump_.number;
        host.SubItemList().Clear();
        ShowRsFolder(host, folder, "Show");
        return;
    }
    Rows rows;
    std::vector<int> gridRows;
    for (const std::string& r : host.SelectedRows()) {
        std::vector<std::string> kept = KeptRow(host, StrToIntDef(r, 0));
        if (kept.empty()) continue;
        for (std::string& c : kept) c = Trim(c);
        rows.push_back(kept);
        gridRows.push_back(StrToIntDef(r, 0));
    }
    if (rows.empty()) return;

    // The view switches: a folder's list and its detail.
    auto show = [&](const std::string& subItem, int row) {
        ctx.RsSubItem = subItem;
        ctx.GridRow = row;
        host.SubItemList().Clear();
        ShowRsFolder(host, folder, "Show");
    };
    if (action == RsAction::Modify && folder == "Configuration") {
        std::vector<std::string> row = KeptRow(host, gridRows.front());
        host.HandOff(
            "confval9",
            RsConfigRequest(row, ctx.RssdServer, ctx.RssdLogin, ctx.RssdPassword, ctx.RssdDatabase),
            "ShowConfDlg");
        return;
    }
    if (folder == "Exception Log" && (action == RsAction::Detail || action == RsAction::ShowAll)) {
        show(action == RsAction::Detail ? "aa" : "", gridRows.front());
        return;
    }
    if (folder == "Queues" && (action == RsAction::ViewDump || action == RsAction::ShowAll)) {
        if (action == RsAction::ShowAll) marks.RsRowMark = 0;
        dump_ = QueueDump{};
        if (action == RsAction::ViewDump)
            dump_ = {rows.front()[1], rows.front().size() > 2 ? rows.front()[2] : "", "0", ""};
        show(action == RsAction::ViewDump ? rows.front()[1] : "", gridRows.front());
        return;
    }
    if (folder == "Replication Definitions" &&
        (action == RsAction::ShowDetail || action == RsAction::ShowAll)) {
        std::string subItem = "aa";
        if (action == RsAction::ShowAll) {
            subItem = ctx.RsExceptionItem;
            ctx.RsExceptionItem.clear();
        }
        show(subItem, gridRows.front());
        return;
    }

    // The row rules offer the purges on any Queues row; a dump row holds no queue number.
    if (folder == "Queues" && (action == RsAction::PurgeFirstOpen || action == RsAction::PurgeQueue) &&
        !ctx.RsSubItem.empty()) {
        AppDialogs().ShowMessage("Show the queue list (ShowAll) and select the queues to purge");
        return;
    }
    const RsActionPlan plan = PlanRsAction(folder, action, rows);
    if (!plan.error.empty()) {
        AppDialogs().ShowMessage(plan.error);
        return;
    }
    if (plan.runs.empty()) {
        if (!plan.notes.empty()) AppDialogs().ShowMessage(JoinLines(plan.notes));
        return;
    }
    // Each run names the server it goes to; a data server must be registered, or nothing runs.
    std::vector<Login> targets;
    std::string text = plan.notes.empty() ? std::string() : JoinLines(plan.notes);
    for (const RsCommandRun& run : plan.runs) {
        Login t;
        if (run.target == RsTarget::RepServer) {
            t = {ctx.ServerName, "", ctx.Login, ctx.Password};
        } else if (run.target == RsTarget::Rssd) {
            if (!rssdOk_) {
                AppDialogs().ShowMessage("The RSSD of " + ctx.DsnName + " is not known; nothing was run");
                return;
            }
            t = {ctx.RssdServer, ctx.RssdDatabase, ctx.RssdLogin, ctx.RssdPassword};
        } else if (!LookupDataServerLogin(host, run.dataServer, t)) {
            AppDialogs().ShowMessage("The data server " + run.dataServer +
                                     " is not a registered data source; nothing was run");
            return;
        } else {
            t.database = run.database;
        }
        targets.push_back(t);
        if (!text.empty()) text += "\n\n";
        text += "On " + t.server + (t.database.empty() ? "" : " (" + t.database + ")") + ":\n" +
                JoinLines(run.lines);
    }
    if (!AppDialogs().Confirm(text, "execute query?")) {
        host.DbeEnableDisable("D");
        return;
    }
    std::string answers;
    for (size_t i = 0; i < plan.runs.size(); ++i) {
        const bool ok = RunOnClient(host, targets[i], true, targets[i].database, plan.runs[i].lines);
        const Lines lines = host.ResultList(0).lines;
        if (!answers.empty()) answers += "\n\n";
        answers += targets[i].server + ": " +
                   (ok ? (lines.empty() ? std::string("done") : JoinLines(lines)) : std::string("failed"));
    }
    host.ResultList(0).Clear();
    if (item != 1) AppDialogs().ShowMessage(MaskSecrets(answers));
    if (item == 1 || folder != "Queues") {
        host.SubItemList().Clear();
        ShowRsFolder(host, folder, "Show");
    }
    host.DbeEnableDisable("D");
}

void InstallReplicationFolders() {
    auto folders = std::make_shared<RepServerFolders>();
    SetReplicationFolders(folders);
    // Extract on a Replication Server goes through ExtractRows; the extractor serves a single row.
    RegisterExtractor("REP", [folders](ExplorerHost& host, int row, StringList& script) {
        StringList rows;
        rows.Add(std::to_string(row));
        folders->ExtractRows(host, rows, script);
    });
}
