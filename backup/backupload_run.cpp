// The backup window's runs: the client steps, Run, the final run on its worker and the monitor's
// ticks (Timer25), the end of a run with its logs and history line.
#include <chrono>

#include "backup/backupload.h"
#include "backup/backupload_parts.h"
#include "common/client/clientrunner.h"
#include "common/install/installfiles.h"
#include "common/session/clientlogin.h"
#include "common/sqltext/dumpstatement.h"
#include "common/text/fields.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/ui/uicall.h"

using namespace backupui;

namespace {

// The close and Cancel question names what a stop costs.
constexpr const char* kRunWhat = "The run (a load stopped half-way leaves the database unusable)";

}  // namespace

void TFBackupLoad::FillFromClient(DropDownComboBox* box, const std::vector<std::string>& query) {
    std::string refusal;
    RunGuard guard = TryBeginRun(
        "The list",
        [this] {
            if (stepCancel_) *stepCancel_ = true;
        },
        &refusal);
    if (!guard) return Message(refusal);
    QPointer<DropDownComboBox> alive(box);
    const std::optional<ClientRunResult> r = RunStep(query, guard);
    if (!r || !alive) return;
    if (!StepOk(r, "The list")) return;
    QSignalBlocker block(box);
    const QString typed = box->currentText();
    box->clear();
    for (const auto& row : Rows(*r))
        if (!row.empty() && !row[0].empty()) box->addItem(Q(row[0]));
    box->setEditText(typed);
}

std::optional<ClientScriptRequest> TFBackupLoad::StepRequest(
    const std::vector<std::string>& statements) const {
    if (!FData) return std::nullopt;
    const std::optional<ClientLogin> login = SessionClientLogin(Session(), *FData);
    if (!login) return std::nullopt;
    ClientScriptRequest req;
    req.login = *login;
    req.statements = statements;
    req.scriptFile = WorkSqlFile();
    req.outputFile = WorkOutFile();
    req.separator = "~";
    req.framing = BackupFraming(login->kind, WorkOutFile(), quotedIdentifier_);
    req.filter = BackupFilter(login->kind);
    return req;
}

std::optional<ClientRunResult> TFBackupLoad::RunStep(const std::vector<std::string>& statements,
                                                     RunGuard& guard) {
    const std::optional<ClientScriptRequest> req = StepRequest(statements);
    if (!req) return std::nullopt;
    const std::string dir = Dir();
    return RunWork(
        [req = *req, dir](const std::atomic<bool>* cancel) {
            ClientRunOptions options;
            options.workDir = dir;
            options.cancel = cancel;
            return RunClientScript(req, options);
        },
        guard);
}

std::optional<ClientRunResult> TFBackupLoad::RunWork(const FinalWork& work, RunGuard& guard) {
    if (guard.Cancelled()) return std::nullopt;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    stepCancel_ = cancel;
    struct State {
        std::atomic<bool> done{false};
        ClientRunResult result;
    };
    auto state = std::make_shared<State>();
    StartWorkerThread([state, cancel, work]() {
        state->result = work(cancel.get());
        state->done = true;
    });
    const RunWaitEnd end = WaitWhileRunning(
        guard, [state] { return state->done.load(); }, std::chrono::milliseconds(0));
    if (end == RunWaitEnd::WindowGone) return std::nullopt;
    stepCancel_.reset();
    if (end != RunWaitEnd::Done) return std::nullopt;
    return state->result;
}

std::optional<ClientRunResult> TFBackupLoad::RequiredStep(const std::vector<std::string>& sql,
                                                          const std::string& what, RunGuard& guard) {
    QPointer<TFBackupLoad> self(this);
    std::optional<ClientRunResult> r = RunStep(sql, guard);
    if (!self) return std::nullopt;
    if (!r) {
        SetStatus(0, "Process Stopped");
        return std::nullopt;
    }
    if (!StepOk(r, what)) {
        SetStatus(0, "Process Failed");
        return std::nullopt;
    }
    return r;
}

