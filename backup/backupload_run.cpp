// The backup window's runs: the client steps, Run walking the definition's plan, the final run on its
// worker and the monitor's ticks (Timer25), the end of a run with its logs and history line.
#include <chrono>

#include "backup/backupload.h"
#include "backup/backupload_parts.h"
#include "backup/backupload_runner.h"
#include "common/client/clientrunner.h"
#include "common/install/installfiles.h"
#include "common/odbc/progressprobe.h"
#include "common/session/clientlogin.h"
#include "common/session/servertype.h"
#include "common/sqltext/dumpprogress.h"
#include "common/sqltext/dumpstatement.h"
#include "common/text/fields.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/ui/dialogs.h"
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
    req.framing = DumpLoadFraming(login->kind, WorkOutFile());
    req.filter = DumpLoadFilter(login->kind);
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
    // Done once the thread is gone, not only its work: nothing of it is left when the step ends.
    StartWorkerThread([state, cancel, work]() { state->result = work(cancel.get()); },
                      [state] { state->done = true; });
    const auto done = [state] { return state->done.load(); };
    const RunWaitEnd end = WaitWhileRunning(guard, done, std::chrono::milliseconds(0));
    if (end == RunWaitEnd::WindowGone) return std::nullopt;
    // A stopped step ends when its worker has: its client is ended at once, so the worker is waited
    // for within the grace and nothing of it (its client, its work files) meets what comes next.
    if (end == RunWaitEnd::Cancelled && !WaitForStoppedRun(done))
        PostPaneLine(GivenUpLine("The step", RunGiveUpGrace()));
    else if (end == RunWaitEnd::Cancelled && state->result.leftOnServer) {
        // A Data Pump job the step started outlives its client: said whether it was stopped too.
        Log(state->result.leftOnServer->said);
        AddGridRow(state->result.leftOnServer->said);
    }
    stepCancel_.reset();
    if (end != RunWaitEnd::Done) return std::nullopt;
    return state->result;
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

std::vector<std::vector<std::string>> TFBackupLoad::Rows(const ClientRunResult& r) const {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : r.lines) rows.push_back(SplitFields(line, "~"));
    return rows;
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
    // Each Run is dated when it starts: a run a minute later writes a file of its own.
    runWhen_ = clock_ ? clock_() : Now();
    suffixValue_ = DateSuffix(loaded_->suffix, runWhen_);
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
    runHistoryKey_ = HistoryTarget(*loaded_);
    QPointer<TFBackupLoad> self(this);
    if (serverKind_ == "SYB" || serverKind_ == "SQL" || serverKind_ == "ORA")
        RunPlan(guard);
    else
        Message("Runs of this server kind are not built yet.");
    if (!self) return;
    if (monitorState_ != 1) SBRun->setEnabled(true);
}

void TFBackupLoad::StartClientRun(const std::vector<std::string>& lines, RunGuard&& guard) {
    const std::optional<ClientLogin> login = FData ? SessionClientLogin(Session(), *FData) : std::nullopt;
    if (!login) return;
    // Framed as every step of the plan: the database delimited as the server reads it.
    const std::optional<ClientScriptRequest> request =
        DumpLoadStepRequest(*login, plan_, lines, WorkSqlFile(), WorkOutFile());
    const std::string dir = Dir();
    // A restore's redo prints nothing, however long: the server says whether it still works.
    const std::string probeSql = ServerProgressSql(plan_.kind, plan_.version),
                      connection = Session().ConnStr;
    FinalWork work = [req = *request, dir, probeSql, connection](const std::atomic<bool>* stop) {
        ClientRunOptions options;
        options.workDir = dir;
        // The runner's bound: a dump still working runs on for hours, a hung client is ended.
        options.cancel = stop;
        const ClientRunBound bound = BoundOf(options);
        const std::unique_ptr<ServerProgressProbe> probe = StartServerProgressProbe(
            connection, probeSql, bound.wholeRun ? std::chrono::milliseconds(0) : bound.limit);
        if (probe) options.activity = probe->Measurer();
        return RunClientScript(req, options);
    };
    // The log keeps the client's command line as run (its password goes on standard input).
    StartFinalRun(lines, std::move(guard), work, request->login.program,
                  request->login.kind == ClientKind::SqlServer
                      ? CommandLineText(ClientScriptInvocation(*request))
                      : std::string());
}

