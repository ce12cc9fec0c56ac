#include "agent/worker/slotworker.h"

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

#include "agent/scheduler/agentlists.h"
#include "agent/scheduler/clientrecord.h"
#include "agent/worker/catalogscripts.h"
#include "agent/worker/createdatabase.h"
#include "agent/worker/schemascripts.h"
#include "agent/worker/workeroutput.h"
#include "common/client/clientfiles.h"
#include "common/client/clientrunner.h"
#include "common/client/clienttimeout.h"
#include "common/client/dumploadwalk.h"
#include "common/install/installfiles.h"
#include "common/jobs/jobtypes.h"
#include "common/jobs/outputnames.h"
#include "common/odbc/boundedrun.h"
#include "common/odbc/odbc.h"
#include "common/odbc/progressprobe.h"
#include "common/session/clientlocations.h"
#include "common/session/freetdsconfig.h"
#include "common/session/servertype.h"
#include "common/session/serverlocation.h"
#include "common/sqltext/dumpprogress.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "schema/logins.h"

const SlotProfile& ProfileOf(int slot) {
    // Slot 2 reports a missing listing as slot 1 does and names its segment line after slot 1.
    static const SlotProfile profiles[] = {
        {1, "EX1", "ex1", "writeerr1 ->", true, "ex11>>", "EX1-21", "ex1-3 f1rec>>", "", false},
        {2, "EX2", "ex2", "writeerr2 ->", false, "ex11>>", "EX2-22", "", "--ex1-segment ", true},
        {3, "EX3", "ex3", "writeerr3 ->", false, "ex31>>", "EX3-33", "", "", false}};
    return profiles[slot >= 1 && slot <= 3 ? slot - 1 : 0];
}

namespace {

// The scripts built from the first run's list over the worker's session.
struct CatalogStep {
    const char* type;
    const char* title;
    bool useMaster;  // ASE and SQL Server scripts; Oracle's close the header with "-- " instead
    std::function<CatalogScript(const std::string&, const std::vector<std::string>&, const CatalogQuery&)>
        build;
};

const CatalogStep* CatalogStepOf(const std::string& type) {
    static const CatalogStep steps[] = {
        {"DATABASE_OWNERS", "-- dbowners script for server : ", true, BuildOwnerScript},
        {"DBOPTIONS", "-- dboptions script for server : ", true, BuildOptionsScript},
        {"SCHEMA", "-- schema script for server : ", false,
         // The users are read again over the session: the listing's rows are cut at each "~".
         [](const std::string& type, const std::vector<std::string>&, const CatalogQuery& q) {
             return BuildSchemaScript(q, ReadPlaceholders().link, ServerTypeVersion(type));
         }},
        {"TABLESPACE", "-- schema script for server : ", false,
         [](const std::string& type, const std::vector<std::string>& rows, const CatalogQuery& q) {
             return BuildTablespaceScript(rows, q, ServerTypeVersion(type));
         }},
        {"FILELIST", "-- FileList for server : ", false,
         [](const std::string&, const std::vector<std::string>& rows, const CatalogQuery& q) {
             return BuildFileList(rows, q);
         }},
    };
    for (const CatalogStep& step : steps)
        if (type == step.type) return &step;
    return nullptr;
}

}  // namespace

SlotWorker::~SlotWorker() = default;

SlotWorker::SlotWorker(const CurrentJob& job, const JobHandOff& handOff, WorkerSettings settings,
                       std::shared_ptr<WorkerPost> post)
    : current_(job),
      job_(WorkerJobFrom(job, handOff)),
      settings_(std::move(settings)),
      post_(std::move(post)),
      profile_(ProfileOf(job.slot)) {}

std::string SlotWorker::Path(const std::string& name) const {
    return name.empty() || name[0] == '/' ? name : settings_.dir + "/" + name;
}

void SlotWorker::Log(const std::string& line) { post_->Log(MaskSecrets(line, {job_.password})); }

void SlotWorker::Run() {
    try {
        Body();
    } catch (const std::exception& e) {
        // Whatever failed, the job ends with one record, so the slot is freed.
        if (finished_) return;
        status_ = "Error";
        message_ = e.what();
        Finish();
    } catch (...) {
        if (finished_) return;
        status_ = "Error";
        message_ = "worker_failed..";
        Finish();
    }
}

bool SlotWorker::RewriteOracleScript() {
    const std::string source = Path(job_.script);
    const bool userScript = job_.kind == "SS";
    if (!userScript && !FileExists(source)) return true;
    std::vector<std::string> script;
    if (!ReadTextLines(source, script).ok()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!ReadTextLines(source, script).ok()) {
            status_ = "Error";
            message_ = "unable_to_read_file.." + job_.script;
            return false;
        }
    }
    const std::vector<std::string> lines = OracleScriptLines(script, userScript, job_.outputFile);
    if (Status written = WriteTextLines(Path(OracleScriptTarget(job_)), lines, kSecretFileMode); !written) {
        status_ = "Error";
        message_ = "unable_to_save_file..." + OracleScriptTarget(job_);
        return false;
    }
    return true;
}

