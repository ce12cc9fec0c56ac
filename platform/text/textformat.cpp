#include "platform/text/textformat.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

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
    std::string_view body = bytes;
    if (IsValidUtf8(body)) {
        if (body.substr(0, kBom.size()) == kBom) {
            format.bom = true;
            body.remove_prefix(kBom.size());
        }
    } else {
        format.latin1 = true;
    }
    const size_t brk = body.find_first_of("\r\n");
    if (brk != std::string_view::npos) {
        format.lineEnd =
            body[brk] == '\r' ? (brk + 1 < body.size() && body[brk + 1] == '\n' ? "\r\n" : "\r") : "\n";
    }
    // An empty file has no last line to end.
    format.finalBreak = !body.empty() && (body.back() == '\n' || body.back() == '\r');

    std::vector<std::string> lines;
    size_t start = 0;
    auto add = [&](size_t end) {
        const std::string_view line = body.substr(start, end - start);
        lines.push_back(format.latin1 ? Latin1ToUtf8(line) : std::string(line));
    };
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\n' && c != '\r') continue;
        add(i);
        if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < body.size()) add(body.size());
    return lines;
}

bool EncodeTextLines(const std::vector<std::string>& lines, const TextFormat& format, std::string& bytes) {
    bytes.clear();
    if (format.bom && !format.latin1) bytes += kBom;
    std::string latin;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (format.latin1) {
            if (!Utf8ToLatin1(lines[i], latin)) return false;
            bytes += latin;
        } else {
            bytes += lines[i];
        }
        if (i + 1 < lines.size() || format.finalBreak) bytes += format.lineEnd;
    }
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

bool LooksBinary(std::string_view bytes) { return bytes.find('\0') != std::string_view::npos; }
