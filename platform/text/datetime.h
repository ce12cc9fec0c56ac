// Date and time values and their texts. The program-wide short date format ("DD/MM/YYYY" or
// "MM/DD/YYYY", from the user's date order) and long time format ("HH:nn:ss") live here; they may be
// set and read from any thread.
#pragma once

#include <chrono>
#include <string>

struct DateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The current local date and time.
DateTime Now();
// A moment as local date and time (a file's last write).
DateTime LocalDateTime(std::chrono::system_clock::time_point when);

// A count of seconds as "h:m:s" without leading zeros (125 seconds give "0:2:5").
std::string DurationText(long long seconds);

// The date order letter of a user's short-date pattern: its first letter lower-cased, empty for an
// empty pattern ("dd.MM.yyyy" gives "d", "M/d/yyyy" gives "m").
std::string DateOrderOf(const std::string& userShortDate);
// "DD/MM/YYYY" when the date order is "d", else "MM/DD/YYYY".
std::string ShortDateFormatFor(const std::string& dateOrder);

// Program-wide formats; they start as "MM/DD/YYYY" and "HH:nn:ss".
void SetShortDateFormat(const std::string& format);
std::string ShortDateFormat();
void SetLongTimeFormat(const std::string& format);
std::string LongTimeFormat();

// Formats with a pattern: yyyy yy mm m dd d (month after h means minutes), hh h nn n ss s zzz, text
// in single or double quotes copied as is; letters are case-blind; anything else is copied.
std::string FormatDateTime(const std::string& pattern, const DateTime& value);

// A file-name suffix from a format of two-letter codes read from the left: "YY", "MM", "DD", "HH"
// (24-hour) and "MI" give two digits each; any other pair, and a last single character, add nothing
// ("YYMMDD" on 24 May 2012 gives "120524").
std::string DateSuffix(const std::string& format, const DateTime& when);

// Date in the program's short date format, time in its long time format, and both separated by a
// blank, where a value at exactly midnight gives the date alone.
std::string DateToStr(const DateTime& value);
std::string TimeToStr(const DateTime& value);
std::string DateTimeToStr(const DateTime& value);