bool SlotWorker::OpenSession(const std::string& out) {
    const std::optional<std::string> connection = settings_.connectionString(current_);
    if (!connection) {
        status_ = "Error";
        message_ = "DataSource_not_found.." + current_.source;
        return false;
    }
    session_ = std::make_unique<OdbcConnection>();
    // The stop ends a login the server leaves unanswered, as it ends the job's statements.
    const Status opened = session_->Connect(*connection, settings_.loginTimeoutSeconds, settings_.release);
    if (opened) return true;
    if (settings_.release && settings_.release->load()) {
        session_.reset();
        status_ = "Error";
        message_ = "agent_stopped..";
        return false;
    }
    // Class 08 and a login time-out with no word of the server's: it was not reached at all. A login
    // it refused comes with the driver's own "Unable to connect" after its reason.
    const std::vector<Diagnostic> records = session_->diagnostics();
    const bool unreached =
        !ServerAnswered(records) && std::any_of(records.begin(), records.end(), [](const Diagnostic& d) {
            return d.state.rfind("08", 0) == 0 || d.state == "HYT00";
        });
    session_.reset();
    Log("connecting to " + job_.server);
    Log("outfile " + out);
    // The refusal is what the output file shows.
    result_ = {opened.message()};
    status_ = "Error";
    const std::string text = records.empty() ? StripDriverPrefix(opened.message()) : FailureReason(records);
    message_ = UnreachedHead({text}, unreached) + (IsWorkerErrorLine(text) ? ReduceErrorMessage(text) : text);
    return false;
}

std::string SlotWorker::UnreachedHead(const std::vector<std::string>& lines, bool unreached) const {
    unreached = unreached || NeverReachedServer(lines);
    if (!unreached) return "";
    const std::string address = settings_.serverAddress ? settings_.serverAddress(current_) : "";
    return UnreachedText(job_.server, address) + ": ";
}

bool SlotWorker::Query(const std::string& sql, std::vector<std::vector<std::string>>& rows,
                       std::string& error) {
    CollectingSink sink;
    // A server behind a lock would hold the slot for good, and a job that ends for want of an
    // answer must not say Successful: past its bound the statement is cancelled and the job fails.
    const BoundedRunResult bounded = ExecuteWithin(*session_, sql, sink, settings_.statementBound, settings_.release);
    const OdbcRunResult& run = bounded.run;
    if (!run.status || run.cancelled) {
        error = bounded.timedOut ? job_.server + " did not answer within " +
                                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                                          settings_.statementBound).count()) +
                                       " s; the statement was cancelled"
                : bounded.stopped ? "agent_stopped.."
                                  : run.status.message();
        return false;
    }
    for (const CollectingSink::ResultSet& set : sink.resultSets)
        for (const OdbcRow& row : set.rows) {
            std::vector<std::string> values;
            for (const OdbcValue& v : row) values.push_back(v.value_or(""));
            rows.push_back(values);
        }
    return true;
}

void SlotWorker::SessionFailure(const std::string& text, const std::string& statement) {
    status_ = "Error";
    const std::string cut = StripDriverPrefix(text);
    message_ = IsWorkerErrorLine(cut) ? ReduceErrorMessage(cut) : cut;
    Log(statement);
}

namespace {

// A failed client's message: how it ended, then its own first line.
std::string EndedMessage(int signal, int exitCode, const std::string& line) {
    std::string head = signal ? "ended_by_signal.." + std::to_string(signal)
                       : exitCode != 0 ? "exit_code.." + std::to_string(exitCode)
                                       : "";
    if (line.empty()) return head;
    return head.empty() ? ReduceErrorMessage(line) : head + " " + ReduceErrorMessage(line);
}

std::string ClientTimeoutMessage(const ClientRunBound& bound) {
    return "client_timeout.." + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bound.limit).count());
}

std::string ClientFailureMessage(const ClientRunResult& run, const std::string& program) {
    std::string line;
    for (const std::string& l : run.errorLines)
        if (l.rfind(program + " ended ", 0) != 0) {
            line = Trim(l);
            break;
        }
    return EndedMessage(run.signal, run.exitCode, line);
}

}  // namespace

bool SlotWorker::RunClient(const ClientInvocation& invocation, const std::string& display,
                           const std::string& consoleFile, int* exitCode, const std::string& errorFile,
                           ClientRunResult* result, bool program, bool judged) {
    ClientRunOptions options;
    options.workDir = settings_.dir;
    options.bound = settings_.bound;
    options.release = settings_.release;
    options.pumpInterval = settings_.waitInterval;
    options.consoleFile = consoleFile;
    options.errorFile = errorFile;
    options.env.push_back(AgentClientMark(settings_.dir));
    options.env.push_back(AgentRunMark(current_.jobId, current_.runInstant));
    // The folders of the job's files the client reaches through their descriptors.
    options.keepFds = staged_.KeepFds();
    // The job's own program, fed no password, writes its files as the user would.
    options.usersProgram = program && job_.kind == "EE";
    pid_t pid = -1;
    if (settings_.clientRecord)
        options.started = [this, &pid](pid_t started) {
            pid = started;
            settings_.clientRecord->Started(job_.jobId, started);
        };
    const ClientRunResult run = RunClientCommand(invocation, options);
    // A client left running at a stop stays kept until the stop ends it.
    if (settings_.clientRecord && pid > 0 && !run.released) settings_.clientRecord->Ended(pid);
    if (exitCode) *exitCode = run.exitCode;
    if (result) *result = run;
    status_ = run.released || !run.started || run.timedOut ? "Error" : status_;
    if (run.released) {
        message_ = "agent_stopped..";
        Log(profile_.lowerTag + ">>client left running at stop, pid " + std::to_string(run.pid) + ": " +
            display);
    } else if (!run.started) {
        // Why it did not start (no such program, one others could replace) follows the command.
        const std::string text = run.status.message();
        const size_t why = text.rfind(", Error: ");
        message_ = "'unable_to_execute.." + display + "'" +
                   (why == std::string::npos ? "" : " " + text.substr(why + 9));
    } else if (run.timedOut) {
        message_ = ClientTimeoutMessage(settings_.bound);
    } else if (!program && !judged && ClientRunFailed(run)) {
        status_ = "Error";
        message_ = UnreachedHead(run.errorLines) + ClientFailureMessage(run, invocation.program);
        Log(profile_.writeErr + message_);
    }
    return status_ != "Error";
}

