// The rich text kept in saved notes and query files: a minimal RTF of plain paragraphs. The reader
// also accepts plain lines, so files written before as text still load. Pure and thread-safe.
#pragma once

#include <string>

#include "platform/text/stringlist.h"

// One paragraph per line; \ { } escaped, non-ASCII written as \uN? from UTF-8.
std::string WriteRtf(const StringList& lines);
// RTF (the text of its paragraphs, formatting dropped, back to UTF-8) or, when the text does not
// start with "{\rtf", its lines as SetText splits them.
StringList ReadRtfOrPlain(const std::string& text);
