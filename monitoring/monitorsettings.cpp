#include "monitoring/monitorsettings.h"

#include <filesystem>

#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

std::string InDir(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : (std::filesystem::path(dir) / name).string();
}

std::string KindLetter(const std::string& kind) {
    if (kind == "SYB") return "s";
    if (kind == "ORA") return "o";
    return "m";
}

}  // namespace

std::string ColumnListFileName(const std::string& kind) { return KindLetter(kind) + "pmcust.dat"; }
std::string CaptureSettingsFileName(const std::string& kind) { return KindLetter(kind) + "pmcust1.dat"; }

std::optional<CaptureSettings> TakeCaptureSettings(const std::string& dir, const std::string& kind) {
    std::vector<std::string> lines;
    const HandoffTake take = TakeHandoffFile(InDir(dir, CaptureSettingsFileName(kind)), lines);
    if (!take.taken) return std::nullopt;
    auto l = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    return CaptureSettings{l(0), l(1), l(2), l(3)};
}

std::vector<std::string> ReadColumnList(const std::string& dir, const std::string& kind) {
    std::vector<std::string> lines;
    const std::string path = InDir(dir, ColumnListFileName(kind));
    if (!FileExists(path) || !ReadTextLines(path, lines).ok()) return {};
    return lines;
}

std::optional<int> ParseRefreshRate(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 18) return std::nullopt;
    for (char c : t)
        if (c < '0' || c > '9') return std::nullopt;
    const long long n = StrToInt64(t);
    if (n < 1) return std::nullopt;
    return static_cast<int>(std::min<long long>(n, kMaxRefreshSeconds));
}

std::optional<std::string> ReadRefreshRateFile(const std::string& dir) {
    const std::string path = InDir(dir, "refrate.txt");
    if (!FileExists(path)) return std::nullopt;
    std::vector<std::string> lines;
    if (!ReadTextLines(path, lines).ok() || lines.empty() || Trim(lines[0]).empty()) return std::string("30");
    return Trim(lines[0]);
}

Status WriteRefreshRateFile(const std::string& dir, const std::string& rate) {
    return WriteFileAtomic(InDir(dir, "refrate.txt"), rate + "\r\n");
}
