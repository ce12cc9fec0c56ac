#include "common/client/dumploadwalk.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>

#include "common/sqltext/dumpprogress.h"
#include "common/sqltext/oracleuser.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

std::vector<std::vector<std::string>> Rows(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : lines) {
        std::vector<std::string> fields;
        size_t start = 0;
        while (true) {
            const size_t tilde = line.find('~', start);
            fields.push_back(Trim(line.substr(start, tilde == std::string::npos ? std::string::npos : tilde - start)));
            if (tilde == std::string::npos) break;
            start = tilde + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

std::string Joined(const std::vector<std::string>& lines, const char* between = "\n") {
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : between) + l;
    return text;
}

// The steps that change the target or what a later step reads back: the question comes before them.
bool Changes(PlanStep step) {
    return step == PlanStep::CopyUsers || step == PlanStep::EndSessions || step == PlanStep::RebuildUser;
}

// "2, 3, 4": the sets' positions in the file.
std::string SetPositions(const std::vector<BackupSet>& sets) {
    std::string text;
    for (const BackupSet& s : sets) text += (text.empty() ? "" : ", ") + std::to_string(s.position);
    return text;
}

std::string Question(const DumpLoadRunPlan& plan, const WalkState& state) {
    std::string q = "Start Process ?";
    if (state.backupSets.size() > 1)
        q += "\nRestoring log backup sets " + SetPositions(state.backupSets) + " of " +
             state.backupSet.database + ", the last finished " + state.backupSet.finished + ".";
    else if (state.backupSet.position > 0)
        q += "\nRestoring backup set " + std::to_string(state.backupSet.position) + " of " +
             state.backupSet.database + ", finished " + state.backupSet.finished + ".";
    if (!state.sessions.empty()) {
        q += "\nSessions " + std::string(plan.kind == "ORA" ? "of " : "on ") + plan.target + " to be killed:";
        for (const std::vector<std::string>& row : state.sessions)
            if (!row.empty())
                q += "\n  " + row[0] + (row.size() > 1 && !row[1].empty() ? " (" + row[1] + ")" : "");
    }
    if (!plan.retained.empty())
        q += "\nThe copies of the users and grants of " + plan.target + " in tempdb are made again.";
    if (plan.wholeUser)
        q += "\nThe user " + plan.target + " is dropped with its objects and created again before the import.";
    return q;
}

// An Oracle name in a parameter file as the dictionary holds it: a quoted one as written, any other
// in upper case.
std::string DictionaryName(std::string text) {
    text = Trim(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, text.size() - 2);
    return UpperCase(text);
}

// USERID='sys/pw@orcl as sysdba': the logon as sqlplus's connect takes it.
std::string Logon(std::string userid) {
    userid = Trim(userid);
    if (userid.size() >= 2 && userid.front() == '\'' && userid.back() == '\'')
        userid = userid.substr(1, userid.size() - 2);
    return userid;
}

// The user of a logon ("system/\"pw\"@orcl"): the job's owner.
std::string LogonUser(const std::string& logon) {
    bool quoted = false;
    size_t end = 0;
    for (; end < logon.size(); ++end) {
        if (logon[end] == '"') quoted = !quoted;
        if (!quoted && (logon[end] == '/' || logon[end] == '@' || logon[end] == ' ')) break;
    }
    return DictionaryName(logon.substr(0, end));
}

// A Data Pump job whose client was stopped runs on: stopped through sqlplus beside the tool where it
// can be, else said to run on, by name.
LeftOnServer EndDataPumpJob(const ClientInvocation& tool, const std::string& logon,
                            const std::string& owner, const std::string& job, const ClientRunOptions& given,
                            bool released) {
    LeftOnServer left;
    left.name = (owner.empty() ? "" : owner + ".") + job;
    const std::string name = std::filesystem::path(tool.program).filename().string();
    const std::string runsOn = "The Data Pump job " + left.name +
                               " may still run on the server: stop it with " + name +
                               " ATTACH=" + left.name + " and KILL_JOB, or with DBMS_DATAPUMP.STOP_JOB.";
    // A released client is still attached: the agent is stopping and ends it later.
    if (released || logon.empty()) {
        left.said = runsOn;
        return left;
    }
    ClientInvocation sqlplus;
    sqlplus.program = (std::filesystem::path(tool.program).parent_path() / "sqlplus").string();
    sqlplus.args = {"-S", "/nolog"};
    sqlplus.stdinText = "connect " + logon + "\n";
    for (const std::string& line : StopDataPumpJobSql(owner, job)) sqlplus.stdinText += line + "\n";
    ClientRunOptions options;
    options.workDir = given.workDir;
    options.server = given.server;
    options.serverKind = given.serverKind;
    // The run is over already: the stop gets a bound of its own, no cancel.
    options.timeout = std::chrono::seconds(60);
    const ClientRunResult stop =
        RunClientCommand(sqlplus, options, "", ClientErrorWords(ClientKind::Oracle));
    left.stopped = !ClientRunFailed(stop);
    if (left.stopped) {
        left.said = "The Data Pump job " + left.name + " was stopped on the server.";
    } else {
        const std::vector<std::string> why = ClientFailureLines(stop);
        left.said = runsOn + (why.empty() ? "" : " The stop failed: " + FirstErrorMessage(why));
    }
    return left;
}

}  // namespace

