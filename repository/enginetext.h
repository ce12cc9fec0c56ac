// Text helpers of the repository engine: the trimming, splitting and number rules its dialect is
// written in. Pure functions over byte strings; safe from any thread.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
// SplitAll at "~" into `cells`, views into `row`: a row loop copies nothing.
void SplitCells(std::string_view row, std::vector<std::string_view>& cells);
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