bool TFBackupLoad::StepOk(const std::optional<ClientRunResult>& r, const std::string& what) {
    if (!r) return false;
    std::string why;
    if (!r->status.ok())
        why = r->status.message();
    else if (r->error) {
        for (const std::string& l : r->errorLines) why += (why.empty() ? "" : "\n") + l;
    }
    if (why.empty()) return true;
    StepFailed(what, why);
    return false;
}

void TFBackupLoad::StepFailed(const std::string& what, const std::string& why) {
    Log(Mask(DateTimeToStr(Now()) + "->" + what + " failed: " + why));
    Message(what + " failed:\n" + why);
}

bool TFBackupLoad::DatabaseCheck(const std::string& database, const std::string& kind, int version,
                                 const std::string& op, RunGuard& guard) {
    QPointer<TFBackupLoad> self(this);
    const std::optional<ClientRunResult> r =
        RequiredStep(DatabaseCheckQuery(database, kind, version, op), "The database check", guard);
    if (!r || !self) return false;
    for (const auto& row : Rows(*r))
        if (!row.empty() && Trim(row[0]) == "1") return true;
    StepFailed("The database check", "the server " + Session().Server + " lists no database " + database);
    SetStatus(0, "Process Failed");
    return false;
}

bool TFBackupLoad::KillSessions(const std::vector<std::string>& kills, RunGuard& guard) {
    QPointer<TFBackupLoad> self(this);
    AddGridRow("Killing Sessions...");
    SetStatus(2, "Killing Sessions...");
    const std::optional<ClientRunResult> r = RunStep(kills, guard);
    if (!self) return false;
    if (!r) {
        SetStatus(0, "Process Stopped");
        return false;
    }
    // A session that logged out before its kill is no failure; a refused kill leaves it on.
    const std::vector<std::string> failures = KillFailures(*r);
    if (!failures.empty()) {
        std::string why;
        for (const std::string& f : failures) why += (why.empty() ? "" : "\n") + f;
        StepFailed("The session kill", why);
        SetStatus(0, "Process Failed");
        return false;
    }
    SetStatus(2, "");
    return true;
}

std::vector<std::vector<std::string>> TFBackupLoad::Rows(const ClientRunResult& r) const {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : r.lines) rows.push_back(SplitFields(line, "~"));
    return rows;
}

std::optional<std::string> TFBackupLoad::RunTarget(const std::string& kind, const std::string& box,
                                                   const std::vector<std::string>& composed, bool import) {
    const std::string field = kind == "ORA" ? "user" : "database";
    std::string target;
    Status st = CheckBackupName(field, box, kind);
    if (st)
        st = kind == "ORA" ? RunOracleUser(composed, import, box, target)
                           : RunDatabase(composed, kind, box, target);
    if (st) st = CheckBackupName(field, target, kind);
    if (st) return target;
    SetStatus(0, "Process Failed");
    Message(st.message());
    return std::nullopt;
}

void TFBackupLoad::SBRunClick() {
    if (panelCode_.empty()) return;
    std::string refusal;
    RunGuard guard = TryBeginRun(
        kRunWhat,
        [this] {
            if (stepCancel_) *stepCancel_ = true;
            if (final_) final_->stop = true;
        },
        &refusal);
    if (!guard) return Message(refusal);
    if (panelCode_ == "M" && RBFLOnly->isChecked())
        return Message(
            "A file list is not a statement: choose an operation and pick the definition to run.");
    ReloadSession();
    const std::string nowKind = Session().TypeCode;
    if (!loaded_ || nowKind != serverKind_ || loaded_->srvrname != Session().Server) {
        const std::string def = loaded_ ? loaded_->srvrname + " (" + serverKind_ + ")" : "none";
        Message("The definition belongs to server " + def + ", but this window's session is now on " +
                Session().Server + " (" + nowKind + "): Run refused.");
        return;
    }
    // The run's log is a file of the install directory named after the definition.
    std::string logFile;
    if (Status named = DefinitionLogFile(loaded_->name, ".log", logFile); !named.ok())
        return Message(named.message());
    runStart_ = NowSeconds();
    quotedIdentifier_ = false;
    DeleteFileIfExists(InDir(WorkOutFile()));
    gridRowBase_ = 0;
    shownLines_ = 0;
    monitorState_ = 0;
    runLog_.clear();
    progressLines_.clear();
    toolErrors_ = ErrorLineCollector{};
    ShowGrid(true);
    SBRun->setEnabled(false);
    SBModify->setEnabled(false);
    SBDelete->setEnabled(false);
    StringGrid& g = SG1->Grid();
    g.Clear();
    g.SetColCount(2);
    g.SetRowCount(2);
    g.SetRows(0, {"Sr#", "Output"});
    SG1->setColumnWidth(1, 600);
    runName_ = loaded_->name;
    runOperation_ = operationCode_;
    QPointer<TFBackupLoad> self(this);
    if (serverKind_ == "SYB")
        RunAse(guard);
    else if (serverKind_ == "SQL")
        RunMss(guard);
    else if (serverKind_ == "ORA")
        RunOracle(guard);
    else
        Message("Runs of this server kind are not built yet.");
    if (!self) return;
    if (monitorState_ != 1) SBRun->setEnabled(true);
}

