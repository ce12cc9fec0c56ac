#include "explorer/core.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "common/client/clientrunner.h"
#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/messagerelay.h"
#include "common/odbc/batchrun.h"
#include "common/session/datasourceentry.h"
#include "common/session/sessioncopy.h"
#include "common/session/sessionrecord.h"
#include "common/text/secrets.h"
#include "common/transfer/sourceselect.h"
#include "explorer/dbeclient.h"
#include "explorer/dbesql.h"
#include "explorer/popupactions.h"
#include "explorer/resultgrid.h"
#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "platform/text/datetime.h"
#include "platform/ui/dialogs.h"

namespace fs = std::filesystem;

std::chrono::milliseconds ReadSwitchTimeoutSetting() {
    Registry registry(RootKey::LocalMachine);
    int seconds = 0;
    if (registry.OpenKey("SOFTWARE\\Velmora2.0", false) &&
        TryStrToInt(Trim(registry.ReadString("SwitchTimeout")), seconds) && seconds > 0)
        return std::chrono::seconds(seconds);
    return std::chrono::seconds(300);
}

CellPaint ExplorerCellPaint(const std::string& text, int col, int row, bool listed, int gridCol) {
    static const char* alerts[] = {"INVALID", "OFFLINE",     "EXPIRED",      "SUSPECT", "DISABLED",
                                   "LOCKED",  "SINGLE USER", "DBO USE ONLY", "FOR LOAD"};
    const std::string upper = UpperCase(text);
    for (const char* a : alerts)
        if (upper == a) return CellPaint::Alert;
    if (row == 0 && gridCol > 0 && col == gridCol) return CellPaint::SortTitle;
    if (col == 0 || row == 0) return CellPaint::Fixed;
    return listed ? CellPaint::Listed : CellPaint::Normal;
}

int ExplorerTypeAhead(const StringGrid& grid, int col, int& typeAheadRow, char key, int rowsPerPage,
                      const std::function<void()>& scrollTop, const std::function<void()>& scrollDown) {
    if (typeAheadRow <= 0 && scrollTop) scrollTop();
    const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    typeAheadRow += 1;
    for (int r = typeAheadRow; r < grid.RowCount(); ++r) {
        if (r > rowsPerPage && scrollDown) scrollDown();
        const std::string cell = Trim(grid.Cells(col, r));
        if (!cell.empty() && std::toupper(static_cast<unsigned char>(cell[0])) == wanted) {
            typeAheadRow = r;
            return r;
        }
    }
    return -1;
}

std::optional<std::vector<std::string>> ConfigRequestLines(const ExplorerContext& ctx,
                                                           const std::vector<std::string>& row) {
    auto c = [&](int i) { return i < static_cast<int>(row.size()) ? Trim(row[i]) : std::string(); };
    if (ctx.ListKind == "RConfiguration")
        return std::vector<std::string>{c(1),
                                        c(2),
                                        c(3),
                                        "unknown",
                                        c(4),
                                        ctx.TypePrefix,
                                        ctx.RssdServer,
                                        "Config",
                                        ctx.RssdLogin,
                                        ctx.RssdPassword,
                                        ctx.RssdDatabase};
    if (ctx.ListKind == "OConfiguration") {
        // A static parameter too: the change dialog writes it to the server parameter file.
        return std::vector<std::string>{c(1),           c(2),        c(4),     c(5), "",
                                        ctx.TypePrefix, ctx.OpenDsn, "Config", "",   ""};
    }
    if (ctx.ListKind != "Configuration") return std::nullopt;
    if (ctx.TypePrefix == "SYB")
        return std::vector<std::string>{c(1),           c(2),        c(5),     c(6), c(4),
                                        ctx.TypePrefix, ctx.OpenDsn, "Config", "",   ""};
    if (StrToIntDef(ctx.ServerVersion, 0) > 20000)
        return std::vector<std::string>{c(1),        "0",      c(5), c(6), c(4), ctx.TypePrefix,
                                        ctx.OpenDsn, "Config", "",   "",   c(7)};
    return std::vector<std::string>{c(1),        "0",      c(3), c(4), c(2), ctx.TypePrefix,
                                    ctx.OpenDsn, "Config", "",   "",   c(7)};
}