void TFBackupLoad::StartFinalRun(const std::vector<std::string>& lines, RunGuard&& guard, FinalWork work,
                                 const std::string& tool, const std::string& commandLine, bool judged) {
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
    state->judged = judged;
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
        // A Data Pump job outlives its client: whether it was stopped too, or runs on and how to stop it.
        const std::string left = r.leftOnServer ? r.leftOnServer->said : std::string();
        if (!left.empty()) {
            Log(left);
            AddGridRow(left);
        }
        if (!ClosePending()) Message("Process Killed....." + (left.empty() ? "" : "\n" + left));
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
    const std::vector<ErrorRule> rules = DumpLoadErrorRules(kind ? *kind : ClientKind::Sybase);
    for (const std::string& line : lines) {
        Log(line);
        AddGridRow(line);
        ++shownLines_;
        if (const auto kb = AseProgressKb(line, runDatabase_))
            ProgressBar1->setValue(static_cast<int>(std::min<long long>(*kb, ProgressBar1->maximum())));
        if (OracleTableLine(line))
            ProgressBar1->setValue(std::min(++toolProgress_, ProgressBar1->maximum()));
        // A bulk tool's lines are judged by its verdict at the end: its warnings fail nothing.
        toolErrors_.Add(line, !(final_ && final_->judged) && IsErrorLine(line, rules));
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
    // A run the tool says got through with warnings: its file is kept and the warnings said.
    const std::vector<std::string> warnings = r.warnings;
    if (!warnings.empty()) {
        Log("Warnings:");
        for (const std::string& w : warnings) {
            Log(w);
            if (std::find(lines.begin(), lines.end(), w) == lines.end()) AddGridRow(w);
        }
    }
    ProgressBar1->setValue(ProgressBar1->maximum());
    QPointer<TFBackupLoad> self(this);
    if (!FinishLoad(runGuard_)) return;
    if (!self) return;
    EndRun("Process Complete", true);
    // What the walk said on its way (a grant the user could not be given again) is a warning too.
    const std::vector<std::string>& said = walk_.warnings.empty() ? warnings : walk_.warnings;
    if (!said.empty() && !ClosePending()) Message("The run completed with warnings:\n" + said.front());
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
                       runHistoryKey_,
                       DurationText(NowSeconds() - runStart_),
                       DateTimeToStr(Now()),
                       status};
        if (Status st = AppendHistoryLine(InDir("dlhist.dat"), e); !st) Message(st.message());
    }
    SBRun->setEnabled(true);
    final_.reset();
    runGuard_.Release();
}

std::optional<DumpLoadRunPlan> TFBackupLoad::PlanOfPanel() {
    DumpLoadRequest req;
    req.kind = serverKind_;
    req.version = serverKind_ == "ORA" ? OracleVersion() : VersionNumber(Session().Version);
    req.op = operationCode_;
    req.lines = NonBlank(EditLines(RESyntax));
    req.suffix = {loaded_->suffix, suffixValue_};
    req.when = runWhen_;
    if (panelCode_ == "S") {
        req.box = S(CBDatabaseS->currentText());
        req.cmptype = loaded_->cmptype;
        req.cmplevel = loaded_->cmplevel;
        req.online = CBoxOnlineS->isChecked();
        req.keepUsers = CBoxAGUS->isChecked();
    } else if (panelCode_ == "M") {
        req.box = S(CBDatabaseM->currentText());
        req.keepUsers = CBoxAGUM->isChecked();
        req.keepGrants = CBoxGrantM->isChecked();
    } else {
        req.box = S(CBUser->currentText());
        req.op = RBExp->isChecked() ? "E" : "I";
        req.wholeUser = RBAllTbl->isChecked();
    }
    const std::string field = serverKind_ == "ORA" ? "user" : "database";
    DumpLoadRunPlan plan;
    Status st = CheckBackupName(field, req.box, serverKind_);
    if (st) st = PlanDumpLoadRun(req, plan);
    if (st) st = CheckBackupName(field, plan.target, serverKind_);
    if (st) return plan;
    SetStatus(0, "Process Failed");
    Message(st.message());
    return std::nullopt;
}

