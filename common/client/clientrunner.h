// The one client runner every window and the job agent use: it runs a vendor client as a hidden
// child (no shell, never looked up in PATH), feeds the password on standard input, waits with a
// time-out and a cancel flag (terminate, then kill after 2 s), reports progress, and reads the
// filtered output back. A client that cannot start, ends abnormally, or writes no output file is a
// failure whose message starts "Unable to Execute: " and names the command line (which never holds
// the password); a run never reports success without the client's output.
//
// Threading: a run blocks the calling thread until the client has ended or is released, so windows
// call it from a worker thread. The progress callback and the pump run on that calling thread; the
// cancel and release flags may be set from any thread. Two runs must not share script or output file names.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/client/clientcommand.h"
#include "common/client/clientoutput.h"
#include "platform/text/status.h"

// How long a client run may go on. A stall bound ends a run that has shown no progress for `limit`
// (nothing new in its output, console or error file, nor on its pipes, nor in the caller's own measure
// of the work, ClientRunOptions::activity): a dump or a load still working runs on for hours, a hung
// client is ended. A limit on the whole run ends it `limit` after
// its start, working or not: what a DBA asks for by setting ClientTimeout (clienttimeout.h).
struct ClientRunBound {
    std::chrono::milliseconds limit{0};  // 0: no bound
    bool wholeRun = false;
};

// The bound a run gets when its caller names none: a stall bound of 3600 s until it is set.
ClientRunBound DefaultClientBound();
void SetDefaultClientBound(ClientRunBound bound);
// The default bound's limit; setting it makes the default a stall bound of that many seconds.
std::chrono::seconds DefaultClientTimeout();
void SetDefaultClientTimeout(std::chrono::seconds timeout);
// "no answer within 1 s" or "no progress for 1 s": how a run stopped at `bound` is told.
std::string ClientBoundText(const ClientRunBound& bound);

// The FreeTDS configuration every client is started with (FREETDSCONF in its environment), so
// FreeTDS's fisql and freebcp find the servers entered in the workbench (common/session's
// WriteFreeTdsConfig sets it); empty: the clients get the environment as it is. Setting it drops
// the source below.
void SetFreeTdsConfigFile(const std::string& path);
std::string FreeTdsConfigFile();
// What makes that file as the client entries hold it when a client starts: called by every run just
// before its client starts, with the run's invocation, it writes the file again and gives its path,
// or refuses the run (a server whose entry is gone). Unset: the file above as it is.
using FreeTdsConfigSource = std::function<Status(const ClientInvocation&, std::string& path)>;
void SetFreeTdsConfigSource(FreeTdsConfigSource source);

// Where a server's client entry puts it now ("dbhost:5000"), for the message of a client that could
// not reach it; empty where no entry gives an address. The workbench and the agent set it to read
// their client files (common/session's NameServerAddressesFrom); unset, no address is named.
using ServerAddressSource = std::function<std::string(ClientKind kind, const std::string& server)>;
void SetServerAddressSource(ServerAddressSource source);
std::string ServerAddressNow(ClientKind kind, const std::string& server);
// How every reader names a server that a client or a connection never reached: "cannot connect to
// SYB1 at dbhost:5000", without " at ..." where no address is known.
std::string UnreachedText(const std::string& server, const std::string& address);

struct ClientProgress {
    std::chrono::milliseconds elapsed{0};
    long long outputBytes = 0;  // size of the output file so far (0 while there is none)
};