std::vector<std::string> RequestBlock(const std::string& action, const ExplorerContext& ctx) {
    std::vector<std::string> block = {action,         ctx.ObjectName, ctx.ObjectOwner,  ctx.ParentName,
                                      ctx.TypePrefix, ctx.OpenDsn,    ctx.DatabaseName, "",
                                      ctx.ObjectKind, ctx.Login,      ctx.ServerVersion};
    for (std::string& field : block) field = PopupRecordField(field);
    return block;
}

// ---------------------------------------------------------------- construction

ExplorerCore::ExplorerCore(ExplorerTree& tree, ExplorerServices services)
    : tree_(tree), services_(std::move(services)) {
    grid_.SetDefaultColWidth(48);
    grid_.SetDefaultRowHeight(20);
}

ExplorerCore::~ExplorerCore() = default;

DbeResultList& ExplorerCore::ResultList(int index) {
    if (index < 0 || index >= kResultListCount) {
        spare_.Clear();
        return spare_;
    }
    return results_[index];
}

std::string ExplorerCore::ImageKey(int index) const {
    return index >= 0 && index < static_cast<int>(images_.size()) ? images_[index] : std::string();
}

std::string ExplorerCore::InInstallDir(const std::string& name) const {
    if (services_.installDir.empty()) return name;
    return (fs::path(services_.installDir) / name).string();
}

std::string ExplorerCore::Cell(int col, int row) const { return grid_.Cells(col, row); }

std::string ExplorerCore::Now() const { return DateTimeToStr(::Now()); }

void ExplorerCore::Changed() {
    if (view_) view_->StateChanged();
}

// ---------------------------------------------------------------- log and busy indicator

void ExplorerCore::Log(const std::string& line) { REMsg.Add(MaskSecrets(line)); }

void ExplorerCore::LogDbeError(const std::string& text) {
    if (Trim(text).empty()) return;
    std::vector<std::string> lines = SplitTextLines(text);
    for (size_t i = 0; i < lines.size(); ++i) Log(i == 0 ? "Error:" + Now() + ": " + lines[i] : lines[i]);
}

void ExplorerCore::Trace(const std::string& line) {
    if (services_.data && services_.data->DebugOn()) Log(line);
}

void ExplorerCore::DbeEnableDisable(const std::string& mode) {
    if (mode == "E") {
        busy_ = true;
        if (view_) view_->BusyChanged(true);
        Pump();
        return;
    }
    busy_ = false;
    Panel1Enabled = true;
    rowFields_.Clear();
    results_[0].Clear();
    if (view_) view_->BusyChanged(false);
    Pump();
}

// ---------------------------------------------------------------- waits

void ExplorerCore::Pump() {
    if (services_.pump) services_.pump();
}

void ExplorerCore::BeginWait() {
    if (waitDepth_++ == 0) {
        cancelRequested_ = false;
        cancelOffered_ = false;
        waitStart_ = std::chrono::steady_clock::now();
        if (view_) view_->WaitChanged(true);
    }
}

void ExplorerCore::EndWait() {
    if (--waitDepth_ == 0 && view_) view_->WaitChanged(false);
}

void ExplorerCore::OfferCancelWhenDue() {
    if (!cancelOffered_ && std::chrono::steady_clock::now() - waitStart_ >= std::chrono::seconds(1)) {
        cancelOffered_ = true;
        if (view_) view_->OfferCancel();
    }
}

