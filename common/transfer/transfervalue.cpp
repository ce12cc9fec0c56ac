#include "common/transfer/transfervalue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "common/sqltext/insertgen.h"
#include "common/sqltext/sqltext.h"
#include "common/transfer/typemappings.h"
#include "platform/text/strings.h"

namespace {

using F = DomainFamily;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t CharCount(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// The value as a message names it: whole when short.
std::string Shown(const std::string& value) {
    if (value.size() <= 40) return "the value " + QuotedStr(value);
    return "a value of " + std::to_string(CharCount(value)) + " characters";
}

// What the value is read as: by the target column where it is known, else by the class.
std::string EffectiveClass(const ValueRule& rule) {
    std::string cls = UpperCase(Trim(rule.columnClass));
    if (cls.empty()) cls = "NUMBER";
    if (cls == "TIMESTAMP") return cls;
    switch (rule.target.family) {
        case F::Text:
            return cls == "BIT" || cls == "IMAGE" ? cls : "STRING";
        case F::Integer:
        case F::Decimal:
        case F::Float:
            return cls == "BIT" || cls == "IMAGE" ? cls : "NUMBER";
        case F::Date:
        case F::Time:
        case F::Timestamp:
            return "DATE";
        case F::Bit:
            return "BIT";
        default:
            break;
    }
    if (rule.etl && IsDateFormat(rule.format) && (cls == "STRING" || cls == "TEXT")) return "DATE";
    return cls;
}

// ---- numbers ------------------------------------------------------------------------------------

// Digits, an optional point and digits, an optional exponent: what every server reads as a number.
bool ReadsAsNumber(const std::string& s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false;
    while (i < s.size() && IsDigit(s[i])) ++i, digits = true;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, digits = true;
    }
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        bool exponent = false;
        while (i < s.size() && IsDigit(s[i])) ++i, exponent = true;
        if (!exponent) return false;
    }
    return i == s.size();
}

// The ETL's number: groups of three before the point ("," or, with a decimal comma, "."), the
// stated decimal mark, an exponent. Written back with "." and no groups; false when it does not read.
bool ReadEtlNumber(const std::string& v, char mark, std::string& out) {
    const char group = mark == ',' ? '.' : ',';
    size_t i = 0;
    out.clear();
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) out += v[i++];
    size_t run = 0, groups = 0;  // digits since the last group mark; marks seen
    bool digits = false;
    const size_t first = i;  // the number's first digit
    for (; i < v.size() && (IsDigit(v[i]) || v[i] == group); ++i) {
        if (v[i] == group) {
            // A group follows one to three digits, then every group holds three. No grouping writes
            // a leading zero: "0,125" holds a decimal mark, never a thousands mark.
            if (run == 0 || run > 3 || (groups > 0 && run != 3) || v[first] == '0') return false;
            ++groups;
            run = 0;
            continue;
        }
        out += v[i];
        ++run;
        digits = true;
    }
    if (groups > 0 && run != 3) return false;
    if (i < v.size() && v[i] == mark) {
        out += '.';
        for (++i; i < v.size() && IsDigit(v[i]); ++i) {
            out += v[i];
            digits = true;
        }
    }
    if (!digits) return false;
    const std::string rest = v.substr(i);
    if (!rest.empty() && !ReadsAsNumber("1" + rest)) return false;
    out += rest;
    return true;
}

// A number's digits after its exponent is applied: the whole part without leading zeros, the
// fraction without trailing zeros. An exponent beyond 4000 places is `huge`.
struct NumberDigits {
    bool negative = false;
    std::string whole, fraction;
    bool huge = false;
};

NumberDigits DigitsOf(const std::string& text) {
    NumberDigits d;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
    std::string all;
    long long point = -1;
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) {
        if (text[i] == '.')
            point = static_cast<long long>(all.size());
        else
            all += text[i];
    }
    if (point < 0) point = static_cast<long long>(all.size());
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        long long exponent = 0;
        bool minus = false;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 100000);
        }
        point += minus ? -exponent : exponent;
    }
    const size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) return d;  // zero
    if (point > 4000 || point < -4000) {
        d.huge = true;
        return d;
    }
    if (point <= 0) {
        d.fraction = std::string(static_cast<size_t>(-point), '0') + all;
    } else if (point >= static_cast<long long>(all.size())) {
        d.whole = all + std::string(static_cast<size_t>(point) - all.size(), '0');
    } else {
        d.whole = all.substr(0, static_cast<size_t>(point));
        d.fraction = all.substr(static_cast<size_t>(point));
    }
    d.whole.erase(0, std::min(d.whole.find_first_not_of('0'), d.whole.size()));
    d.fraction.erase(d.fraction.find_last_not_of('0') + 1);
    return d;
}

// `a` at most `b`, both digit strings without leading zeros.
bool AtMost(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a <= b;
}

