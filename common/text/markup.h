// Escaping text for HTML and XML exports. Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// & < > and " as entities; ' too when `apostrophe` (XML attributes and the explorer's exports).
std::string EscapeMarkupText(const std::string& text, bool apostrophe);

// The lines that open a saved result's HTML page, up to the table's first "<TR>": the page says it
// is UTF-8, as the text it holds is, so a browser shows accented names right.
std::vector<std::string> HtmlResultOpening();
// The lines that close it.
std::vector<std::string> HtmlResultClosing();
// A NULL's cell in those pages: empty, and marked so a reader tells it from an empty text.
inline constexpr const char* kHtmlNullCell = "<TD class=\"null\"></TD>";

// Text as XML 1.0 element content or attribute value: & < > " ' as entities and a CR as &#13;, which
// a parser would otherwise read back as LF. False (and `out` untouched) when the text holds what
// XML 1.0 cannot carry in any form: a control character other than tab, LF and CR, bytes that are
// no UTF-8, U+FFFE or U+FFFF.
bool EscapeXmlText(std::string_view text, std::string& out);