bool SlotWorker::RunProgram(const ClientInvocation& invocation) {
    const std::string errors = job_.jobId + ".err8";
    ClientRunResult run;
    if (!RunClient(invocation, display_, job_.jobId + ".log8", nullptr, errors, &run, true)) return false;
    // A program's exit status is all it says of a failure.
    if (run.signal == 0 && run.exitCode == 0) return true;
    std::vector<std::string> lines;
    std::string first;
    if (ReadTextLines(Path(errors), lines).ok())
        for (const std::string& line : lines)
            if (first.empty()) first = Trim(line);
    status_ = "Error";
    message_ = run.signal ? "ended_by_signal.." + std::to_string(run.signal)
                          : "exit_code.." + std::to_string(run.exitCode);
    if (!first.empty()) message_ += " " + first;
    Log(profile_.writeErr + message_);
    return false;
}

bool SlotWorker::JudgeTool(BulkTool tool, const ClientRunResult& run, const std::string& consoleFile) {
    // exp and imp write the same lines to their log as to the console; bcp has only the console.
    const std::string log = Path(job_.outputFile);
    const std::string read = tool != BulkTool::Bcp && FileExists(log) ? log : Path(consoleFile);
    std::vector<std::string> lines;
    ReadTextLines(read, lines);
    if (tool == BulkTool::Bcp) lines = WithoutPasswordPrompt(lines);
    // A copy in of 0 rows from a data file that holds some copied nothing.
    long long inputBytes = -1;
    if (tool == BulkTool::Bcp && job_.outFormat == "in") {
        const FileStamp data = StampOfFile(Path(BcpDataFile(job_.folder, job_.server, job_.table)));
        if (data.exists) inputBytes = static_cast<long long>(data.size);
    }
    const ToolVerdict verdict = JudgeToolRun(tool, lines, run.exitCode, run.signal, inputBytes);
    if (verdict.failed) {
        status_ = "Error";
        // As every failed client's: the server it never reached, how it ended, then the line that says why.
        message_ = UnreachedHead(lines) + (run.signal != 0 || run.exitCode != 0
                                               ? EndedMessage(run.signal, run.exitCode,
                                                              verdict.errors.empty() ? "" : verdict.reason)
                                               : ReduceErrorMessage(verdict.reason));
        Log(profile_.writeErr + message_);
        result_ = ScanWorkerLines(lines, job_.serverType).kept;
        return false;
    }
    ReportWarnings(verdict.warnings);
    return true;
}

void SlotWorker::ReportWarnings(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) Log(profile_.lowerTag + ">>warning " + warning);
    if (!warnings.empty()) message_ = "warnings.." + ReduceErrorMessage(warnings.front());
}

namespace {

// The script a step writes, after the job's id: the load is the job's own ".sql8", the kill its
// ".kill"; the others ".sql8" and a digit of their own.
std::string StepScript(const std::string& jobId, PlanStep step) {
    switch (step) {
        case PlanStep::Load: return jobId + ".sql8";
        case PlanStep::EndSessions: return jobId + kKillScriptEnding;
        case PlanStep::ReadDump: return jobId + ".sql80";
        case PlanStep::ListSessions: return jobId + ".sql81";
        case PlanStep::RebuildUser: return jobId + ".sql82";
        case PlanStep::CopyUsers: return jobId + ".sql83";
        case PlanStep::Online: return jobId + ".sql84";
        case PlanStep::RestoreUsers: return jobId + ".sql85";
        case PlanStep::DropCopies: return jobId + ".sql86";
        case PlanStep::CheckDatabase: return jobId + ".sql87";
        case PlanStep::SizeQuery: return jobId + ".sql88";
        case PlanStep::ReadUser: return jobId + ".sql89";
        case PlanStep::FindDump: return jobId + ".dir8";
    }
    return jobId + ".sql8";
}

// The digit of a step's log line ("ex-13 f1rec>>" for the kill of slot 1).
int StepDigit(PlanStep step, const std::string& kind) {
    if (step == PlanStep::EndSessions) return 3;
    if (step == PlanStep::Load) return kind == "IA" ? 5 : 4;
    if (step == PlanStep::RebuildUser) return 4;
    return 2;
}

}  // namespace

class SlotWorker::PlanRunner : public DumpLoadRunner {
  public:
    explicit PlanRunner(SlotWorker& worker) : w_(worker) {}