std::string IntegerBound(const ValueDomain& t, bool negative) {
    switch (t.bytes) {
        case 1:
            return t.unsignedInteger ? "255" : negative ? "128" : "127";
        case 2:
            return t.unsignedInteger ? "65535" : negative ? "32768" : "32767";
        case 4:
            return t.unsignedInteger ? "4294967295" : negative ? "2147483648" : "2147483647";
        default:
            return t.unsignedInteger ? "18446744073709551615"
                   : negative        ? "9223372036854775808"
                                     : "9223372036854775807";
    }
}

// The float `text` is stored as, written again with as many significant digits as `text` has
// (at most 40), and whether it reads at all. Equal to `text`, the float keeps it: a float's own
// digits (0.1, or 0.10000000000000001 as some drivers write it) read back as they left.
bool StoredFloat(const std::string& text, int bits, size_t digits, std::string& stored) {
    char buffer[96];
    const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    const int precision = static_cast<int>(std::clamp<size_t>(digits, 1, 40));
    if (bits <= 24) {
        float f = 0;
        const auto [end, ec] = std::from_chars(begin, last, f);
        if (ec != std::errc() || end != last || !std::isfinite(f)) return false;
        stored.assign(
            buffer,
            std::to_chars(buffer, buffer + sizeof buffer, f, std::chars_format::general, precision).ptr);
        return true;
    }
    double d = 0;
    const auto [end, ec] = std::from_chars(begin, last, d);
    if (ec != std::errc() || end != last || !std::isfinite(d)) return false;
    stored.assign(
        buffer,
        std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, precision).ptr);
    return true;
}

Status NumberFits(const std::string& text, const ValueDomain& t) {
    const NumberDigits d = DigitsOf(text);
    const std::string beyond = Shown(text) + " is beyond the range of " + t.name;
    switch (t.family) {
        case F::Integer:
            if (d.huge || (d.negative && t.unsignedInteger && !d.whole.empty()) ||
                !AtMost(d.whole, IntegerBound(t, d.negative)))
                return Status::Error(beyond);
            if (!d.fraction.empty())
                return Status::Error(Shown(text) + " has decimals, which " + t.name + " drops");
            return Status::Ok();
        case F::Decimal: {
            if (t.precision < 0) return Status::Ok();
            if (d.huge) return Status::Error(beyond);
            if (t.floating) {
                std::string all = d.whole + d.fraction;
                all.erase(0, std::min(all.find_first_not_of('0'), all.size()));
                all.erase(all.find_last_not_of('0') + 1);
                if (static_cast<int>(all.size()) > t.precision)
                    return Status::Error(Shown(text) + " has more digits than " + t.name + " keeps");
                return Status::Ok();
            }
            if (static_cast<int>(d.fraction.size()) > std::max(t.scale, 0))
                return Status::Error(Shown(text) + " has more decimals than " + t.name + " keeps");
            if (t.scale < 0) {
                const size_t zeros =
                    d.whole.size() - std::min(d.whole.find_last_not_of('0') + 1, d.whole.size());
                if (!d.whole.empty() && static_cast<int>(zeros) < -t.scale)
                    return Status::Error(Shown(text) + " would be rounded by " + t.name);
            }
            if (static_cast<int>(d.whole.size()) > t.precision - t.scale) return Status::Error(beyond);
            return Status::Ok();
        }
        case F::Float: {
            std::string stored;
            std::string all = d.whole + d.fraction;
            all.erase(0, std::min(all.find_first_not_of('0'), all.size()));
            all.erase(all.find_last_not_of('0') + 1);
            if (d.huge || !StoredFloat(text, t.precision, all.size(), stored)) return Status::Error(beyond);
            const NumberDigits back = DigitsOf(stored);
            if (back.whole != d.whole || back.fraction != d.fraction)
                return Status::Error(Shown(text) + " has more digits than " + t.name + " keeps");
            return Status::Ok();
        }
        default:
            return Status::Ok();
    }
}

// The driver's money text under the server's default money locale ("$1,234.56", "-$1,234.56",
// "($1,234.56)") or plain digits, as a number; false when it is neither.
bool ReadMoneyText(const std::string& v, std::string& out) {
    std::string s = v;
    bool negative = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        negative = true;
        s = s.substr(1, s.size() - 2);
    }
    if (!s.empty() && s[0] == '-') {
        if (negative) return false;
        negative = true;
        s.erase(0, 1);
    }
    if (!s.empty() && s[0] == '$') s.erase(0, 1);
    if (s.empty() || !IsDigit(s[0]) || !ReadEtlNumber(s, '.', out)) return false;
    if (negative) out = "-" + out;
    return true;
}

