// The help file kvohelp.hlp: an index of topic names in four sections, then one body per topic
// (">>>" + the name in capitals, up to a line holding "<<<"). Pure functions that list a section's
// topics, find a topic's body with the style of each line, and build the tree shown for a request.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text/stringlist.h"

inline constexpr const char* kHelpRequestFile = "help9.txt";
inline constexpr const char* kHelpFile = "help/kvohelp.hlp";

// Section nodes in their order, with their markers.
struct HelpSection {
    const char* node;
    const char* start;
    const char* end;
};
const std::vector<HelpSection>& HelpSections();

// The topics listed in a section (0 DBMS, 1 BrisaUniverse, 2 Tools, 3 Misc): the lines after its
// start marker (found without regard to case; the file's start when missing) up to its end marker.
// Misc lines are trimmed; the others are taken as they are, empty ones included.
std::vector<std::string> SectionTopics(const StringList& help, int section);

enum class HelpLineStyle { Title, Steps, Label, Plain };
struct HelpLine {
    std::string text;
    HelpLineStyle style = HelpLineStyle::Plain;
};
// The body of a topic (">>>" + the name in capitals, compared without regard to case), each line
// with its style: line 2 the title, a line with "FOLLOW THESE STEPS" steps, a line with ":" a label.
// Nothing when the topic has no body.
std::optional<std::vector<HelpLine>> TopicBody(const StringList& help, const std::string& topic);

// The tree for a request: every section's topics up to the first body, the requested topic's
// nodes marked. A match in Misc ends the listing there.
struct RequestTree {
    std::vector<std::vector<std::string>> topics;  // per section
    std::vector<std::pair<int, int>> matches;      // (section, index) of the requested topic
};
RequestTree BuildRequestTree(const StringList& help, const std::string& topic);
