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
    std::string freeTds;  // FreeTDS's driver, under whatever name the package registered it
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
        } else if (IsFreeTdsDriver(name)) {
            freeTds = name;
        }
    }
    // It speaks to both: it serves a kind no driver of the vendor's names serves.
    if (choice.ase.empty()) choice.ase = freeTds;
    if (choice.mss.empty()) choice.mss = freeTds;
    if (!settings.ase.empty()) choice.ase = settings.ase;
    if (!settings.mss.empty()) choice.mss = settings.mss;
    if (!settings.ora.empty()) choice.ora = settings.ora;
    return choice;
}

bool IsFreeTdsDriver(const std::string& driver) {
    const std::string up = UpperCase(driver);
    return up.find("FREETDS") != std::string::npos || up.find("TDSODBC") != std::string::npos;
}

std::string MissingDriverText(const std::string& setting) {
    return "ODBC Driver is not installed . The setting " + setting +
           " under HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0 names the installed driver to use (odbcinst -q -d "
           "lists them).";
}

bool DriverListed(const std::string& driver, const std::vector<std::string>& listed) {
    if (Trim(driver).empty()) return false;
    // unixODBC finds a driver's section in odbcinst.ini whatever the case of its name.
    for (const std::string& name : listed)
        if (SameText(name, Trim(driver))) return true;
    return false;
}

Status ListOdbcDrivers(std::vector<std::string>& names) {
    names.clear();
    Registry registry(RootKey::LocalMachine);
    Status status = registry.OpenKey("SOFTWARE\\ODBC\\ODBCINST.INI", true);
    if (status) status = registry.GetKeyNames(names);
    if (!status) return Status::Error("Unable to read registry, Error7: " + status.message());
    return Status::Ok();
}

Status ReadDriverVersions(DriverVersions& versions) {
    versions = {};
    Registry registry(RootKey::LocalMachine);
    const std::string root = "SOFTWARE\\ODBC\\ODBCINST.INI";
    Status opened = registry.OpenKey(root, false);
    std::vector<std::string> names;
    Status listed = opened ? registry.GetKeyNames(names) : opened;
    if (!listed) return Status::Error("Unable to read registry, Error: " + listed.message());
    versions.names = ClassifyDriverNames(names, ReadDriverSettings());
    auto read = [&](const std::string& driver, std::string& file, std::string* version) {
        if (driver.empty()) return;
        Registry key(RootKey::LocalMachine);
        if (!key.OpenKey(root + "\\" + driver, false)) return;
        file = key.ReadString("Driver");
        if (!version) return;
        // unixODBC's drivers seldom state it; they are ODBC 3 drivers.
        *version = Trim(key.ReadString("DriverODBCVer"));
        if (version->empty()) *version = "03.00";
    };
    read(versions.names.ase, versions.files.ase, &versions.ase);
    read(versions.names.mss, versions.files.mss, nullptr);
    read(versions.names.ora, versions.files.ora, &versions.ora);
    return Status::Ok();
}