// The digits an integer or decimal column reads the number as: sign, the whole part ("0" when
// none) and the fraction when it has one, no exponent and no zero either side.
std::string ExactDigits(const std::string& text) {
    const NumberDigits d = DigitsOf(text);
    if (d.whole.empty() && d.fraction.empty()) return "0";
    return (d.negative ? "-" : "") + (d.whole.empty() ? std::string("0") : d.whole) +
           (d.fraction.empty() ? "" : "." + d.fraction);
}

bool Exact(const ValueDomain& d) { return d.family == F::Integer || d.family == F::Decimal; }

bool IsPostgresKind(const std::string& kind) { return UpperCase(kind.substr(0, 3)) == "POS"; }

Status ReadNumber(const std::string& v, const ValueRule& rule, TransferValue& out) {
    out.kind = TransferValue::Kind::Number;
    std::string special;
    switch (AppendFloatSpecialLiteral(special, rule.kind, v)) {
        case FloatSpecial::Written:
            out.text = v;
            // Negative zero is zero to an exact column; NaN and the infinities are for floats.
            if (DigitsOf(v).whole.empty() && ReadsAsNumber(v)) {
                if (Exact(rule.target)) out.text = "0";
                return Status::Ok();
            }
            // PostgreSQL's numeric keeps them too (its infinities from version 14; an older server
            // refuses the row itself).
            if (rule.target.family == F::Integer ||
                (rule.target.family == F::Decimal && !IsPostgresKind(rule.kind)))
                return Status::Error(Shown(v) + " is no number " + rule.target.name + " holds");
            return Status::Ok();
        case FloatSpecial::Refused:
            return Status::Error(Shown(v) + " cannot be stored: the target holds no NaN or infinity");
        case FloatSpecial::None:
            break;
    }
    const std::string mark = Trim(rule.format);
    if (rule.source.moneyText) {
        if (!ReadMoneyText(v, out.text)) return Status::Error(Shown(v) + " is not a money value of the form $1,234.56");
    } else if (rule.etl ? !ReadEtlNumber(v, mark == "," ? ',' : '.', out.text) : !ReadsAsNumber(v)) {
        const char other = mark == "," ? '.' : ',';
        return Status::Error(Shown(v) + " is not a number" +
                             (rule.etl && v.find(other) != std::string::npos
                                  ? mark == ","
                                        ? " (\".\" groups thousands where the column states \",\" as its "
                                          "decimal mark)"
                                        : " (\",\" groups thousands unless the column states it as its "
                                          "decimal mark)"
                                  : ""));
    } else if (!rule.etl) {
        out.text = v;
        // A float of the source as the fewest digits that read back as it: a source that prints
        // more (SQLite's 21, which its printf needs to be exact) has no more to give.
        if (rule.source.family == F::Float && v.find_first_of(".eE") != std::string::npos)
            OdbcFloatTextOf(v, out.text);
    }
    if (Status fits = NumberFits(out.text, rule.target); !fits.ok()) return fits;
    // One reading for both senders: a parameter takes "2.0" or "1e1" for an integer no better than
    // a server reads them in a statement, so each gets the digits the column holds.
    if (Exact(rule.target)) out.text = ExactDigits(out.text);
    return Status::Ok();
}

// ---- bits ---------------------------------------------------------------------------------------

Status ReadBit(const std::string& v, TransferValue& out) {
    out.kind = TransferValue::Kind::Bit;
    const std::string u = UpperCase(v);
    if (u == "TRUE" || u == "T") {
        out.bit = true;
    } else if (u == "FALSE" || u == "F") {
        out.bit = false;
    } else if (ReadsAsNumber(v)) {
        // Any number but zero is set: -1 and 2 as much as 1.
        const NumberDigits d = DigitsOf(v);
        out.bit = d.huge || !d.whole.empty() || !d.fraction.empty();
    } else {
        return Status::Error(Shown(v) + " is not a bit");
    }
    return Status::Ok();
}

// ---- bytes --------------------------------------------------------------------------------------

std::string HexDigits(const std::string& v) {
    if (v.size() >= 2 && (v[0] == '0' || v[0] == '\\') && (v[1] == 'x' || v[1] == 'X')) return v.substr(2);
    return v;
}

bool IsHex(const std::string& s) {
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return s.size() % 2 == 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

std::string HexBytes(const std::string& hex) {
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1]));
    return bytes;
}

// ---- instants -----------------------------------------------------------------------------------

// `count` digits at p (1 to `count` when `loose`): their value, p moved past them.
bool NumberAt(const std::string& v, size_t& p, size_t count, int& value, bool loose = false) {
    size_t n = 0;
    value = 0;
    while (n < count && p + n < v.size() && IsDigit(v[p + n])) value = value * 10 + (v[p + n++] - '0');
    if (n == 0 || (!loose && n != count)) return false;
    p += n;
    return true;
}