ExplorerCore::WaitEnd ExplorerCore::WaitUntil(const std::function<bool()>& done,
                                              std::chrono::milliseconds limit,
                                              const std::function<void()>& onCancel) {
    BeginWait();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto cancelAt = start;
    bool cancelSent = false;
    WaitEnd end = WaitEnd::Done;
    bool stopped = false;
    auto step = [&] {
        if (services_.stopping && services_.stopping()) {
            stopped = true;
            return true;
        }
        if (done()) {
            end = cancelSent ? WaitEnd::Cancelled : WaitEnd::Done;
            return true;
        }
        if (cancelRequested_ && !cancelSent) {
            if (!onCancel) {
                end = WaitEnd::Cancelled;
                return true;
            }
            onCancel();
            cancelSent = true;
            cancelAt = Clock::now();
        }
        // A server that never answers the cancel must not hold the explorer for ever.
        if (cancelSent && Clock::now() - cancelAt >= services_.cancelGrace) {
            end = WaitEnd::Abandoned;
            return true;
        }
        if (!cancelSent && limit.count() > 0 && Clock::now() - start >= limit) {
            end = WaitEnd::TimedOut;
            return true;
        }
        OfferCancelWhenDue();
        return false;
    };
    if (services_.wait) {
        if (!services_.wait(step)) stopped = true;
    } else {
        while (!step()) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (stopped) {
        // The window or the workbench closes: nothing more is waited for.
        if (onCancel && !cancelSent) onCancel();
        end = onCancel ? WaitEnd::Abandoned : WaitEnd::Cancelled;
    }
    EndWait();
    return end;
}

bool ExplorerCore::WaitSwitchDone() {
    TFData* d = services_.data;
    if (!d) return false;
    const WaitEnd end = WaitUntil([d] { return d->SwitchStateSlot == "Y"; }, services_.switchTimeout);
    ctx_.Role = d->RoleSlot;
    if (end == WaitEnd::Done) return true;
    Log("Error: " + Now() + ": " +
        (end == WaitEnd::Cancelled ? "the wait for the data source switch was cancelled"
                                   : "the main window did not finish the data source "
                                     "switch in time"));
    return false;
}

// ---------------------------------------------------------------- ODBC runner

namespace {

class DbeOdbcSink : public OdbcSink {
  public:
    explicit DbeOdbcSink(bool titled) : titled_(titled) {}
    void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
        sets.push_back(DbeResultSet{columns, titled_, {}});
    }
    bool Row(const OdbcRow& row) override {
        sets.back().rows.push_back(row);
        return true;
    }
    void Message(const Diagnostic& message) override { messages.push_back(message); }
    void Error(const Diagnostic& error) override { errors.push_back(error); }

    std::vector<DbeResultSet> sets;
    std::vector<Diagnostic> messages;
    std::vector<Diagnostic> errors;

  private:
    bool titled_;
};

struct OdbcOutcome {
    bool connected = false;
    std::vector<Diagnostic> connectErrors;
    Status status;
    bool cancelled = false;
    std::vector<Diagnostic> runErrors;
    std::string linkLost;  // what did not run after the link was lost
};

}  // namespace

void ExplorerCore::BeginDbQuery() {
    sqlBuffer_.Clear();
    marks_.RunInDatabase = 1;
}

void ExplorerCore::ResetRunOptions() {
    marks_.ColumnTitleMode = 1;
    marks_.KeepBlankLines = 0;
    marks_.RunInDatabase = 0;
    marks_.TrimSplitFields = 1;
    sqlBuffer_.Clear();
}

void ExplorerCore::RunDbeOdbcQuery(const std::string& database, int list) {
    lastRunFailed_ = false;
    if (sqlBuffer_.Empty()) return RunOdbcInto(database, list);
    RunOdbcInto(database, list);
    lastRunFailed_ = marks_.RunState == 1;
}

void ExplorerCore::OpenOCQry(const std::string& database, int list) {
    lastRunFailed_ = false;
    RunClientInto(database, list);
    lastRunFailed_ = marks_.RunState == 1;
}