std::string NewDataPumpJobName() {
    static std::atomic<int> runs{0};
    char stamp[16] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%y%m%d%H%M%S", &local);
    const long number = (static_cast<long>(::getpid()) % 100000) * 100 + ++runs % 100;
    return "VELMORA_" + std::string(stamp) + "_" + std::to_string(number);
}

std::vector<std::string> StopDataPumpJobSql(const std::string& owner, const std::string& job) {
    return {"whenever sqlerror exit failure",
            "declare",
            "  h number;",
            "begin",
            "  h := dbms_datapump.attach(" + QuotedStr(job) + ", " +
                (owner.empty() ? "null" : QuotedStr(owner)) + ");",
            "  dbms_datapump.stop_job(h, 1, 0);",
            "end;",
            "/",
            "exit"};
}

std::vector<ErrorRule> DumpLoadErrorRules(ClientKind kind) { return ClientErrorWords(kind); }

ScriptFraming DumpLoadFraming(ClientKind kind, const std::string& outputFile, bool quotedIdentifier,
                              bool headings) {
    ScriptFraming f;
    f.kind = kind;
    f.terminateOnlyWhenOpen = true;
    if (kind == ClientKind::Oracle) {
        f.outputFile = outputFile;
        f.separator = "~";
        f.headings = headings;
    } else {
        f.database = "master";
        // A set command and its "go" after the use lines.
        if (quotedIdentifier) f.rowLimit = "set quoted_identifier on";
    }
    return f;
}

OutputFilter DumpLoadFilter(ClientKind kind) {
    OutputFilter f;
    f.separator = "~";
    f.frame = kind == ClientKind::Sybase ? OutputFilter::Frame::Both : OutputFilter::Frame::Keep;
    f.underline = OutputFilter::Underline::Dashes;
    f.dropRowCounts = true;
    f.trimTrailing = true;
    f.dropBlank = true;
    f.errors = DumpLoadErrorRules(kind);
    return f;
}

ClientScriptRequest DumpLoadStepRequest(const ClientLogin& login, const DumpLoadRunPlan& plan,
                                        const std::vector<std::string>& statements,
                                        const std::string& scriptFile, const std::string& outputFile,
                                        bool headings) {
    ClientScriptRequest req;
    req.login = login;
    // A backup or restore that prints nothing for hours would pass for a hung client.
    req.statements = WithProgressReports(plan.kind, statements);
    req.scriptFile = scriptFile;
    req.outputFile = outputFile;
    req.separator = "~";
    req.headings = headings;
    req.framing = DumpLoadFraming(login.kind, outputFile, plan.quotedIdentifier, headings);
    req.filter = DumpLoadFilter(login.kind);
    return req;
}