bool CharAt(const std::string& v, size_t& p, char c) {
    if (p >= v.size() || v[p] != c) return false;
    ++p;
    return true;
}

// ".digits" at p, kept as read.
void FractionAt(const std::string& v, size_t& p, std::string& fraction) {
    if (p + 1 >= v.size() || v[p] != '.' || !IsDigit(v[p + 1])) return;
    for (++p; p < v.size() && IsDigit(v[p]); ++p) fraction += v[p];
}

// A zone at p: blanks, then "Z", or a sign, hours and optional minutes ("+05:45", "+0545", "-03").
bool OffsetAt(const std::string& v, size_t& p, TransferInstant& t) {
    size_t q = p;
    while (q < v.size() && v[q] == ' ') ++q;
    if (q < v.size() && (v[q] == 'Z' || v[q] == 'z')) {
        t.hasOffset = true;
        p = q + 1;
        return true;
    }
    if (q >= v.size() || (v[q] != '+' && v[q] != '-')) return false;
    const int sign = v[q++] == '-' ? -1 : 1;
    int hours = 0, minutes = 0;
    if (!NumberAt(v, q, 2, hours)) return false;
    if (q < v.size()) {
        if (v[q] == ':') ++q;
        if (!NumberAt(v, q, 2, minutes)) return false;
    }
    if (hours > 14 || minutes > 59) return false;
    t.hasOffset = true;
    t.offsetMinutes = sign * (hours * 60 + minutes);
    p = q;
    return true;
}