void ExplorerCore::RunOdbcInto(const std::string& database, int list) {
    std::string sql;
    for (int i = 0; i < sqlBuffer_.Count(); ++i) sql += (i ? "\r\n" : "") + sqlBuffer_[i];
    if (sqlBuffer_.Empty()) return;
    marks_.RunState = 0;
    DbeResultList& target = ResultList(list);
    target.Clear();
    TFData* d = services_.data;
    if (ctx_.DbmsName != "REPSYBASE" && d) {
        // The session's server where its client entry says it is now, as the object window and the
        // agent reach it: a connect made before the entry moved does not keep the old address.
        const SessionCopy now = LoadSessionParams(*d, d->WindowKeySlot);
        if (!now.AddressRefusal.empty()) {
            marks_.RunState = 1;
            Log("Error: " + Now() + ": Error-dbe1 " + now.AddressRefusal);
            ResetRunOptions();
            return;
        }
        ctx_.ConnString = now.ConnStr;
    }
    const std::string conn =
        DbeConnectionString(ctx_.ConnString, marks_.RunInDatabase == 1, ctx_.DatabaseName, database);
    Trace("dbe-odbc " + conn + "=>" + sql);
    DbeEnableDisable("E");

    const int loginTimeout = d ? d->LoginTimeout : 0;
    auto sink = std::make_shared<DbeOdbcSink>(marks_.ColumnTitleMode == 1);
    auto outcome = std::make_shared<OdbcOutcome>();
    auto cancel = std::make_shared<OdbcCancel>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const std::vector<std::string> statements = DbeOdbcStatements(ctx_.TypePrefix, sqlBuffer_.Lines());
    // The worker owns all it touches, so a run abandoned after a cancel may end whenever it does.
    std::thread worker([sink, outcome, cancel, finished, conn, loginTimeout, statements] {
        OdbcConnection connection;
        const Status connected = connection.Connect(conn, loginTimeout);
        if (!connected) {
            outcome->connectErrors = connection.diagnostics();
            if (outcome->connectErrors.empty())
                outcome->connectErrors.push_back({"", 0, connected.message()});
        } else {
            outcome->connected = true;
            for (const Diagnostic& m : connection.messages()) sink->Message(m);
            OdbcRunOptions options;
            options.continueAfterError = true;
            std::vector<ScriptBatch> batches;
            for (const std::string& statement : statements)
                batches.push_back(ScriptBatch{{statement}, 1, 0});
            BatchRunHooks hooks;
            hooks.ran = [&](const OdbcRunResult& r) {
                if (outcome->status.ok()) outcome->status = r.status;
                outcome->runErrors.insert(outcome->runErrors.end(), r.diagnostics.begin(),
                                          r.diagnostics.end());
            };
            // A SQLite query's REAL values whole, as the SQL window shows them.
            hooks.execute = [&](const std::string& text) {
                return ExecuteExact(connection, text, *sink, cancel.get(), options);
            };
            // A lost link ends the run with one line, not a failure for every later statement.
            const BatchRunEnd end =
                RunScriptBatches(connection, batches, *sink, cancel.get(), options, hooks);
            outcome->cancelled = end.cancelled;
            outcome->linkLost = LinkLostLine(end, batches);
        }
        *finished = true;
    });
    const WaitEnd end = WaitUntil([&] { return finished->load(); }, std::chrono::milliseconds(0),
                                  [&] { SendOdbcCancel(cancel); });
    if (end == WaitEnd::Abandoned) {
        worker.detach();
        marks_.RunState = 1;
        Log("Error: " + Now() +
            ": Error-dbe2 the server did not answer the cancel; the run was abandoned "
            "with its connection");
        DbeEnableDisable("D");
        ResetRunOptions();
        return;
    }
    worker.join();

    Trace("dbe-odbc server connection");
    if (!outcome->connected) {
        marks_.RunState = 1;
        for (const Diagnostic& diag : outcome->connectErrors) {
            std::string text = StripDriverPrefix(diag.message);
            if (Trim(text).empty()) continue;
            if (LowerCase(text).find(" not open") != std::string::npos)
                text += ", please check login / password or server may be down";
            Log("Error: " + Now() + ": Error-dbe1 " + text);
        }
        DbeEnableDisable("D");
    } else {
        for (const Diagnostic& m : sink->messages) {
            const std::string text = StripDriverPrefix(m.message);
            if (!Trim(text).empty()) Log("Info: " + text);
        }
        // Every failing statement of the batch is logged; the results of the others are kept.
        std::vector<Diagnostic> errors = sink->errors;
        if (errors.empty() && !outcome->status.ok()) errors = outcome->runErrors;
        if (errors.empty() && !outcome->status.ok()) errors.push_back({"", 0, outcome->status.message()});
        if (outcome->cancelled) errors.push_back({"", 0, "The run was cancelled."});
        // One lost link is one error: the driver's message that reported it says what did not run.
        if (!outcome->linkLost.empty()) {
            if (errors.empty()) errors.push_back({"", 0, ""});
            errors.back().message = WithLinkLostLine(errors.back().message, outcome->linkLost);
        }
        for (const Diagnostic& e : errors) {
            marks_.RunState = 1;
            Log("Error: " + Now() + ": Error-dbe2 " + StripDriverPrefix(e.message));
        }
        if (list >= 0 && list < kResultListCount) target.sets = std::move(sink->sets);
    }
    Trace("dbe-odbc sql statement ");
    ResetRunOptions();
    Trace("dbe-odbc end ");
}

