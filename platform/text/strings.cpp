#include "platform/text/strings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string IntegerError(const std::string& s) { return "'" + s + "' is not a valid integer value"; }

// Parses the whole text as an integer; false on any stray character or overflow.
bool ParseInteger(const std::string& s, long long& out) {
    size_t p = 0;
    while (p < s.size() && s[p] == ' ') ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    int base = 10;
    if (p < s.size() && s[p] == '$') {
        base = 16;
        ++p;
    } else if (p + 1 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X')) {
        base = 16;
        p += 2;
    }
    if (p >= s.size()) return false;
    unsigned long long value = 0;
    const unsigned long long limit =
        static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + (negative ? 1 : 0);
    for (; p < s.size(); ++p) {
        char c = Lower(s[p]);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        if (value > (limit - static_cast<unsigned>(digit)) / static_cast<unsigned>(base)) return false;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    out = negative ? static_cast<long long>(0 - value) : static_cast<long long>(value);
    return true;
}

bool ParseInt32(const std::string& s, int& out) {
    long long v = 0;
    if (!ParseInteger(s, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(v);
    return true;
}

size_t FindFrom(const std::string& s, const std::string& sub, size_t from, bool ignoreCase) {
    if (!ignoreCase) return s.find(sub, from);
    if (sub.size() > s.size()) return std::string::npos;
    for (size_t i = from; i + sub.size() <= s.size(); ++i) {
        size_t k = 0;
        while (k < sub.size() && Lower(s[i + k]) == Lower(sub[k])) ++k;
        if (k == sub.size()) return i;
    }
    return std::string::npos;
}

}  // namespace

int Pos(const std::string& sub, const std::string& s) {
    if (sub.empty()) return 0;
    auto at = s.find(sub);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string SubString(const std::string& s, int start, int count) {
    if (start < 1) start = 1;
    if (count <= 0 || static_cast<size_t>(start) > s.size()) return {};
    return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

std::string TrimLeft(const std::string& s) {
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return s.substr(b);
}

std::string TrimRight(const std::string& s) {
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return s.substr(0, e);
}

std::string Trim(const std::string& s) { return TrimLeft(TrimRight(s)); }

std::string UpperCase(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

std::string LowerCase(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

int CompareText(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(Lower(a[i]));
        auto y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

std::string IntToStr(long long value) { return std::to_string(value); }

int StrToInt(const std::string& s) {
    int v = 0;
    if (!ParseInt32(s, v)) throw ConvertError(IntegerError(s));
    return v;
}

long long StrToInt64(const std::string& s) {
    long long v = 0;
    if (!ParseInteger(s, v)) throw ConvertError(IntegerError(s));
    return v;
}

int StrToIntDef(const std::string& s, int fallback) {
    int v = 0;
    return ParseInt32(s, v) ? v : fallback;
}

bool TryStrToInt(const std::string& s, int& value) {
    int v = 0;
    if (!ParseInt32(s, v)) return false;
    value = v;
    return true;
}

double StrToFloat(const std::string& s) {
    std::string t = Trim(s);
    bool ok = !t.empty();
    for (char c : t) {
        // strtod would also take hex, "inf" and "nan", which are no numbers here.
        bool numberChar =
            (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
        if (!numberChar) ok = false;
    }
    double v = 0;
    if (ok) {
        char* end = nullptr;
        errno = 0;
        v = std::strtod(t.c_str(), &end);
        ok = end == t.c_str() + t.size() && errno != ERANGE && std::isfinite(v);
    }
    if (!ok) throw ConvertError("'" + s + "' is not a valid floating point value");
    return v;
}

std::string FloatToStr(double value) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string out(buf);
    // The exponent is written as "E20" and "E-5", without "+" or leading zeros.
    auto e = out.find('E');
    if (e == std::string::npos) return out;
    std::string mantissa = out.substr(0, e);
    std::string sign = out[e + 1] == '-' ? "-" : "";
    size_t d = e + 2;
    while (d + 1 < out.size() && out[d] == '0') ++d;
    return mantissa + "E" + sign + out.substr(d);
}

std::string QuotedStr(const std::string& s) { return "'" + StringReplace(s, "'", "''", ReplaceAll) + "'"; }

std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          unsigned flags) {
    if (from.empty()) return s;
    const bool ignoreCase = (flags & IgnoreCase) != 0;
    std::string out;
    size_t p = 0;
    while (true) {
        size_t at = FindFrom(s, from, p, ignoreCase);
        if (at == std::string::npos) break;
        out.append(s, p, at - p);
        out += to;
        p = at + from.size();
        if ((flags & ReplaceAll) == 0) break;
    }
    out.append(s, p, std::string::npos);
    return out;
}

bool HoldsText(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

std::string PadRight(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

void AddLines(std::vector<std::string>& lines, std::initializer_list<const char*> more) {
    for (const char* l : more) lines.emplace_back(l);
}

void AddLines(std::vector<std::string>& lines, std::initializer_list<std::string> more) {
    lines.insert(lines.end(), more);
}

bool IsOneOf(const std::string& s, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (s == w) return true;
    return false;
}

std::string DelimitedField(std::string_view value, std::string_view separator) {
    const bool plain = value.find_first_of("\"\r\n") == std::string_view::npos &&
                       (separator.empty() || value.find(separator) == std::string_view::npos);
    if (plain) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}