int DaysIn(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool Valid(const TransferInstant& t) {
    // 1 BC is the year 0 of the calendar's arithmetic, a leap year.
    const int year = t.bc ? 1 - t.year : t.year;
    if (t.hasDate &&
        (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysIn(year, t.month)))
        return false;
    return !t.hasTime || (t.hour <= 23 && t.minute <= 59 && t.second <= 59);
}

// hh:mm[:ss[.f]] at p.
bool TimeAt(const std::string& v, size_t& p, TransferInstant& t) {
    if (!NumberAt(v, p, 2, t.hour) || !CharAt(v, p, ':') || !NumberAt(v, p, 2, t.minute)) return false;
    t.hasTime = true;
    size_t q = p;
    if (CharAt(v, q, ':') && NumberAt(v, q, 2, t.second)) {
        p = q;
        FractionAt(v, p, t.fraction);
    }
    return true;
}

// A year of four digits or more (PostgreSQL's run to 5874897), its value, p moved past it.
bool YearAt(const std::string& v, size_t& p, int& year) {
    size_t n = 0;
    while (p + n < v.size() && IsDigit(v[p + n])) ++n;
    if (n < 4 || n > 7) return false;
    year = std::stoi(v.substr(p, n));
    p += n;
    return true;
}

// The ODBC and ISO 8601 forms: "YYYY-MM-DD" (a longer year as PostgreSQL writes one), a time
// ("hh:mm[:ss[.f]]") after a blank or "T", or a time alone; then an optional zone; after a date,
// " BC" for a year before Christ.
bool ReadIsoInstant(const std::string& whole, TransferInstant& t) {
    std::string v = whole;
    if (v.size() > 3 && v.compare(v.size() - 3, 3, " BC") == 0) {
        t.bc = true;
        v.resize(v.size() - 3);
    }
    size_t p = 0;
    size_t q = 0;
    if (YearAt(v, q, t.year) && CharAt(v, q, '-') && NumberAt(v, q, 2, t.month) && CharAt(v, q, '-') &&
        NumberAt(v, q, 2, t.day)) {
        t.hasDate = true;
        p = q;
        if (p < v.size() && (v[p] == ' ' || v[p] == 'T') && p + 1 < v.size() && IsDigit(v[p + 1])) {
            ++p;
            if (!TimeAt(v, p, t)) return false;
        }
    } else if (!TimeAt(v, p, t)) {
        return false;
    }
    // A zone belongs to a time of day.
    if (p < v.size() && (!t.hasTime || !OffsetAt(v, p, t))) return false;
    return p == v.size() && (t.hasDate || !t.bc) && Valid(t);
}

enum class Part { Year, Month, Day, Hour, Minute, Second, Fraction, Mark };

struct FormatPart {
    Part part;
    char mark = 0;
};

struct FormatWord {
    const char* word;
    Part part;
};

// Longer words first: HH24 before HH.
const FormatWord kFormatWords[] = {{"YYYY", Part::Year}, {"HH24", Part::Hour},  {"HH", Part::Hour},
                                   {"MM", Part::Month},  {"MI", Part::Minute},  {"DD", Part::Day},
                                   {"SS", Part::Second}, {"FF", Part::Fraction}};

// The parts of a date format; an error names the first the reader does not know.
Status FormatParts(const std::string& format, std::vector<FormatPart>& parts) {
    parts.clear();
    const std::string f = UpperCase(Trim(format));
    bool afterHour = false;
    for (size_t i = 0; i < f.size();) {
        auto at = [&](const char* word) {
            return f.compare(i, std::char_traits<char>::length(word), word) == 0;
        };
        if (!std::isalpha(static_cast<unsigned char>(f[i]))) {
            parts.push_back({Part::Mark, f[i++]});
            continue;
        }
        const FormatWord* word = nullptr;
        for (const FormatWord& w : kFormatWords)
            if (!word && at(w.word)) word = &w;
        if (word) {
            Part part = word->part;
            // MM after an hour is the minutes ("HH:MM:SS").
            if (part == Part::Month && afterHour) part = Part::Minute;
            afterHour = afterHour || part == Part::Hour;
            parts.push_back({part});
            i += std::char_traits<char>::length(word->word);
            if (part == Part::Fraction && i < f.size() && f[i] >= '1' && f[i] <= '9') ++i;
        } else {
            size_t end = i;
            while (end < f.size() && std::isalpha(static_cast<unsigned char>(f[end]))) ++end;
            return Status::Error("the date format " + QuotedStr(format) + " holds " + f.substr(i, end - i) +
                                 ", which the run does not read (YYYY, MM, DD, HH24, MI, SS and FF)");
        }
    }
    int seen[8] = {};
    for (const FormatPart& p : parts) ++seen[static_cast<int>(p.part)];
    const int dateParts = seen[0] + seen[1] + seen[2];
    for (int i = 0; i < 7; ++i)
        if (seen[i] > 1)
            return Status::Error("the date format " + QuotedStr(format) + " names a part twice");
    if ((dateParts != 0 && dateParts != 3) || (dateParts == 0 && seen[3] == 0) ||
        ((seen[4] || seen[5]) && !seen[3]))
        return Status::Error("the date format " + QuotedStr(format) +
                             " does not name a whole date or time");
    return Status::Ok();
}

bool ReadByFormat(const std::string& v, const std::vector<FormatPart>& parts, TransferInstant& t) {
    size_t p = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        const FormatPart& f = parts[k];
        if (p == v.size()) {
            // A date written without the time its format offers: midnight.
            for (size_t rest = k; rest < parts.size(); ++rest) {
                const Part r = parts[rest].part;
                if (r == Part::Year || r == Part::Month || r == Part::Day || !t.hasDate) return false;
            }
            break;
        }
        switch (f.part) {
            case Part::Mark:
                if (!CharAt(v, p, f.mark)) return false;
                break;
            case Part::Year:
                if (!NumberAt(v, p, 4, t.year)) return false;
                break;
            case Part::Month:
                if (!NumberAt(v, p, 2, t.month, true)) return false;
                break;
            case Part::Day:
                if (!NumberAt(v, p, 2, t.day, true)) return false;
                t.hasDate = true;
                break;
            case Part::Hour:
                if (!NumberAt(v, p, 2, t.hour, true)) return false;
                t.hasTime = true;
                break;
            case Part::Minute:
                if (!NumberAt(v, p, 2, t.minute, true)) return false;
                break;
            case Part::Second:
                if (!NumberAt(v, p, 2, t.second, true)) return false;
                break;
            case Part::Fraction:
                while (p < v.size() && IsDigit(v[p])) t.fraction += v[p++];
                if (t.fraction.empty()) return false;
                break;
        }
    }
    // A fraction the format does not name may follow its seconds, a zone may close the time.
    if (!parts.empty() && parts.back().part == Part::Second) FractionAt(v, p, t.fraction);
    if (p < v.size() && (!t.hasTime || !OffsetAt(v, p, t))) return false;
    return p == v.size() && Valid(t);
}

bool SignificantFraction(const TransferInstant& t) {
    return t.fraction.find_first_not_of('0') != std::string::npos;
}

std::string SignificantDigits(const std::string& fraction) {
    return fraction.substr(0, fraction.find_last_not_of('0') + 1);
}

