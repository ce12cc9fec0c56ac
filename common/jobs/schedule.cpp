#include "common/jobs/schedule.h"

#include <cstdio>

#include "platform/text/strings.h"

namespace {

bool Digits(const std::string& s) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

}  // namespace

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 31;
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

std::optional<DayTime> ReadDayTime(const std::string& text) {
    std::string t = UpperCase(Trim(text));
    int shift = -1;  // -1: 24-hour clock
    if (t.size() > 2 && (t.compare(t.size() - 2, 2, "AM") == 0 || t.compare(t.size() - 2, 2, "PM") == 0)) {
        shift = t[t.size() - 2] == 'P' ? 12 : 0;
        t = Trim(t.substr(0, t.size() - 2));
    }
    const std::vector<std::string> parts = Split(t, ':');
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    for (const std::string& p : parts) {
        if (!Digits(p) || p.size() > 2) return std::nullopt;
    }
    int h = std::stoi(parts[0]);
    const int m = std::stoi(parts[1]);
    const int s = parts.size() == 3 ? std::stoi(parts[2]) : 0;
    if (m > 59 || s > 59) return std::nullopt;
    if (shift >= 0) {
        if (h < 1 || h > 12) return std::nullopt;
        h = h % 12 + shift;
    } else if (h > 23) {
        return std::nullopt;
    }
    return h * 3600 + m * 60 + s;
}

std::string DayTimeText(DayTime time) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", time / 3600 % 24, time / 60 % 60, time % 60);
    return buffer;
}

std::string OnceDateText(const OnceDate& date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", date.month % 100, date.day % 100,
                  date.year % 10000);
    return buffer;
}

std::optional<OnceDate> ReadOnceDate(const std::string& text) {
    const std::vector<std::string> parts = Split(Trim(text), '/');
    if (parts.size() != 3 || parts[0].size() > 2 || parts[1].size() > 2 || parts[2].size() != 4)
        return std::nullopt;
    for (const std::string& p : parts) {
        if (!Digits(p)) return std::nullopt;
    }
    OnceDate d{std::stoi(parts[2]), std::stoi(parts[0]), std::stoi(parts[1])};
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month))
        return std::nullopt;
    return d;
}

int EveryMaximum(bool hours) { return hours ? 23 : 59; }

Status CheckScheduleValues(const ScheduleValues& v, const std::optional<DateTime>& now) {
    if (!ReadDayTime(v.sttime) || !ReadDayTime(v.endtime))
        return Status::Error("The schedule's times '" + v.sttime + "' and '" + v.endtime + "' do not read");
    const std::string frequency = Trim(v.frequency);
    if (!Digits(frequency) || std::stoi(frequency) < 1)
        return Status::Error("Every: '" + v.frequency + "' is not a whole number of minutes above 0");
    if (v.poccurs == "W") {
        bool day = false;
        for (const std::string& d : Split(v.weekdays, ' '))
            day = day || (d.size() == 1 && d[0] >= '0' && d[0] <= '6');
        if (!day)
            return Status::Error("Weekly: tick at least one day; a weekly schedule without one never runs");
    }
    if (v.poccurs == "M") {
        const std::string day = Trim(v.ddmmyy);
        if (!Digits(day) || std::stoi(day) < 1 || std::stoi(day) > 31)
            return Status::Error("On Day: '" + v.ddmmyy + "' is not a day from 1 to 31");
    }
    if (v.poccurs == "O") {
        const std::optional<OnceDate> date = ReadOnceDate(v.ddmmyy);
        if (!date) return Status::Error("'" + v.ddmmyy + "' is not a valid date (MM/DD/YYYY)");
        // A single run the clock has passed never comes.
        const auto at = [](int y, int mo, int d, long long seconds) {
            return ((static_cast<long long>(y) * 12 + mo) * 31 + d) * 86400 + seconds;
        };
        if (now && at(date->year, date->month, date->day, *ReadDayTime(v.sttime)) <
                       at(now->year, now->month, now->day, now->hour * 3600 + now->minute * 60 + now->second))
            return Status::Error("Once: " + v.ddmmyy + " at " + v.sttime +
                                 " has passed; a single run in the past never runs");
    }
    return Status::Ok();
}

std::string ScheduleNote(const ScheduleValues& v) {
    if (v.poccurs != "M") return {};
    const std::string day = Trim(v.ddmmyy);
    if (!Digits(day) || std::stoi(day) < 29 || std::stoi(day) > 31) return {};
    const int n = std::stoi(day);
    const std::string months = n == 31   ? "February, April, June, September and November"
                               : n == 30 ? "February"
                                         : "February of a year that is not a leap year";
    return "On Day " + day + ": in " + months + ", which have no day " + day +
           ", the job runs on the month's last day.";
}

