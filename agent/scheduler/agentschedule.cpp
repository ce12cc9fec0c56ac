#include "agent/scheduler/agentschedule.h"

#include <chrono>

#include "common/jobs/schedule.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"

std::vector<std::string> SplitAgentFields(const std::string& line) {
    return SplitFields(line, "~", FieldTrim::All);
}

namespace {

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

std::optional<AgentSchedule> ReadAgentSchedule(const std::string& line) {
    const std::vector<std::string> f = SplitAgentFields(line);
    if (f.size() < 8) return std::nullopt;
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
    if (!start || !end || !frequency || *frequency <= 0 || !WholeNumber(s.jobId)) return std::nullopt;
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
        const std::optional<int> day = WholeNumber(Trim(schedule.day));
        return day && *day == today.day;
    }
    if (kind == "O") {
        const std::optional<OnceDate> date = ReadOnceDate(schedule.day);
        return date && date->year == today.year && date->month == today.month && date->day == today.day;
    }
    return true;
}

int ComputeNextRun(int start, int end, int frequency, int now) {
    if (frequency == kSingleRun || frequency <= 0 || now < start) return start;
    const int k = (now - start) / frequency + 1;
    const int next = start + k * frequency;
    return next > end ? start : next;
}

bool RunFallsIn(const AgentSchedule& schedule, int after, int upTo) {
    if (upTo <= after) return false;
    if (schedule.frequency == kSingleRun) return schedule.start > after && schedule.start <= upTo;
    const int first = after < schedule.start
                          ? schedule.start
                          : ComputeNextRun(schedule.start, schedule.end, schedule.frequency, after);
    return first > after && first <= upTo && first <= schedule.end && first >= schedule.start;
}

std::string NextRunText(int minutes, const std::string& startText) {
    const size_t second = startText.find(':', startText.find(':') + 1);
    const std::string seconds = second == std::string::npos ? "00" : startText.substr(second + 1, 2);
    const int minute = minutes % 60;
    return std::to_string(minutes / 60) + (minute < 10 ? "0" : "") + std::to_string(minute) + seconds;
}
