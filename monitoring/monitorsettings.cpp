#include "monitoring/monitorsettings.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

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

LocalHostIdentity ReadLocalHostIdentity() {
    LocalHostIdentity id;
    char host[1024] = {};
    if (gethostname(host, sizeof host - 1) != 0) return id;
    id.name = std::string(host).substr(0, 30);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) == 0) {
        for (addrinfo* a = found; a; a = a->ai_next) {
            char text[INET_ADDRSTRLEN] = {};
            auto* in = reinterpret_cast<sockaddr_in*>(a->ai_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) id.address = text;
        }
        freeaddrinfo(found);
    }
    if (!id.address.empty() && id.address.rfind("127.", 0) != 0) return id;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return id;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        auto* in = reinterpret_cast<sockaddr_in*>(i->ifa_addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) || std::string(text).rfind("127.", 0) == 0)
            continue;
        id.address = text;
        break;
    }
    freeifaddrs(list);
    return id;
}
