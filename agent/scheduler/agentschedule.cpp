#include "agent/scheduler/agentschedule.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "common/jobs/schedule.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"

std::vector<std::string> SplitAgentFields(const std::string& line) {
    return SplitFields(line, "~", FieldTrim::All);
}

namespace {

constexpr int kMinutesADay = 24 * 60;

std::optional<int> WholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<AgentSchedule> ReadAgentSchedule(const std::string& line, std::string* problem) {
    const std::vector<std::string> f = SplitAgentFields(line);
    if (f.size() < 8) {
        if (problem) *problem = "the row has too few fields";
        return std::nullopt;
    }
    // What the job window refuses to save, the agent does not run either.
    if (Status runs = CheckScheduleValues({f[1], f[2], f[3], f[4], f[5], f[6], f[7]}); !runs) {
        if (problem) *problem = runs.message();
        return std::nullopt;
    }
    AgentSchedule s;
    s.jobId = f[0];
    s.occurrence = f[1];
    s.weekdays = f[2];
    s.startText = f[3];
    s.endText = f[4];
    s.day = f[7];
    const std::optional<DayTime> start = ReadDayTime(f[3]);
    const std::optional<DayTime> end = ReadDayTime(f[4]);
    const std::optional<int> frequency = WholeNumber(f[5]);
    if (!start || !end || !frequency || *frequency <= 0 || !WholeNumber(s.jobId)) {
        if (problem) *problem = "its job id or times do not read";
        return std::nullopt;
    }
    s.start = *start / 60;
    s.end = *end / 60;
    s.frequency = *frequency;
    return s;
}

long long DayNumber(const DateTime& when) {
    using namespace std::chrono;
    return sys_days(year_month_day(year(when.year), month(unsigned(when.month)), day(unsigned(when.day))))
        .time_since_epoch()
        .count();
}

int WeekDay(const DateTime& when) {
    // 1 January 1970 was a Thursday.
    const long long d = DayNumber(when);
    return int(((d % 7) + 7 + 4) % 7);
}

long long SecondNumber(const DateTime& when) {
    return DayNumber(when) * 86400 + when.hour * 3600 + when.minute * 60 + when.second;
}

bool DueOnDay(const AgentSchedule& schedule, const DateTime& today) {
    const std::string& kind = schedule.occurrence;
    if (kind == "W") {
        const std::string day = std::to_string(WeekDay(today));
        std::string word;
        for (char c : schedule.weekdays + " ") {
            if (c != ' ') {
                word += c;
            } else if (!word.empty()) {
                if (word == day) return true;
                word.clear();
            }
        }
        return false;
    }
    if (kind == "M") {
        // A day the month does not have falls on its last day: "31" runs on 30 April and 28 February.
        const std::optional<int> day = WholeNumber(Trim(schedule.day));
        const int last = DaysInMonth(today.year, today.month);
        return day && (*day == today.day || (*day > last && today.day == last));
    }
    if (kind == "O") {
        const std::optional<OnceDate> date = ReadOnceDate(schedule.day);
        return date && date->year == today.year && date->month == today.month && date->day == today.day;
    }
    return true;
}

bool Overnight(const AgentSchedule& schedule) {
    return schedule.frequency != kSingleRun && schedule.frequency > 0 && schedule.end < schedule.start;
}

DateTime DayBefore(const DateTime& day) {
    using namespace std::chrono;
    const year_month_day before{sys_days(days(DayNumber(day) - 1))};
    DateTime out = day;
    out.year = int(before.year());
    out.month = int(unsigned(before.month()));
    out.day = int(unsigned(before.day()));
    return out;
}

bool ListedOnDay(const AgentSchedule& schedule, const DateTime& day) {
    return DueOnDay(schedule, day) || (Overnight(schedule) && DueOnDay(schedule, DayBefore(day)));
}

int ComputeNextRun(int start, int end, int frequency, int now) {
    if (frequency != kSingleRun && frequency > 0 && end < start) {
        // Past midnight the window of the day before goes on: counted from its start.
        const int at = now < start ? now + kMinutesADay : now;
        const int next = start + ((at - start) / frequency + 1) * frequency;
        if (next > end + kMinutesADay) return start;
        return next >= kMinutesADay ? next - kMinutesADay : next;
    }
    if (frequency == kSingleRun || frequency <= 0 || now < start) return start;
    const int k = (now - start) / frequency + 1;
    const int next = start + k * frequency;
    return next > end ? start : next;
}

bool RunFallsIn(const AgentSchedule& schedule, int after, int upTo) {
    return LastRunIn(schedule, after, upTo).has_value();
}

std::optional<int> LastRunIn(const AgentSchedule& schedule, int after, int upTo) {
    if (upTo <= after || upTo < schedule.start) return std::nullopt;
    int last = schedule.start;
    if (schedule.frequency != kSingleRun && schedule.frequency > 0) {
        // A window past midnight runs to the day's end; the rest is the next day's night part.
        const int until = std::min(upTo, Overnight(schedule) ? kMinutesADay - 1 : schedule.end);
        if (until < schedule.start) return std::nullopt;
        last = schedule.start + (until - schedule.start) / schedule.frequency * schedule.frequency;
    }
    if (last <= after) return std::nullopt;
    return last;
}

namespace {

// The last run in (after, upTo] of the night part of an overnight window: the runs of the day before's
// window after midnight.
std::optional<int> LastNightRunIn(const AgentSchedule& schedule, int after, int upTo) {
    if (!Overnight(schedule) || upTo <= after) return std::nullopt;
    const int f = schedule.frequency;
    const int first = schedule.start + (kMinutesADay - schedule.start + f - 1) / f * f - kMinutesADay;
    const int until = std::min(upTo, schedule.end);
    if (first > until) return std::nullopt;
    const int last = first + (until - first) / f * f;
    if (last <= after) return std::nullopt;
    return last;
}

}  // namespace

std::optional<int> LastRunOnDay(const AgentSchedule& schedule, const DateTime& day, int after, int upTo) {
    // The day's own window runs later than the night part of the day before's.
    if (DueOnDay(schedule, day))
        if (const std::optional<int> run = LastRunIn(schedule, after, upTo)) return run;
    if (Overnight(schedule) && DueOnDay(schedule, DayBefore(day)))
        return LastNightRunIn(schedule, after, upTo);
    return std::nullopt;
}

bool RunsSeveralTimesADay(const AgentSchedule& schedule) {
    if (schedule.frequency == kSingleRun || schedule.frequency <= 0) return false;
    const int length = schedule.end - schedule.start + (Overnight(schedule) ? kMinutesADay : 0);
    return length >= schedule.frequency;
}

namespace {

std::optional<long long> MakeTime(const DateTime& wall, int isDst) {
    std::tm tm{};
    tm.tm_year = wall.year - 1900;
    tm.tm_mon = wall.month - 1;
    tm.tm_mday = wall.day;
    tm.tm_hour = wall.hour;
    tm.tm_min = wall.minute;
    tm.tm_sec = wall.second;
    tm.tm_isdst = isDst;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<long long>(t);
}

}  // namespace

DateTime LocalWallTime(long long instant) {
    const std::time_t t = static_cast<std::time_t>(instant);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
}

namespace {

// The local wall clock at an instant, as SecondNumber counts it.
long long WallSeconds(long long instant) { return SecondNumber(LocalWallTime(instant)); }

}  // namespace

long long LocalInstant(const DateTime& wall) {
    const long long want = SecondNumber(wall);
    std::optional<long long> low, high, found;
    for (int isDst : {0, 1}) {
        const std::optional<long long> t = MakeTime(wall, isDst);
        if (!t) continue;
        if (WallSeconds(*t) == want && (!found || *t < *found)) found = t;
        if (!low || *t < *low) low = t;
        if (!high || *t > *high) high = t;
    }
    if (found) return *found;
    if (!low) return want;
    // In a gap: the wall clock passes `want` somewhere between the two readings of it.
    long long lo = *low, hi = *high;
    if (WallSeconds(hi) < want) return hi;
    while (lo < hi) {
        const long long mid = lo + (hi - lo) / 2;
        if (WallSeconds(mid) >= want)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

std::string NextRunText(int minutes, const std::string& startText) {
    const size_t second = startText.find(':', startText.find(':') + 1);
    const std::string seconds = second == std::string::npos ? "00" : startText.substr(second + 1, 2);
    const int minute = minutes % 60;
    return std::to_string(minutes / 60) + (minute < 10 ? "0" : "") + std::to_string(minute) + seconds;
}