    StepAnswer Run(PlanStep step, const std::vector<std::string>& sql, bool headings) override {
        const std::string script = StepScript(w_.job_.jobId, step);
        const std::string out = step == PlanStep::Load ? w_.job_.outputFile : script + ".out";
        const ClientScriptRequest req =
            DumpLoadStepRequest(JobClientLogin(w_.job_, w_.settings_.clients), *w_.job_.dumpLoad, sql,
                                script, out, headings);
        if (req.login.program.empty()) return Unstarted("'unable_to_execute.." + PlanStepText(step) + "'");
        DeleteFileIfExists(w_.Path(out));
        // A restore's redo prints nothing, however long: the server says whether it still works.
        std::unique_ptr<ServerProgressProbe> probe;
        if (step == PlanStep::Load && w_.settings_.connectionString && !w_.settings_.bound.wholeRun)
            if (const std::optional<std::string> connection = w_.settings_.connectionString(w_.current_))
                probe = StartServerProgressProbe(
                    *connection, ServerProgressSql(w_.job_.dumpLoad->kind, w_.job_.dumpLoad->version),
                    w_.settings_.bound.limit);
        last_ = w_.RunScript(req, StepDigit(step, w_.job_.kind), probe ? probe->Measurer() : nullptr);
        return Answer(step);
    }
    StepAnswer ReadDumpWithTool(const DumpLoadRunPlan& plan) override {
        const std::string parfile = StepScript(w_.job_.jobId, PlanStep::ReadDump);
        return RunTool(PlanStep::ReadDump, ReadDumpParameters(plan, parfile + ".out", w_.job_.jobId + ".chk8"),
                       parfile, parfile + ".out");
    }
    // The load of an export or import: the tool on the job's parameter file, its log the job's output.
    StepAnswer Load(const DumpLoadRunPlan& plan) {
        return RunTool(PlanStep::Load, LoadParameters(plan, w_.job_.outputFile), w_.job_.jobId + ".sql8",
                       w_.job_.outputFile);
    }
    bool Confirm(const std::string&) override { return true; }
    std::vector<LocalFile> LocalFiles(const std::string& directory) override {
        return FilesIn(directory, w_.settings_.dir);
    }
    // Nobody to ask: the walk loads the dump of this cycle it found.
    bool AsksDumpDate() const override { return false; }
    std::string DumpDate(const std::string&, const std::string&) override { return ""; }
    void Say(PlanStep step, const std::string& text) override {
        w_.Log("--" + w_.profile_.lowerTag + " " + PlanStepText(step) + ": " + text);
    }
    const ClientRunResult& Last() const { return last_; }

  private:
    StepAnswer RunTool(PlanStep step, const std::vector<std::string>& parameters, const std::string& parfile,
                       const std::string& log) {
        const ClientInvocation tool = DumpToolCommand(w_.job_, w_.settings_.clients, parfile);
        if (tool.program.empty()) return Unstarted("'unable_to_execute.." + w_.job_.dumpLoad->tool + "'");
        DeleteFileIfExists(w_.Path(log));
        std::string refused;
        last_ = w_.RunTool(tool, parameters, parfile, log, StepDigit(step, w_.job_.kind), &refused);
        if (!refused.empty()) {
            w_.Log(">>" + last_.status.message());
            return Unstarted("unsafe_dump_file.." + refused);
        }
        return Answer(step);
    }
    StepAnswer Answer(PlanStep step) {
        StepAnswer a = StepAnswerOf(last_);
        // Every step's answer is the job's output, in the order the steps ran.
        std::vector<std::string> lines;
        const std::string out = step == PlanStep::Load ? w_.job_.outputFile : StepScript(w_.job_.jobId, step) + ".out";
        if (ReadTextLines(w_.Path(out), lines).ok()) w_.result_.insert(w_.result_.end(), lines.begin(), lines.end());
        return a;
    }
    StepAnswer Unstarted(const std::string& why) {
        last_ = ClientRunResult{};
        last_.status = Status::Error(why);
        StepAnswer a;
        a.failure = why;
        return a;
    }

    SlotWorker& w_;
    ClientRunResult last_;
};

ClientRunOptions SlotWorker::RunOptions(pid_t& pid) {
    ClientRunOptions options;
    options.workDir = settings_.dir;
    options.bound = settings_.bound;
    options.release = settings_.release;
    options.pumpInterval = settings_.waitInterval;
    // A client left running at a stop writes on into it.
    options.consoleFile = job_.jobId + ".log8";
    options.env.push_back(AgentClientMark(settings_.dir));
    options.env.push_back(AgentRunMark(current_.jobId, current_.runInstant));
    // The folders of the job's files the client reaches through their descriptors.
    options.keepFds = staged_.KeepFds();
    if (settings_.clientRecord)
        options.started = [this, &pid](pid_t started) {
            pid = started;
            settings_.clientRecord->Started(job_.jobId, started);
        };
    return options;
}

ClientRunResult SlotWorker::RunScript(const ClientScriptRequest& request, int digit,
                                      std::function<long long()> activity) {
    const std::string slot = std::to_string(profile_.slot);
    Log("ex-" + slot + std::to_string(digit) + " f" + slot + "rec>>" +
        CommandLineText(ClientScriptInvocation(request)));
    pid_t pid = -1;
    ClientRunOptions options = RunOptions(pid);
    options.activity = std::move(activity);
    const ClientRunResult run = RunClientScript(request, options);
    if (settings_.clientRecord && pid > 0 && !run.released) settings_.clientRecord->Ended(pid);
    return run;
}