std::optional<std::vector<std::string>> TFBackupLoad::FilledParameters(const std::vector<std::string>& lines) {
    // The stored lines hold the passwords masked; the parameter file gets them, nothing else does.
    std::vector<std::string> filled;
    if (Status st = FillUseridPasswords(lines, Session().Login, Session().Password, S(EPass->text()), filled);
        !st) {
        Message(st.message());
        return std::nullopt;
    }
    return filled;
}

void TFBackupLoad::RunPlan(RunGuard& guard) {
    std::optional<DumpLoadRunPlan> planned = PlanOfPanel();
    if (!planned) return;
    plan_ = *planned;
    walk_ = WalkState{};
    runDatabase_ = plan_.target;
    const std::string word = serverKind_ == "ORA" ? (plan_.op == "E" ? "Export " : "Import ")
                             : plan_.op == "LD"   ? "LOAD DATABASE "
                             : plan_.op == "DT"   ? "DUMP TRAN "
                             : plan_.op == "LT"   ? "LOAD TRAN "
                                                  : "DUMP DATABASE ";
    SetStatus(0, word);
    // A password missing for the tool is said before anything runs.
    if (serverKind_ == "ORA" && !FilledParameters(plan_.statement)) {
        SetStatus(0, "Process Failed");
        return;
    }
    QPointer<TFBackupLoad> self(this);
    WindowRunner runner(*this, guard, plan_);
    const WalkOutcome out = WalkBeforeLoad(plan_, runner, walk_);
    if (!self) return;
    if (out.end != WalkEnd::Done) return WalkEnded(out);
    SetStatus(2, "");
    // A load dated as the dump it found.
    suffixValue_ = plan_.suffix.value;
    sizeEstimate_ = walk_.sizeEstimate;
    std::vector<std::string> shown = serverKind_ == "ORA" ? MaskUseridLines(LoadParameters(plan_, WorkOutFile()))
                                                          : plan_.statement;
    if (!suffixValue_.empty() || walk_.backupSet.position > 0)
        for (const std::string& l : shown) AddGridRow(l);
    gridRowBase_ = SG1->Grid().RowCount() - 1;
    if (serverKind_ != "ORA") return StartClientRun(plan_.statement, std::move(guard));
    const std::optional<ClientLogin> login = FData ? SessionClientLogin(Session(), *FData) : std::nullopt;
    // The parameter file of the statement as the walk left it (the dump it found dated in).
    const std::optional<std::vector<std::string>> parfile = FilledParameters(LoadParameters(plan_, WorkOutFile()));
    if (!login || !parfile) return;
    StartFinalRun(shown, std::move(guard), OracleToolWork(*parfile),
                  login->program.substr(0, login->program.find_last_of('/') + 1) + plan_.tool, "", true);
}

void TFBackupLoad::WalkEnded(const WalkOutcome& out) {
    switch (out.end) {
        case WalkEnd::Stopped:
            SetStatus(0, "Process Stopped");
            break;
        case WalkEnd::Declined:
            SetStatus(0, "");
            break;
        case WalkEnd::Failed: {
            SetStatus(0, "Process Failed");
            AddGridRow(out.why.substr(0, out.why.find('\n')));
            // The plan's own judgement says itself; a client's or server's failure names its step.
            if (out.refused) {
                Log(Mask(DateTimeToStr(Now()) + "->" + out.why));
                Message(out.why);
            } else {
                std::string what = PlanStepText(out.step);
                what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
                StepFailed(what, out.why);
            }
            break;
        }
        case WalkEnd::Done:
            break;
    }
    SetStatus(2, "");
}

