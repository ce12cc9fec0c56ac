// How a text file the user edits was stored, so it is written back the way it came: its encoding
// (UTF-8, with or without a byte-order mark; UTF-16 or UTF-32 of either byte order, which a file
// says by its byte-order mark; or Latin-1 when its bytes are none of these), its line ends and whether
// its last line ends with one. A file decoded and encoded again without a change comes back byte for
// byte, its mixed line ends included. Pure and thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class WideText { None, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

struct TextFormat {
    bool latin1 = false;           // one byte one character (ISO 8859-1)
    bool bom = false;              // UTF-8 starting with EF BB BF
    WideText wide = WideText::None;  // UTF-16 or UTF-32, always with its byte-order mark
    std::string lineEnd = "\r\n";  // the first line end found; CR LF for text without one
    // Each line's own end when the file mixes them (empty when all are lineEnd): kept while the text
    // has as many lines as the file had, so an unedited file keeps its bytes.
    std::vector<std::string> lineEnds;
    bool finalBreak = true;        // the last line is followed by a line end (never in an empty file)
};

bool IsValidUtf8(std::string_view bytes);
// Decodes one UTF-8 sequence at p; returns its length, or 0 when the bytes there are not UTF-8.
size_t DecodeUtf8(std::string_view s, size_t p, char32_t& cp);
// Where each character of UTF-8 text starts, then the text's size. A character is a code point
// with the combining marks, variation selectors and joined code points that follow it, so that
// counting or cutting text by characters never parts an accent from its letter; a byte that is
// not UTF-8 is a character of its own.
std::vector<size_t> CharacterStarts(std::string_view text);
int CharacterCount(std::string_view text);
// `count` characters from character `start` (fewer at the end of the text).
std::string CharacterSlice(std::string_view text, int start, int count);
// Appends a code point (up to U+10FFFF) in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
std::string Latin1ToUtf8(std::string_view bytes);
// False when the text holds a character above U+00FF (out then holds nothing useful).
bool Utf8ToLatin1(std::string_view utf8, std::string& out);

// The lines of a file's bytes in UTF-8 (split at CR LF, LF or CR), and how the file was stored.
std::vector<std::string> DecodeTextLines(const std::string& bytes, TextFormat& format);

// The bytes of the lines in the format: every line followed by the line end, the last one only when
// finalBreak. False when the format is Latin-1 and a line holds a character Latin-1 cannot hold.
bool EncodeTextLines(const std::vector<std::string>& lines, const TextFormat& format, std::string& bytes);

// The lines of an editor's text, split at LF only: an empty text is one empty line (a file that
// holds only a line end), a text ending in LF has an empty last line.
std::vector<std::string> SplitEditorText(const std::string& text);
// Lines joined with LF, as an editor holds them.
std::string JoinEditorText(const std::vector<std::string>& lines);

// True when the bytes are not text an editor can hold and give back: they contain a NUL byte (UTF-16
// and UTF-32 text with its byte-order mark excepted).
bool LooksBinary(std::string_view bytes);
