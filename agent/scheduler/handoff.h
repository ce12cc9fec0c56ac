// What passes from dispatch to a job's preparation and to the worker of its slot: the current job,
// the hand-off with its job line and fifteen parameter lines, and the finished-job record that
// comes back. Pure functions over plain data; any thread.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "common/client/clientcommand.h"
#include "common/sqltext/dumploadplan.h"
#include "platform/text/status.h"

struct AgentDataSource;
struct DriverChoice;

// The work file an exp or imp run's first staged dump file gets after the job's id; a second and
// later ones add their number ("7.dmp81", "7.dmp812"). The start's sweep removes every one.
inline constexpr const char* kDumpWorkSuffix = ".dmp8";

// The job being dispatched; reset at each dispatch, so no job inherits another's login.
struct CurrentJob {
    int slot = 0;
    std::string jobId;
    std::string storedServerType, source, jobType, param1, param2;
    std::string dumpLoadKind;  // "DD", "DT", "LD", "LT", "E", "I" or empty
    std::string server, login, password, serverType, hostType, version;
    // The data source's row of dsn9.dat as dispatch found it: the worker connects by it, whatever
    // became of the file since.
    std::vector<std::string> sourceRow;
    std::string saveHist = "N";
    std::string outputFile;
    std::string sqlKind = "SELECT";
    std::string handOverMark = "F";  // "E": a worker runs the job
    std::string command;
    std::string flagA = "N", flagB = "N";
    int headerSwitch = 0;
    std::string outFormat;
    std::string result, message, dispatchTime;
    long long runInstant = 0;  // the run's due instant, as the dispatch record keeps it
};

// What the slot's worker receives.
struct JobHandOff {
    std::string jobLine;
    std::vector<std::string> parameters;  // 15 lines
    std::vector<std::string> scripts;     // script and output list
    std::vector<std::string> extra;       // extra lines
    std::vector<std::string> clientScript;
    int headerSwitch = 0;
    // A dump, load, export or import: the plan the worker walks, step by step.
    std::optional<DumpLoadRunPlan> dumpLoad;
};

// A job's end as the finished-jobs tick takes it.
struct FinishedJobRecord {
    int slot = 0;
    std::string jobId, status, message, endTime, jobLine;
};

// The record of the current job (the one function the preparations and the workers build it with).
FinishedJobRecord MakeFinishedRecord(const CurrentJob& job, const std::string& status,
                                     const std::string& message, const std::string& endTime);
// The record as the log shows it, passwords masked.
std::string FinishedRecordText(const FinishedJobRecord& record);

// "DD", "DT", "LD", "LT", "E", "I" for the dump and load types, else empty.
std::string DumpLoadKind(const std::string& jobType);
// The job's output file: parameter 2 for the script types and the dump and load kinds, else the
// job id + ".out8".
std::string JobOutputFileName(const CurrentJob& job);
// The version field as tenths ("12.5.1" gives "125", "9.2.0.1" "92"); "0" when it does not read.
std::string JobVersion(const std::string& versionField);
// The job line: slot, the eleven hand-off values from the job id on, flag A; the password as "****".
std::string JobLine(const CurrentJob& job);
// The fifteen parameter lines of a worker's job.
std::vector<std::string> JobParameterLines(const CurrentJob& job);
// The connection string of a job's own data source. A data source registered in the workbench (its
// row names a server kind) is reached as the workbench reaches it: the kind's ODBC driver of
// `drivers`, the registered host, port, login and login flags (BuildConnectionString), so no ODBC
// data source needs to exist. A row naming no server kind is an ODBC data source of its name: DSN,
// UID and PWD, each brace-quoted only where the value needs it (ConnValue).
std::string JobConnectionString(const AgentDataSource& source, const std::string& password,
                                const DriverChoice& drivers);
// The same with the drivers of this machine: unixODBC's list and the per-kind settings.
std::string JobConnectionString(const AgentDataSource& source, const std::string& password);
// The connection string a job connects with: its server where the client entry that velmora.env of
// `dir` names says it is now (LocateServerNow), not where the registration found it. Nothing, with
// the reason in `problem`, where that entry is gone or names no address, or where no driver of the
// source's kind is installed or set.
std::optional<std::string> JobConnectionStringNow(const std::string& dir, const AgentDataSource& source,
                                                  const std::string& password, std::string& problem);
// The same with the drivers given.
std::optional<std::string> JobConnectionStringNow(const std::string& dir, const AgentDataSource& source,
                                                  const std::string& password, const DriverChoice& drivers,
                                                  std::string& problem);
// "host:port" of a job's registered server where its client entry names it now (the registered
// address where the entry is gone); empty for an ODBC data source or a server of no address.
std::string JobServerAddressNow(const std::string& dir, const AgentDataSource& source);
// The login time-out of a job's connections (the version read's and the worker's session).
constexpr int kJobLoginSeconds = 30;
// What a job's server says its version is, read over a connection of its own at dispatch.
struct ServerVersionRead {
    std::optional<std::string> version;  // the version text, as the workbench's connect reads it
    std::string problem;                 // why none was read (not reached, no answer, no version in it)
};
// Asks the server of a job's data source (its row in `job.sourceRow`) its version, as the workbench's
// connect does, on the job's own kind of connection (a Replication Server too); nothing asked (no
// problem either) for an ODBC data source of no server kind. `stop` cancels the question, also a
// login the server has not answered.
ServerVersionRead ReadJobServerVersion(const std::string& dir, const CurrentJob& job,
                                       const std::atomic<bool>* stop = nullptr,
                                       int loginTimeoutSeconds = kJobLoginSeconds);

// An EXTERNAL_EXE job's command line: the program (first parameter) as one word, in double quotes
// when it holds a blank, then the arguments (second parameter) as typed, when there are any.
std::string ProgramCommandLine(const std::string& program, const std::string& arguments);
