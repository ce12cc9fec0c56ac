// Escaping text for HTML and XML exports. Pure; thread-safe.
#pragma once

#include <string>

// & < > and " as entities; ' too when `apostrophe` (XML attributes and the explorer's exports).
std::string EscapeMarkupText(const std::string& text, bool apostrophe);