ClientRunResult SlotWorker::RunTool(const ClientInvocation& tool, const std::vector<std::string>& parameters,
                                    const std::string& parfile, const std::string& log, int digit,
                                    std::string* refused) {
    const std::string slot = std::to_string(profile_.slot);
    Log("ex-" + slot + std::to_string(digit) + " f" + slot + "rec>>" + CommandLineText(tool));
    pid_t pid = -1;
    ClientRunOptions options = RunOptions(pid);
    // The tool logs on as sqlplus does: a server it never reached is named as the scripts' is.
    const ClientLogin login = JobClientLogin(job_, settings_.clients);
    options.server = login.server;
    options.serverKind = login.kind;
    const ClientRunResult run =
        RunDumpTool(tool, parameters, job_.dumpLoad->dataPump, parfile, log, job_.jobId + kDumpWorkSuffix, options,
                    refused);
    if (settings_.clientRecord && pid > 0 && !run.released) settings_.clientRecord->Ended(pid);
    return run;
}

void SlotWorker::DumpLoadJob() {
    DumpLoadRunPlan plan = *job_.dumpLoad;
    PlanRunner runner(*this);
    WalkState state;
    WalkOutcome out = WalkBeforeLoad(plan, runner, state);
    if (out.end == WalkEnd::Done) {
        job_.dumpLoad = plan;
        StepAnswer load = plan.kind == "ORA" ? runner.Load(plan) : runner.Run(PlanStep::Load, plan.statement, false);
        // An export or import the tool says got through with warnings: said, and the job's message.
        std::vector<std::string> warnings = state.warnings;
        const std::vector<std::string>& toolWarnings = runner.Last().warnings;
        warnings.insert(warnings.end(), toolWarnings.begin(), toolWarnings.end());
        std::vector<std::string> errors;
        if (load.stopped) {
            out = {WalkEnd::Stopped, PlanStep::Load, "", {}, false};
        } else if (const std::string why = StepFailure(PlanStep::Load, load, &errors); !why.empty()) {
            out = {WalkEnd::Failed, PlanStep::Load, why, errors, false};
        } else {
            out = WalkAfterLoad(plan, runner, state);
        }
        if (out.end == WalkEnd::Done) ReportWarnings(warnings);
    }
    if (out.end == WalkEnd::Done) return End();
    status_ = "Error";
    const ClientRunResult& last = runner.Last();
    if (out.end == WalkEnd::Stopped || last.released) {
        message_ = "agent_stopped..";
        if (last.released)
            Log(profile_.lowerTag + ">>client left running at stop, pid " + std::to_string(last.pid));
    } else if (!out.errors.empty()) {
        std::vector<std::string> said = last.lines;
        said.insert(said.end(), last.errorLines.begin(), last.errorLines.end());
        // The runner names the server it never reached ahead of the client's line; the record
        // names it its own way.
        std::string first = out.errors.front();
        if (!last.unreached.empty() && first.rfind(last.unreached + ": ", 0) == 0)
            first.erase(0, last.unreached.size() + 2);
        message_ = UnreachedHead(out.errors) + DumpLoadErrorMessage(first, said);
    } else if (last.timedOut) {
        message_ = ClientTimeoutMessage(settings_.bound);
    } else if (!last.started && !last.status.ok()) {
        const std::string& why = last.status.message();
        message_ = why.rfind("'unable_to_execute..", 0) == 0 || why.rfind("unsafe_dump_file..", 0) == 0
                       ? why
                       : "'unable_to_execute.." + PlanStepText(out.step) + "' " + why;
    } else {
        // A refusal of the plan's own ("the user is not dropped"), said as it is.
        message_ = out.why.substr(0, out.why.find('\n'));
    }
    // A Data Pump job outlives its client: the record says whether it was stopped too.
    if (last.leftOnServer) {
        Log(profile_.lowerTag + ">>" + last.leftOnServer->said);
        message_ +=
            (last.leftOnServer->stopped ? " job_stopped.." : " job_runs_on..") + last.leftOnServer->name;
    }
    Log(profile_.writeErr + message_);
    Finish();
}

bool SlotWorker::ScanOutput(const std::string& out, WorkerScan& scan, bool console, bool dropHeadings,
                            bool judged) {
    std::vector<std::string> lines;
    if (!console)
        scan = ScanWorkerOutput(Path(out), job_.serverType, dropHeadings);
    else if (ReadTextLines(Path(out), lines).ok())
        scan = ScanWorkerLines(WithoutPasswordPrompt(lines), job_.serverType);
    else
        scan = {};
    if (scan.errors.empty() || judged) return true;
    message_ = JobErrorMessage((scan.messages.empty() ? scan.errors.front() : scan.messages.front()) +
                               (scan.failedStatement.empty() ? "" : ", in: " + scan.failedStatement));
    Log(profile_.writeErr + message_);
    status_ = "Error";
    result_ = scan.kept;
    return false;
}

