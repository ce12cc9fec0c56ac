// The walk of a dump or load plan (common/sqltext's dumploadplan.h), one client run a step, the same
// for the backup window's Run and the job agent: each step's script framed and read alike, its answer
// judged by one rule, and a step that failed or was stopped ending the walk, so nothing after it runs.
// The load itself is the caller's (the window follows it on its monitor, the agent runs it as a
// step): WalkBeforeLoad goes up to it, WalkAfterLoad on from it once it went through.
//
// Threading: the walk runs on the caller's thread and blocks in its runner's client runs.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "common/client/clientfiles.h"
#include "common/client/clientrunner.h"
#include "common/sqltext/dumploadplan.h"

// The framing and filter of every client run of a dump or load (the window's lists and lookups
// too): ASE and SQL Server in master, "set quoted_identifier on" first where the database is
// delimited in double quotes, "go" only when missing; Oracle spooled to `outputFile`, "~" between
// columns, headings as asked, "exit" only when missing. The answer is split at "~",
// framed rows and underlines dropped; errors: the clients' words (the tools' runs are judged by their
// own verdict, RunDumpTool).
ScriptFraming DumpLoadFraming(ClientKind kind, const std::string& outputFile, bool quotedIdentifier = false,
                              bool headings = false);
OutputFilter DumpLoadFilter(ClientKind kind);
std::vector<ErrorRule> DumpLoadErrorRules(ClientKind kind);

// A step's script for `login`'s client: the statements with the plan's framing and filter.
ClientScriptRequest DumpLoadStepRequest(const ClientLogin& login, const DumpLoadRunPlan& plan,
                                        const std::vector<std::string>& statements,
                                        const std::string& scriptFile, const std::string& outputFile,
                                        bool headings = false);

// An Oracle tool's run on its parameter lines (passwords filled): written 0600 as `parfile` and
// removed when the tool has ended; the tool asked for its progress (WithToolProgress); a Data Pump job
// named (its JOB_NAME=, else one of ours added) and, where the run is stopped (Cancel, the bound) with
// the job still on the server, that job stopped through sqlplus beside the tool, logged on as the
// file's USERID (DBMS_DATAPUMP.STOP_JOB, the master table dropped as KILL_JOB drops it); where that
// fails, or the client is released and left running, the result says the job may run on, by name,
// and how to stop it (`leftOnServer`);
// exp's and imp's own files staged where the tool may not open them
// (a work beside each, or `dumpWork` where none can be made there; placed after a run that went
// through); the answer is `logFile` (the classic tools) or the console written there (Data Pump, which
// logs on the server), judged by the tool's own verdict (ToolJudge): its failure's lines are the run's
// errors, a run that got through with warnings has them in `warnings`; a tool that never reached the
// server `options` names has it and its address at their head (NameUnreachedServer), as has the
// stop's failure. A file that cannot be staged refuses the run before the tool starts, named in
// `refused`.
ClientRunResult RunDumpTool(const ClientInvocation& tool, const std::vector<std::string>& parameters,
                            bool dataPump, const std::string& parfile, const std::string& logFile,
                            const std::string& dumpWork, const ClientRunOptions& options,
                            std::string* refused = nullptr);

// The name a Data Pump job of ours runs under, new at each call: "VELMORA_", the moment (YYMMDDHHMMSS)
// and a number of this process, within the 30 characters an Oracle name had before 12.2.
std::string NewDataPumpJobName();
// The sqlplus lines (after the connect) that stop Data Pump job `job` of `owner` at once and drop its
// master table; an error ends sqlplus with a failure.
std::vector<std::string> StopDataPumpJobSql(const std::string& owner, const std::string& job);

// A file of a folder on this machine, with when it was last written (local time).
struct LocalFile {
    std::string name;
    DateTime written;
};
// The files in `directory` (`base` the folder a relative one is under); none when it cannot be read.
std::vector<LocalFile> FilesIn(const std::string& directory, const std::string& base);