TFBackupLoad::FinalWork TFBackupLoad::OracleToolWork(const std::vector<std::string>& parfile) const {
    const std::optional<ClientLogin> login = FData ? SessionClientLogin(Session(), *FData) : std::nullopt;
    ClientInvocation tool;
    if (login) tool.program = login->program.substr(0, login->program.find_last_of('/') + 1) + plan_.tool;
    tool.args = {"parfile=" + WorkSqlFile()};
    const std::string dir = Dir(), parfilePath = WorkSqlFile(), answer = WorkOutFile();
    const std::string dumpWork = WorkSqlFile() + kDumpWorkEnding;
    const bool dataPump = plan_.dataPump;
    const std::string server = login ? login->server : std::string();
    return [tool, dir, parfilePath, parfile, dataPump, answer, dumpWork,
            server](const std::atomic<bool>* stop) {
        if (tool.program.empty()) {
            ClientRunResult r;
            r.status = Status::Error("Unable to Execute: no sqlplus is known to find the tool beside.");
            return r;
        }
        ClientRunOptions options;
        options.workDir = dir;
        options.cancel = stop;
        options.server = server;
        options.serverKind = ClientKind::Oracle;
        return RunDumpTool(tool, parfile, dataPump, parfilePath, answer, dumpWork, options);
    };
}

StepAnswer TFBackupLoad::WindowRunner::Run(PlanStep step, const std::vector<std::string>& sql, bool headings) {
    StepAnswer stopped;
    stopped.stopped = true;
    if (!window_ || !FData) return stopped;
    const std::optional<ClientLogin> login = SessionClientLogin(window_->Session(), *FData);
    if (!login) return stopped;
    const ClientScriptRequest req =
        DumpLoadStepRequest(*login, plan_, sql, window_->WorkSqlFile(), window_->WorkOutFile(), headings);
    const std::string dir = window_->Dir();
    std::optional<ClientRunResult> r = window_->RunWork(
        [req, dir](const std::atomic<bool>* cancel) {
            ClientRunOptions options;
            options.workDir = dir;
            options.cancel = cancel;
            return RunClientScript(req, options);
        },
        guard_);
    if (!r || !window_) return stopped;
    StepAnswer a = StepAnswerOf(*r);
    // What the steps after the load answer is shown as the epilogue's rows.
    if (step == PlanStep::Online || step == PlanStep::RestoreUsers || step == PlanStep::DropCopies)
        for (const std::string& l : a.lines) {
            window_->AddGridRow(l);
            window_->Log(l);
        }
    return a;
}

StepAnswer TFBackupLoad::WindowRunner::ReadDumpWithTool(const DumpLoadRunPlan& plan) {
    StepAnswer stopped;
    stopped.stopped = true;
    if (!window_) return stopped;
    const std::optional<std::vector<std::string>> parfile = window_->FilledParameters(
        ReadDumpParameters(plan, window_->WorkOutFile(), window_->WorkSqlFile() + ".check"));
    if (!parfile) {
        StepAnswer failed;
        failed.failure = "a password of the parameter file is not known";
        return failed;
    }
    std::optional<ClientRunResult> r = window_->RunWork(window_->OracleToolWork(*parfile), guard_);
    if (!r || !window_) return stopped;
    return StepAnswerOf(*r);
}

bool TFBackupLoad::WindowRunner::Confirm(const std::string& question) {
    if (!window_) return false;
    const bool yes = AppDialogs().MessageBox(question, "Confirm", dlg::kYesNo, MsgDlgType::Confirmation) ==
                     DialogButton::Yes;
    return yes && window_;
}

std::vector<LocalFile> TFBackupLoad::WindowRunner::LocalFiles(const std::string& directory) {
    return window_ ? FilesIn(directory, window_->Dir()) : std::vector<LocalFile>{};
}

std::string TFBackupLoad::WindowRunner::DumpDate(const std::string& file, const std::string& proposed) {
    if (!window_) return "";
    std::string value = proposed;
    if (!AppDialogs().InputQuery(
            "Dump to load",
            "The server's folder cannot be listed from here: the date of the dump to load, "
            "as its name " +
                file + " holds it" +
                (proposed.empty() ? " (the server read none of this cycle):"
                                  : " (proposed: the newest of this cycle the server read):"),
            value) ||
        !window_)
        return "";
    return Trim(value);
}

void TFBackupLoad::WindowRunner::Say(PlanStep, const std::string& text) {
    if (!window_) return;
    window_->SetStatus(2, text);
    window_->AddGridRow(text);
    window_->Log(DateTimeToStr(Now()) + ": " + text);
}