void TFBackupLoad::StartClientRun(const std::vector<std::string>& lines, RunGuard&& guard) {
    const std::optional<ClientScriptRequest> request = StepRequest(lines);
    if (!request) return;
    const std::string dir = Dir();
    FinalWork work = [req = *request, dir](const std::atomic<bool>* stop) {
        ClientRunOptions options;
        options.workDir = dir;
        // A dump can take hours: no bound.
        options.timeout = std::chrono::milliseconds(0);
        options.cancel = stop;
        return RunClientScript(req, options);
    };
    // The log keeps the client's command line as run (its password goes on standard input).
    StartFinalRun(lines, std::move(guard), work, request->login.program,
                  request->login.kind == ClientKind::SqlServer
                      ? CommandLineText(ClientScriptInvocation(*request))
                      : std::string());
}

void TFBackupLoad::StartFinalRun(const std::vector<std::string>& lines, RunGuard&& guard, FinalWork work,
                                 const std::string& tool, const std::string& commandLine) {
    sentLines_ = lines;
    const std::string logName = SafeFileComponent(runName_);
    if (!logName.empty()) {
        std::vector<std::string> masked;
        for (const std::string& l : lines) masked.push_back(Mask(l));
        if (!commandLine.empty()) masked.push_back(Mask(commandLine));
        WriteTextLines(InDir(logName + ".log9"), masked);
    }
    auto state = std::make_shared<FinalRun>();
    state->receiver = receiver_;
    state->tool = tool;
    final_ = state;
    runGuard_ = std::move(guard);
    runGuard_.OnAbandon([state] {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->receiver = nullptr;
        state->stop = true;
    });
    // The tail must not read the last step's answer before the client replaces it.
    DeleteFileIfExists(InDir(WorkOutFile()));
    tail_.Reset(InDir(WorkOutFile()));
    ProgressBar1->setMaximum(
        static_cast<int>(std::min<long long>(sizeEstimate_ > 0 ? sizeEstimate_ : 100, INT32_MAX)));
    ProgressBar1->setValue(0);
    toolProgress_ = 0;
    monitorState_ = 1;
    Timer25->start();
    StartWorkerThread([this, state, work]() {
        ClientRunResult result = work(&state->stop);
        std::lock_guard<std::mutex> lock(state->mutex);
        state->result = std::move(result);
        state->done = true;
        // `this` is only carried: the call runs while the receiver, a child of the window, exists.
        if (state->receiver)
            PostToUiThread(state->receiver, [this, state] {
                if (state == final_) FinalRunReturned();
            });
    });
}

void TFBackupLoad::FinalRunReturned() {
    // The result is read only after `done` says it is written: Qt's queue alone is no ordering the
    // thread checker can see.
    if (!final_ || monitorState_ != 1 || !final_->done.load()) return;
    const ClientRunResult& r = final_->result;
    const bool killed =
        r.cancelled || final_->stop || r.status.message().find("ended abnormally") != std::string::npos;
    if (killed) {
        std::vector<std::string> rest;
        tail_.Poll(rest, true);
        // What the tool printed before it was stopped is logged as a tick would have logged it.
        ShowToolLines(rest);
        WriteProgressLog();
        if (!ClosePending()) Message("Process Killed.....");
        EndRun("Process Killed.....", false);
    } else if (!r.status.ok()) {
        const std::string tool = final_->tool.substr(final_->tool.find_last_of('/') + 1);
        Log("no output from " + tool + ": " + r.status.message());
        AddGridRow("no output from " + tool);
        Message("no output from " + tool + ":\n" + r.status.message());
        EndRun("Process Failed", false);
    }
    // A normal end is noticed by the next tick.
}

