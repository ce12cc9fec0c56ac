/*
 * Reads the help text as a list of lines: first an index of topics between section markers, then
 * the topic bodies. SectionTopics lists one section, TopicBody cuts out and styles one body, and
 * BuildRequestTree collects the whole index in one pass and notes where the requested topic
 * stands. A section is known throughout by its place in HelpSections.
 */
#include "mainwindow/services/helpfile.h"

#include "platform/text/strings.h"

const std::vector<HelpSection>& HelpSections() {
    // The order is fixed: callers pass these indexes, and index 3 gets its own treatment in
    // SectionTopics and BuildRequestTree.
    static const std::vector<HelpSection> sections = {
        {"DBMS", "<DBMS>", "<DBMSEND>"},
        {"BrisaUniverse", "<BrisaUniverse>", "<BrisaUniverseEND>"},
        {"Tools", "<Tools>", "<ToolsEND>"},
        {"Misc", "<Misc>", "<MiscEND>"}};
    return sections;
}

std::vector<std::string> SectionTopics(const StringList& help, int section) {
    std::vector<std::string> topics;
    if (section < 0 || section >= static_cast<int>(HelpSections().size())) return topics;
    const HelpSection& s = HelpSections()[section];
    const int start = help.IndexOf(s.start);
    for (int i = start + 1; i < help.Count(); ++i) {
        if (help[i] == s.end) break;
        topics.push_back(section == 3 ? Trim(help[i]) : help[i]);
    }
    return topics;
}

std::optional<std::vector<HelpLine>> TopicBody(const StringList& help, const std::string& topic) {
    const int at = help.IndexOf(">>>" + UpperCase(topic));
    if (at < 0) return std::nullopt;
    std::vector<HelpLine> body;
    for (int i = at + 1; i < help.Count(); ++i) {
        const std::string& line = help[i];
        if (line.find("<<<") != std::string::npos) break;
        const int n = static_cast<int>(body.size()) + 1;
        HelpLineStyle style = HelpLineStyle::Plain;
        if (n == 2) {
            style = HelpLineStyle::Title;
        } else if (UpperCase(line).find("FOLLOW THESE STEPS") != std::string::npos) {
            style = HelpLineStyle::Steps;
        } else if (line.find(':') != std::string::npos) {
            style = HelpLineStyle::Label;
        }
        body.push_back({line, style});
    }
    return body;
}

RequestTree BuildRequestTree(const StringList& help, const std::string& topic) {
    RequestTree tree;
    tree.topics.resize(HelpSections().size());
    int current = -1;
    for (const std::string& line : help) {
        bool marker = false;
        for (size_t s = 0; s < HelpSections().size(); ++s) {
            if (line == HelpSections()[s].start) {
                current = static_cast<int>(s);
                marker = true;
            } else if (current == static_cast<int>(s) && line == HelpSections()[s].end) {
                marker = true;
            }
        }
        if (marker) continue;
        if (line.rfind(">>>", 0) == 0) break;
        // Blank lines are left out here, while SectionTopics keeps them, so an index in matches
        // counts only the topics stored in this tree.
        if (line.empty() || current < 0) continue;
        tree.topics[current].push_back(line);
        if (SameText(line, topic)) {
            tree.matches.push_back({current, static_cast<int>(tree.topics[current].size()) - 1});
            if (current == 3) break;
        }
    }
    return tree;
}