struct ClientRunOptions {
    std::string workDir;  // the child's current directory; relative work files are found there
    // A limit on the whole run (0: none at all); none: `bound`, else DefaultClientBound(). BoundOf
    // says which.
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<ClientRunBound> bound;
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(const ClientProgress&)> progress;  // called about every progressInterval
    std::chrono::milliseconds progressInterval{200};
    std::function<void()> pump;  // called every pumpInterval while waiting (a UI caller's event loop)
    std::chrono::milliseconds pumpInterval{15};  // a caller that only waits wakes seldom
    // Relative to workDir: the child's stdout and stderr go to this file as they come (0600,
    // emptied first) instead of consoleText; the console error scan reads it at the end. Follow it
    // meanwhile with OutputTail.
    std::string consoleFile;
    // Relative to workDir, with consoleFile: the child's stderr goes here instead (0600, emptied
    // first), for a caller that reports the program's own error line.
    std::string errorFile;
    // Once set (and the standard input written), the runner stops waiting and leaves the client
    // running in its own process group: the result says `released` and gives its pid. Needs
    // consoleFile, since a captured console is a pipe that closes with the runner.
    const std::atomic<bool>* release = nullptr;
    // Called with the client's pid once it runs (its process group has the same number).
    std::function<void(pid_t)> started;
    // Added to the client's environment.
    std::vector<std::pair<std::string, std::string>> env;
    // The user's own program (a job's external program), fed no password: it makes its files as a
    // program the user starts would, with the umask the workbench or agent was started with
    // (StartingUmask). A client's files are private whatever that umask.
    bool usersProgram = false;
    // Descriptors the client keeps open: the folders of the work files it was given through them
    // (StagedFiles::KeepFds).
    std::vector<int> keepFds;
    // Signs of work besides the client's own files and pipes, read every 200 ms or so on the waiting
    // thread: a measure that changes while the work goes on (the dump file a tool writes, the server's
    // account of a statement that prints nothing: ServerProgressProbe). A stall bound ends the run
    // only once this too stood still.
    std::function<long long()> activity;
    // The console repeats itself while the work may stand still (Data Pump's STATUS lines): a line it
    // has not written before is a sign of work, its growth alone is not.
    bool repeatingConsole = false;
    // The server the client is to reach, as its client entry names it (RunClientScript: the login's):
    // a run whose client says it never reached it names the server and its address (`unreached`).
    std::string server;
    ClientKind serverKind = ClientKind::Sybase;
};

ClientRunBound BoundOf(const ClientRunOptions& options);

// What became of the work a stopped client had started on its server: a Data Pump job runs on when
// its client is killed (RunDumpTool stops it, or says how).
struct LeftOnServer {
    std::string name;      // "SYSTEM.VELMORA_261217030000_4242", as the server names it
    bool stopped = false;  // the job was stopped; else it may still run
    std::string said;      // what a pane or a log says of it, with how to stop it where it runs on
};

struct ClientRunResult {
    Status status;            // not ok: why the run failed, starting "Unable to Execute: "
    std::string commandLine;  // as shown in messages
    int exitCode = -1;
    int signal = 0;  // the signal that ended the client, when one did
    bool timedOut = false;
    bool cancelled = false;
    // From the output file (RunClientScript).
    std::vector<std::string> lines;
    std::vector<size_t> headings;  // where each result set's heading stands (OutputFilter::resultRowsOnly)
    std::vector<std::string> underlines;  // and each set's underline (ClientOutput::underlines)
    bool error = false;
    // The output's error lines and those the client wrote to its console, each with the lines of
    // its message that say why (ErrorLineCollector); after a non-zero exit
    // code or a signal also the rest of what it wrote there (its first lines) and a line naming the
    // code or the signal.
    std::vector<std::string> errorLines;
    // What a bulk tool that got through reported on the way (ToolVerdict::warnings): no failure.
    std::vector<std::string> warnings;
    std::string consoleText;  // what the client wrote to stdout and stderr (without consoleFile)
    bool released = false;    // left running (ClientRunOptions::release): no exit code yet
    bool started = false;     // the client ran (a failure after this is not a failure to start)
    pid_t pid = -1;           // the released client's
    // RunClientScript: the database switch run alone first failed, so nothing of the script ran; the
    // last error line (kSwitchFailedLine) says so.
    bool switchFailed = false;
    // A stopped run whose work went on on the server without its client.
    std::optional<LeftOnServer> leftOnServer;
    // A failed run whose client said it never reached its server (IsConnectFailureLine), where the
    // options named one: UnreachedText of it, which also heads `errorLines` (with a ":" after it).
    std::string unreached;
};

inline constexpr const char* kSwitchFailedLine = "The database switch failed: nothing else was run.";

// The one rule of a run's outcome: it failed when the client could not start, was stopped (time-out,
// cancel, release), died by a signal, ended with an exit code other than 0, left no output file
// where one was asked for, or wrote an error line: the kind's error words in its output or console,
// or its own error on the console (IsClientOwnErrorLine) at any exit code. A caller reads the rows
// of a run only after asking this.
bool ClientRunFailed(const ClientRunResult& result);

