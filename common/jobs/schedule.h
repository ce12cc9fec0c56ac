// The schedule of a job (one row of qj_schs) as the job window writes it and the agent reads it:
// occurrence "D", "W", "M" or "O", weekdays "0 1 2 3 4 5 6", times "HH:nn:ss", frequency in minutes
// (99: a single run at the start time) and the day of the month or the date of a single run, always
// "MM/DD/YYYY" whatever the workbench's short date format. Pure functions; any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/datetime.h"
#include "platform/text/status.h"

enum class Occurrence { Daily, Weekly, Monthly, Once };

// A time of day in seconds after midnight.
using DayTime = int;

// "HH:nn:ss" (24-hour) or "h:mm:ss AM|PM" ("12:00:00 AM" is midnight); seconds may be left out.
std::optional<DayTime> ReadDayTime(const std::string& text);
// "HH:nn:ss".
std::string DayTimeText(DayTime time);

struct OnceDate {
    int year = 0, month = 0, day = 0;
    friend bool operator==(const OnceDate&, const OnceDate&) = default;
};
// "MM/DD/YYYY", the one form of a single run's date.
std::string OnceDateText(const OnceDate& date);
// Reads "MM/DD/YYYY" (one-digit month and day accepted); none for anything else or a day that
// does not exist.
std::optional<OnceDate> ReadOnceDate(const std::string& text);

// What the Schedule tab holds.
struct ScheduleInput {
    Occurrence occurrence = Occurrence::Daily;
    std::array<bool, 7> days{};  // Sunday first
    std::string monthDay = "1";  // the day-of-month box
    OnceDate onceDate;
    bool onceAt = false;  // "Once at" chosen, else "Every"
    DayTime onceTime = 0;
    std::string every = "1";  // the number typed under "Every"
    bool hours = false;       // "Hour(s)", else "Minute(s)"
    DayTime start = 0, end = 23 * 3600 + 59 * 60;
};

// The seven values of a row after the job id, as texts.
struct ScheduleValues {
    std::string poccurs, weekdays, sttime, endtime, frequency, hourmin, ddmmyy;
    std::vector<std::string> Columns() const {
        return {poccurs, weekdays, sttime, endtime, frequency, hourmin, ddmmyy};
    }
};

// The bounds of the number under "Every": minutes 1 to 59, hours 1 to 23 (99 minutes would read as
// the single-run mark).
int EveryMaximum(bool hours);

// Whether a row of these values runs: the one check of the job window, before it saves a row, and of
// the agent, as it reads the rows. Times that read, a frequency of whole minutes above 0, a weekly
// row with at least one day ticked, a monthly day from 1 to 31, a single run's date that reads. A
// window of runs may pass midnight (its end before its start): its runs after midnight belong to the
// day it started. With `now` (a row about to be saved), a single run at a moment already past is
// refused too: it would never run. The message names the field.
Status CheckScheduleValues(const ScheduleValues& values, const std::optional<DateTime>& now = std::nullopt);

// The row values of the tab's choices. Fails, naming the field, when the number under "Every" is not
// a whole number within its bounds, or when the row would not run (CheckScheduleValues, at `now`).
Status EncodeSchedule(const ScheduleInput& input, ScheduleValues& values,
                      const std::optional<DateTime>& now = std::nullopt);

// The days of a month (February by the year).
int DaysInMonth(int year, int month);
// A monthly day the month may not have runs on the month's last day instead (the agent's DueOnDay):
// what the window says of such a row when it is saved, naming the months; empty for any other row.
std::string ScheduleNote(const ScheduleValues& values);

// The least time between two runs of a schedule, in minutes: its frequency where its window holds
// two runs, else a day, the days between two weekdays ticked, or 28 days for a monthly one; none for
// one that runs once.
std::optional<int> ShortestRunGap(const ScheduleInput& input);

// A stored row read back into the tab's choices; `fields` are the row's fields from the job id on.
// Fails with a message on a frequency that is no whole number or a time or date that does not read.
Status ReadScheduleRow(const std::vector<std::string>& fields, ScheduleInput& input);