void SlotWorker::CreateDatabase() {
    const std::string family = ServerFamily(job_.serverType);
    const std::vector<std::string> databases = result_;
    result_.clear();
    const std::string script = job_.jobId + ".sql81", out = script + ".out";
    OracleLogGroups groups;
    for (const std::string& line : databases) {
        const std::string db = Trim(line);
        result_.push_back("---------database " + db);
        const std::vector<std::string> listing =
            CreateListingScript(ServerFamily(job_.serverType) + std::to_string(job_.version), db, profile_.slot, out);
        DeleteFileIfExists(Path(out));
        if (!listing.empty()) {
            if (Status written = WriteTextLines(Path(script), listing, kSecretFileMode); !written)
                throw std::runtime_error("unable_to_save_file..." + script);
            const ClientInvocation invocation = StepCommand(job_, settings_.clients, script, out);
            const std::string display = CommandLineText(invocation);
            if (!profile_.listingRun.empty()) Log(profile_.listingRun + display);
            if (!RunClient(invocation, display, job_.jobId + ".log8")) return Finish();
        }
        if (!FileExists(Path(out))) {
            status_ = "Error";
            message_ = "outfile_not_found.." + out;
            Log(profile_.listingMissing + "...outfile not found " + out);
            return Finish();
        }
        Log("--threadexecute " + profile_.listingFound + " " + job_.jobType + "," + job_.outputFile);
        WorkerScan scan;
        if (!ScanOutput(out, scan, false, WorkerHeadingsLeftIn(job_, settings_.clients, true)))
            return Finish();
        FieldRows rows;
        for (const std::string& kept : scan.kept) rows.push_back(agentworker::RowFields(kept));
        std::vector<std::string> lines;
        if (family == "SYB") {
            lines = AseCreateLines(rows);
        } else if (family == "SQL") {
            lines = SqlServerCreateLines(rows);
        } else {
            groups = OracleLogLines(rows, job_.server);
            lines = groups.lines;
        }
        result_.insert(result_.end(), lines.begin(), lines.end());
        if (family == "SYB") {
            result_.push_back("go");
            DeleteFileIfExists(Path(out));
            if (!session_) throw std::runtime_error("no_session.." + job_.server);
            CatalogRows segments;
            std::string error;
            const std::string sql =
                AseSegmentSql(ServerFamily(job_.serverType) + std::to_string(job_.version), db);
            if (!profile_.segmentListing.empty()) Log(profile_.segmentListing + db);
            if (!Query(sql, segments, error)) {
                SessionFailure(error, sql);
                return Finish();
            }
            const std::vector<std::string> segmentLines = AseSegmentLines(segments, db);
            result_.insert(result_.end(), segmentLines.begin(), segmentLines.end());
        }
    }
    const std::vector<std::string> header =
        ScriptHeader("-- dbcreate script for server : ", job_.server, DateTimeToStr(Now()), false, true);
    result_.insert(result_.begin(), header.begin(), header.end());
    if (family == "ORA") {
        if (!session_) throw std::runtime_error("no_session.." + job_.server);
        const CatalogScript settings =
            OracleSettingLines(groups, [this](const std::string& sql, CatalogRows& rows,
                                              std::string& error) { return Query(sql, rows, error); });
        result_.insert(result_.end(), settings.lines.begin(), settings.lines.end());
        if (!settings.ok) {
            SessionFailure(settings.error, settings.statement);
            return Finish();
        }
    }
    End();
}

bool SlotWorker::StageClientFiles() {
    if (job_.jobType == "BCP") {
        const std::string data = BcpDataFile(job_.folder, job_.server, job_.table);
        // Where nothing can be made beside the data file.
        const std::string work = Path(job_.jobId + ".bcp8");
        if (job_.outFormat == "in") {
            ClientFile input;
            if (Status copied = ClientInputFile(Path(data), work, input); !copied) {
                Log(">>" + copied.message());
                status_ = "Error";
                message_ = "unsafe_data_file.." + data;
                return false;
            }
            staged_.inputs.push_back(input);
            if (input.Staged()) job_.bcpDataFile = input.client;
        } else {
            const ClientFile output = ClientOutputFile(Path(data), work);
            staged_.outputs.push_back(output);
            if (output.Staged()) job_.bcpDataFile = output.client;
        }
    }
    return true;
}

// An output of an earlier run must not pass for this one's: the job's own work file goes first.
bool SlotWorker::ClearEarlierOutput(const std::string& out) {
    if (Status cleared = DeleteFileIfExists(Path(out)); !cleared) {
        Log(">>" + cleared.message());
        status_ = "Error";
        message_ = "invalid_output_file.." + out;
        job_.target.clear();
        return false;
    }
    return true;
}