ClientRunResult RunDumpTool(const ClientInvocation& tool, const std::vector<std::string>& parameters,
                            bool dataPump, const std::string& parfile, const std::string& logFile,
                            const std::string& dumpWork, const ClientRunOptions& given, std::string* refused) {
    const std::string& dir = given.workDir;
    const auto path = [&dir](const std::string& name) {
        return dir.empty() || (!name.empty() && name[0] == '/') ? name : dir + "/" + name;
    };
    ClientRunResult r;
    // exp and imp open their dump files themselves: one where another user could plant a link or a
    // file goes through a work file here (Data Pump's are the server's). The tool prints its progress:
    // a big table's rows move for hours without a line of the log.
    std::vector<std::string> lines = WithToolProgress(parameters, dataPump);
    // A Data Pump job goes on on the server when its client is ended: named, so it can be stopped.
    std::string job;
    if (dataPump) {
        if (const std::optional<std::string> named = OracleParameterValue(lines, "JOB_NAME")) {
            job = DictionaryName(*named);
        } else {
            job = NewDataPumpJobName();
            lines.push_back("JOB_NAME=" + job);
        }
    }
    StagedFiles staged;
    const bool exporting = std::filesystem::path(tool.program).filename().string().rfind("exp", 0) == 0;
    if (!dataPump)
        if (Status st = StageParameterFile(lines, dir, exporting, dumpWork, logFile, staged); !st) {
            if (refused) *refused = staged.refused;
            r.status = st;
            return r;
        }
    if (Status st = WriteTextLines(path(parfile), lines, kSecretFileMode); !st) {
        EndStagedFiles(staged, false);
        r.status = st;
        return r;
    }
    ClientRunOptions options = given;
    // Data Pump logs on the server; its console carries the same lines, and its status every minute,
    // the same lines again while the job stands still.
    if (dataPump) {
        options.consoleFile = logFile;
        options.repeatingConsole = true;
    }
    // exp writes its dump as the rows come: the files growing are its work.
    if (exporting && !staged.outputs.empty()) {
        std::vector<std::string> written;
        for (const ClientFile& f : staged.outputs) written.push_back(path(f.client));
        options.activity = [written, before = given.activity] {
            long long bytes = 0;
            for (const std::string& f : written)
                if (const FileStamp stamp = StampOfFile(f); stamp.exists)
                    bytes += static_cast<long long>(stamp.size);
            if (!before) return bytes;
            return static_cast<long long>(static_cast<unsigned long long>(bytes) * 1000003ULL +
                                          static_cast<unsigned long long>(before()));
        };
    }
    // The folders of the work files the tool reaches through their descriptors.
    const std::vector<int> held = staged.KeepFds();
    options.keepFds.insert(options.keepFds.end(), held.begin(), held.end());
    r = RunClientCommand(tool, options, dataPump ? "" : logFile, DumpLoadErrorRules(ClientKind::Oracle));
    DeleteFileIfExists(path(parfile));
    if (dataPump && r.started && (r.cancelled || r.timedOut || r.released)) {
        const std::string logon = Logon(OracleParameterValue(lines, "USERID").value_or(""));
        r.leftOnServer = EndDataPumpJob(tool, logon, LogonUser(logon), job, given, r.released);
    }
    // The tool's own verdict, from its log (Data Pump's console, which carries the same lines): an
    // export with warnings got through, its dump is kept and the warnings said.
    if (r.status.ok() && r.started && !r.cancelled && !r.timedOut && !r.released) {
        std::vector<std::string> log;
        ReadTextLines(path(logFile), log);
        r.lines = log;
        const ToolVerdict verdict =
            JudgeToolRun(exporting ? BulkTool::Export : BulkTool::Import, log, r.exitCode, r.signal, -1,
                         !exporting && KeepsExistingTables(parameters));
        r.error = verdict.failed;
        // The verdict is the run's outcome: Data Pump's code for a job completed with errors too.
        if (!verdict.failed) r.exitCode = 0;
        r.errorLines = verdict.errors;
        if (verdict.failed && r.errorLines.empty()) r.errorLines.push_back(verdict.reason);
        r.warnings = verdict.warnings;
        NameUnreachedServer(r, options);
    }
    if (Status placed = EndStagedFiles(staged, !ClientRunFailed(r)); !placed) {
        r.error = true;
        r.errorLines.push_back(placed.message());
    }
    return r;
}

std::vector<LocalFile> FilesIn(const std::string& directory, const std::string& base) {
    const std::string dir = directory.empty()                          ? base
                            : directory[0] == '/' || base.empty() ? directory
                                                                  : base + "/" + directory;
    std::vector<LocalFile> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::chrono::system_clock::time_point when;
        if (!FileLastWrite(it->path().string(), when)) continue;
        files.push_back({it->path().filename().string(), LocalDateTime(when)});
    }
    return files;
}

StepAnswer StepAnswerOf(const ClientRunResult& run) {
    StepAnswer a;
    a.lines = run.lines;
    if (run.cancelled || run.released) {
        a.stopped = true;
        return a;
    }
    const bool clientFailed = !run.status.ok() || !run.started || run.timedOut || run.signal != 0 ||
                              run.exitCode != 0;
    if (clientFailed && ClientRunFailed(run)) {
        a.failure = Joined(ClientFailureLines(run));
        // A script that stopped at its first error: that error says why.
        a.errors = ErrorMessages(run.errorLines);
        return a;
    }
    a.errors = ErrorMessages(run.errorLines);
    return a;
}

std::string StepFailure(PlanStep step, const StepAnswer& answer, std::vector<std::string>* errors) {
    if (!answer.failure.empty()) {
        if (errors) *errors = answer.errors;
        return answer.failure;
    }
    std::vector<std::string> left;
    for (const std::string& e : answer.errors)
        if (!ExcusedStepError(step, e)) left.push_back(e);
    if (errors) *errors = left;
    return Joined(left);
}

namespace {

// Runs one step and judges it; false ends the walk with `out` set.
class Walk {
  public:
    Walk(DumpLoadRunPlan& plan, DumpLoadRunner& runner, WalkState& state, WalkOutcome& out)
        : plan_(plan), runner_(runner), state_(state), out_(out) {}

