#include "platform/text/rtf.h"

#include "platform/text/textformat.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const char* const kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20\r\n";

// Windows-1252 for the bytes 0x80..0x9F; the rest of the upper half is Latin-1.
const char32_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                  0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

char32_t FromCp1252(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b; }

// Decodes one UTF-8 sequence at p; returns its length, or 0 when the bytes are not valid UTF-8.
size_t DecodeUtf8(const std::string& s, size_t p, char32_t& cp) {
    auto b = static_cast<unsigned char>(s[p]);
    size_t len = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (b >= 0xF5) len = 0;
    if (len == 0 || p + len > s.size()) return 0;
    cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[p + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
    return len;
}

void AppendUnicode(std::string& out, char32_t cp) {
    auto one = [&out](unsigned unit) {
        out += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(unit))) + "?";
    };
    if (cp >= 0x10000) {
        cp -= 0x10000;
        one(0xD800 + (cp >> 10));
        one(0xDC00 + (cp & 0x3FF));
    } else {
        one(cp);
    }
}

void AppendEscapedLine(std::string& out, const std::string& line) {
    for (size_t p = 0; p < line.size();) {
        auto b = static_cast<unsigned char>(line[p]);
        if (b == '\\' || b == '{' || b == '}') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b == '\t') {
            out += "\\tab ";
        } else if (b == '\n' || b == '\r') {
            // A line break held inside one entry becomes a paragraph of its own.
            if (b == '\r' && p + 1 < line.size() && line[p + 1] == '\n') ++p;
            out += "\\par\r\n";
        } else if (b < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", b);
            out += hex;
        } else if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            char32_t cp = 0;
            size_t len = DecodeUtf8(line, p, cp);
            if (len == 0) {
                // Not UTF-8: take the byte as the 8-bit text of old files.
                cp = FromCp1252(b);
                len = 1;
            }
            AppendUnicode(out, cp);
            p += len;
            continue;
        }
        ++p;
    }
}

class RtfReader {
  public:
    explicit RtfReader(const std::string& text) : s_(text) {}

    StringList Read() {
        while (p_ < s_.size()) {
            char c = s_[p_];
            if (c == '{') {
                groups_.push_back(state_);
                ++p_;
            } else if (c == '}') {
                if (!groups_.empty()) {
                    state_ = groups_.back();
                    groups_.pop_back();
                }
                ++p_;
            } else if (c == '\\') {
                ++p_;
                ControlSymbolOrWord();
            } else if (c == '\r' || c == '\n') {
                ++p_;
            } else {
                Emit(static_cast<unsigned char>(c));
                ++p_;
            }
        }
        FlushPending();
        if (!line_.empty()) lines_.Add(line_);
        return lines_;
    }

  private:
    struct State {
        bool skip = false;
        int uc = 1;
    };

    void ControlSymbolOrWord() {
        if (p_ >= s_.size()) return;
        char c = s_[p_];
        if (!IsLetter(c)) {
            ++p_;
            if (c == '\'') {
                Hex();
            } else if (c == '*') {
                state_.skip = true;
            } else if (c == '~') {
                Text(0xA0);
            } else if (c == '_') {
                Text('-');
            } else if (c == '\\' || c == '{' || c == '}') {
                Text(static_cast<unsigned char>(c));
            } else if (c == '\r' || c == '\n') {
                NewLine();
            }
            return;
        }
        std::string word;
        while (p_ < s_.size() && IsLetter(s_[p_])) word += s_[p_++];
        bool hasArg = false;
        long arg = 0;
        bool negative = p_ < s_.size() && s_[p_] == '-';
        if (negative) ++p_;
        while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') {
            hasArg = true;
            if (arg < 1000000) arg = arg * 10 + (s_[p_] - '0');
            ++p_;
        }
        if (negative) arg = -arg;
        if (p_ < s_.size() && s_[p_] == ' ') ++p_;
        Word(word, hasArg, arg);
    }

    void Word(const std::string& w, bool hasArg, long arg) {
        if (w == "par" || w == "line" || w == "sect" || w == "page") {
            NewLine();
        } else if (w == "tab") {
            Text('\t');
        } else if (w == "u") {
            Unicode(static_cast<uint16_t>(static_cast<int16_t>(arg)));
            skipFallback_ = state_.uc;
        } else if (w == "uc") {
            state_.uc = hasArg ? static_cast<int>(arg) : 1;
        } else if (w == "emdash") {
            Text(0x2014);
        } else if (w == "endash") {
            Text(0x2013);
        } else if (w == "lquote") {
            Text(0x2018);
        } else if (w == "rquote") {
            Text(0x2019);
        } else if (w == "ldblquote") {
            Text(0x201C);
        } else if (w == "rdblquote") {
            Text(0x201D);
        } else if (w == "bullet") {
            Text(0x2022);
        } else if (w == "fonttbl" || w == "colortbl" || w == "stylesheet" || w == "info" || w == "pict" ||
                   w == "header" || w == "footer" || w == "object" || w == "listtable" ||
                   w == "listoverridetable" || w == "generator") {
            state_.skip = true;
        }
    }

    void Hex() {
        int value = 0;
        int digits = 0;
        while (digits < 2 && p_ < s_.size()) {
            char h = s_[p_];
            int d = h >= '0' && h <= '9'   ? h - '0'
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                           : -1;
            if (d < 0) break;
            value = value * 16 + d;
            ++digits;
            ++p_;
        }
        Emit(static_cast<unsigned char>(value));
    }

    // A character of the text: either the fallback of a preceding \u, or text proper.
    void Emit(unsigned char b) {
        if (skipFallback_ > 0) {
            --skipFallback_;
            return;
        }
        Text(FromCp1252(b));
    }

    void Unicode(uint16_t unit) {
        if (state_.skip) return;
        if (unit >= 0xD800 && unit < 0xDC00) {
            highSurrogate_ = unit;
            return;
        }
        if (unit >= 0xDC00 && unit < 0xE000) {
            if (highSurrogate_ != 0) {
                AppendUtf8(line_, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
            }
            highSurrogate_ = 0;
            return;
        }
        FlushPending();
        AppendUtf8(line_, unit);
    }

    void Text(char32_t cp) {
        skipFallback_ = 0;
        if (state_.skip) return;
        FlushPending();
        AppendUtf8(line_, cp);
    }

    void NewLine() {
        skipFallback_ = 0;
        if (state_.skip) return;
        FlushPending();
        lines_.Add(line_);
        line_.clear();
    }

    void FlushPending() { highSurrogate_ = 0; }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    const std::string& s_;
    size_t p_ = 0;
    State state_;
    std::vector<State> groups_;
    int skipFallback_ = 0;
    uint16_t highSurrogate_ = 0;
    std::string line_;
    StringList lines_;
};

bool IsRtf(const std::string& text) {
    size_t p = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) p = 3;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\r' || text[p] == '\n' || text[p] == '\t'))
        ++p;
    return text.compare(p, 5, "{\\rtf") == 0;
}

}  // namespace

std::string WriteRtf(const StringList& lines) {
    std::string out = kHeader;
    for (const auto& line : lines) {
        AppendEscapedLine(out, line);
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

StringList ReadRtfOrPlain(const std::string& text) {
    if (IsRtf(text)) return RtfReader(text).Read();
    StringList lines;
    lines.SetText(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
    return lines;
}