void SlotWorker::Body() {
    // A table bcp would cut or misread is refused before anything runs, and so is a direction bcp
    // would not read as the job meant it.
    if (job_.jobType == "BCP") {
        const std::optional<std::string> direction = BcpDirection(job_.outFormat);
        if (!direction) {
            Log(">>a bulk copy's direction is in or out, not '" + job_.outFormat + "'");
            status_ = "Error";
            message_ = "invalid_bcp_direction.." + job_.outFormat;
            return Finish();
        }
        job_.outFormat = *direction;
        BcpTableParts table;
        Status named = BcpJobTable(job_, table);
        if (named.ok()) BcpCommand(job_, settings_.clients, table, job_.outFormat, "", &named);
        if (!named.ok()) {
            Log(">>" + named.message());
            status_ = "Error";
            message_ = "invalid_bcp_table.." + job_.table;
            return Finish();
        }
    }
    // Where the job's files lie in a folder others can change, its clients get work files instead.
    if (!StageClientFiles()) return Finish();
    // A dump or load walks its plan, a client run a step.
    const std::optional<WorkerCommand> command =
        job_.dumpLoad ? std::nullopt : BuildWorkerCommand(job_, settings_.clients);
    display_ = command ? command->display : "";
    if (job_.dumpLoad)
        for (const PlanStep step : job_.dumpLoad->steps)
            display_ += (display_.empty() ? "plan: " : ", ") + PlanStepText(step);
    if (profile_.constructionLines) {
        Log("--> " + profile_.lowerTag + " outfmt,dltype,proctype   >>" + job_.outFormat + "," + job_.kind +
            "," + job_.jobType);
        Log("--> " + profile_.lowerTag + " void -end >>" + display_);
    }
    Log("--threadexecute " + profile_.tag + " " + display_ + "->" + DateTimeToStr(Now()));
    const bool bcp = job_.jobType == "BCP";
    const std::string out = job_.outputFile;
    if (job_.jobType != "EXTERNAL_EXE" && job_.jobType != "FTP" && settings_.connectionString &&
        !OpenSession(out))
        return Finish();
    if (job_.dumpLoad) {
        if (!ClearEarlierOutput(out)) return Finish();
        return DumpLoadJob();
    }
    if (ServerFamily(job_.serverType) == "ORA" && job_.kind != "EE" && !RewriteOracleScript())
        return Finish();
    if (!command) {
        status_ = "Error";
        message_ = "'unable_to_execute.." + display_ + "'";
        return Finish();
    }
    if (!ClearEarlierOutput(out)) return Finish();
    // bcp writes no output file of its own: its console is the output, judged by bcp's own verdict.
    const std::string console = bcp ? out : job_.jobId + ".log8";
    if (job_.jobType == "EXTERNAL_EXE") {
        if (!RunProgram(command->invocation)) return Finish();
    } else if (ClientRunResult run;
               !RunClient(command->invocation, display_, console, nullptr, "", &run, false, bcp)) {
        // A client that ran and failed: an error line of its output says more than its exit code.
        WorkerScan scan;
        if (!bcp && run.started && !run.released && !run.timedOut && FileExists(Path(out)))
            ScanOutput(out, scan, bcp, WorkerHeadingsLeftIn(job_, settings_.clients));
        return Finish();
    } else if (bcp && !JudgeTool(BulkTool::Bcp, run, console)) {
        return Finish();
    }
    Log("--threadexecute " + profile_.tag + "-1 " + status_ + "->" + DateTimeToStr(Now()));
    if (job_.jobType == "EXTERNAL_EXE") WriteTextLines(Path(out), {});
    Log("--threadexecute " + profile_.tag + "-2 " + job_.jobType + "," + out);
    job_.outputFile = out;
    if (!FileExists(Path(out))) {
        status_ = "Error";
        message_ = "outfile_not_found.." + out;
        Log(profile_.lowerTag + ">>...outfile not found " + out);
        return Finish();
    }
    Log(profile_.lowerTag + "_saveRecord>>OutFile..." + out);
    WorkerScan scan;
    const bool clean = ScanOutput(out, scan, bcp, WorkerHeadingsLeftIn(job_, settings_.clients), bcp);
    Log(profile_.lowerTag + "_saveRecord-end >>..." + out);
    if (!clean) return Finish();
    ReportBuilder report(job_);
    report.AddLines(scan.kept);
    std::vector<std::string> logLines;
    if (job_.jobType == "CONFIGURATION_MON") WriteTextLines(Path("hist8.in"), job_.saved);
    report.Finish(logLines, DateTimeToStr(Now()));
    for (const std::string& line : logLines) Log(line);
    result_ = report.Lines();
    if (job_.jobType == "CREATE_DATABASE") return CreateDatabase();
    if (const CatalogStep* step = CatalogStepOf(job_.jobType)) {
        if (!session_) throw std::runtime_error("no_session.." + job_.server);
        auto query = [this](const std::string& sql, CatalogRows& rows, std::string& error) {
            return Query(sql, rows, error);
        };
        // The version the server gave at dispatch (dsn9.dat's where it gave none): the statements
        // differ by it.
        CatalogScript script = step->build(ServerFamily(job_.serverType) + std::to_string(job_.version), result_, query);
        result_ = script.lines;
        if (!script.ok) {
            SessionFailure(script.error, script.statement);
            return Finish();
        }
        const std::vector<std::string> header =
            ScriptHeader(step->title, job_.server, DateTimeToStr(Now()), step->useMaster, !step->useMaster,
                         job_.jobType == "FILELIST" ? "-- Run Date: " : "-- Run Date : ");
        result_.insert(result_.begin(), header.begin(), header.end());
    }
    End();
}

void SlotWorker::End() {
    const std::string end = "--threadexecute " + profile_.tag + " end ";
    if (profile_.handOverBeforeEnd) {
        Finish();
        Log(end + DateTimeToStr(Now()));
    } else {
        Log(end + DateTimeToStr(Now()));
        Finish();
    }
}

Status SlotWorker::SaveOutput(const std::vector<std::string>& lines, mode_t mode) const {
    const std::string path = Path(job_.target);
    // The run's own work file, read by the scheduler and deleted with the run: nothing to sync.
    if (job_.target == job_.jobId + ".out8") return WriteScratchFile(path, JoinCrLf(lines), mode);
    // The file the job definition names is the user's: a link of theirs to it stays, its mode is
    // kept, and nothing another user planted there is written.
    return WriteUserFile(path, JoinCrLf(lines), mode);
}

