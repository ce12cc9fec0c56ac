// Scenario files of the client stand-in: what the stand-in prints and how it ends, per vendor tool.
// The format is described in README.md beside this file. Parsing and picking are pure; the stand-in
// is single-threaded.
#pragma once

#include <string>
#include <vector>

namespace standin {

// One thing the stand-in writes. Results and server messages are rendered in the calling tool's
// own format (isql, osql, sqlplus ...) when they are written.
struct Step {
    enum class Kind { Line, ErrLine, DataLine, Result, Msg, Ora, Sp2, Gather, Long };
    Kind kind = Kind::Line;
    std::string text;                            // the line, the message text, the gather's name or the LONG value
    int number = 0, level = 0, state = 0;        // Msg / Ora / Sp2 numbers; Gather: how many runs
    std::string label;                           // Gather: what a run that met the others records
    std::vector<std::string> columns;            // Result
    std::vector<bool> rightAligned;              // Result: column given as NAME:n
    std::vector<std::vector<std::string>> rows;  // Result
    int delayMs = 0;                             // pause before each line of this step
};

// The answer to one batch of an isql or osql script: the steps after a "batch TEXT" line, written
// after the output of the script's batches before the first batch holding TEXT (any case).
struct BatchAnswer {
    std::string text;  // lower case
    std::vector<Step> steps;
};

struct Scenario {
    std::vector<Step> steps;
    std::vector<BatchAnswer> batches;
    bool checkPassword = false;
    std::string password;
    int exitCode = 0;
    enum class End { Exit, Hang, HangStubborn, Crash, Killed };
    End end = End::Exit;
    // Hang: a file beside the log whose appearance ends the hang (with exitCode); empty: none does.
    std::string hangUntil;
    bool noOutput = false;  // write no output file at all
    // What another user puts where the tool writes, after the caller's checks and before the tool
    // opens its files: a link to `target`, or an empty file everyone may read and write.
    struct Plant {
        bool link = false;
        std::string path, target;
        unsigned uid = 0;
    };
    std::vector<Plant> plants;
};

struct Section {
    std::vector<std::string> tools;    // "*" stands for any tool
    std::vector<std::string> matches;  // every one must occur in the script or stdin (any case)
    Scenario scenario;
};

// Parses a whole scenario file. On a bad line returns false with "line N: why" in `error`.
bool ParseScenario(const std::string& text, std::vector<Section>& sections, std::string& error);

// The first section for `tool` whose match texts all occur in `haystack`; nullptr when none does.
const Scenario* PickScenario(const std::vector<Section>& sections, const std::string& tool,
                             const std::string& haystack);

// Whether an isql or osql script only switches database: "use" lines, "set quoted_identifier on",
// go lines and blank lines, at least one "use".
bool OnlySwitchesDatabase(const std::vector<std::string>& script);

// The answer to a script that only switches database: the first section for `tool` with a match text
// starting "use " whose match texts all occur in `haystack`; else a database that exists, which
// answers with nothing (the login still checked by the section PickScenario chooses).
Scenario PickSwitchScenario(const std::vector<Section>& sections, const std::string& tool,
                            const std::string& haystack);

}  // namespace standin
