// Escaping text for HTML and XML exports. Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

// & < > and " as entities; ' too when `apostrophe` (XML attributes and the explorer's exports).
std::string EscapeMarkupText(const std::string& text, bool apostrophe);

// The lines that open a saved result's HTML page, up to the table's first "<TR>": the page says it
// is UTF-8, as the text it holds is, so a browser shows accented names right.
std::vector<std::string> HtmlResultOpening();
// The lines that close it.
std::vector<std::string> HtmlResultClosing();
