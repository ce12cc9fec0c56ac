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