    bool Run(PlanStep step, const std::vector<std::string>& sql, StepAnswer* answer = nullptr,
             bool headings = false) {
        StepAnswer a = runner_.Run(step, sql, headings);
        return Judge(step, a, answer);
    }
    bool Judge(PlanStep step, StepAnswer& a, StepAnswer* answer) {
        if (answer) *answer = a;
        if (a.stopped) {
            out_ = {WalkEnd::Stopped, step, "", {}, false};
            return false;
        }
        std::vector<std::string> errors;
        const std::string why = StepFailure(step, a, &errors);
        if (why.empty()) return true;
        return Fail(step, why, errors);
    }
    bool Fail(PlanStep step, const std::string& why, const std::vector<std::string>& errors = {}) {
        out_ = {WalkEnd::Failed, step, why, errors, false};
        return false;
    }
    bool Refuse(PlanStep step, const std::string& why) {
        out_ = {WalkEnd::Failed, step, why, {}, true};
        return false;
    }
    bool Confirm(PlanStep step) {
        if (state_.confirmed) return true;
        state_.confirmed = true;
        if (runner_.Confirm(Question(plan_, state_))) return true;
        out_ = {WalkEnd::Declined, step, "", {}, false};
        return false;
    }
    bool Step(PlanStep step);
    bool FindDated(PlanStep step);
    bool ReadWrittenFile(PlanStep step);
    bool ReadLogChain(PlanStep step, const StepAnswer& header);

