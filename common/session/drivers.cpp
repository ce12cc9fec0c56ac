#include "common/session/drivers.h"

#include <cctype>

#include "platform/registry/registry.h"
#include "platform/text/strings.h"

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// "SQL SERVER" anywhere, or "SQL " where a word starts.
bool HasSqlServerMarker(const std::string& up) {
    if (up.find("SQL SERVER") != std::string::npos) return true;
    for (size_t at = up.find("SQL "); at != std::string::npos; at = up.find("SQL ", at + 1)) {
        if (at == 0 || !IsWordChar(up[at - 1])) return true;
    }
    return false;
}

}  // namespace

DriverChoice ReadDriverSettings() {
    DriverChoice settings;
    Registry registry(RootKey::LocalMachine);
    if (registry.OpenKey("SOFTWARE\\Velmora2.0", false)) {
        settings.ase = registry.ReadString("AseDriver");
        settings.mss = registry.ReadString("MssDriver");
        settings.ora = registry.ReadString("OraDriver");
    }
    return settings;
}

DriverChoice ClassifyDriverNames(const std::vector<std::string>& names, const DriverChoice& settings) {
    DriverChoice choice;
    std::vector<std::string> seen;
    for (const std::string& name : names) {
        std::string up = UpperCase(name);
        bool already = false;
        for (const std::string& s : seen) already = already || s == up;
        if (already) continue;
        seen.push_back(up);
        bool ase = up.find("SYBASE ASE ") != std::string::npos ||
                   up.find("ADAPTIVE SERVER ENTERPRISE") != std::string::npos;
        if (ase) {
            choice.ase = name;
        } else if (HasSqlServerMarker(up)) {
            choice.mss = name;
        } else if (up.find("ORACLE ") != std::string::npos) {
            choice.ora = name;
        }
    }
    if (!settings.ase.empty()) choice.ase = settings.ase;
    if (!settings.mss.empty()) choice.mss = settings.mss;
    if (!settings.ora.empty()) choice.ora = settings.ora;
    return choice;
}