Status InstantFits(const std::string& v, const TransferInstant& i, const ValueDomain& t) {
    const bool midnight =
        !i.hasTime || (i.hour == 0 && i.minute == 0 && i.second == 0 && !SignificantFraction(i));
    switch (t.family) {
        case F::Date:
            if (!i.hasDate) return Status::Error(Shown(v) + " is no date");
            if (!midnight)
                return Status::Error(Shown(v) + " holds a time of day, which " + t.name + " drops");
            return Status::Ok();
        case F::Time:
            if (i.hasDate) return Status::Error(Shown(v) + " holds a date, which " + t.name + " drops");
            break;
        case F::Timestamp:
            if (!i.hasDate) return Status::Error(Shown(v) + " is no date");
            break;
        default:
            return Status::Ok();
    }
    if (i.hasOffset && !t.offset)
        return Status::Error(Shown(v) + " holds a time zone offset, which " + t.name + " drops");
    const std::string digits = SignificantDigits(i.fraction);
    const std::string finer = Shown(v) + " holds a finer fraction of a second than " + t.name + " keeps";
    if (t.minutes && (i.second != 0 || !digits.empty()))
        return Status::Error(Shown(v) + " holds seconds, which " + t.name + " rounds to minutes");
    if (t.ticks) {
        // Three-hundredths of a second: milliseconds ending in 0, 3 or 7 read back as written.
        const char last = digits.size() == 3 ? digits[2] : '0';
        if (digits.size() > 3 || (last != '0' && last != '3' && last != '7')) return Status::Error(finer);
    } else if (t.fraction >= 0 && static_cast<int>(digits.size()) > t.fraction) {
        return Status::Error(finer);
    }
    return Status::Ok();
}

// PostgreSQL's "24:00:00", with zeros after the second and an offset where they are written.
bool IsEndOfDay(const std::string& v) {
    if (v.compare(0, 8, "24:00:00") != 0) return false;
    size_t p = 8;
    if (p < v.size() && v[p] == '.')
        for (++p; p < v.size() && v[p] == '0';) ++p;
    return p == v.size() || v[p] == '+' || v[p] == '-';
}

// PostgreSQL's own instants that no calendar date is ('infinity', '-infinity') and its time of day
// that ends a day ('24:00:00'): as they came into a PostgreSQL column of a type that holds them
// (a target not described is left to judge them itself); anywhere else the row fails. False when
// the value is none of them.
bool ReadPostgresOwnInstant(const std::string& v, const ValueRule& rule, TransferValue& out, Status& status) {
    const std::string word = LowerCase(v);
    const bool infinite = word == "infinity" || word == "-infinity";
    if (!infinite && !IsEndOfDay(v)) return false;
    const F family = rule.target.family;
    const bool keeps = IsPostgresKind(rule.kind) &&
                       (family == F::Unknown || family == F::Text ||
                        (infinite ? family == F::Date || family == F::Timestamp : family == F::Time));
    if (!keeps) {
        status = Status::Error(Shown(v) + (infinite ? " is an instant beyond every date" : " is the end of a day") +
                               ", which " + (rule.target.name.empty() ? std::string("the target") : rule.target.name) +
                               " keeps nowhere");
        return true;
    }
    out.kind = TransferValue::Kind::Text;
    out.text = infinite ? word : v;
    status = Status::Ok();
    return true;
}

Status ReadInstant(const std::string& v, const ValueRule& rule, TransferValue& out) {
    if (Status own; !rule.etl && ReadPostgresOwnInstant(v, rule, out, own)) return own;
    out.kind = TransferValue::Kind::Instant;
    TransferInstant& t = out.instant;
    if (rule.etl && IsDateFormat(rule.format)) {
        std::vector<FormatPart> parts;
        if (Status s = FormatParts(rule.format, parts); !s.ok()) return s;
        if (!ReadByFormat(v, parts, t))
            return Status::Error(Shown(v) + " is not a date by the format " + QuotedStr(Trim(rule.format)));
    } else if (!ReadIsoInstant(v, t)) {
        return Status::Error(Shown(v) + " is not a date or time of the form YYYY-MM-DD hh:mm:ss");
    }
    // PostgreSQL's driver gives an instant of a zone as the session's time without the offset.
    if (rule.source.offset && t.hasTime && !t.hasOffset) {
        if (!rule.source.utc)
            return Status::Error(Shown(v) + " came without the time zone offset its source's " +
                                 rule.source.name + " holds: which instant it is is not known");
        t.hasOffset = true;
        t.offsetMinutes = 0;
    }
    const std::string k = TransferKind(rule.kind);
    if ((k == "SYB" || k == "SQL" || k == "ORA") && t.hasDate && (t.bc || t.year > 9999))
        return Status::Error(Shown(v) + " is a date outside the years 1 to 9999, which " +
                             (k == "SYB" ? "ASE" : k == "SQL" ? "SQL Server" : "Oracle") + " keeps nowhere");
    if (k == "SYB" && t.hasOffset)
        return Status::Error(Shown(v) + " holds a time zone offset, which ASE keeps nowhere");
    if (k == "ORA" && !t.hasDate)
        return Status::Error(Shown(v) + " is a time of day without a date, which Oracle keeps nowhere");
    return InstantFits(v, t, rule.target);
}

std::string Pad(int value, int width) {
    std::string s = std::to_string(std::abs(value));
    return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(s.size()))), '0') + s;
}

std::string DatePart(const TransferInstant& t, bool compact) {
    return Pad(t.year, 4) + (compact ? "" : "-") + Pad(t.month, 2) + (compact ? "" : "-") + Pad(t.day, 2);
}