// Why a failed run failed, for a pane or a record: the status message when there is one, then the
// error lines with their messages' text lines (the server never reached, then the client's own
// first). Empty for a run that did not fail.
std::vector<std::string> ClientFailureLines(const ClientRunResult& result);

// A failed run whose client said it never reached the server `options` names (IsConnectFailureLine,
// no server message with it): `unreached` is set and heads its error lines (with a ":" after it), so
// every reader (a box, a pane, a first message) names the server and its address. Every run of this
// runner does it; a caller that replaced the error lines with its own reading of them (a bulk tool's
// verdict) calls it again.
void NameUnreachedServer(ClientRunResult& result, const ClientRunOptions& options);
// `text` after the server a failed run never reached ("cannot connect to SYB1 at dbhost:5000: text"),
// for a reader that says the run's failure in a line of its own; else `text` as it is.
std::string NamingUnreached(const ClientRunResult& result, const std::string& text);

// What a failed run shows in a box: the server it never reached (`unreached`), then the status
// message, or the client's name and the first `maxLines` of its output (its error lines when it wrote
// none), then how many more there were.
std::string ClientFailureText(const ClientRunResult& result, size_t maxLines = 10);

// Runs a prepared invocation. With `outputFile` set (relative to workDir), an old one is deleted
// first and a run that leaves none is a failure (unless released). Refused, with nothing run, where
// the work folder or the output file lies where other users can change it (ClientMayOpen): a caller
// gives the client a private work file instead (clientfiles.h). Reads no output lines itself,
// but scans the console for `consoleErrors` (none given: ClientErrorWords of ASE).
ClientRunResult RunClientCommand(const ClientInvocation& invocation, const ClientRunOptions& options = {},
                                 const std::string& outputFile = "",
                                 const std::vector<ErrorRule>& consoleErrors = {});

struct ClientScriptRequest {
    ClientLogin login;
    std::vector<std::string> statements;
    std::string scriptFile;
    std::string outputFile;
    bool ownLogin = false;  // plain -U/-S login instead of the session command
    bool headings = false;  // keep the column headings
    std::string database;   // isql/osql: "use <database>" and "go" in front (any login), the name as it is
    std::string separator = "^";
    int width = 8000;  // isql/osql line width
    // Stop the client at the first failed statement where the tool can (osql -b, isql
    // --retserverror, sqlplus "whenever sqlerror exit failure"; not FreeTDS's fisql), for callers
    // whose later statements must not run after a failed one. The run then reports the error.
    bool stopOnError = false;
    bool noPrompts = false;  // isql -n
    // The statements only read: after a failed "use" they read the default database, but the run
    // fails by the use's error line and nothing has changed, so no switch runs ahead (one login less).
    bool readsOnly = false;
    // The statements start with the program's own database switch (LeadingDatabaseSwitch): it runs
    // alone first, as the framing's database does.
    bool leadingSwitch = false;
    // Other windows' variants; none: RunScriptFraming and RunScriptFilter of the login's kind.
    std::optional<ScriptFraming> framing;
    std::optional<OutputFilter> filter;
};

// The invocation RunClientScript starts for a request (CommandLineText shows it for a log).
ClientInvocation ClientScriptInvocation(const ClientScriptRequest& request);

// Frames and writes the script, runs the client on it and reads the filtered output. A script that
// switches database (FramingUseLines, or its own leading switch with `leadingSwitch`) runs its switch
// alone first (RunDatabaseSwitch), unless it only reads or the client stops at a failed statement by
// itself; when the switch fails, its result is the run's, with `switchFailed` and kSwitchFailedLine.
ClientRunResult RunClientScript(const ClientScriptRequest& request, const ClientRunOptions& options = {});

// Runs the lines that switch a session's database alone, in a session of their own: `switchLines`
// written as the invocation's script file, its output file read with `filter`. A failed "use" does not
// stop isql or osql, so a script whose statements must not run in the login's default database
// (and whose client runs on after a failed statement) goes on only when this run did not fail
// (ClientRunFailed). The output file keeps the server's answer, lines and error lines are in the
// result. Nothing runs when `switchLines` is empty (the result then is no failure).
ClientRunResult RunDatabaseSwitch(const ClientInvocation& invocation, const ClientRunOptions& options,
                                  const std::string& scriptFile, const std::string& outputFile,
                                  const std::vector<std::string>& switchLines, const OutputFilter& filter);