// ---------------------------------------------------------------- client runner

void ExplorerCore::RunClientInto(const std::string& database, int list) {
    Trace("OpenOCQry " + ctx_.DbmsName);
    marks_.RunState = 0;
    DbeResultList& target = ResultList(list);
    target.Clear();
    DbeEnableDisable("E");
    TFData* d = services_.data;

    DbeClientInput in;
    in.dbmsName = ctx_.DbmsName;
    in.titleMode = marks_.ColumnTitleMode;
    in.database = database;
    in.buffer = sqlBuffer_.Lines();
    if (d) {
        in.isql = d->IsqlSlot;
        in.osql = d->OsqlSlot;
        in.sqlplus = d->SqlPlusSlot;
    }
    in.login = ctx_.Login;
    in.password = ctx_.Password;
    in.server = ctx_.ServerName;
    in.rssdLogin = ctx_.RssdLogin;
    in.rssdPassword = ctx_.RssdPassword;
    in.rssdServer = ctx_.RssdServer;
    in.serverVersion = StrToIntDef(ctx_.ServerVersion, 0);
    in.scriptFile = ctx_.ScriptFile;
    in.outputFile = ctx_.ScriptOutputFile;

    const std::vector<std::string> script = DbeClientScript(in);
    sqlBuffer_.Clear();
    for (const std::string& l : script) sqlBuffer_.Add(l);
    std::optional<ClientInvocation> invocation = DbeClientInvocation(in);
    if (!invocation) invocation = ClientCommandLine;
    if (!invocation) {
        marks_.RunState = 1;
        Log("Error: " + Now() + ": no client command for " + ctx_.DbmsName);
        DbeEnableDisable("D");
        return;
    }
    if (in.titleMode != 3) ctx_.ClientCommand = invocation->program;
    const Status written = WriteTextLines(InInstallDir(in.scriptFile), script, kSecretFileMode);
    Trace("OpenOCQry-1 " + CommandLineText(*invocation));
    ClientRunResult run;
    if (!written.ok()) {
        run.status = Status::Error("Unable to Execute: " + CommandLineText(*invocation) +
                                   ", Error: " + written.message());
    } else {
        // The client runs on a worker that owns what it uses; the explorer waits for it as for an
        // ODBC run, so its close and the workbench's close find the wait where they can end it.
        auto stop = std::make_shared<std::atomic<bool>>(false);
        auto finished = std::make_shared<std::atomic<bool>>(false);
        auto result = std::make_shared<ClientRunResult>();
        ClientRunOptions options;
        options.workDir = services_.installDir;
        if (const std::optional<ClientKind> kind = ClientKindOfGroup(in.dbmsName)) {
            options.server = in.titleMode == 2 ? in.rssdServer : in.server;
            options.serverKind = in.titleMode == 2 ? ClientKind::Sybase : *kind;
        }
        std::thread worker(
            [stop, finished, result, options, inv = *invocation, out = in.outputFile]() mutable {
                options.cancel = stop.get();
                *result = RunClientCommand(inv, options, out);
                *finished = true;
            });
        // The runner ends the client on the stop and kills it soon after.
        const WaitEnd end = WaitUntil([&] { return finished->load(); }, std::chrono::milliseconds(0),
                                      [&] { *stop = true; });
        if (end == WaitEnd::Abandoned) {
            worker.detach();
            run.status =
                Status::Error("The client did not end after the cancel: " + CommandLineText(*invocation));
        } else {
            worker.join();
            run = std::move(*result);
        }
    }
    if (ClientRunFailed(run)) {
        // A client that cannot start, never ends, writes nothing or fails by itself is a failed run.
        marks_.RunState = 1;
        AppDialogs().ShowMessage(MaskSecrets(ClientFailureText(run), {ctx_.Password, ctx_.RssdPassword}));
        DbeEnableDisable("D");
        return;
    }
    Trace("OpenOCQry read output ");
    std::vector<std::string> raw;
    if (!ReadTextLines(InInstallDir(in.outputFile), raw).ok()) {
        marks_.RunState = 1;
        DbeEnableDisable("D");
        return;
    }
    const DbeClientOutput out = FilterDbeClientOutput(
        raw, ctx_.DbmsName, marks_.KeepBlankLines == 1, ctx_.ListKind != "UserMessages",
        invocation->program == in.isql && DbeHeadingsLeftIn(in));
    if (list >= 0 && list < kResultListCount) target.lines = out.lines;
    for (const std::string& e : out.errorLines) {
        marks_.RunState = 1;
        AppDialogs().ShowMessage(MaskSecrets("Error:" + UpperCase(e)));
    }
    if (marks_.RunState == 1) {
        std::string text;
        for (size_t i = 0; i < out.lines.size(); ++i) text += (i ? "\n" : "") + out.lines[i];
        LogDbeError(text);
        DbeEnableDisable("D");
        return;
    }
    marks_.ColumnTitleMode = 1;
    marks_.KeepBlankLines = 0;
    Trace("OpenOCQry end");
}