std::string TimePart(const TransferInstant& t, bool fraction) {
    std::string s = Pad(t.hour, 2) + ":" + Pad(t.minute, 2) + ":" + Pad(t.second, 2);
    if (fraction && !t.fraction.empty()) s += "." + t.fraction;
    return s;
}

std::string OffsetPart(const TransferInstant& t) {
    const int m = std::abs(t.offsetMinutes);
    return std::string(t.offsetMinutes < 0 ? "-" : "+") + Pad(m / 60, 2) + ":" + Pad(m % 60, 2);
}

// The text of an instant as the kind reads it under every language and date setting.
std::string InstantText(const TransferInstant& t, const std::string& k) {
    std::string s;
    if (k == "SQL") {
        if (!t.hasTime) return DatePart(t, true);
        s = t.hasDate ? DatePart(t, false) + "T" + TimePart(t, true) : TimePart(t, true);
    } else if (k == "SYB") {
        if (!t.hasTime) return DatePart(t, true);
        s = t.hasDate ? DatePart(t, true) + " " + TimePart(t, true) : TimePart(t, true);
    } else {
        if (!t.hasTime)
            s = DatePart(t, false);
        else
            s = t.hasDate ? DatePart(t, false) + " " + TimePart(t, true) : TimePart(t, true);
    }
    if (t.hasOffset) s += OffsetPart(t);
    if (t.bc) s += " BC";
    return s;
}

// Oracle's text of an instant with the mask that reads it: a DATE's whole seconds, a TIMESTAMP's
// fraction, a zone's offset, each only when the value holds it.
std::string OracleText(const TransferInstant& t, bool fraction, bool offset) {
    std::string s = DatePart(t, false) + " " + TimePart(t, false);
    if (fraction) s += "." + (t.fraction.empty() ? std::string("0") : t.fraction);
    if (offset && t.hasOffset) s += " " + OffsetPart(t);
    return s;
}

const char* const kOracleDateMask = "YYYY-MM-DD HH24:MI:SS";
const char* const kOracleTimestampMask = "YYYY-MM-DD HH24:MI:SS.FF";
const char* const kOracleZoneMask = "YYYY-MM-DD HH24:MI:SS.FF TZH:TZM";

}  // namespace

bool IsDateFormat(const std::string& format) {
    const std::string f = Trim(format);
    return !f.empty() && f != "," && f != ".";
}

Status CheckDateFormat(const std::string& format) {
    std::vector<FormatPart> parts;
    return IsDateFormat(format) ? FormatParts(format, parts) : Status::Ok();
}

Status ReadTransferValue(const OdbcValue& value, const ValueRule& rule, TransferValue& out) {
    out = TransferValue();
    const std::string cls = EffectiveClass(rule);
    if (cls == "TIMESTAMP") {
        out.kind = TransferValue::Kind::None;
        return Status::Ok();
    }
    if (!value) return Status::Ok();
    const std::string& v = *value;
    if (cls == "STRING" || cls == "TEXT") {
        out.kind = TransferValue::Kind::Text;
        out.text = v;
        if (rule.target.family == F::Text && rule.target.length >= 0 &&
            CharCount(v) > static_cast<size_t>(rule.target.length))
            return Status::Error(Shown(v) + " is longer than " + rule.target.name + " holds");
        if (ChecksCharacters(rule.source, rule.target)) {
            const std::string lacking = CharactersNotKept(v, rule.target);
            if (!lacking.empty()) return Status::Error(Shown(v) + " " + lacking);
        }
        return Status::Ok();
    }
    if (cls == "IMAGE") {
        out.kind = TransferValue::Kind::Bytes;
        out.text = HexDigits(rule.etl ? Trim(v) : v);
        if (!IsHex(out.text)) return Status::Error("the value is not binary data");
        if (rule.target.family == F::Binary && rule.target.length >= 0 &&
            static_cast<long long>(out.text.size() / 2) > rule.target.length)
            return Status::Error("a value of " + std::to_string(out.text.size() / 2) +
                                 " bytes is longer than " + rule.target.name + " holds");
        return Status::Ok();
    }
    const std::string trimmed = Trim(v);
    // An empty value of any other class is no value: '' would be stored as 0 or 1900-01-01.
    if (trimmed.empty()) {
        out.kind = TransferValue::Kind::None;
        return Status::Ok();
    }
    if (cls == "BIT") return ReadBit(trimmed, out);
    if (cls == "DATE") return ReadInstant(trimmed, rule, out);
    return ReadNumber(trimmed, rule, out);
}

