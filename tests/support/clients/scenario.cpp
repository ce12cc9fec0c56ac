#include "tests/support/clients/scenario.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace standin {
namespace {

std::string TrimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool ToInt(const std::string& s, int& value) {
    if (s.empty()) return false;
    size_t used = 0;
    try {
        value = std::stoi(s, &used);
    } catch (...) {
        return false;
    }
    return used == s.size();
}

// "msg 208 16 1 Invalid object name 'x'." -> the numbers and the rest of the line.
bool ReadNumbers(const std::string& rest, int count, int* numbers, std::string& text) {
    std::istringstream in(rest);
    for (int i = 0; i < count; ++i) {
        std::string w;
        if (!(in >> w) || !ToInt(w, numbers[i])) return false;
    }
    std::string tail;
    std::getline(in, tail);
    text = TrimBlanks(tail);
    return true;
}

// Where the next step goes: the last batch's answer once a "batch" line was read.
std::vector<Step>& StepsOf(Scenario& sc) { return sc.batches.empty() ? sc.steps : sc.batches.back().steps; }

}  // namespace

bool ParseScenario(const std::string& text, std::vector<Section>& sections, std::string& error) {
    sections.clear();
    sections.push_back(Section{{"*"}, {}, {}});
    int delayMs = 0;
    bool inResult = false;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // Literal lines keep everything after "| " (or "|"), blanks included.
        if (!raw.empty() && (raw[0] == '|' || raw[0] == '!' || raw[0] == '>')) {
            Step step;
            step.kind = raw[0] == '|'   ? Step::Kind::Line
                        : raw[0] == '!' ? Step::Kind::ErrLine
                                        : Step::Kind::DataLine;
            step.text = raw.size() > 1 && raw[1] == ' ' ? raw.substr(2) : raw.substr(1);
            step.delayMs = delayMs;
            StepsOf(sections.back().scenario).push_back(step);
            inResult = false;
            continue;
        }
        std::string line = TrimBlanks(raw);
        if (line.empty() || line[0] == '#') continue;
        Scenario& sc = sections.back().scenario;
        if (line[0] == '[') {
            if (line.back() != ']') return fail("a section header ends with ']'");
            Section section;
            section.tools = Words(Lower(line.substr(1, line.size() - 2)));
            if (section.tools.empty()) return fail("a section names at least one tool or '*'");
            sections.push_back(section);
            delayMs = 0;
            inResult = false;
            continue;
        }
        size_t blank = line.find_first_of(" \t");
        std::string word = Lower(line.substr(0, blank));
        std::string rest = blank == std::string::npos ? "" : TrimBlanks(line.substr(blank));
        if (word != "row") inResult = false;
        if (word == "match") {
            if (rest.empty()) return fail("match needs a text");
            sections.back().matches.push_back(Lower(rest));
        } else if (word == "password") {
            sc.checkPassword = true;
            sc.password = rest;
        } else if (word == "delay") {
            if (!ToInt(rest, delayMs) || delayMs < 0) return fail("delay needs milliseconds");
        } else if (word == "result") {
            Step step;
            step.kind = Step::Kind::Result;
            step.delayMs = delayMs;
            for (const std::string& col : Words(rest)) {
                bool right = col.size() > 2 && col.compare(col.size() - 2, 2, ":n") == 0;
                step.columns.push_back(right ? col.substr(0, col.size() - 2) : col);
                step.rightAligned.push_back(right);
            }
            if (step.columns.empty()) return fail("result needs column names");
            StepsOf(sc).push_back(step);
            inResult = true;
        } else if (word == "row") {
            if (!inResult) return fail("row belongs after result");
            std::vector<std::string> cells;
            std::string cell;
            std::istringstream cellsIn(rest);
            while (std::getline(cellsIn, cell, '|')) cells.push_back(TrimBlanks(cell));
            if (!rest.empty() && rest.back() == '|') cells.push_back("");
            Step& result = StepsOf(sc).back();
            if (cells.size() != result.columns.size()) return fail("row has the wrong number of values");
            result.rows.push_back(cells);
        } else if (word == "msg" || word == "ora" || word == "sp2") {
            Step step;
            step.kind = word == "msg" ? Step::Kind::Msg : word == "ora" ? Step::Kind::Ora : Step::Kind::Sp2;
            step.delayMs = delayMs;
            int numbers[3] = {0, 0, 0};
            if (!ReadNumbers(rest, word == "msg" ? 3 : 1, numbers, step.text))
                return fail(word == "msg" ? "msg needs number, level and state" : word + " needs a number");
            step.number = numbers[0];
            step.level = numbers[1];
            step.state = numbers[2];
            StepsOf(sc).push_back(step);
        } else if (word == "long") {
            // A LONG or CLOB value, "\n" standing for its line breaks.
            Step step;
            step.kind = Step::Kind::Long;
            step.delayMs = delayMs;
            for (size_t i = 0; i < rest.size(); ++i) {
                if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
                    step.text += '\n';
                    ++i;
                } else {
                    step.text += rest[i];
                }
            }
            StepsOf(sc).push_back(step);
        } else if (word == "exit") {
            if (!ToInt(rest, sc.exitCode)) return fail("exit needs a number");
            sc.end = Scenario::End::Exit;
        } else if (word == "hang") {
            // hang [stubborn] [until NAME]
            std::vector<std::string> w = Words(rest);
            sc.end = Scenario::End::Hang;
            if (!w.empty() && Lower(w[0]) == "stubborn") {
                sc.end = Scenario::End::HangStubborn;
                w.erase(w.begin());
            }
            if (w.size() == 2 && Lower(w[0]) == "until") {
                sc.hangUntil = w[1];
            } else if (!w.empty()) {
                return fail("hang takes nothing, 'stubborn' or 'until NAME'");
            }
        } else if (word == "crash") {
            if (rest.empty()) {
                sc.end = Scenario::End::Crash;
            } else if (Lower(rest) == "kill") {
                sc.end = Scenario::End::Killed;
            } else {
                return fail("crash takes nothing or 'kill'");
            }
        } else if (word == "batch") {
            if (rest.empty()) return fail("batch needs a text");
            sc.batches.push_back({Lower(rest), {}});
        } else if (word == "gather") {
            // gather NAME COUNT LABEL
            const std::vector<std::string> w = Words(rest);
            Step step;
            step.kind = Step::Kind::Gather;
            if (w.size() != 3 || !ToInt(w[1], step.number) || step.number < 1)
                return fail("gather takes NAME COUNT LABEL");
            step.text = w[0];
            step.label = w[2];
            StepsOf(sc).push_back(step);
        } else if (word == "nooutput") {
            sc.noOutput = true;
        } else if (word == "plant") {
            // plant link UID PATH TARGET | plant file UID PATH
            const std::vector<std::string> w = Words(rest);
            Scenario::Plant plant;
            int uid = 0;
            plant.link = !w.empty() && w[0] == "link";
            if (w.size() != (plant.link ? 4u : 3u) || (!plant.link && w[0] != "file") ||
                !ToInt(w[1], uid) || uid < 0)
                return fail("plant takes link UID PATH TARGET or file UID PATH");
            plant.uid = static_cast<unsigned>(uid);
            plant.path = w[2];
            if (plant.link) plant.target = w[3];
            sc.plants.push_back(plant);
        } else {
            return fail("unknown word '" + word + "'");
        }
    }
    return true;
}

