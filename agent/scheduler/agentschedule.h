// The agent's view of the schedules: which jobs are due on a day, when a job runs next, and which
// runs fell due between two ticks. Times are minutes after midnight; a day is a DateTime's date.
// Pure functions over plain data; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text/datetime.h"

// The single-run mark of the frequency column.
inline constexpr int kSingleRun = 99;

// One qj_schs row as the agent reads it.
struct AgentSchedule {
    std::string jobId;
    std::string occurrence;  // "D", "W", "M", "O"
    std::string weekdays;    // "0 1 2 3 4 5 6", Sunday 0
    std::string startText, endText;
    int start = 0, end = 0;  // minutes after midnight
    int frequency = kSingleRun;
    std::string day;  // day of the month, the date "MM/DD/YYYY" of a single run, or "*"
};

// The fields of a text split at "~", each trimmed; n separators give n + 1 fields.
std::vector<std::string> SplitAgentFields(const std::string& line);

// A row's text (fields joined by "~"). None for a row that would not run (CheckScheduleValues, the job
// window's check) or whose job id does not read, with the reason in `problem`: such a row is left out
// and never stops the scheduler.
std::optional<AgentSchedule> ReadAgentSchedule(const std::string& line, std::string* problem = nullptr);

// Days since 1 January 1970 of a date, and its weekday (0 = Sunday).
long long DayNumber(const DateTime& when);
int WeekDay(const DateTime& when);
// Whole seconds since 1 January 1970 read as if local time were universal: for differences only.
long long SecondNumber(const DateTime& when);
inline int MinuteOfDay(const DateTime& when) { return when.hour * 60 + when.minute; }

// Due on the day of `today` by its occurrence: every day, one of its weekdays, its day of the month
// (compared as numbers; a day the month lacks falls on its last day) or its date (compared as a
// date).
bool DueOnDay(const AgentSchedule& schedule, const DateTime& today);
// A periodic window whose end is before its start: it runs past midnight, and its runs after
// midnight belong to the day it started, whose occurrence decides them.
bool Overnight(const AgentSchedule& schedule);
DateTime DayBefore(const DateTime& day);
// Whether the schedule has runs on the day of `day`: due that day, or an overnight window due the
// day before.
bool ListedOnDay(const AgentSchedule& schedule, const DateTime& day);

// The run after `now`: for a periodic schedule the first start + k * frequency after now within
// the window (past midnight for an overnight one), else the window's start (today's, when now is
// before it; the next due day's, when the window is over); a single run always answers its start.
int ComputeNextRun(int start, int end, int frequency, int now);

// The runs in (after, upTo]: whether any run of the schedule falls in that span of one day.
// `after` may be -1 (nothing seen yet today).
bool RunFallsIn(const AgentSchedule& schedule, int after, int upTo);
// The last run in that span (minutes after midnight), if any; of an overnight window, its runs
// before midnight.
std::optional<int> LastRunIn(const AgentSchedule& schedule, int after, int upTo);
// The last run in (after, upTo] of the day of `day`: of the day's own window when the day is due, and
// of the night part of the day before's window when that day was due.
std::optional<int> LastRunOnDay(const AgentSchedule& schedule, const DateTime& day, int after, int upTo);
// Whether the schedule runs more than once a day (a frequency whose second run is in the window).
bool RunsSeveralTimesADay(const AgentSchedule& schedule);

// The instant (seconds since 1 January 1970, UTC) the local clock reads `wall` in the process's time
// zone. A wall time the autumn change shows twice is its first instant; one the spring change skips
// is the instant the clock jumped over it, the first after it.
long long LocalInstant(const DateTime& wall);

// The local wall clock at an instant (seconds since 1 January 1970, UTC).
DateTime LocalWallTime(long long instant);

// The board's next-run text: the hour without leading zero, two-digit minute and the seconds of
// the start text ("93000" for 9:30 from a start of "8:00:00").
std::string NextRunText(int minutes, const std::string& startText);
