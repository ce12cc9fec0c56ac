// The rich text kept in saved notes and query files: a minimal RTF of plain paragraphs. The reader
// also accepts plain lines, so files written before as text still load. A formatted document (the
// text editor's) is written and read as paragraphs of runs, each run with its character formatting.
// Pure and thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/stringlist.h"

// One paragraph per line; \ { } escaped, non-ASCII written as \uN? from UTF-8.
std::string WriteRtf(const StringList& lines);
// RTF (the text of its paragraphs, formatting dropped, back to UTF-8) or, when the text does not
// start with "{\rtf", its lines as SetText splits them.
StringList ReadRtfOrPlain(const std::string& text);

enum class RtfAlign { Left, Center, Right, Justify };

// A stretch of text in one character format. The text is UTF-8 and holds no line break.
struct RtfRun {
    std::string text;
    std::string font;     // the family name; empty for the document's first font
    int halfPoints = 24;  // the size in half points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int32_t colour = -1;  // 0xRRGGBB, or -1 for the automatic colour
    bool operator==(const RtfRun&) const = default;
};

struct RtfParagraph {
    std::vector<RtfRun> runs;
    RtfAlign align = RtfAlign::Left;
    // In twips: the first line's indent relative to the left one, the left one, the right one.
    int firstIndent = 0;
    int leftIndent = 0;
    int rightIndent = 0;
    std::string Text() const;
    bool operator==(const RtfParagraph&) const = default;
};

// Every paragraph ended by \par, runs as groups; non-ASCII as \uN? (the same escaping as above).
// A document read back by ReadRtfParagraphs and written again gives the same bytes when its
// adjacent runs differ in format and none is empty.
std::string WriteRtf(const std::vector<RtfParagraph>& paragraphs);
// Whether the paragraphs hold what plain text cannot: a style or colour, a paragraph's alignment or
// indent, or runs of more than one font or size.
bool HasFormatting(const std::vector<RtfParagraph>& paragraphs);
// The paragraphs of an RTF text with the formatting above; what else it holds is dropped.
// Text that is not RTF gives its lines as unformatted paragraphs.
std::vector<RtfParagraph> ReadRtfParagraphs(const std::string& text);
