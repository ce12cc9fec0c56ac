// The client scripts of the monitoring and script jobs, one builder per job type, and the few
// checks and repository statements their preparation needs. Every outside value reaches the SQL
// as a literal with its quotes doubled or as a delimited name; thresholds must be whole numbers.
// Pure functions over the current job; any thread.
#pragma once

#include <string>
#include <vector>

#include "agent/scheduler/handoff.h"

using ScriptLines = std::vector<std::string>;

// A comma list as a list of literals: each piece as it stands (not trimmed) in single quotes, its
// quotes doubled. "A, B" gives 'A',' B'; "" gives ''.
std::string BuildQuotedList(const std::string& text);
// A list the user wrote as the inside of an "in" list ("'pubs', master"): split at commas, each
// name trimmed, its surrounding quotes taken off and quoted again.
std::string RequotedInList(const std::string& text);
// A literal: the text in single quotes, its quotes doubled.
std::string SqlLiteral(const std::string& text);

// How the preparation treats a job type whose script is built here.
struct ScriptJobKind {
    const char* jobType;
    const char* startLog;  // "" for none
    const char* endLog;
    int headerSwitch;
    // Parameter 2 is a threshold: 0 none, 1 optional, 2 required.
    int threshold;
    // The parameters the script quotes as names or literals: 1 parameter 1, 2 parameter 2, 3 both.
    int names;
    // Builds the script of a job whose parameters ParameterProblem passed.
    ScriptLines (*build)(const CurrentJob& job);
};

// The script job kind of `jobType` (exact, in capitals); nullptr for the other types.
const ScriptJobKind* FindScriptJobKind(const std::string& jobType);
// "" when the job's parameters may reach its script, else the job's message: a threshold that is no
// whole number ("invalid_threshold.." + value), a name holding a line the client reads as a command
// of its own ("invalid_name.." + value; quoted, it would still end the statement). Line breaks in
// the value are shown as "\n".
std::string ParameterProblem(const ScriptJobKind& kind, const CurrentJob& job);

// The SQL Server passes of DATABASE_GROWTH and DBSPACE_FULL: the database list the main-thread run
// gets, and the size script over the names it answered.
ScriptLines DatabaseListScript(const CurrentJob& job);
ScriptLines SpaceScript(const CurrentJob& job, const std::vector<std::string>& databases);
// The list's answer lines ("Y~5~<crdate>~name"): the databases that can be read now, and the ones
// that cannot (offline, restoring, single user, closed to the login), which the run names.
struct WatchedDatabases {
    std::vector<std::string> open, closed;
};
WatchedDatabases ReadDatabaseList(const std::vector<std::string>& lines);
// Whether a job's preparation runs the database list first.
bool NeedsDatabaseList(const CurrentJob& job);

// Today's counts of MAX_CONNECTIONS on a repository kind; `date` is MM/DD/YYYY.
std::string CountsOfDaySql(const std::string& kind, const std::string& jobId, const std::string& date);
// The highest whole number in the answer rows' first fields, "0" when there is none.
std::string DayMaximum(const std::vector<std::vector<std::string>>& rows);
