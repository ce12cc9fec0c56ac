// What a slot's worker runs: the job as the hand-off gives it and the client invocation of its
// command line, one table for the three slots. The password never enters an argument vector: isql,
// osql and bcp read it from standard input, sqlplus gets its connect line there, exp and imp keep it
// in the parameter file their preparation wrote. Pure functions over plain data; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "agent/scheduler/handoff.h"
#include "common/client/clientcommand.h"
#include "common/jobs/outputnames.h"
#include "common/session/clientlocations.h"

// The job of one slot, read from the fifteen parameter lines and the current job.
struct WorkerJob {
    int slot = 0;
    // `target`: the job's output file as it was given (parameter 2 of a script, dump or load type,
    // else the job id + ".out8"); `outputFile`: what its clients write, always the job's own work file
    // (the job id + ".out8"), from which the worker builds what it saves at the target.
    std::string jobId, serverType, server, login, password, jobLine, target, outputFile, command, kind,
        script;
    std::string flagA, flagB, jobType, outFormat;
    int version = 0;            // the server's, normalised (150 for 15.0); 0 unknown
    std::string table, folder;  // a bulk copy's parameters 1 and 2
    std::string bcpDataFile;    // what bcp is given for its data file; empty: BcpDataFile's
    int headerSwitch = 0;
    std::vector<std::string> saved;  // earlier results the preparation handed over
    // A dump, load, export or import: the plan its worker walks.
    std::optional<DumpLoadRunPlan> dumpLoad;
};

WorkerJob WorkerJobFrom(const CurrentJob& job, const JobHandOff& handOff);

// "SYB", "SQL", "ORA", "REP" or what else the type code starts with.
std::string ServerFamily(const std::string& serverType);

// The client run of a job; none for a server type without a client (or a client velmora.env does
// not name).
struct WorkerCommand {
    ClientInvocation invocation;
    std::string display;  // CommandLineText: no password
};
std::optional<WorkerCommand> BuildWorkerCommand(const WorkerJob& job, const ClientLocations& clients);

// A bcp run of `table` in `direction` ("in" or "out") on `dataFile`, in character mode, the login
// as -U and -S with the password on standard input, the table named as that bcp reads it for the
// job's server (BcpTableName, its options after the login); an empty program when velmora.env names
// no client of the job's server type, or when bcp cannot name the table (`named` says why).
ClientInvocation BcpCommand(const WorkerJob& job, const ClientLocations& clients,
                            const BcpTableParts& table, const std::string& direction,
                            const std::string& dataFile, Status* named = nullptr);
// The table of a BCP job, its parameter 1 read as a qualified name (ReadBcpTableName).
Status BcpJobTable(const WorkerJob& job, BcpTableParts& table);

// The bulk copy's data file: folder, "/", server, "_", table, ".bcp"; "/" in server and table
// become "_" so the name stays in the folder.
std::string BcpDataFile(const std::string& folder, const std::string& server, const std::string& table);

// The script of an Oracle job with the worker's preamble: the user's script (a SQL script job) with
// headings on, or the preparation's script with "set head off"; "spool" names the output file.
std::vector<std::string> OracleScriptLines(const std::vector<std::string>& script, bool userScript,
                                           const std::string& outputFile);
// Where the rewritten Oracle script goes: beside a user's script as script + job id + ".sql", else
// in place.
std::string OracleScriptTarget(const WorkerJob& job);

// A further client run of a create-database listing: isql -b -w2000 -s~, osql -h-1 -n -w2000 -s~ (-i
// script -o output), or sqlplus on the script (which spools itself).
ClientInvocation StepCommand(const WorkerJob& job, const ClientLocations& clients,
                             const std::string& script, const std::string& outputFile);
// The login of the job's client of its server type, for a script the client runner frames; an empty
// program where velmora.env names none.
ClientLogin JobClientLogin(const WorkerJob& job, const ClientLocations& clients);
// Whether the output of the job's own client run (`step`: of a further StepCommand run) keeps the
// headings it asked away with isql -b or osql -h-1: a client that does not take the option
// (FreeTDS's fisql has no -b) leaves them in, and the scan drops them.
bool WorkerHeadingsLeftIn(const WorkerJob& job, const ClientLocations& clients, bool step = false);
// The Oracle tool a dump or load plan runs (exp, imp, expdp, impdp), beside sqlplus; an empty program
// where velmora.env names no sqlplus.
ClientInvocation DumpToolCommand(const WorkerJob& job, const ClientLocations& clients,
                                 const std::string& parfile);