// ---------------------------------------------------------------- grid

std::string ExplorerCore::ListIdentity() const {
    std::string id;
    // What the lister knows when it fills the grid (the folder's code comes after it).
    for (const std::string* part : {&ctx_.DbmsName, &ctx_.DsnName, &ctx_.DatabaseName, &ctx_.ListKind,
                                    &ctx_.NodeText, &ctx_.ParentText, &ctx_.OwnerFilter})
        id += *part + '\n';
    return id;
}

std::pair<std::string, std::string> ExplorerCore::RowName(int row) const {
    return {GridCellTrim(ctx_.Columns.name, row), ctx_.Columns.owner > 0 ? GridCellTrim(ctx_.Columns.owner, row) : ""};
}

ExplorerCore::KeptPicks ExplorerCore::TakePicks() const {
    KeptPicks picks;
    picks.sameList = !filledList_.empty() && filledList_ == ListIdentity();
    if (!picks.sameList) return picks;
    if (ObjectRowChosen()) picks.current = RowName(ctx_.GridRow);
    for (int row : Cells.Rows())
        if (row > 0 && row < grid_.RowCount()) picks.selected.push_back(RowName(row));
    return picks;
}

void ExplorerCore::RestorePicks(const KeptPicks& picks) {
    filledList_ = ListIdentity();
    std::map<std::pair<std::string, std::string>, int> rows;  // -1: named by more than one row
    if (picks.current || !picks.selected.empty()) {
        for (int r = 1; r < grid_.RowCount(); ++r) {
            auto [at, fresh] = rows.emplace(RowName(r), r);
            if (!fresh) at->second = -1;
        }
    }
    auto rowOf = [&](const std::pair<std::string, std::string>& name) {
        const auto at = rows.find(name);
        return at == rows.end() ? -1 : at->second;
    };
    Cells.ClearCells();
    for (const auto& name : picks.selected)
        if (const int r = rowOf(name); r > 0) Cells.AddSelectionCells(1, r, std::max(1, grid_.ColCount() - 1), r);
    const int current = picks.current ? rowOf(*picks.current) : -1;
    ctx_.ActionRow = 0;
    if (current > 0) {
        ctx_.GridRow = current;
        ctx_.TypeAheadRow = current;
        SortState.SelectedRow = current;
        if (view_) view_->FocusGridCell(std::max(ctx_.GridCol, 1), current);
    } else if (ctx_.GridRow != 0) {
        ctx_.GridRow = 0;
        ctx_.TypeAheadRow = 0;
        SortState.SelectedRow = 0;
        if (view_) view_->ClearGridPick();
    }
}

