// Text helpers of the repository engine: the trimming, splitting and number rules its dialect is
// written in. Pure functions over byte strings; safe from any thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/kvo/recordfile.h"
#include "platform/text/strings.h"

namespace kvo {

// Blanks and control characters (codes 0 to 32) removed at both ends; ASCII case folding.
using ::SameText;
using ::Trim;

bool Contains(const std::string& s, const std::string& part);
bool StartsWith(const std::string& s, const std::string& prefix);
bool EndsWith(const std::string& s, const std::string& suffix);

// The text before the first occurrence of `sep`, or empty when `sep` does not occur.
std::string Before(const std::string& s, const std::string& sep);
// The text after the first occurrence of `sep`, or empty when `sep` does not occur.
std::string After(const std::string& s, const std::string& sep);

// Comma-text split: items end at a comma or a run of blanks, a double-quoted item may hold both and
// "" inside it is one quote; an empty item between two commas counts, a trailing comma adds none.
std::vector<std::string> SplitCommaText(const std::string& s);
// Cuts at every occurrence of `sep`; n separators give n + 1 pieces.
std::vector<std::string> SplitAll(const std::string& s, char sep);
// SplitAll at "~" into `cells`, views into `row`: a row loop copies nothing. With `count`, only the
// first `count` cells (fewer when the row has fewer): a row is cut as far as it is looked at.
void SplitCells(std::string_view row, std::vector<std::string_view>& cells);
void SplitCells(std::string_view row, std::vector<std::string_view>& cells, size_t count);
// Calls `at(i)` for each place i of `c` in `s`, in order. Every row of a table is cut at its
// separators: sixty-four bytes are looked at together and their places taken from one word, so the
// steps depend on the places found, not on where they lie.
template <class F>
void ForEachPlaceOf(std::string_view s, char c, F&& at) {
    const size_t n = s.size();
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    auto places = [&](const char* bytes) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        return static_cast<uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted))));
    };
    for (size_t base = 0; base < n; base += 64) {
        uint64_t word = 0;
        for (size_t k = base; k < base + 64 && k < n; k += 16) {
            if (k + 16 <= n) {
                word |= places(s.data() + k) << (k - base);
            } else if (n >= 16) {
                // The last sixteen bytes, those before k shifted out: nothing is read past the end.
                word |= (places(s.data() + n - 16) >> (k + 16 - n)) << (k - base);
            } else {
                for (size_t i = k; i < n; ++i) word |= static_cast<uint64_t>(s[i] == c) << (i - base);
            }
        }
        for (; word; word &= word - 1) at(base + static_cast<size_t>(__builtin_ctzll(word)));
    }
#else
    for (size_t i = 0; i < n; ++i)
        if (s[i] == c) at(i);
#endif
}

// Pieces separated by runs of blanks; no empty pieces.
std::vector<std::string> SplitBlanks(const std::string& s);
std::string Join(const std::vector<std::string>& items, const std::string& sep);
int CountChar(const std::string& s, char c);

// Position of the first entry equal to `s` ignoring case, or -1.
int IndexOfText(const std::vector<std::string>& list, const std::string& s);

// The entry at i, or an empty text past the end.
const std::string& EntryOrEmpty(const std::vector<std::string>& list, size_t i);

// A value the row format cannot keep apart: "~" separates the cells, a NUL ends the record text.
bool HoldsSeparator(const std::string& value);

// Optional sign and decimal digits that fit 32 bits.
bool IsInt32(const std::string& s);
// As IsInt32, but raises the conversion error "'x' is not a valid integer value".
int ToInt(const std::string& s);

}  // namespace kvo
