// A UTF-8 text as an editor saves it in UTF-16, its byte order mark first.
#pragma once

#include <string>

#include "platform/text/textformat.h"

inline std::string Utf16(const std::string& utf8, bool littleEndian) {
    TextFormat format;
    format.wide = littleEndian ? WideText::Utf16LE : WideText::Utf16BE;
    format.finalBreak = false;
    std::string bytes;
    EncodeTextLines({utf8}, format, bytes);
    return bytes;
}