void ExplorerCore::FillResultGrid() {
    explorer::GridFillOptions o{ctx_.ListKind, ctx_.TypePrefix, ctx_.NodeText, GridFontSize};
    const KeptPicks picks = TakePicks();
    const explorer::GridFillResult r = explorer::FillResultGrid(grid_, ListRows(results_[0]), o);
    RestorePicks(picks);
    marks_.RunState = 0;
    marks_.TrimSplitFields = 0;
    if (r.labelChanged) SetCountLabel(r.countLabel);
    if (Pane != ExplorerPane::Memo) Pane = ExplorerPane::Grid;
    Changed();
}

void ExplorerCore::FillListGrid(const std::vector<std::vector<std::string>>& rows,
                                const explorer::GridFillOptions& options) {
    const KeptPicks picks = TakePicks();
    explorer::FillResultGrid(grid_, rows, options);
    RestorePicks(picks);
}

void ExplorerCore::FillClientResultGrid() {
    explorer::GridFillOptions o{ctx_.ListKind, ctx_.TypePrefix, ctx_.NodeText, GridFontSize};
    const KeptPicks picks = TakePicks();
    const explorer::GridFillResult r =
        explorer::FillResultGrid(grid_, explorer::ClientLineRows(results_[0].lines), o);
    RestorePicks(picks);
    marks_.RunState = 0;
    marks_.TrimSplitFields = 0;
    if (r.labelChanged) SetCountLabel(r.countLabel);
    if (Pane != ExplorerPane::Memo) Pane = ExplorerPane::Grid;
    if (ClientGridLayoutHook) ClientGridLayoutHook(*this);
    Changed();
}

void ExplorerCore::SetCountLabel(const std::string& caption) {
    // The list's run failed: the empty grid is no count.
    countLabel_ = lastRunFailed_ ? std::string(kListRunFailed) : caption;
    Changed();
}

// ---------------------------------------------------------------- tree helpers

void ExplorerCore::ClearNodeChildren(TreeNode node) {
    if (marks_.RefreshMode == 1 || !node || tree_.ChildCount(node) == 0) return;
    tree_.DeleteChildren(node);
}

TreeNode ExplorerCore::AddNode(TreeNode parent, const std::string& text, const std::string& image,
                               const std::string& placeholder) {
    int index = -1;
    if (!image.empty()) {
        index = marks_.ImageCounter++;
        if (static_cast<int>(images_.size()) <= index) images_.resize(index + 1);
        images_[index] = image;
    }
    TreeNode node = tree_.AddChild(parent, text, index);
    if (!placeholder.empty()) tree_.AddChild(node, placeholder, -1);
    return node;
}