    DumpLoadRunPlan& plan_;
    DumpLoadRunner& runner_;
    WalkState& state_;
    WalkOutcome& out_;
};

// The dated dump a load reads: the one written last at or before the run, by its own date, of this
// cycle of its suffix; a name that comes round again (DD, MMDD) may still hold last cycle's dump. The
// candidates come newest first: from the folder's list (SQL Server's, exp's on this machine), else the
// run's day and the days before it, each read by the server without loading it. Nothing that changes
// anything runs before, so none found fails the run with the database as it was. The window, where
// the server's folder cannot be listed, proposes the one found and lets the DBA name another.
bool Walk::FindDated(PlanStep step) {
    const DumpFilePattern pattern = DatedFilePattern(plan_);
    const std::string& tokens = plan_.suffix.tokens;
    const std::string shown =
        pattern.directory + pattern.prefix + std::string(pattern.digits, '?') + pattern.postfix;
    const auto named = [&](const std::string& value) {
        return pattern.directory + pattern.prefix + value + pattern.postfix;
    };
    const bool local = plan_.kind == "ORA" && !plan_.dataPump;
    const bool listed = plan_.kind == "SQL" || local;
    std::vector<std::string> values;
    std::vector<LocalFile> files;
    if (plan_.kind == "SQL") {
        StepAnswer a;
        if (!Run(step, DumpDirectorySql(pattern.directory), &a)) return false;
        std::vector<std::string> names;
        for (const std::vector<std::string>& row : Rows(a.lines))
            if (row.size() >= 3 && row[2] == "1") names.push_back(row[0]);
        values = DatedDumpValues(pattern, tokens, names, plan_.when);
    } else if (local) {
        files = runner_.LocalFiles(pattern.directory);
        std::vector<std::string> names;
        for (const LocalFile& f : files) names.push_back(f.name);
        values = DatedDumpValues(pattern, tokens, names, plan_.when);
    } else {
        values = DatedLoadCandidates(tokens, plan_.when);
        if (values.empty() && !runner_.AsksDumpDate()) {
            const std::string problem = DatedLoadProblem(plan_.kind, plan_.op, plan_.composed, tokens, 0);
            return Refuse(step, problem.empty() ? "The date suffix " + tokens + " names no day." : problem);
        }
    }
    if (listed && values.empty()) return Refuse(step, "No dump " + shown + " is there to load.");
    std::string found, unread, unreadWhy;
    std::vector<std::string> earlier;
    DateTime written;
    // Each read costs the server a header read: as many as a week of nightly dumps.
    int reads = 0;
    for (const std::string& value : values) {
        DateStatement(plan_, value);
        std::optional<DateTime> date;
        std::string why;
        if (local) {
            for (const LocalFile& f : files)
                if (f.name == pattern.prefix + value + pattern.postfix) date = f.written;
        } else {
            if (reads++ > kDatedLoadDaysBack) break;
            std::vector<std::string> sql;
            if (plan_.kind == "ORA") {
                sql = DataPumpProbeSql(plan_);
                if (sql.empty())
                    return Refuse(step, "The parameter file names no dump file (DUMPFILE=) to read.");
            } else if (Status st = ReadDumpSql(plan_, sql); !st) {
                return Refuse(step, st.message());
            }
            if (plan_.kind == "SQL") sql.push_back("go");
            StepAnswer a = runner_.Run(step, sql, plan_.kind == "SQL");
            if (a.stopped) return Judge(step, a, nullptr);
            // A client that did not run, or a login refused, says nothing of the dump: an older
            // day's read would end alike.
            if ((!a.failure.empty() && a.errors.empty()) ||
                std::any_of(a.errors.begin(), a.errors.end(),
                            [](const std::string& e) { return LoginRefused(e); }))
                return Judge(step, a, nullptr);
            why = StepFailure(step, a);
            if (why.empty()) {
                if (plan_.kind == "SYB") {
                    date = AseHeaderDumpDate(a.lines);
                } else if (plan_.kind == "ORA") {
                    date = DataPumpDumpDate(a.lines);
                } else {
                    // The file's date is that of the set the restore reads.
                    BackupSet set;
                    if (const Status chosen = ChooseBackupSet(plan_, Rows(a.lines), set); chosen)
                        date = ServerDateTime(set.finished);
                    else
                        why = chosen.message();
                }
                if (!date && why.empty()) why = "the date it was written did not read";
                if (date && plan_.kind != "ORA") state_.foundHeader = a;
            }
        }
        if (!date) {
            if (unread.empty()) unread = named(value), unreadWhy = why.empty() ? "not there" : why;
            continue;
        }
        if (const std::string problem = DumpCycleProblem(tokens, value, *date, plan_.when);
            !problem.empty()) {
            earlier.push_back(named(value) + " (" + problem + ")");
            state_.foundHeader.reset();
            continue;
        }
        found = value;
        written = *date;
        break;
    }
    if (!listed && runner_.AsksDumpDate()) {
        // The DBA may load another dump than the one found, or one the days looked back did not reach.
        if (found.empty()) {
            state_.foundHeader.reset();
            if (!values.empty())
                runner_.Say(step, "No dump of this cycle found among " + named(values.front()) +
                                      " back to " + named(values.back()) + ".");
        }
        const std::string value = runner_.DumpDate(shown, found);
        if (value.empty()) {
            out_ = {WalkEnd::Declined, step, "", {}, false};
            return false;
        }
        if (value.size() != pattern.digits || value.find_first_not_of("0123456789") != std::string::npos)
            return Refuse(step, "\"" + value + "\" is no date of the dump's form " + tokens + ".");
        if (value != found) state_.foundHeader.reset();
        DateStatement(plan_, value);
        return true;
    }
    if (found.empty()) {
        state_.foundHeader.reset();
        // The statement names the newest again: the run's log shows what was looked for.
        DateStatement(plan_, values.front());
        std::string why = "No dump of this cycle among " + named(values.front()) + " back to " +
                          named(values.back()) + "; nothing was ended or loaded.";
        if (!earlier.empty()) why += " Of a cycle before: " + Joined(earlier, "; ") + ".";
        if (!unread.empty()) why += " The newest not read: " + unread + ": " + unreadWhy;
        return Refuse(step, StringReplace(why, "\n", " ", ReplaceAll));
    }
    DateStatement(plan_, found);
    runner_.Say(step,
                "The newest dump of this cycle: " + named(found) + ", written " + DumpDateText(written));
    return true;
}

// The file a dated dump or backup writes, read first. Not there, or no dump the server reads: nothing
// is written over. SQL Server appends to a file of this cycle's sets (the day's log backups, one chain)
// and starts one of an earlier cycle's, so a rolling set rolls; ASE writes the file anew, so a dump of
// this cycle there, which a load needs, refuses the dump.
bool Walk::ReadWrittenFile(PlanStep step) {
    std::vector<std::string> sql;
    if (Status st = ReadDumpSql(plan_, sql); !st) return Refuse(step, st.message());
    const bool mss = plan_.kind == "SQL";
    if (mss) sql.push_back("go");
    StepAnswer a = runner_.Run(step, sql, mss);
    if (a.stopped) return Judge(step, a, nullptr);
    if ((!a.failure.empty() && a.errors.empty()) ||
        std::any_of(a.errors.begin(), a.errors.end(), [](const std::string& e) { return LoginRefused(e); }))
        return Judge(step, a, nullptr);
    if (!StepFailure(step, a).empty()) return true;
    const DumpFilePattern pattern = DatedFilePattern(plan_);
    const std::string file = pattern.directory + pattern.prefix + plan_.suffix.value + pattern.postfix;
    const std::optional<DateTime> written =
        mss ? NewestBackupSetFinished(Rows(a.lines)) : AseHeaderDumpDate(a.lines);
    const bool earlier =
        written && !DumpCycleProblem(plan_.suffix.tokens, plan_.suffix.value, *written, plan_.when).empty();
    if (mss) {
        // Sets whose dates do not read are kept: the backup appends.
        if (!earlier) return true;
        plan_.startsFile = true;
        DateStatement(plan_, plan_.suffix.value);
        runner_.Say(step, file + " holds sets of an earlier cycle, the newest written " +
                              DumpDateText(*written) + ": the backup starts the file anew");
        return true;
    }
    if (!written)
        return Refuse(step, "The dump file " + file + " holds a dump whose date did not read: it is not "
                                                      "written over.");
    if (earlier) return true;
    return Refuse(step, DumpOverwriteProblem(plan_, file, *written));
}

// A SQL Server log restore naming no set: the sets of the file the database has not had, in order,
// from the point the server's restore history gives; those after a gap in the chain are said.
bool Walk::ReadLogChain(PlanStep step, const StepAnswer& header) {
    StepAnswer a;
    if (!Run(step, RestoredLsnSql(plan_), &a)) return false;
    std::string restored;
    for (const std::vector<std::string>& row : Rows(a.lines))
        if (restored.empty() && !row.empty()) restored = row[0];
    std::vector<BackupSet> chain, left;
    if (Status st = ChooseLogChain(plan_, Rows(header.lines), restored, chain, left); !st)
        return Refuse(step, st.message());
    state_.backupSets = chain;
    state_.backupSet = chain.back();
    ::ReadLogChain(plan_, chain);
    runner_.Say(step, "Log backup sets " + SetPositions(chain) + " (" + chain.back().database +
                          ", finished " + chain.front().finished + " to " + chain.back().finished + ")");
    if (!left.empty()) {
        const std::string note =
            (left.size() == 1 ? "Log backup set " + SetPositions(left) + " of the file follows"
                              : "Log backup sets " + SetPositions(left) + " of the file follow") +
            " a gap after LSN " + chain.back().lastLsn + ": not restored";
        runner_.Say(step, note);
        state_.warnings.push_back(note);
    }
    return true;
}

bool Walk::Step(PlanStep step) {
    StepAnswer a;
    switch (step) {
        case PlanStep::FindDump:
            return FindDated(step);
        case PlanStep::CheckDatabase: {
            if (!Run(step, CheckDatabaseSql(plan_), &a)) return false;
            if (plan_.kind == "ORA") return true;
            for (const std::vector<std::string>& row : Rows(a.lines))
                if (!row.empty() && row[0] == "1") return true;
            return Refuse(step, "the server lists no database " + plan_.target +
                                  (plan_.op == "LD" && !plan_.retained.empty() ? ": its users cannot be kept"
                                   : plan_.op == "LD" || plan_.op == "LT"      ? ""
                                                                               : " it can open"));
        }
        case PlanStep::SizeQuery: {
            // Oracle's count only scales the progress: a failure lets the run go on.
            if (plan_.kind == "ORA") {
                a = runner_.Run(step, SizeQuerySql(plan_), false);
                if (a.stopped) return Judge(step, a, nullptr);
                for (const std::vector<std::string>& row : Rows(a.lines))
                    if (long long n = 0; !row.empty() && ReadWholeNumber(row[0], n)) state_.sizeEstimate = n;
                return true;
            }
            if (!Run(step, SizeQuerySql(plan_), &a)) return false;
            bool read = false, answered = false;
            for (const std::vector<std::string>& row : Rows(a.lines)) {
                long long v = 0;
                answered = answered || (!row.empty() && !row[0].empty());
                if (row.empty() || !ReadWholeNumber(row[0], v)) continue;
                // A dump's estimate has a tenth more for the log it carries.
                state_.sizeEstimate = plan_.op == "DD" ? v + v / 10 : v;
                read = true;
                if (long long kb = 0; row.size() > 1 && ReadWholeNumber(row[1], kb) && kb > 0) state_.pageKb = kb;
            }
            // A load's size comes from the database's own rows: none, and there is no database to load.
            if (!answered && plan_.op == "LD")
                return Refuse(step,
                              "the server has no database " + plan_.target + ": create it (for load) first");
            if (!read) return Refuse(step, "the size of " + plan_.target + " did not read as a number");
            return true;
        }
        case PlanStep::ReadDump: {
            if (plan_.op != "LD" && plan_.op != "LT" && plan_.kind != "ORA") return ReadWrittenFile(step);
            if (plan_.kind == "ORA") {
                runner_.Say(step, "Reading the dump");
                a = runner_.ReadDumpWithTool(plan_);
                if (!Judge(step, a, nullptr)) {
                    out_.why = "The dump could not be read; the user is not dropped and nothing is imported:\n" +
                               out_.why;
                    return false;
                }
                // The tools say a user missing from the dump as a warning only: the user is dropped only
                // once the read names it.
                std::string why;
                if (plan_.wholeUser && !DumpReadNamesUser(a.lines, plan_.dataPump, plan_.target, why))
                    return Refuse(step, "The dump holds no user " + plan_.target +
                                            (why.empty() ? "" : " (" + why + ")") +
                                            ": the user is not dropped and nothing is imported.");
                return true;
            }
            if (state_.foundHeader) {
                // The header read that found the dump is the check's: reading it again tells nothing.
                a = *state_.foundHeader;
            } else {
                std::vector<std::string> sql;
                if (Status st = ReadDumpSql(plan_, sql); !st) return Refuse(step, st.message());
                if (plan_.kind == "SQL") sql.push_back("go");
                if (!Run(step, sql, &a, plan_.kind == "SQL")) return false;
            }
            // Grants are kept as rows by object id: on another database's objects they would grant
            // what no one granted.
            const auto otherDatabase = [&](const std::string& database) {
                return KeepsGrants(plan_) && !database.empty() && !SameDatabase(plan_.kind, database, plan_.target)
                           ? "The dump is of database " + database + ": the permissions kept for " + plan_.target +
                                 " name its objects by id and would land on others. Keep no users or grants to "
                                 "load it."
                           : std::string();
            };
            if (plan_.kind == "SQL" && plan_.op == "LT" && !WithOptionValue(plan_.statement, "file"))
                return ReadLogChain(step, a);
            if (plan_.kind == "SQL") {
                if (Status st = ChooseBackupSet(plan_, Rows(a.lines), state_.backupSet); !st)
                    return Refuse(step, st.message());
                if (const std::string why = otherDatabase(state_.backupSet.database); !why.empty())
                    return Refuse(step, why);
                ReadBackupSet(plan_, state_.backupSet);
                runner_.Say(step, "Backup set " + std::to_string(state_.backupSet.position) + " (" +
                                      state_.backupSet.database + ", finished " + state_.backupSet.finished +
                                      ")");
                return true;
            }
            if (plan_.op == "LD") {
                if (const std::string why = otherDatabase(HeaderDatabaseName(a.lines)); !why.empty())
                    return Refuse(step, why);
                const std::string mismatch =
                    AseSizeMismatch(state_.sizeEstimate, HeaderSourcePages(a.lines), state_.pageKb);
                if (!mismatch.empty()) return Refuse(step, mismatch);
            }
            return true;
        }
        case PlanStep::ReadUser: {
            OracleUserRows rows;
            std::vector<std::vector<std::vector<std::string>>*> into = {
                &rows.user, &rows.roles, &rows.systemPrivileges, &rows.objectPrivileges, &rows.columnPrivileges};
            const std::vector<std::vector<std::string>> reads = OracleUserReads(plan_.target, plan_.version);
            for (size_t i = 0; i < reads.size(); ++i) {
                if (!Run(step, reads[i], &a)) return false;
                if (i < into.size())
                    *into[i] = Rows(a.lines);
                else
                    rows.serverDdl = a.lines;
            }
            const Status rebuilt =
                OracleUserRebuild(plan_.target, plan_.version, rows, state_.userDdl, state_.userGrants);
            if (!rebuilt) return Refuse(step, rebuilt.message());
            return true;
        }
        case PlanStep::ListSessions:
            if (!Run(step, ListSessionsSql(plan_), &a)) return false;
            state_.sessions.clear();
            for (const std::vector<std::string>& row : Rows(a.lines))
                if (!row.empty() && !row[0].empty()) state_.sessions.push_back(row);
            return true;
        case PlanStep::CopyUsers: {
            // Copies still there after an earlier load are the users it could not put back.
            if (!Run(step, LeftCopiesSql(plan_), &a)) return false;
            const std::vector<std::string> names = RetainedCopyNames(plan_);
            std::vector<std::string> left;
            for (const std::vector<std::string>& row : Rows(a.lines))
                if (!row.empty() && std::find(names.begin(), names.end(), row[0]) != names.end() &&
                    std::find(left.begin(), left.end(), row[0]) == left.end())
                    left.push_back(row[0]);
            if (!left.empty())
                return Refuse(step, "An earlier load of " + plan_.target +
                                        " was started after its users were copied to tempdb and did not put "
                                        "them back: " + Joined(left, ", ") +
                                        ". They may be the only copy of the users it had: put them back or "
                                        "drop them, then run again.");
            runner_.Say(step, "Copying the users and grants of " + plan_.target);
            // Made under names of their own; they take the older copies' place just before the load.
            state_.copied = true;
            return Run(step, CopyUsersSql(plan_));
        }
        case PlanStep::EndSessions: {
            const std::vector<std::string> kills = EndSessionsSql(plan_, state_.sessions);
            if (kills.empty()) return true;
            runner_.Say(step, "Killing Sessions...");
            return Run(step, kills);
        }
        case PlanStep::RebuildUser: {
            runner_.Say(step, "Creating user " + plan_.target + " again");
            if (!Run(step, state_.userDdl)) return false;
            if (state_.userGrants.empty()) return true;
            // The user is there again: a grant Oracle refuses is said, and its schema is imported all the
            // same.
            a = runner_.Run(step, state_.userGrants, false);
            if (a.stopped) return Judge(step, a, nullptr);
            std::vector<std::string> refused = a.errors;
            if (refused.empty() && !a.failure.empty()) refused.push_back(a.failure);
            for (const std::string& e : refused) {
                const std::string said = "Not granted to " + plan_.target + " again: " + e;
                runner_.Say(step, said);
                state_.warnings.push_back(said);
            }
            return true;
        }
        case PlanStep::Online:
            runner_.Say(step, "Bringing Database Online");
            if (!Run(step, OnlineSql(plan_))) return false;
            runner_.Say(step, "Database is Online");
            return true;
        case PlanStep::RestoreUsers: {
            runner_.Say(step, "Reading allow updates");
            if (!Run(step, AllowUpdatesQuery(plan_.kind), &a)) return false;
            std::string old;
            for (const std::vector<std::string>& row : Rows(a.lines))
                if (long long v = 0; old.empty() && !row.empty() && ReadWholeNumber(row[0], v)) old = row[0];
            if (old.empty()) return Refuse(step, "'allow updates' did not read as a number");
            // On, the copies put back and back as it was in one run: a failed put-back, or one
            // stopped half-way, leaves 'allow updates' no longer on than the run lasts.
            std::vector<std::string> sql = AllowUpdatesSql(plan_.kind, "1");
            const std::vector<std::string> restore = RestoreUsersSql(plan_), back = AllowUpdatesSql(plan_.kind, old);
            sql.insert(sql.end(), restore.begin(), restore.end());
            sql.insert(sql.end(), back.begin(), back.end());
            runner_.Say(step, plan_.retained.size() == 1 ? plan_.retained[0].restoring
                                                         : "Restoring Aliases/Groups/Users/Permissions");
            return Run(step, sql);
        }
        case PlanStep::DropCopies:
            if (!Run(step, DropCopiesSql(plan_))) return false;
            runner_.Say(step, "----- Restored Aliases/Groups/Users/Permissions");
            return true;
        case PlanStep::Load:
            return true;
    }
    return true;
}

}  // namespace