void SlotWorker::Finish() {
    // The files the clients made in the place of the job's own go there once the run got through.
    std::string target;
    if (Status placed = EndStagedFiles(staged_, status_ == "Successful", &target); !placed) {
        Log(">>" + placed.message());
        status_ = "Error";
        message_ = "unable_to_save_file..." + target;
    }
    const std::string out = job_.target;
    // The report or script a job names is the last good one until a run gets through; a dump's or
    // load's output is its run's log, the failed run's too.
    const bool runsLog = job_.dumpLoad.has_value();
    if (!out.empty() && status_ != "Successful" && !runsLog && out != job_.jobId + ".out8") {
        Log(">>the run failed: " + out + " is left as it was");
    } else if (!out.empty()) {
        // A user script holds password hashes.
        const mode_t mode = job_.jobType == "SCHEMA" ? kSecretFileMode : kPlainFileMode;
        if (Status saved = SaveOutput(result_, mode); !saved) {
            Log(">>" + saved.message());
            status_ = "Error";
            message_ = "unable_to_save_file..." + out;
        }
    }
    const FinishedJobRecord record =
        MakeFinishedRecord(current_, status_, MaskSecrets(message_, {job_.password}), TimeToStr(Now()));
    Log("----> savethread - " + profile_.tag + " " + FinishedRecordText(record));
    finished_ = true;
    // The session goes before the record: once the record is taken, the job holds nothing.
    session_.reset();
    post_->Finished(record);
}

class SlotWorkers::Post : public WorkerPost {
  public:
    Post(FinishedQueue& queue, std::function<void(const std::string&)> log)
        : queue_(queue), log_(std::move(log)) {}
    void Log(const std::string& line) override { log_(line); }
    void Finished(const FinishedJobRecord& record) override { queue_.Push(record); }

  private:
    FinishedQueue& queue_;
    std::function<void(const std::string&)> log_;
};

SlotWorkers::SlotWorkers(WorkerSettings settings, FinishedQueue& queue,
                         std::function<void(const std::string&)> log)
    : settings_(std::move(settings)), post_(std::make_shared<Post>(queue, std::move(log))) {
    settings_.release = &release_;
}

SlotWorkers::~SlotWorkers() {
    release_ = true;
    for (Slot& s : slots_)
        if (s.thread.joinable()) s.thread.join();
}

void SlotWorkers::Start(const CurrentJob& job, const JobHandOff& handOff) {
    Slot& slot = slots_[job.slot >= 1 && job.slot <= 3 ? job.slot - 1 : 0];
    // The slot is free again only once its record was taken, so this join does not wait long.
    if (slot.thread.joinable()) slot.thread.join();
    slot.done = std::make_shared<std::atomic<bool>>(false);
    auto worker = std::make_shared<SlotWorker>(job, handOff, settings_, post_);
    slot.thread = std::thread([worker, done = slot.done] {
        worker->Run();
        *done = true;
    });
}

void SlotWorkers::ReleaseAndJoin(std::chrono::milliseconds bound) {
    release_ = true;
    const auto end = std::chrono::steady_clock::now() + bound;
    for (Slot& s : slots_) {
        if (!s.thread.joinable()) continue;
        while (!*s.done && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (*s.done)
            s.thread.join();
        else
            // Past the bound the program ends without it.
            s.thread.detach();
    }
    // A client goes on writing the job's output: the next run of the job must not meet it.
    if (settings_.clientRecord)
        for (const std::string& line : settings_.clientRecord->EndAll(std::chrono::milliseconds(2000)))
            post_->Log(line);
}

std::unique_ptr<SlotRunner> MakeSlotWorkers(const std::string& dir, FinishedQueue& finished,
                                            std::function<void(const std::string&)> log) {
    WorkerSettings settings;
    settings.dir = dir;
    // The data source dispatch found: a dsn9.dat rewritten or gone since changes nothing of a run.
    settings.connectionString = [dir, log](const CurrentJob& job) -> std::optional<std::string> {
        if (job.sourceRow.empty()) return std::nullopt;
        std::string problem;
        std::optional<std::string> connection =
            JobConnectionStringNow(dir, AgentDataSource{job.sourceRow}, job.password, problem);
        if (!connection && log) log(">>" + job.source + ": " + problem);
        return connection;
    };
    if (Status read = ReadClientLocations(dir, settings.clients); !read) log(">>" + read.message());
    settings.clientRecord = std::make_shared<ClientRecord>(dir);
    settings.serverAddress = [dir](const CurrentJob& job) {
        return job.sourceRow.empty() ? std::string() : JobServerAddressNow(dir, AgentDataSource{job.sourceRow});
    };
    // FreeTDS's clients find the servers entered in the workbench only through this file, the
    // same the workbench writes and names to its own clients.
    if (Status tds = WriteFreeTdsConfigFor(dir, settings.clients); !tds) log(">>" + tds.message());
    NameServerAddressesFrom(ClientEntryFilesOf(dir, settings.clients));
    // Unset, the runner's default bounds a run, as in the workbench: a hung client would hold its
    // slot for good, while a dump or load still working runs on.
    settings.bound = ClientBoundSetting();
    // A statement of the job's own session shows no progress: its bound is the limit alone.
    settings.statementBound = settings.bound.limit;
    return std::make_unique<SlotWorkers>(std::move(settings), finished, std::move(log));
}
