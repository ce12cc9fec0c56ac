#include "repository/enginetext.h"

#include <cctype>
#include <climits>

#include "platform/text/stringlist.h"

namespace kvo {

namespace {
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Before(const std::string& s, const std::string& sep) {
    size_t p = s.find(sep);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string After(const std::string& s, const std::string& sep) {
    size_t p = s.find(sep);
    return p == std::string::npos ? std::string() : s.substr(p + sep.size());
}

std::vector<std::string> SplitCommaText(const std::string& s) {
    StringList list;
    list.SetCommaText(s);
    return list.Lines();
}

std::vector<std::string> SplitAll(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        if (p == std::string::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, p - start));
        start = p + 1;
    }
}

void SplitCells(std::string_view row, std::vector<std::string_view>& cells) {
    cells.clear();
    size_t start = 0;
    ForEachPlaceOf(row, '~', [&](size_t p) {
        cells.push_back(row.substr(start, p - start));
        start = p + 1;
    });
    cells.push_back(row.substr(start));
}

void SplitCells(std::string_view row, std::vector<std::string_view>& cells, size_t count) {
    if (count > 8) return SplitCells(row, cells);
    cells.clear();
    if (count == 0) return;
    size_t start = 0;
    auto cut = [&](size_t p) {
        cells.push_back(row.substr(start, p - start));
        start = p + 1;
        return cells.size() == count;
    };
    // Sixteen bytes at a time from the row's start, up to the separator of the last cell wanted.
    size_t p = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8('~');
    for (; p + 16 <= row.size(); p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.data() + p));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted))); mask;
             mask &= mask - 1)
            if (cut(p + static_cast<size_t>(__builtin_ctz(mask)))) return;
    }
#endif
    for (; p < row.size(); ++p)
        if (row[p] == '~' && cut(p)) return;
    cells.push_back(row.substr(start));
}

std::vector<std::string> SplitBlanks(const std::string& s) {
    std::vector<std::string> out;
    size_t p = 0;
    while (p < s.size()) {
        while (p < s.size() && IsBlank(s[p])) ++p;
        size_t start = p;
        while (p < s.size() && !IsBlank(s[p])) ++p;
        if (p > start) out.push_back(s.substr(start, p - start));
    }
    return out;
}

std::string Join(const std::vector<std::string>& items, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

int CountChar(const std::string& s, char c) {
    int n = 0;
    for (char x : s) n += x == c;
    return n;
}

int IndexOfText(const std::vector<std::string>& list, const std::string& s) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (SameText(list[i], s)) return static_cast<int>(i);
    }
    return -1;
}

const std::string& EntryOrEmpty(const std::vector<std::string>& list, size_t i) {
    static const std::string empty;
    return i < list.size() ? list[i] : empty;
}

bool HoldsSeparator(const std::string& value) {
    return value.find('~') != std::string::npos || value.find('\0') != std::string::npos;
}

bool IsInt32(const std::string& s) {
    size_t p = 0;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    if (p == s.size()) return false;
    long long v = 0;
    for (; p < s.size(); ++p) {
        if (!std::isdigit(static_cast<unsigned char>(s[p]))) return false;
        v = v * 10 + (s[p] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    return negative || v <= INT_MAX;
}

int ToInt(const std::string& s) {
    if (!IsInt32(s)) throw EngineError("'" + s + "' is not a valid integer value");
    return static_cast<int>(std::stoll(s));
}

}  // namespace kvo
