// The SQL window settings of sqlcust.dat: pairs of lines, a server-type key ("SYB", "SQL", "ORA",
// "REP") and below it one comma line of the 19 items of SqlWindowSettings. Reading an entry, writing
// one back among the others, and turning an entry into what a window applies (fonts, colours, the
// set-option list, the row limit, the native flag, the separator, highlighting). Pure; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kSettingsFile = "sqlcust.dat";
inline constexpr const char* kSettingsChangedFile = "options9.new";
inline constexpr const char* kSetOptionsFile = "options9.dat";

struct SqlWindowSettings {
    static constexpr int kItems = 19;
    std::array<std::string, kItems> items;

    // What the dialog shows for a type without an entry: save/print flags F F F T, the set items F,
    // all rows, no native client, separator "^", no highlighting; fonts and colours empty.
    static SqlWindowSettings Defaults();
};

// Index of the key line of the type (whole line, case ignored), -1 when there is none.
int FindSettingsKey(const std::vector<std::string>& lines, const std::string& typeCode);
// The items of the entry line (comma text; quoted items may hold commas and blanks).
SqlWindowSettings ParseSettingsLine(const std::string& line);
// The entry of the type, if the file has one.
std::optional<SqlWindowSettings> FindSettings(const std::vector<std::string>& lines,
                                              const std::string& typeCode);
// The entry line as the dialog writes it: item 0 and item 4 in double quotes, every item followed
// by a comma.
std::string FormatSettingsLine(const SqlWindowSettings& settings);
// Why the column separator cannot be kept in the entry line, whose comma text splits at ",", blanks
// and control characters and reads '"' as quoting (the items after it would be lost); empty when
// it can.
std::string SeparatorRefusal(const std::string& separator);
// The file's lines with the type's entry replaced, or appended as a key line and an entry line.
std::vector<std::string> StoreSettings(std::vector<std::string> lines, const std::string& typeCode,
                                       const SqlWindowSettings& settings);

// What a SQL window takes from its type's entry.
struct AppliedSettings {
    std::optional<std::string> editorFont, gridFont;
    std::optional<int> editorFontSize, gridFontSize;
    std::optional<int> editorColor, editorBgColor, gridColor, gridBgColor;  // 0x00BBGGRR
    // Entries 0-3 the save/print flags; 4-6 the set commands of an ASE or SQL Server window.
    std::vector<std::string> setOptions;
    std::string rowCountCommand;  // "set rowcount N" for ASE and SQL Server, else empty
    bool native = false;
    std::string separator = "^";
    bool highlight = false;
    // One line per item that could not be used; the item is skipped and the rest applied.
    std::vector<std::string> warnings;
};

AppliedSettings ApplySettings(const std::string& typeCode, const SqlWindowSettings& settings);
