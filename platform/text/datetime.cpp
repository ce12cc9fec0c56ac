#include "platform/text/datetime.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/text/strings.h"

namespace {

std::mutex formatsMutex;
std::string shortDateFormat = "MM/DD/YYYY";
std::string longTimeFormat = "HH:nn:ss";

std::string Digits(int value, int width) {
    std::string s = std::to_string(value < 0 ? -value : value);
    while (static_cast<int>(s.size()) < width) s.insert(0, "0");
    return s;
}

// Length of the run of letter c (either case) starting at p.
size_t RunLength(const std::string& pattern, size_t p, char c) {
    size_t n = 0;
    while (p + n < pattern.size() && (pattern[p + n] | 0x20) == c) ++n;
    return n;
}

}  // namespace

DateTime Now() { return LocalDateTime(std::chrono::system_clock::now()); }

DateTime LocalDateTime(std::chrono::system_clock::time_point now) {
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,          tm.tm_hour,
                    tm.tm_min,         tm.tm_sec,     static_cast<int>(ms)};
}

std::string DurationText(long long seconds) {
    long long h = 0, m = 0, e = seconds;
    if (e >= 3600) {
        h = e / 3600;
        e %= 3600;
    }
    if (e >= 60) {
        m = e / 60;
        e %= 60;
    }
    return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(e);
}

std::string DateOrderOf(const std::string& userShortDate) {
    return userShortDate.empty() ? std::string() : LowerCase(userShortDate.substr(0, 1));
}

std::string ShortDateFormatFor(const std::string& dateOrder) {
    return dateOrder == "d" ? "DD/MM/YYYY" : "MM/DD/YYYY";
}

void SetShortDateFormat(const std::string& format) {
    std::lock_guard<std::mutex> lock(formatsMutex);
    shortDateFormat = format;
}

std::string ShortDateFormat() {
    std::lock_guard<std::mutex> lock(formatsMutex);
    return shortDateFormat;
}

void SetLongTimeFormat(const std::string& format) {
    std::lock_guard<std::mutex> lock(formatsMutex);
    longTimeFormat = format;
}

std::string LongTimeFormat() {
    std::lock_guard<std::mutex> lock(formatsMutex);
    return longTimeFormat;
}

std::string FormatDateTime(const std::string& pattern, const DateTime& v) {
    std::string out;
    bool afterHour = false;  // "m" right after an hour means minutes
    size_t p = 0;
    while (p < pattern.size()) {
        char raw = pattern[p];
        if (raw == '"' || raw == '\'') {
            auto close = pattern.find(raw, p + 1);
            if (close == std::string::npos) close = pattern.size();
            out += pattern.substr(p + 1, close - p - 1);
            p = close + 1;
            continue;
        }
        char c = static_cast<char>(raw | 0x20);
        size_t n = (c >= 'a' && c <= 'z') ? RunLength(pattern, p, c) : 0;
        switch (n == 0 ? '\0' : c) {
            case 'y':
                out += n <= 2 ? Digits(v.year % 100, 2) : Digits(v.year, 4);
                break;
            case 'm':
                n = std::min<size_t>(n, 2);
                out += Digits(afterHour ? v.minute : v.month, static_cast<int>(n));
                break;
            case 'd':
                n = std::min<size_t>(n, 2);
                out += Digits(v.day, static_cast<int>(n));
                break;
            case 'h':
                n = std::min<size_t>(n, 2);
                out += Digits(v.hour, static_cast<int>(n));
                afterHour = true;
                break;
            case 'n':
                n = std::min<size_t>(n, 2);
                out += Digits(v.minute, static_cast<int>(n));
                break;
            case 's':
                n = std::min<size_t>(n, 2);
                out += Digits(v.second, static_cast<int>(n));
                break;
            case 'z':
                n = std::min<size_t>(n, 3);
                out += Digits(v.millisecond, n == 3 ? 3 : 1);
                break;
            default:
                n = 1;
                out += raw;
                break;
        }
        // Only the next specifier after an hour reads "m" as minutes; literal text in between is fine.
        if (std::string_view("ymdnsz").find(c) != std::string_view::npos) afterHour = false;
        p += n;
    }
    return out;
}

std::string DateSuffix(const std::string& format, const DateTime& when) {
    const std::pair<std::string_view, int> codes[] = {{"YY", when.year % 100},
                                                      {"MM", when.month},
                                                      {"DD", when.day},
                                                      {"HH", when.hour},
                                                      {"MI", when.minute}};
    std::string out;
    for (size_t i = 0; i + 1 < format.size(); i += 2) {
        const std::string_view pair(format.data() + i, 2);
        for (const auto& [code, value] : codes) {
            if (pair == code) out += Digits(value, 2);
        }
    }
    return out;
}

std::string DateToStr(const DateTime& value) { return FormatDateTime(ShortDateFormat(), value); }

std::string TimeToStr(const DateTime& value) { return FormatDateTime(LongTimeFormat(), value); }

std::string DateTimeToStr(const DateTime& value) {
    bool midnight = value.hour == 0 && value.minute == 0 && value.second == 0 && value.millisecond == 0;
    return midnight ? DateToStr(value) : DateToStr(value) + " " + TimeToStr(value);
}
