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