const Scenario* PickScenario(const std::vector<Section>& sections, const std::string& tool,
                             const std::string& haystack) {
    std::string hay = Lower(haystack);
    // The implicit first section only counts when something was written before any header.
    for (size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        if (i == 0 && s.scenario.steps.empty() && s.scenario.batches.empty() && !s.scenario.checkPassword &&
            s.scenario.end == Scenario::End::Exit && s.scenario.exitCode == 0 && !s.scenario.noOutput)
            continue;
        bool toolFits = std::any_of(s.tools.begin(), s.tools.end(),
                                    [&](const std::string& t) { return t == "*" || t == tool; });
        if (!toolFits) continue;
        bool allFound = std::all_of(s.matches.begin(), s.matches.end(),
                                    [&](const std::string& m) { return hay.find(m) != std::string::npos; });
        if (allFound) return &s.scenario;
    }
    return nullptr;
}

bool OnlySwitchesDatabase(const std::vector<std::string>& script) {
    bool use = false;
    for (const std::string& line : script) {
        std::string t = Lower(line);
        const size_t first = t.find_first_not_of(" \t\r");
        t = first == std::string::npos ? "" : t.substr(first, t.find_last_not_of(" \t\r") - first + 1);
        if (t.rfind("use ", 0) == 0) {
            use = true;
        } else if (!t.empty() && t != "go" && t != "set quoted_identifier on") {
            return false;
        }
    }
    return use;
}

Scenario PickSwitchScenario(const std::vector<Section>& sections, const std::string& tool,
                            const std::string& haystack) {
    const std::string hay = Lower(haystack);
    for (const Section& s : sections) {
        const bool toolFits = std::any_of(s.tools.begin(), s.tools.end(),
                                          [&](const std::string& t) { return t == "*" || t == tool; });
        const bool namesUse = std::any_of(s.matches.begin(), s.matches.end(),
                                          [](const std::string& m) { return m.rfind("use ", 0) == 0; });
        const bool allFound =
            std::all_of(s.matches.begin(), s.matches.end(),
                        [&](const std::string& m) { return hay.find(m) != std::string::npos; });
        if (toolFits && namesUse && allFound) return s.scenario;
    }
    Scenario quiet;
    if (const Scenario* chosen = PickScenario(sections, tool, haystack)) {
        quiet.checkPassword = chosen->checkPassword;
        quiet.password = chosen->password;
    }
    return quiet;
}

}  // namespace standin
