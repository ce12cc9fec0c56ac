// The explorer settings file dbecust.dat: eight lines (tree font, size and colour; grid font, size
// and colour; remember the last data source; ODBC login timeout in seconds). Reading gives what to
// apply, line by line; a line meant as a number that is not one is skipped with one "Info:" line.
// Colours are B*65536 + G*256 + R.
//
// Threading: pure apart from the file helpers; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text/status.h"

inline constexpr const char* kExplorerSettingsFile = "dbecust.dat";

struct ExplorerLook {
    std::optional<std::string> treeFont;
    std::optional<int> treeFontSize;
    std::optional<unsigned> treeColour;
    std::optional<std::string> gridFont;
    std::optional<int> gridFontSize;
    std::optional<unsigned> gridColour;
    std::optional<int> loginTimeout;  // line 7: only when the file has more than seven lines
    std::vector<std::string> info;    // one "Info:" line per skipped line
};

// Lines 0 to 5, and line 7 when `withTimeout`; an empty line keeps the design value.
ExplorerLook ReadExplorerLook(const std::vector<std::string>& lines, bool withTimeout);

// What the dialog shows: the eight boxes from the file's lines (a file of seven lines shows "30").
struct ExplorerSettingsForm {
    std::string treeFont, treeFontSize, treeColour, gridFont, gridFontSize, gridColour;
    bool rememberDataSource = false;
    std::string loginTimeout = "30";
};
ExplorerSettingsForm SettingsFormFromLines(const std::vector<std::string>& lines);
// The eight lines OK writes: the boxes untrimmed, "Y"/"N", "30" for a blank timeout.
std::vector<std::string> SettingsFileLines(const ExplorerSettingsForm& form);

// The timeout box takes digits; editing keys (Backspace, Delete, the clipboard shortcuts) pass.
enum class TimeoutKey { Accept, Refuse };
TimeoutKey FilterTimeoutKey(char typed, bool editingKey);
// "Invalid numeric value " when the box's text before a digit reads as a negative number.
bool TimeoutTextIsNegative(const std::string& text);
// The login timeout in seconds: a whole number from 0 to kMaxLoginTimeout (blanks around it pass),
// or nothing. A pasted "-5" or a number past int never reaches the connection.
inline constexpr int kMaxLoginTimeout = 3600;
std::optional<int> LoginTimeoutValue(const std::string& text);
// What OK says about a timeout it refuses; empty when the text is accepted (blank means 30).
std::string LoginTimeoutRefusal(const std::string& text);

// Reads the file (when it exists) and saves it with CR LF line ends.
Status LoadSettingsLines(const std::string& path, std::vector<std::string>& lines);
Status SaveSettingsLines(const std::string& path, const std::vector<std::string>& lines);