Status EncodeSchedule(const ScheduleInput& input, ScheduleValues& values, const std::optional<DateTime>& now) {
    ScheduleValues v;
    if (input.onceAt) {
        v.hourmin = DayTimeText(input.onceTime);
        v.frequency = "99";
        v.sttime = v.endtime = v.hourmin;
    } else {
        const std::string every = Trim(input.every);
        const int most = EveryMaximum(input.hours);
        if (!Digits(every) || std::stoi(every) < 1 || std::stoi(every) > most) {
            return Status::Error("Every: '" + input.every + "' is not a whole number from 1 to " +
                                 std::to_string(most));
        }
        const int n = std::stoi(every);
        v.frequency = std::to_string(input.hours ? n * 60 : n);
        v.sttime = DayTimeText(input.start);
        v.endtime = DayTimeText(input.end);
        v.hourmin = v.sttime;
    }
    v.weekdays = "0 1 2 3 4 5 6";
    v.ddmmyy = "*";
    switch (input.occurrence) {
        case Occurrence::Daily:
            v.poccurs = "D";
            break;
        case Occurrence::Weekly: {
            v.poccurs = "W";
            std::string days;
            for (int d = 0; d < 7; ++d) {
                if (input.days[d]) days += (days.empty() ? "" : " ") + std::to_string(d);
            }
            v.weekdays = days;
            break;
        }
        case Occurrence::Monthly: {
            v.poccurs = "M";
            const std::string day = Trim(input.monthDay);
            v.ddmmyy = Digits(day) ? std::to_string(std::stoi(day)) : input.monthDay;
            break;
        }
        case Occurrence::Once:
            v.poccurs = "O";
            v.ddmmyy = OnceDateText(input.onceDate);
            break;
    }
    if (Status runs = CheckScheduleValues(v, now); !runs) return runs;
    values = v;
    return Status::Ok();
}

std::optional<int> ShortestRunGap(const ScheduleInput& in) {
    constexpr int kDay = 24 * 60;
    if (!in.onceAt && Digits(Trim(in.every)) && std::stoi(Trim(in.every)) > 0) {
        const int every = std::stoi(Trim(in.every)) * (in.hours ? 60 : 1);
        // A window past midnight runs on into the next day.
        const int span = (in.end >= in.start ? in.end - in.start : in.end + 24 * 3600 - in.start) / 60;
        if (span >= every) return every;
    }
    switch (in.occurrence) {
        case Occurrence::Once:
            return std::nullopt;
        case Occurrence::Daily:
            return kDay;
        case Occurrence::Monthly:
            return 28 * kDay;
        case Occurrence::Weekly: {
            int gap = 0, first = -1, last = -1;
            for (int d = 0; d < 7; ++d) {
                if (!in.days[d]) continue;
                if (last >= 0 && (gap == 0 || d - last < gap)) gap = d - last;
                if (first < 0) first = d;
                last = d;
            }
            if (first < 0) return std::nullopt;
            // Round the week: from the last day ticked to the first of the next week.
            const int around = first + 7 - last;
            return (gap == 0 || around < gap ? around : gap) * kDay;
        }
    }
    return std::nullopt;
}

Status ReadScheduleRow(const std::vector<std::string>& fields, ScheduleInput& input) {
    if (fields.size() < 8) return Status::Error("The schedule row has too few fields");
    const std::string& poccurs = fields[1];
    const std::string& weekdays = fields[2];
    const std::string frequency = Trim(fields[5]);
    if (!Digits(frequency)) return Status::Error("'" + fields[5] + "' is not a valid integer value");
    const std::optional<DayTime> start = ReadDayTime(fields[3]);
    const std::optional<DayTime> end = ReadDayTime(fields[4]);
    const std::optional<DayTime> hourmin = ReadDayTime(fields[6]);
    if (!start || !end || !hourmin) return Status::Error("A stored time of the schedule does not read");
    ScheduleInput in = input;
    const int minutes = std::stoi(frequency);
    in.hours = minutes >= 60;
    in.every = in.hours ? std::to_string(minutes / 60) : frequency;
    if (poccurs == "D") {
        in.occurrence = Occurrence::Daily;
    } else if (poccurs == "W") {
        in.occurrence = Occurrence::Weekly;
        in.days = {};
        for (const std::string& d : Split(weekdays, ' ')) {
            if (d.size() == 1 && d[0] >= '0' && d[0] <= '6') in.days[d[0] - '0'] = true;
        }
    } else if (poccurs == "M") {
        in.occurrence = Occurrence::Monthly;
        in.monthDay = fields[7];
    } else if (poccurs == "O") {
        const std::optional<OnceDate> date = ReadOnceDate(fields[7]);
        if (!date) return Status::Error("'" + fields[7] + "' is not a valid date (MM/DD/YYYY)");
        in.occurrence = Occurrence::Once;
        in.onceDate = *date;
    }
    in.onceAt = frequency == "99";
    in.onceTime = *hourmin;
    in.start = *start;
    in.end = *end;
    input = in;
    return Status::Ok();
}
