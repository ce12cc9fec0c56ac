// String helpers with the 1-based positions and the conversion errors the program's behaviour is
// written in. Case handling is ASCII (bytes above 127 are left as they are). All functions are pure
// and thread-safe.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <initializer_list>
#include <vector>

// A failed text-to-number conversion: "'abc' is not a valid integer value" and
// "'abc' is not a valid floating point value".
class ConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// 1-based position of the first occurrence of sub in s; 0 when absent or when sub is empty.
int Pos(const std::string& sub, const std::string& s);
// Up to count characters from the 1-based position start; start below 1 counts from 1, and a
// range past the end is clamped.
std::string SubString(const std::string& s, int start, int count);

// Remove every character with a code up to 32 (blanks and control characters) from the ends.
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
// `text` followed by blanks up to `width`; longer text as it is.
std::string PadRight(const std::string& text, size_t width);
// Whether `s` equals one of `words` exactly.
bool IsOneOf(const std::string& s, std::initializer_list<const char*> words);
// Appends each of `more` to `lines`.
void AddLines(std::vector<std::string>& lines, std::initializer_list<const char*> more);
void AddLines(std::vector<std::string>& lines, std::initializer_list<std::string> more);

std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);
bool SameText(const std::string& a, const std::string& b);
// Whether `part` occurs in `s`, case as it stands.
bool HoldsText(const std::string& s, std::string_view part);
// <0, 0, >0 comparing without regard to case.
int CompareText(std::string_view a, std::string_view b);

std::string IntToStr(long long value);
// Leading blanks allowed; an optional sign; decimal, or hex after "$" or "0x". Throws ConvertError.
int StrToInt(const std::string& s);
long long StrToInt64(const std::string& s);
int StrToIntDef(const std::string& s, int fallback);
bool TryStrToInt(const std::string& s, int& value);
// Blanks around the number allowed; "." is the decimal separator. Throws ConvertError.
double StrToFloat(const std::string& s);
// Shortest text of up to 15 significant digits, "." as the decimal separator.
std::string FloatToStr(double value);

// The text between single quotes with inner quotes doubled, as SQL literals want.
std::string QuotedStr(const std::string& s);

enum ReplaceFlags : unsigned { ReplaceAll = 1u, IgnoreCase = 2u };
// Replaces the first occurrence of from (every one with ReplaceAll); an empty from changes nothing.
std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          unsigned flags = 0);

// One value as the workbench writes it into a delimited file of `separator` (and a grid's copy, tab
// separated): as it is, or quoted RFC 4180 style (quotes doubled) where it holds the separator, a
// quote, CR or LF, so that a spreadsheet and DelimitedRecords read it back as the one value it is.
std::string DelimitedField(std::string_view value, std::string_view separator);