void TFBackupLoad::ShowToolLines(const std::vector<std::string>& lines) {
    const std::optional<ClientKind> kind = ClientKindFromType(serverKind_);
    const std::vector<ErrorRule> rules = BackupErrorRules(kind ? *kind : ClientKind::Sybase);
    for (const std::string& line : lines) {
        Log(line);
        AddGridRow(line);
        ++shownLines_;
        if (const auto kb = AseProgressKb(line, runDatabase_))
            ProgressBar1->setValue(static_cast<int>(std::min<long long>(*kb, ProgressBar1->maximum())));
        if (OracleTableLine(line))
            ProgressBar1->setValue(std::min(++toolProgress_, ProgressBar1->maximum()));
        toolErrors_.Add(line, IsErrorLine(line, rules));
        progressLines_.push_back(std::to_string(shownLines_) + "," + std::to_string(shownLines_));
    }
}

void TFBackupLoad::Timer25Timer() {
    if (monitorState_ != 1 || !final_) return;
    Timer25->stop();
    const long long elapsed = NowSeconds() - runStart_;
    SetStatus(1, "Duration: " + DurationText(elapsed));
    const bool done = final_->done.load();
    std::vector<std::string> lines;
    tail_.Poll(lines, done);
    ShowToolLines(lines);
    if (!lines.empty()) {
        WriteProgressLog();
        SG1->SetTopRow(std::max(1, SG1->Grid().RowCount() - 5));
    }
    if (!done) {
        Timer25->start();
        return;
    }
    const ClientRunResult& r = final_->result;
    if (r.cancelled || final_->stop || !r.status.ok()) {
        FinalRunReturned();
        return;
    }
    std::vector<std::string>& errorLines = toolErrors_.lines;
    for (const std::string& e : r.errorLines)
        if (std::find(errorLines.begin(), errorLines.end(), e) == errorLines.end()) errorLines.push_back(e);
    if (!errorLines.empty()) {
        Log("Errors:");
        for (const std::string& e : errorLines) {
            Log(e);
            if (std::find(lines.begin(), lines.end(), e) == lines.end()) AddGridRow(e);
        }
        Message("The run reported errors:\n" + FirstErrorMessage(errorLines));
        EndRun("Process Failed", true);
        return;
    }
    ProgressBar1->setValue(ProgressBar1->maximum());
    QPointer<TFBackupLoad> self(this);
    if (!FinishLoad(runGuard_)) return;
    if (!self) return;
    EndRun("Process Complete", true);
}

void TFBackupLoad::WriteProgressLog() {
    std::vector<std::string> out;
    for (const std::string& l : sentLines_) out.push_back(Mask(l));
    out.insert(out.end(), progressLines_.begin(), progressLines_.end());
    WriteTextLines(InDir("bnr.log"), out);
}

void TFBackupLoad::EndRun(const std::string& status, bool history) {
    monitorState_ = 2;
    Timer25->stop();
    SetStatus(0, status);
    std::string logFile;
    if (DefinitionLogFile(runName_, ".log", logFile).ok()) {
        std::vector<std::string> masked;
        for (const std::string& l : runLog_) masked.push_back(Mask(l));
        WriteTextLines(InDir(logFile), masked);
    }
    if (history) {
        // The outcome goes with the line: a failed run is never taken for the last good one.
        HistoryEntry e{runOperation_,
                       Session().Server,
                       runName_,
                       runDatabase_,
                       DurationText(NowSeconds() - runStart_),
                       DateTimeToStr(Now()),
                       status};
        if (Status st = AppendHistoryLine(InDir("dlhist.dat"), e); !st) Message(st.message());
    }
    SBRun->setEnabled(true);
    final_.reset();
    runGuard_.Release();
}
