#include "sqlwindow/settings.h"

#include "platform/text/stringlist.h"
#include "platform/text/strings.h"
#include "sqlwindow/sqlscript.h"

SqlWindowSettings SqlWindowSettings::Defaults() {
    SqlWindowSettings s;
    s.items[8] = "F";
    s.items[9] = "F";
    s.items[10] = "F";
    s.items[11] = "T";
    s.items[12] = s.items[13] = s.items[14] = "F";
    s.items[15] = "0";
    s.items[16] = "N";
    s.items[17] = "^";
    s.items[18] = "N";
    return s;
}

int FindSettingsKey(const std::vector<std::string>& lines, const std::string& typeCode) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (SameText(lines[i], typeCode)) return static_cast<int>(i);
    }
    return -1;
}

SqlWindowSettings ParseSettingsLine(const std::string& line) {
    StringList list;
    list.SetCommaText(line);
    SqlWindowSettings s;
    for (int i = 0; i < SqlWindowSettings::kItems && i < list.Count(); ++i) s.items[i] = list[i];
    return s;
}

std::optional<SqlWindowSettings> FindSettings(const std::vector<std::string>& lines,
                                              const std::string& typeCode) {
    int key = FindSettingsKey(lines, typeCode);
    if (key < 0) return std::nullopt;
    size_t entry = static_cast<size_t>(key) + 1;
    return ParseSettingsLine(entry < lines.size() ? lines[entry] : std::string());
}

std::string FormatSettingsLine(const SqlWindowSettings& settings) {
    std::string line;
    for (int i = 0; i < SqlWindowSettings::kItems; ++i) {
        if (i == 0 || i == 4)
            line += "\"" + settings.items[i] + "\"";
        else
            line += settings.items[i];
        line += ",";
    }
    return line;
}

std::string SeparatorRefusal(const std::string& separator) {
    for (char c : separator) {
        const unsigned char u = static_cast<unsigned char>(c);
        std::string name;
        if (c == ',') name = "a comma (\",\")";
        else if (c == '"') name = "a double quote ('\"')";
        else if (c == ' ') name = "a blank";
        else if (u < ' ') name = "a control character";
        else continue;
        return "The column separator \"" + separator + "\" holds " + name +
               ", which the settings file cannot keep; choose another separator.";
    }
    return {};
}

std::vector<std::string> StoreSettings(std::vector<std::string> lines, const std::string& typeCode,
                                       const SqlWindowSettings& settings) {
    std::string entry = FormatSettingsLine(settings);
    int key = FindSettingsKey(lines, typeCode);
    if (key < 0) {
        lines.push_back(typeCode);
        lines.push_back(entry);
    } else if (static_cast<size_t>(key) + 1 < lines.size()) {
        lines[static_cast<size_t>(key) + 1] = entry;
    } else {
        lines.push_back(entry);
    }
    return lines;
}

namespace {

const char* const kItemNames[SqlWindowSettings::kItems] = {
    "editor font",   "editor font size", "editor colour",       "editor background colour",
    "result font",   "result font size", "result colour",       "result background colour",
    "include #sr",   "include SQL text", "include server info", "include column heading",
    "set item 1",    "set item 2",       "set item 3",          "row count",
    "native client", "column separator", "syntax highlighting"};

// Reads a whole number; an item that is not one is reported once and skipped.
std::optional<int> WholeNumber(const std::string& text, int item, std::vector<std::string>& warnings) {
    int value = 0;
    if (TryStrToInt(Trim(text), value) && !Trim(text).empty()) return value;
    warnings.push_back("sqlcust.dat: the " + std::string(kItemNames[item]) + " '" + text +
                       "' is not a valid integer value; it is skipped.");
    return std::nullopt;
}

}  // namespace

AppliedSettings ApplySettings(const std::string& typeCode, const SqlWindowSettings& settings) {
    AppliedSettings a;
    const auto& it = settings.items;
    std::string type = UpperCase(typeCode.substr(0, 3));
    if (!Trim(it[0]).empty()) a.editorFont = it[0];
    if (!Trim(it[4]).empty()) a.gridFont = it[4];
    if (!Trim(it[1]).empty()) a.editorFontSize = WholeNumber(it[1], 1, a.warnings);
    if (!Trim(it[5]).empty()) a.gridFontSize = WholeNumber(it[5], 5, a.warnings);
    if (!it[2].empty()) a.editorColor = WholeNumber(it[2], 2, a.warnings);
    if (!it[3].empty()) a.editorBgColor = WholeNumber(it[3], 3, a.warnings);
    if (!it[6].empty()) a.gridColor = WholeNumber(it[6], 6, a.warnings);
    if (!it[7].empty()) a.gridBgColor = WholeNumber(it[7], 7, a.warnings);
    for (int i = 8; i <= 11; ++i) a.setOptions.push_back(it[i]);
    for (const std::string& command : SetCommands(type, it[12], it[13], it[14])) {
        a.setOptions.push_back(command);
    }
    if (type == "SYB" || type == "SQL") {
        bool valid = true;
        a.rowCountCommand = RowLimitCommand(type, it[15], &valid);
        if (!valid) {
            a.warnings.push_back("sqlcust.dat: the row count '" + it[15] +
                                 "' is not a whole number; all rows are fetched.");
            a.rowCountCommand = "set rowcount 0";
        }
    }
    a.native = Trim(it[16]) == "Y";
    // An empty separator would split nothing (and loop on every line): keep "^".
    a.separator = Trim(it[17]).empty() ? std::string("^") : Trim(it[17]);
    a.highlight = Trim(it[18]) == "Y";
    return a;
}
