// The short client run some preparations make before their job goes to a worker: the job's client
// on a script the caller saved, its output read back with the frame, underlines, blank and count
// lines dropped. The password goes on the client's standard input, never on its command line or
// into the log; the run is bounded by the client time-out, after which its process group is
// killed.
// Threading: RunPrepClient blocks its thread; the agent runs it off the main thread while a local
// event loop waits. The other functions are pure.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "agent/scheduler/handoff.h"
#include "common/client/clientcommand.h"
#include "common/session/clientlocations.h"

// The invocation for the job's server type ("SYB", "SQL", "ORA"); nullopt for another type.
std::optional<ClientInvocation> PrepClientInvocation(const CurrentJob& job, const ClientLocations& clients,
                                                     const std::string& scriptFile,
                                                     const std::string& outputFile);
// An Oracle script with the spool and set lines in front that make sqlplus write rows the filter
// reads, and "exit" last when the script has none.
std::vector<std::string> OracleRunnerScript(const std::vector<std::string>& script,
                                            const std::string& outputFile);
// The lines kept of a client's raw output; `errors` gets the client's error lines.
std::vector<std::string> KeepPrepOutput(const std::vector<std::string>& raw, const std::string& serverType,
                                        std::vector<std::string>* errors = nullptr);

struct PrepRunResult {
    std::vector<std::string> lines;   // the kept output
    std::vector<std::string> errors;  // the client's error lines
    std::string failure;              // not empty: the run failed (the job's message)
    std::vector<std::string> log;     // lines for the agent's log, no password in them
};

// Runs the job's client in `dir` on `scriptFile` (saved there by the caller) into `outputFile`.
PrepRunResult RunPrepClient(const CurrentJob& job, const ClientLocations& clients, const std::string& dir,
                            const std::string& scriptFile, const std::string& outputFile,
                            const std::string& dateTimeText, const std::atomic<bool>* stop = nullptr);

// Saves a job's script in `dir` as `name`, lines ended by LF, 0600.
Status SaveJobScript(const std::string& dir, const std::string& name,
                     const std::vector<std::string>& lines);
