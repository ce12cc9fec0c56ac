#include "explorer/settings.h"

#include <cctype>

#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

std::optional<long long> Number(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    for (size_t k = i; k < t.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k]))) return std::nullopt;
    try {
        return std::stoll(t);
    } catch (...) {
        return std::nullopt;
    }
}

std::string Line(const std::vector<std::string>& lines, size_t i) {
    return i < lines.size() ? lines[i] : "";
}

}  // namespace

ExplorerLook ReadExplorerLook(const std::vector<std::string>& lines, bool withTimeout) {
    ExplorerLook look;
    auto number = [&](size_t i, const char* what) -> std::optional<long long> {
        const std::string l = Line(lines, i);
        if (l.empty()) return std::nullopt;
        std::optional<long long> n = Number(l);
        if (!n)
            look.info.push_back("Info: dbecust.dat line " + std::to_string(i + 1) + " (" + what +
                                ") is not a number: \"" + l + "\"; it is skipped");
        return n;
    };
    if (!Line(lines, 0).empty()) look.treeFont = Line(lines, 0);
    if (auto n = number(1, "tree font size")) look.treeFontSize = static_cast<int>(*n);
    if (auto n = number(2, "tree colour")) look.treeColour = static_cast<unsigned>(*n);
    if (!Line(lines, 3).empty()) look.gridFont = Line(lines, 3);
    if (auto n = number(4, "grid font size")) look.gridFontSize = static_cast<int>(*n);
    if (auto n = number(5, "grid colour")) look.gridColour = static_cast<unsigned>(*n);
    if (withTimeout && lines.size() > 7 && !Trim(lines[7]).empty()) {
        look.loginTimeout = LoginTimeoutValue(lines[7]);
        if (!look.loginTimeout)
            look.info.push_back("Info: dbecust.dat line 8 (login timeout) is not a whole number from 0 to " +
                                std::to_string(kMaxLoginTimeout) + ": \"" + lines[7] + "\"; it is skipped");
    }
    return look;
}

ExplorerSettingsForm SettingsFormFromLines(const std::vector<std::string>& lines) {
    ExplorerSettingsForm f;
    if (lines.empty()) return f;
    f.treeFont = Line(lines, 0);
    f.treeFontSize = Line(lines, 1);
    f.treeColour = Line(lines, 2);
    f.gridFont = Line(lines, 3);
    f.gridFontSize = Line(lines, 4);
    f.gridColour = Line(lines, 5);
    f.rememberDataSource = Line(lines, 6) == "Y";
    if (lines.size() > 7) f.loginTimeout = lines[7];
    return f;
}

std::vector<std::string> SettingsFileLines(const ExplorerSettingsForm& f) {
    return {f.treeFont,
            f.treeFontSize,
            f.treeColour,
            f.gridFont,
            f.gridFontSize,
            f.gridColour,
            f.rememberDataSource ? "Y" : "N",
            Trim(f.loginTimeout).empty() ? "30" : f.loginTimeout};
}

TimeoutKey FilterTimeoutKey(char typed, bool editingKey) {
    if (editingKey) return TimeoutKey::Accept;
    return std::isdigit(static_cast<unsigned char>(typed)) ? TimeoutKey::Accept : TimeoutKey::Refuse;
}

bool TimeoutTextIsNegative(const std::string& text) {
    std::optional<long long> n = Number(text);
    return n && *n < 0;
}

std::optional<int> LoginTimeoutValue(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 9) return std::nullopt;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const long n = std::stol(t);
    if (n > kMaxLoginTimeout) return std::nullopt;
    return static_cast<int>(n);
}

std::string LoginTimeoutRefusal(const std::string& text) {
    if (Trim(text).empty() || LoginTimeoutValue(text)) return {};
    return "Connection Timeout must be a whole number of seconds from 0 to " +
           std::to_string(kMaxLoginTimeout) + ": \"" + text + "\"";
}

Status LoadSettingsLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    if (!FileExists(path)) return Status::Error(path + " does not exist");
    return ReadTextLines(path, lines);
}

Status SaveSettingsLines(const std::string& path, const std::vector<std::string>& lines) {
    return WriteTextLines(path, lines);
}
