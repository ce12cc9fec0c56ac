#include "platform/text/textformat.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct WideForm {
    WideText kind;
    std::string_view bom;
    int width;
    bool bigEndian;
};
// UTF-32LE before UTF-16LE: its mark starts with UTF-16LE's.
constexpr WideForm kWideForms[] = {
    {WideText::Utf32LE, std::string_view("\xFF\xFE\0\0", 4), 4, false},
    {WideText::Utf32BE, std::string_view("\0\0\xFE\xFF", 4), 4, true},
    {WideText::Utf16LE, "\xFF\xFE", 2, false},
    {WideText::Utf16BE, "\xFE\xFF", 2, true},
};

const WideForm* FormOf(WideText kind) {
    for (const WideForm& f : kWideForms)
        if (f.kind == kind) return &f;
    return nullptr;
}

uint32_t Unit(std::string_view b, size_t at, int width, bool bigEndian) {
    uint32_t v = 0;
    for (int k = 0; k < width; ++k) {
        const auto byte = static_cast<unsigned char>(b[at + (bigEndian ? k : width - 1 - k)]);
        v = (v << 8) | byte;
    }
    return v;
}

void PutUnit(std::string& out, uint32_t v, int width, bool bigEndian) {
    for (int k = 0; k < width; ++k) {
        const int shift = 8 * (bigEndian ? width - 1 - k : k);
        out += static_cast<char>((v >> shift) & 0xFF);
    }
}

// The text after a wide form's mark in UTF-8; false when it is not whole, well-formed text of it.
bool WideToUtf8(std::string_view body, const WideForm& f, std::string& out) {
    out.clear();
    if (body.size() % f.width != 0) return false;
    for (size_t i = 0; i < body.size(); i += f.width) {
        uint32_t cp = Unit(body, i, f.width, f.bigEndian);
        if (f.width == 2 && cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 2 >= body.size()) return false;
            const uint32_t low = Unit(body, i + 2, 2, f.bigEndian);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            return false;
        }
        if (cp > 0x10FFFF) return false;
        AppendUtf8(out, cp);
    }
    return true;
}

// UTF-8 (valid, as the editor gives it) in a wide form, without the mark.
void Utf8ToWide(std::string_view utf8, const WideForm& f, std::string& out) {
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = c;
        int more = 0;
        if (c >= 0xF0) cp = c & 0x07, more = 3;
        else if (c >= 0xE0) cp = c & 0x0F, more = 2;
        else if (c >= 0xC0) cp = c & 0x1F, more = 1;
        for (int k = 1; k <= more && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += more + 1;
        if (f.width == 2 && cp >= 0x10000) {
            cp -= 0x10000;
            PutUnit(out, 0xD800 + (cp >> 10), 2, f.bigEndian);
            PutUnit(out, 0xDC00 + (cp & 0x3FF), 2, f.bigEndian);
        } else {
            PutUnit(out, cp, f.width, f.bigEndian);
        }
    }
}