void ExplorerCore::AddFolders(TreeNode node, const std::vector<FolderEntry>& folders,
                              const std::string& placeholder) {
    for (const FolderEntry& f : folders) AddNode(node, f.text, f.image, placeholder);
}

// ---------------------------------------------------------------- start-up and events

void ExplorerCore::BuildRootsFromDataSources() {
    tree_.Clear();
    std::vector<std::string> groups;
    if (services_.params) {
        const StringList& src = services_.params->MDataSrc;
        for (int i = 0; i < src.Count(); i += kDataSourceEntryLines) {
            const std::string group = src.LineOrEmpty(i + 8);
            if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
        }
    }
    std::sort(groups.begin(), groups.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    for (const std::string& g : groups)
        if (IsRootGroup(g)) AddNode(nullptr, g, RootImage(g), kDonePlaceholder);
    Pane = ExplorerPane::Picture;
    Changed();
}

void ExplorerCore::RebuildRootsFromList() {
    marks_.RebuildRequest = 9;
    tree_.Clear();
    std::vector<std::string> groups;
    if (services_.params) {
        StringList fields;
        for (const std::string& line : services_.params->LBDSN) {
            fields.SetCommaText(line);
            const std::string kind = fields.LineOrEmpty(2);
            if (services_.params->MModule.IndexOf(kind) < 0) continue;
            if (std::find(groups.begin(), groups.end(), kind) == groups.end()) groups.push_back(kind);
        }
    }
    std::sort(groups.begin(), groups.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    for (const std::string& g : groups)
        AddNode(nullptr, g, IsRootGroup(g) ? RootImage(g) : "Srvrgrps", kDonePlaceholder);
    Changed();
}

void ExplorerCore::FormActivate() {
    if (services_.params) {
        StringList& misc = services_.params->MMisc;
        // Only the data-source notice is ours; the password prompt's request and other texts stay.
        if (misc.Count() > 0 && misc[0] == "redsn91.txt") {
            marks_.RebuildRequest = 99;
            misc.Delete(0);
        }
    }
    if (marks_.RebuildRequest == 99) RebuildRootsFromList();
}

void ExplorerCore::DBETV1Click() {
    marks_.RebuildRequest = 99;
    if (menus_.Caption("DBETV1") == "OrderByDSN") {
        menus_.SetCaption("DBETV1", "OrderByEnv");
        marks_.OrderByEnv = 0;
    } else {
        menus_.SetCaption("DBETV1", "OrderByDSN");
        marks_.OrderByEnv = 1;
    }
    FormActivate();
}

void ExplorerCore::SBHelpClick() {
    if (!services_.data) return;
    StringList scratch;
    const Status s = RequestHelpTopic(*services_.data, scratch, services_.installDir, "DBMS", "DBExplore");
    if (!s.ok()) Log("Error: " + Now() + ": " + s.message());
}

void ExplorerCore::SBCustomizeClick() {
    if (services_.data) services_.data->CommandSlot.Post("ShowDBECustomize");
}

bool ExplorerCore::HandOff(const std::string& file, const std::vector<std::string>& lines,
                           const std::string& word) {
    const std::string path = InInstallDir(file);
    // The reader deletes the file when it takes it; a second request waits for that, so neither is
    // lost nor done twice.
    if (FileExists(path)) {
        const WaitEnd end = WaitUntil([&] { return !FileExists(path); }, services_.handOffTimeout);
        if (end != WaitEnd::Done) {
            Log("Error: " + Now() + ": the previous request " + file +
                " has not been taken; nothing was sent");
            return false;
        }
    }
    const Status s = WriteFileAtomic(path, JoinCrLf(lines), kSecretFileMode);
    if (!s.ok()) {
        Log("Error: " + Now() + ": " + s.message());
        return false;
    }
    if (services_.data) services_.data->CommandSlot.Post(word);
    return true;
}
