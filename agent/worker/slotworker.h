// The worker of a job slot: one class for slots 1, 2 and 3, which differ only in their log texts
// (SlotProfile). A worker runs its job's client, tests and scans the output file, builds the result
// in the output file and hands back one FinishedJobRecord. Everything after the copy of the
// hand-off runs on the slot's own thread; log lines and the record go to the main thread through a
// WorkerPost, which never waits for it. SlotWorkers is the agent's SlotRunner over three slots.
// Threading: SlotWorker::Run on the slot's thread; SlotWorkers from the main thread.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/scheduler/slots.h"
#include "agent/worker/workercommand.h"
#include "common/client/clientfiles.h"
#include "common/client/clientoutput.h"
#include "common/client/clientrunner.h"
#include "platform/text/status.h"

class ClientRecord;
class OdbcConnection;

// What sets one slot's log apart; an empty text is a line the slot does not write.
struct SlotProfile {
    int slot;
    std::string tag;       // "EX1"
    std::string lowerTag;  // "ex1"
    std::string writeErr;  // "writeerr1 ->"
    bool constructionLines;
    std::string listingMissing;  // "ex11>>": a create-database listing left no output
    std::string listingFound;    // "EX1-21"
    std::string listingRun;      // "ex1-3 f1rec>>" + the listing's command line
    std::string segmentListing;  // "--ex1-segment " + database, before an ASE segment listing
    bool handOverBeforeEnd;      // the record goes before the end line
};
const SlotProfile& ProfileOf(int slot);

// What a worker hands to the main thread, in order; callable from any thread, never blocking long.
class WorkerPost {
  public:
    virtual ~WorkerPost() = default;
    virtual void Log(const std::string& line) = 0;
    virtual void Finished(const FinishedJobRecord& record) = 0;
};

struct WorkerSettings {
    std::string dir;  // the install directory, the clients' current directory
    ClientLocations clients;
    ClientRunBound bound;  // a client run's (a limit of 0: not bounded)
    // A statement over the job's own session: cancelled past it, the job failing (0: not bounded).
    std::chrono::milliseconds statementBound{0};
    const std::atomic<bool>* release = nullptr;
    int loginTimeoutSeconds = kJobLoginSeconds;  // of the job's own session
    std::chrono::milliseconds waitInterval{1000};
    // The connection string of the job's data source for the worker's own session; empty function:
    // no session. Called on the slot's thread.
    std::function<std::optional<std::string>(const CurrentJob&)> connectionString;
    // "host:port" of the job's server, for a failure to reach it; empty function or text: none.
    std::function<std::string(const CurrentJob&)> serverAddress;
    // Where the clients are kept while they run; none: not kept.
    std::shared_ptr<ClientRecord> clientRecord;
};

class SlotWorker {
  public:
    SlotWorker(const CurrentJob& job, const JobHandOff& handOff, WorkerSettings settings,
               std::shared_ptr<WorkerPost> post);
    ~SlotWorker();
    // The whole job, ending with exactly one record.
    void Run();