// What one step's client run answered.
struct StepAnswer {
    bool stopped = false;             // cancelled, or left at a stop: nothing more runs, nothing is said
    std::string failure;              // the client itself failed (did not start, exit code, signal ...)
    std::vector<std::string> errors;  // the messages of its error lines (a failed client's too)
    std::vector<std::string> lines;   // the rows and messages it wrote
};
StepAnswer StepAnswerOf(const ClientRunResult& run);

// What a walk needs of its caller.
class DumpLoadRunner {
  public:
    virtual ~DumpLoadRunner() = default;
    // One client run of `sql` through the session's client (`headings`: kept, for an answer read by
    // column name).
    virtual StepAnswer Run(PlanStep step, const std::vector<std::string>& sql, bool headings) = 0;
    // The plan's Oracle tool reading the dump (ReadDumpParameters with the caller's file names).
    virtual StepAnswer ReadDumpWithTool(const DumpLoadRunPlan& plan) = 0;
    // Before the first step that changes anything: the window asks, the agent goes on.
    virtual bool Confirm(const std::string& question) = 0;
    // The files in a folder of this machine (where exp and imp read their dumps); none when it cannot
    // be read.
    virtual std::vector<LocalFile> LocalFiles(const std::string& directory) = 0;
    // Whether someone answers DumpDate: the window asks, proposing the dump the walk found; the agent
    // has nobody, so the walk loads the dump it found or fails.
    virtual bool AsksDumpDate() const = 0;
    // The date of a dump whose folder cannot be listed from here (ASE's Backup Server, Data Pump's
    // directory), as `file` holds it, proposing `proposed` (the one found, empty when none was). Empty:
    // the user gave up.
    virtual std::string DumpDate(const std::string& file, const std::string& proposed) = 0;
    // A line for the status and log of the run.
    virtual void Say(PlanStep step, const std::string& text) = 0;
};

// What the walk learned on its way.
struct WalkState {
    long long sizeEstimate = 0;  // ASE: KB; Oracle: the user's tables
    long long pageKb = 2;        // ASE: the target's page size
    std::vector<std::vector<std::string>> sessions;
    BackupSet backupSet;                  // SQL Server restore: the set it reads (a log chain's last)
    std::vector<BackupSet> backupSets;    // a log restore's chain, in order
    std::vector<std::string> userDdl;     // Oracle: the user's drop and CREATE
    std::vector<std::string> userGrants;  // its roles and privileges, given again after it
    // What went through but is to be said with the run's outcome (a grant Oracle refused).
    std::vector<std::string> warnings;
    bool confirmed = false;
    bool copied = false;  // this run made copies of the kept users, not yet in place of the older ones
    // ASE, SQL Server: the header read that found the dated dump, which the header check then judges.
    std::optional<StepAnswer> foundHeader;
};

enum class WalkEnd { Done, Failed, Stopped, Declined };
struct WalkOutcome {
    WalkEnd end = WalkEnd::Done;
    PlanStep step = PlanStep::CheckDatabase;  // where it ended
    std::string why;                          // Failed: what went wrong
    std::vector<std::string> errors;          // Failed: the server's messages among it
    bool refused = false;  // Failed by the plan's own judgement of an answer (a dump too big ...)
};

// The steps before Load, in the plan's order; a SQL Server restore's plan then names its backup set.
WalkOutcome WalkBeforeLoad(DumpLoadRunPlan& plan, DumpLoadRunner& runner, WalkState& state);
// The steps after Load. 'allow updates' is set on, the copies put back and the setting back as it
// was in one client run, so it is set back whatever failed between; the copies are dropped only when
// they are back.
WalkOutcome WalkAfterLoad(const DumpLoadRunPlan& plan, DumpLoadRunner& runner, WalkState& state);
// Whether a step's answer fails it (what the plan excuses left out): the text saying why, or empty.
std::string StepFailure(PlanStep step, const StepAnswer& answer, std::vector<std::string>* errors = nullptr);