// The wide form a file's bytes start with, when the rest is whole text of it.
const WideForm* WideFormOf(std::string_view bytes, std::string* utf8) {
    std::string scratch;
    for (const WideForm& f : kWideForms)
        if (bytes.substr(0, f.bom.size()) == f.bom)
            return WideToUtf8(bytes.substr(f.bom.size()), f, utf8 ? *utf8 : scratch) ? &f : nullptr;
    return nullptr;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t DecodeUtf8(std::string_view s, size_t p, char32_t& cp) {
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

namespace {

// Marks drawn over the character before them, and joiners that tie two characters into one.
bool JoinsPrevious(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
           (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
           (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xFE20 && cp <= 0xFE2F) ||
           (cp >= 0x1F3FB && cp <= 0x1F3FF) || (cp >= 0xE0100 && cp <= 0xE01EF) || cp == 0x200D;
}

}  // namespace

std::vector<size_t> CharacterStarts(std::string_view text) {
    std::vector<size_t> starts;
    bool joined = false;  // the previous code point was a joiner
    for (size_t p = 0; p < text.size();) {
        char32_t cp = 0;
        size_t len = DecodeUtf8(text, p, cp);
        if (static_cast<unsigned char>(text[p]) < 0x80) {
            cp = static_cast<unsigned char>(text[p]);
            len = 1;
        } else if (len == 0) {
            cp = 0xFFFD;
            len = 1;
        }
        if (starts.empty() || !(JoinsPrevious(cp) || joined)) starts.push_back(p);
        joined = cp == 0x200D;
        p += len;
    }
    starts.push_back(text.size());
    return starts;
}

int CharacterCount(std::string_view text) { return static_cast<int>(CharacterStarts(text).size()) - 1; }

std::string CharacterSlice(std::string_view text, int start, int count) {
    const std::vector<size_t> starts = CharacterStarts(text);
    const int n = static_cast<int>(starts.size()) - 1;
    start = std::clamp(start, 0, n);
    const int end = std::clamp(start + std::max(0, count), start, n);
    return std::string(text.substr(starts[start], starts[end] - starts[start]));
}

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1, min = 0x80, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, min = 0x800, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i <= static_cast<size_t>(more)) return false;
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
        if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        i += more + 1;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool Utf8ToLatin1(std::string_view utf8, std::string& out) {
    out.clear();
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

std::vector<std::string> DecodeTextLines(const std::string& bytes, TextFormat& format) {
    format = TextFormat{};
    std::string wide;
    std::string_view body = bytes;
    if (const WideForm* f = WideFormOf(bytes, &wide)) {
        format.wide = f->kind;
        body = wide;
    } else if (IsValidUtf8(body)) {
        if (body.substr(0, kBom.size()) == kBom) {
            format.bom = true;
            body.remove_prefix(kBom.size());
        }
    } else {
        format.latin1 = true;
    }
    // An empty file has no last line to end.
    format.finalBreak = !body.empty() && (body.back() == '\n' || body.back() == '\r');

    std::vector<std::string> lines;
    std::vector<std::string> ends;
    size_t start = 0;
    auto add = [&](size_t end) {
        const std::string_view line = body.substr(start, end - start);
        lines.push_back(format.latin1 ? Latin1ToUtf8(line) : std::string(line));
    };
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\n' && c != '\r') continue;
        add(i);
        if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
            ends.emplace_back("\r\n");
            ++i;
        } else {
            ends.emplace_back(1, c);
        }
        start = i + 1;
    }
    if (start < body.size()) add(body.size());
    if (!ends.empty()) {
        format.lineEnd = ends.front();
        const bool mixed = std::any_of(ends.begin(), ends.end(), [&](const std::string& e) { return e != ends.front(); });
        if (mixed) format.lineEnds = std::move(ends);
    }
    return lines;
}

bool EncodeTextLines(const std::vector<std::string>& lines, const TextFormat& format, std::string& bytes) {
    bytes.clear();
    // The file's own line ends while the text has its lines; after lines came or went, the first.
    const size_t breaks = lines.empty() ? 0 : lines.size() - (format.finalBreak ? 0 : 1);
    const bool ownEnds = !format.lineEnds.empty() && format.lineEnds.size() == breaks;
    std::string text;
    std::string latin;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (format.latin1) {
            if (!Utf8ToLatin1(lines[i], latin)) return false;
            text += latin;
        } else {
            text += lines[i];
        }
        if (i + 1 < lines.size() || format.finalBreak) text += ownEnds ? format.lineEnds[i] : format.lineEnd;
    }
    if (const WideForm* f = FormOf(format.wide)) {
        bytes.assign(f->bom);
        Utf8ToWide(text, *f, bytes);
        return true;
    }
    if (format.bom && !format.latin1) bytes += kBom;
    bytes += text;
    return true;
}

std::vector<std::string> SplitEditorText(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
        lines.emplace_back(text, start, lf - start);
        start = lf + 1;
    }
    lines.emplace_back(text, start);
    return lines;
}

std::string JoinEditorText(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

bool LooksBinary(std::string_view bytes) {
    if (bytes.find('\0') == std::string_view::npos) return false;
    std::string utf8;
    return !WideFormOf(bytes, &utf8) || utf8.find('\0') != std::string::npos;
}