  private:
    void Body();
    // Stages the files of a bulk copy that lie where other users can change them (its data file);
    // false (status and message set) when one cannot be. An export's or import's go through
    // RunDumpTool.
    bool StageClientFiles();
    bool RewriteOracleScript();
    bool ClearEarlierOutput(const std::string& out);
    bool OpenSession(const std::string& out);
    // Runs a client; false (status and message set) when it did not start, ran too long, was left
    // running at stop or, unless it is a job's own program, failed by the client runs' one rule
    // (exit code, signal, its own error on the console).
    // `judged`: a bulk tool, whose run its own verdict judges (JudgeTool) rather than this rule.
    bool RunClient(const ClientInvocation& invocation, const std::string& display,
                   const std::string& consoleFile, int* exitCode = nullptr,
                   const std::string& errorFile = "", struct ClientRunResult* result = nullptr,
                   bool program = false, bool judged = false);
    // The verdict of the job's bulk tool on its run (ToolJudge) over what it wrote: bcp's console.
    // False (status, message and result set) when it failed; the warnings of a run that got through
    // are logged and are its message.
    bool JudgeTool(BulkTool tool, const ClientRunResult& run, const std::string& consoleFile);
    // What a tool that got through reported: logged, the first the job's message.
    void ReportWarnings(const std::vector<std::string>& warnings);
    // An EXTERNAL_EXE job's program; false (status and message set) also when it ended with a
    // non-zero exit code or by a signal.
    bool RunProgram(const ClientInvocation& invocation);
    class PlanRunner;
    // A dump, load, export or import: the plan's steps before the load, the load, the steps after
    // it; the first that fails or is stopped ends the job, nothing after it runs.
    void DumpLoadJob();
    ClientRunOptions RunOptions(pid_t& pid);
    // One step's client run, logged with its digit ("ex-13 f1rec>>" and the command line).
    // `activity`: the caller's own measure of the work (ClientRunOptions::activity).
    ClientRunResult RunScript(const ClientScriptRequest& request, int digit,
                              std::function<long long()> activity = nullptr);
    ClientRunResult RunTool(const ClientInvocation& tool, const std::vector<std::string>& parameters,
                            const std::string& parfile, const std::string& log, int digit,
                            std::string* refused = nullptr);
    // A create-database script: a listing run per database, then the rows' statements.
    void CreateDatabase();
    // Reads a client's output file; false when it holds a client error, which then ends the job with
    // the kept lines as its result. `judged`: the tool's verdict was had; its lines are read for the
    // result only.
    bool ScanOutput(const std::string& out, struct WorkerScan& scan, bool console = false,
                    bool dropHeadings = false, bool judged = false);
    // "cannot connect to SYB1 at host:port: " where a failure's lines say the server was not reached
    // (IsConnectFailureLine, or `unreached`); else empty.
    std::string UnreachedHead(const std::vector<std::string>& lines, bool unreached = false) const;
    // The failure of a step over the session: the message and the statement in the log.
    void SessionFailure(const std::string& text, const std::string& statement);
    bool Query(const std::string& sql, std::vector<std::vector<std::string>>& rows, std::string& error);
    // Writes the job's output file (its target): the user's file (parameter 2) through WriteUserFile,
    // its link followed and its mode kept, a new one with `mode`; the agent's own output file with
    // `mode`.
    Status SaveOutput(const std::vector<std::string>& lines, mode_t mode) const;
    void Finish();
    // The end of a run that got through: the end line and the record, in the slot's order.
    void End();
    std::string Path(const std::string& name) const;
    void Log(const std::string& line);

    CurrentJob current_;
    WorkerJob job_;
    WorkerSettings settings_;
    std::shared_ptr<WorkerPost> post_;
    const SlotProfile& profile_;
    std::string display_, status_ = "Successful", message_;
    std::vector<std::string> result_;
    std::unique_ptr<OdbcConnection> session_;
    bool finished_ = false;
    // Work files the clients got for the job's own files: inputs go at the end, outputs are placed.
    StagedFiles staged_;
};

// The agent's three slots. A slot joins its previous thread before it takes a new job.
class SlotWorkers : public SlotRunner {
  public:
    SlotWorkers(WorkerSettings settings, FinishedQueue& queue, std::function<void(const std::string&)> log);
    ~SlotWorkers() override;
    void Start(const CurrentJob& job, const JobHandOff& handOff) override;
    // Sets the release flag, joins what ends within `bound`, then ends the process groups of the
    // clients the workers left (SIGTERM, SIGKILL after the runner's grace).
    void ReleaseAndJoin(std::chrono::milliseconds bound) override;

  private:
    struct Slot {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    class Post;
    WorkerSettings settings_;
    std::atomic<bool> release_{false};
    std::shared_ptr<Post> post_;
    Slot slots_[3];
};

// The agent's runner: the clients velmora.env of `dir` names, the client time-out setting.
std::unique_ptr<SlotRunner> MakeSlotWorkers(const std::string& dir, FinishedQueue& finished,
                                            std::function<void(const std::string&)> log);