Status TransferLiteral(const TransferValue& value, const std::string& kind, BoundForm form,
                       std::string& literal) {
    const std::string k = TransferKind(kind);
    const bool tsql = k == "SYB" || k == "SQL";
    literal.clear();
    switch (value.kind) {
        case TransferValue::Kind::Null:
            literal = "NULL";
            break;
        case TransferValue::Kind::None:
            literal = "null";
            break;
        case TransferValue::Kind::Text: {
            InsertColumnRule rule;
            rule.sqlServer = k == "SQL";
            AppendInsertQuotedLiteral(literal, rule, value.text);
            break;
        }
        case TransferValue::Kind::Number:
            if (AppendFloatSpecialLiteral(literal, kind, value.text) != FloatSpecial::Written) literal = value.text;
            break;
        case TransferValue::Kind::Bit:
            // A generic target's boolean and Oracle's NUMBER(1) or VARCHAR2(1) read '1' and '0'.
            literal = tsql ? (value.bit ? "1" : "0") : (value.bit ? "'1'" : "'0'");
            break;
        case TransferValue::Kind::Bytes:
            literal = BinaryLiteral(kind, value.text);
            break;
        case TransferValue::Kind::Instant: {
            if (k != "ORA") {
                literal = QuotedStr(InstantText(value.instant, k));
                break;
            }
            // The column's one conversion, never one picked by the value: the array sender binds
            // the same text through it.
            OdbcValue bound;
            if (Status s = TransferBound(value, kind, form, bound); !s.ok()) return s;
            const std::string marker = BoundMarker(form);
            const size_t at = marker.find('?');
            literal = marker.substr(0, at) + QuotedStr(bound ? *bound : std::string()) + marker.substr(at + 1);
            break;
        }
    }
    return Status::Ok();
}

BoundForm BoundFormOf(const ValueRule& rule) {
    if (TransferKind(rule.kind) != "ORA" || EffectiveClass(rule) != "DATE") return BoundForm::Plain;
    const ValueDomain& t = rule.target;
    if (t.family == F::Date || (t.family == F::Timestamp && t.fraction == 0 && !t.offset))
        return BoundForm::OracleDate;
    if (t.family == F::Timestamp && !t.offset) return BoundForm::OracleTimestamp;
    // A zone's column, or one of no known type: the form that carries every instant.
    return BoundForm::OracleTimestampTz;
}

bool BoundAsBytes(const ValueRule& rule) { return EffectiveClass(rule) == "IMAGE"; }

bool BoundAsNumber(const ValueRule& rule) {
    const std::string cls = EffectiveClass(rule);
    return cls != "STRING" && cls != "TEXT" && cls != "IMAGE" && cls != "BIT" && cls != "DATE" &&
           cls != "TIMESTAMP";
}

std::string BoundMarker(BoundForm form) {
    switch (form) {
        case BoundForm::OracleDate:
            return std::string("TO_DATE(?,") + QuotedStr(kOracleDateMask) + ")";
        case BoundForm::OracleTimestamp:
            return std::string("TO_TIMESTAMP(?,") + QuotedStr(kOracleTimestampMask) + ")";
        case BoundForm::OracleTimestampTz:
            return std::string("TO_TIMESTAMP_TZ(?,") + QuotedStr(kOracleZoneMask) + ")";
        case BoundForm::Plain:
            break;
    }
    return "?";
}

Status TransferBound(const TransferValue& value, const std::string& kind, BoundForm form,
                     OdbcValue& bound) {
    bound.reset();
    switch (value.kind) {
        case TransferValue::Kind::Null:
        case TransferValue::Kind::None:
            return Status::Ok();
        case TransferValue::Kind::Text:
        case TransferValue::Kind::Number:
            bound = value.text;
            return Status::Ok();
        case TransferValue::Kind::Bit:
            bound = value.bit ? "1" : "0";
            return Status::Ok();
        case TransferValue::Kind::Bytes:
            bound = HexBytes(value.text);
            return Status::Ok();
        case TransferValue::Kind::Instant:
            break;
    }
    const TransferInstant& t = value.instant;
    switch (form) {
        case BoundForm::Plain:
            bound = InstantText(t, TransferKind(kind));
            return Status::Ok();
        case BoundForm::OracleDate:
            if (t.hasOffset || SignificantFraction(t))
                return Status::Error("the value " + QuotedStr(OracleText(t, true, true)) +
                                     " holds more than an Oracle DATE keeps");
            bound = OracleText(t, false, false);
            return Status::Ok();
        case BoundForm::OracleTimestamp:
            if (t.hasOffset)
                return Status::Error("the value " + QuotedStr(OracleText(t, true, true)) +
                                     " holds a time zone offset, which a TIMESTAMP drops");
            bound = OracleText(t, true, false);
            return Status::Ok();
        case BoundForm::OracleTimestampTz:
            bound = OracleText(t, true, true);
            return Status::Ok();
    }
    return Status::Ok();
}