WalkOutcome WalkBeforeLoad(DumpLoadRunPlan& plan, DumpLoadRunner& runner, WalkState& state) {
    WalkOutcome out;
    Walk walk(plan, runner, state, out);
    // Nothing was loaded: the copies this run made are of the users the database still has. A failure
    // drops them; a stop, which starts nothing more, names them. Either way none is in place, so the
    // next run makes them anew.
    const auto unloaded = [&] {
        if (!state.copied) return out;
        const std::vector<std::string> fresh = RetainedCopyNames(plan, true);
        if (out.end == WalkEnd::Failed)
            runner.Run(PlanStep::DropCopies, DropCopiesSql(plan, true), false);
        else
            runner.Say(PlanStep::CopyUsers, "The copies of the users of " + plan.target +
                                                " made for this load stay in tempdb (" + Joined(fresh, ", ") +
                                                "): nothing was loaded, " + plan.target +
                                                " still has these users, and the next run makes them anew.");
        state.copied = false;
        return out;
    };
    for (const PlanStep step : plan.steps) {
        if (step == PlanStep::Load) {
            // In place only now: copies a later run finds in place were made for a load that started.
            if (state.copied && !walk.Run(PlanStep::CopyUsers, PlaceCopiesSql(plan))) return unloaded();
            state.copied = false;
            break;
        }
        if (Changes(step) && !walk.Confirm(step)) return out;
        if (!walk.Step(step)) return unloaded();
    }
    walk.Confirm(PlanStep::Load);
    return out;
}

WalkOutcome WalkAfterLoad(const DumpLoadRunPlan& plan, DumpLoadRunner& runner, WalkState& state) {
    WalkOutcome out;
    DumpLoadRunPlan copy = plan;
    Walk walk(copy, runner, state, out);
    bool after = false;
    for (const PlanStep step : plan.steps) {
        if (step == PlanStep::Load) {
            after = true;
            continue;
        }
        if (after && !walk.Step(step)) {
            // Not put back: the copies stay, the only ones of the users the database had.
            if (!plan.retained.empty() && out.end != WalkEnd::Done) {
                const std::string note = "The users of " + plan.target + " were not put back: their copies stay in "
                                         "tempdb (" + Joined(RetainedCopyNames(plan), ", ") +
                                         "), the only copy of them; a later load refuses to run until they are put "
                                         "back or dropped.";
                runner.Say(step, note);
                if (out.end == WalkEnd::Failed) out.why += "\n" + note;
            }
            return out;
        }
    }
    return out;
}
