#include "common/text/markup.h"

std::string EscapeMarkupText(const std::string& text, bool apostrophe) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                if (apostrophe) {
                    out += "&apos;";
                    break;
                }
                [[fallthrough]];
            default:
                out += c;
        }
    }
    return out;
}

std::vector<std::string> HtmlResultOpening() {
    return {"<HTML>",
            "<HEAD>",
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">",
            "<TITLE> Query Result </TITLE>",
            "</HEAD>",
            "<BODY>",
            "<TABLE BORDER=1 CELLSPACING=2 CELLPADDING=0 >",
            "<TR>"};
}

std::vector<std::string> HtmlResultClosing() { return {"</TABLE>", "</BODY>", "</HTML>"}; }

namespace {

// The length of the UTF-8 sequence at text[i] that XML 1.0 can carry, 0 for none.
size_t XmlCharLength(std::string_view text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned long code = 0;
    if ((c & 0xE0) == 0xC0)
        n = 2, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        n = 3, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        n = 4, code = c & 0x07;
    else
        return 0;
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b & 0x3F);
    }
    static const unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[n] || code > 0x10FFFF) return 0;  // overlong or beyond Unicode
    if (code >= 0xD800 && code <= 0xDFFF) return 0;     // surrogates
    if (code == 0xFFFE || code == 0xFFFF) return 0;
    return n;
}

}  // namespace

bool EscapeXmlText(std::string_view text, std::string& out) {
    std::string escaped;
    escaped.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = XmlCharLength(text, i);
        if (n == 0) return false;
        switch (text[i]) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            case '\r':
                escaped += "&#13;";
                break;
            default:
                escaped.append(text, i, n);
        }
        i += n;
    }
    out += escaped;
    return true;
}
