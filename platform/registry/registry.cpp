#include "platform/registry/registry.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <odbcinst.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "platform/files/files.h"
#include "platform/files/sharedfile.h"

// Declared in odbcinstext.h, which drags in unixODBC's private headers.
extern "C" char* odbcinst_system_file_path(char* buffer);

namespace fs = std::filesystem;

namespace {

const char kLocalMachine[] = "HKEY_LOCAL_MACHINE";
const char kCurrentUser[] = "HKEY_CURRENT_USER";
const char kDataSourceList[] = "ODBC Data Sources";
const char kInternational[] = "HKEY_CURRENT_USER\\Control Panel\\International";
const char kShortDate[] = "sShortDate";

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// True when `path` lies below `key` ("A\B\C" below "a\b").
bool IsBelow(const std::string& path, const std::string& key) {
    return path.size() > key.size() + 1 && path[key.size()] == '\\' &&
           SameText(path.substr(0, key.size()), key);
}

void AddUnique(std::vector<std::string>& names, const std::string& name) {
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); })) {
        names.push_back(name);
    }
}

// ---- Key paths -------------------------------------------------------------------------------------

enum class Area {
    File,        // values in the INI file
    OdbcParent,  // SOFTWARE\ODBC: file keys plus the two live ones
    DriverList,  // SOFTWARE\ODBC\ODBCINST.INI
    Driver,      // SOFTWARE\ODBC\ODBCINST.INI\<driver>
    DsnList,     // SOFTWARE\ODBC\ODBC.INI
    DsnIndex,    // SOFTWARE\ODBC\ODBC.INI\ODBC Data Sources
    Dsn,         // SOFTWARE\ODBC\ODBC.INI\<data source>
    BelowOdbc,   // deeper than a driver or data source: nothing lives there
};

struct KeyRef {
    RootKey root = RootKey::CurrentUser;
    std::vector<std::string> parts;  // below the root
    std::string full;                // root name and parts joined with "\"
    Area area = Area::File;
    std::string item;  // the driver or data source
};

Status ParseKey(RootKey defaultRoot, const std::string& key, KeyRef& ref) {
    if (key.find_first_of("\r\n") != std::string::npos)
        return Status::Error("Invalid registry key: " + key);
    ref = KeyRef{};
    ref.root = defaultRoot;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string::npos) end = key.size();
        if (end > start) ref.parts.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    if (!ref.parts.empty()) {
        const std::string& first = ref.parts.front();
        if (SameText(first, kLocalMachine) || SameText(first, "HKLM")) {
            ref.root = RootKey::LocalMachine;
            ref.parts.erase(ref.parts.begin());
        } else if (SameText(first, kCurrentUser) || SameText(first, "HKCU")) {
            ref.root = RootKey::CurrentUser;
            ref.parts.erase(ref.parts.begin());
        }
    }
    ref.full = ref.root == RootKey::LocalMachine ? kLocalMachine : kCurrentUser;
    for (const auto& part : ref.parts) ref.full += "\\" + part;

    const auto& p = ref.parts;
    if (p.size() < 2 || !SameText(p[0], "SOFTWARE") || !SameText(p[1], "ODBC")) return Status::Ok();
    if (p.size() == 2) {
        ref.area = Area::OdbcParent;
        return Status::Ok();
    }
    bool drivers = SameText(p[2], "ODBCINST.INI");
    if (!drivers && !SameText(p[2], "ODBC.INI")) return Status::Ok();
    if (p.size() == 3) {
        ref.area = drivers ? Area::DriverList : Area::DsnList;
    } else if (p.size() == 4) {
        ref.item = p[3];
        ref.area = drivers ? Area::Driver : (SameText(p[3], kDataSourceList) ? Area::DsnIndex : Area::Dsn);
    } else {
        ref.area = Area::BelowOdbc;
    }
    return Status::Ok();
}

// ---- The INI file ----------------------------------------------------------------------------------

// Comment lines a person wrote into the file are kept with what follows them: a section's header or
// one of its values (by name, letter case ignored); those after the last value stay at the end.
struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> comments;
    std::map<std::string, std::vector<std::string>> valueComments;
};

std::string CommentKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) c = Lower(c);
    return key;
}

struct IniFile {
    std::vector<Section> sections;
    std::vector<std::string> trailingComments;

    Section* Find(const std::string& name) {
        for (auto& s : sections) {
            if (SameText(s.name, name)) return &s;
        }
        return nullptr;
    }
    Section& Ensure(const std::string& name) {
        if (Section* s = Find(name)) return *s;
        sections.push_back({name, {}});
        return sections.back();
    }
};

// Only what would break a line, the name=value split, or a name that would read as a section, a
// comment or trimmed blanks is escaped; an unknown escape stays as it is, so a hand-written
// "bin\kvosql.exe" reads back unchanged.
std::string Escape(const std::string& text, bool isName) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool edge = i == 0 || i + 1 == text.size();
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (isName && (c == '=' || (i == 0 && (c == '[' || c == ';' || c == '#')) ||
                              (edge && (c == ' ' || c == '\t')))) {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& text, bool isName) {
    const std::string plain = isName ? "\\=[;# \t" : "\\";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (plain.find(next) != std::string::npos) {
                out += next;
                ++i;
                continue;
            }
            if (next == 'n' || next == 'r') {
                out += next == 'n' ? '\n' : '\r';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

size_t UnescapedEquals(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '=') {
            return i;
        }
    }
    return std::string::npos;
}

std::string TrimBlanks(const std::string& text) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = text.find_last_not_of(" \t");
    return text.substr(b, e - b + 1);
}

// Trims blanks, but not one that a backslash escapes.
std::string TrimBlanksOfName(const std::string& text) {
    std::string out = TrimBlanks(text);
    size_t slashes = 0;
    while (slashes < out.size() && out[out.size() - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 1 && text.size() > out.size()) out += text[text.find_last_not_of(" \t") + 1];
    return out;
}

// `unreadable` gets the 1-based numbers of the lines that read as neither a comment, a section header
// nor a value of a section: they are kept as they are, like comments, with what follows them. The
// values under a header that does not read belong to no section that can be named, and are kept so.
IniFile ParseIni(const std::string& text, std::vector<int>* unreadable = nullptr) {
    IniFile ini;
    Section* current = nullptr;
    std::vector<std::string> comments;
    const auto keep = [&comments](std::vector<std::string>& into) {
        into.insert(into.end(), comments.begin(), comments.end());
        comments.clear();
    };
    int number = 0;
    const auto keepAsItIs = [&](const std::string& raw) {
        comments.push_back(raw);
        if (unreadable) unreadable->push_back(number);
    };
    for (const std::string& raw : SplitTextLines(text)) {
        ++number;
        std::string line = TrimBlanks(raw);
        if (line.empty()) continue;
        if (line[0] == ';' || line[0] == '#') {
            comments.push_back(raw);
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']') {
                keepAsItIs(raw);
                current = nullptr;
                continue;
            }
            current = &ini.Ensure(line.substr(1, line.size() - 2));
            keep(current->comments);
            continue;
        }
        if (!current) {
            keepAsItIs(raw);
            continue;
        }
        // Values keep their blanks: only the name is trimmed.
        std::string whole = raw.substr(raw.find_first_not_of(" \t"));
        size_t eq = UnescapedEquals(whole);
        if (eq == std::string::npos) {
            keepAsItIs(raw);
            continue;
        }
        std::string name = Unescape(TrimBlanksOfName(whole.substr(0, eq)), true);
        std::string value = Unescape(whole.substr(eq + 1), false);
        keep(current->valueComments[CommentKey(name)]);
        auto it = std::find_if(current->values.begin(), current->values.end(),
                               [&](const auto& kv) { return SameText(kv.first, name); });
        if (it != current->values.end()) {
            it->second = value;
        } else {
            current->values.emplace_back(name, value);
        }
    }
    keep(ini.trailingComments);
    return ini;
}

std::string FormatIni(const IniFile& ini) {
    std::string text;
    const auto comments = [&text](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) text += line + "\n";
    };
    for (const auto& s : ini.sections) {
        comments(s.comments);
        text += "[" + s.name + "]\n";
        for (const auto& [name, value] : s.values) {
            const auto above = s.valueComments.find(CommentKey(name));
            if (above != s.valueComments.end()) comments(above->second);
            text += Escape(name, true) + "=" + Escape(value, false) + "\n";
        }
        text += "\n";
    }
    comments(ini.trailingComments);
    return text;
}

std::mutex findingsMutex;
std::set<std::string> filesSaid;
std::vector<RegistryFileFinding> findingsWaiting;

// Says once in a process's life, for each file, that the file holds a line that does not read: on
// the console, and kept for the program to show where its user looks.
void SayUnreadableLine(const std::string& path, int line) {
    std::lock_guard<std::mutex> guard(findingsMutex);
    if (!filesSaid.insert(path).second) return;
    const RegistryFileFinding finding{path, line};
    std::fprintf(stderr, "%s\n", RegistryFindingText(finding).c_str());
    findingsWaiting.push_back(finding);
}

Status LoadIni(IniFile& ini) {
    std::string path = RegistryFilePath();
    std::string text;
    ini = IniFile{};
    if (!FileExists(path)) return Status::Ok();
    Status st = ReadFileText(path, text);
    if (!st) return Status::Error("Unable to read the registry file " + st.message());
    std::vector<int> unreadable;
    ini = ParseIni(text, &unreadable);
    if (!unreadable.empty()) SayUnreadableLine(path, unreadable.front());
    return Status::Ok();
}

// Loads, changes and saves the file under the lock. `change` returns whether anything changed.
template <typename Change>
Status ModifyIni(Change change) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> guard(mutex);
    std::string path = RegistryFilePath();
    fs::path dir = fs::path(path).parent_path();
    if (dir.empty()) dir = ".";
    if (!DirectoryExists(dir.string())) {
        Status made = MakePrivateDirectory(dir.string());
        if (!made) return made;
    }
    // Programs that change the registry at once do not lose each other's values.
    SharedFileLock lock(path);
    if (!lock.ok()) return Status::Error("Unable to write the registry: " + lock.Error());
    IniFile ini;
    Status st = LoadIni(ini);
    if (!st) return st;
    Status result = Status::Ok();
    if (!change(ini, result)) return result;
    st = WriteFileAtomic(path, FormatIni(ini), kSecretFileMode);
    return st ? result : Status::Error("Unable to write the registry: " + st.message());
}

bool IniKeyExists(const IniFile& ini, const std::string& full) {
    return std::any_of(ini.sections.begin(), ini.sections.end(),
                       [&](const Section& s) { return SameText(s.name, full) || IsBelow(s.name, full); });
}

std::vector<std::string> IniSubkeys(const IniFile& ini, const std::string& full) {
    std::vector<std::string> names;
    for (const auto& s : ini.sections) {
        if (!IsBelow(s.name, full)) continue;
        std::string rest = s.name.substr(full.size() + 1);
        AddUnique(names, rest.substr(0, rest.find('\\')));
    }
    return names;
}

// ---- unixODBC ----------------------------------------------------------------------------------------

// The odbcinst configuration mode is process-wide: every call that sets it holds this lock and
// puts it back to both, which the driver manager expects.
std::mutex& OdbcMutex() {
    static std::mutex mutex;
    return mutex;
}

class ConfigMode {
  public:
    explicit ConfigMode(RootKey root) : guard_(OdbcMutex()) {
        SQLSetConfigMode(root == RootKey::CurrentUser ? ODBC_USER_DSN : ODBC_SYSTEM_DSN);
    }
    ConfigMode() : guard_(OdbcMutex()) {}
    ~ConfigMode() { SQLSetConfigMode(ODBC_BOTH_DSN); }

  private:
    std::lock_guard<std::mutex> guard_;
};

std::string InstallerError(const std::string& what) {
    DWORD code = 0;
    char message[SQL_MAX_MESSAGE_LENGTH + 1] = {0};
    WORD length = 0;
    std::string text = what;
    if (SQLInstallerError(1, &code, message, sizeof message, &length) == SQL_SUCCESS && message[0]) {
        text += ": " + std::string(message);
    } else {
        text += ": the ODBC installer reported a failure";
    }
    return text;
}

std::vector<std::string> SplitNullList(const char* buffer, size_t size) {
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || buffer[i] == '\0') {
            if (i > start) items.emplace_back(buffer + start, i - start);
            start = i + 1;
            if (i + 1 < size && buffer[i + 1] == '\0') break;
        }
    }
    return items;
}

// Reads a profile string, growing the buffer until the answer fits.
std::string ProfileRaw(const char* section, const char* key, const char* file, int& length) {
    for (size_t size = 4096;; size *= 4) {
        std::vector<char> buffer(size, '\0');
        length = SQLGetPrivateProfileString(section, key, "", buffer.data(), static_cast<int>(size), file);
        if (length < 0) length = 0;
        if (static_cast<size_t>(length) + 2 < size || size > (1u << 24)) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
    }
}

std::vector<std::string> ProfileList(const char* section, const char* file) {
    int length = 0;
    std::string raw = ProfileRaw(section, nullptr, file, length);
    return SplitNullList(raw.data(), raw.size());
}

std::string ProfileValue(const std::string& section, const std::string& key, const char* file) {
    int length = 0;
    return ProfileRaw(section.c_str(), key.c_str(), file, length);
}

// The real spelling of a name in a list, matched without regard to case.
std::optional<std::string> FindName(const std::vector<std::string>& names, const std::string& name) {
    for (const auto& n : names) {
        if (SameText(n, name)) return n;
    }
    return std::nullopt;
}

Status InstalledDrivers(std::vector<std::string>& names) {
    ConfigMode mode;
    for (WORD size = 4096;; size = static_cast<WORD>(std::min<int>(size * 4, 65535))) {
        std::vector<char> buffer(size, '\0');
        WORD used = 0;
        if (!SQLGetInstalledDrivers(buffer.data(), size, &used)) {
            return Status::Error(InstallerError("Unable to list the installed ODBC drivers"));
        }
        if (used + 2 < size || size == 65535) {
            names = SplitNullList(buffer.data(), used);
            return Status::Ok();
        }
    }
}

const char kDriverFile[] = "ODBCINST.INI";
const char kDsnFile[] = "odbc.ini";

std::vector<std::string> DriverValueNames(const std::string& driver) {
    ConfigMode mode;
    return ProfileList(driver.c_str(), kDriverFile);
}

std::vector<std::string> DataSources(RootKey root) {
    ConfigMode mode(root);
    std::vector<std::string> names = ProfileList(nullptr, kDsnFile);
    // unixODBC keeps its own settings in an [ODBC] section of the same file.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return SameText(n, "ODBC"); }),
                names.end());
    return names;
}

std::vector<std::string> DsnValueNames(RootKey root, const std::string& dsn) {
    ConfigMode mode(root);
    return ProfileList(dsn.c_str(), kDsnFile);
}

// unixODBC refuses to write a system odbc.ini that does not exist yet.
void EnsureSystemDsnFile(RootKey root) {
    if (root != RootKey::LocalMachine) return;
    char dir[4096] = {0};
    odbcinst_system_file_path(dir);
    std::string path = std::string(dir) + "/odbc.ini";
    if (dir[0] && !FileExists(path)) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    }
}

Status WriteDsnValue(RootKey root, const std::string& dsn, const std::string& name, const char* value) {
    EnsureSystemDsnFile(root);
    ConfigMode mode(root);
    if (!SQLWritePrivateProfileString(dsn.c_str(), name.c_str(), value, kDsnFile)) {
        return Status::Error(InstallerError("Unable to write the data source " + dsn));
    }
    return Status::Ok();
}

Status RemoveDsn(RootKey root, const std::string& dsn) {
    ConfigMode mode(root);
    if (!SQLRemoveDSNFromIni(dsn.c_str()))
        return Status::Error(InstallerError("Unable to remove the data source " + dsn));
    return Status::Ok();
}

// The driver name a data source uses: its Driver value, or the installed driver whose file that is.
std::string DsnDriverName(RootKey root, const std::string& dsn) {
    std::string driver;
    {
        ConfigMode mode(root);
        driver = ProfileValue(dsn, "Driver", kDsnFile);
    }
    if (driver.find('/') == std::string::npos) return driver;
    std::vector<std::string> drivers;
    if (!InstalledDrivers(drivers)) return driver;
    ConfigMode mode;
    for (const auto& name : drivers) {
        if (ProfileValue(name, "Driver", kDriverFile) == driver) return name;
    }
    return driver;
}

Status ReadOnlyDrivers(const KeyRef& ref) {
    return Status::Error("Unable to change " + ref.full +
                         ": the installed ODBC drivers are managed with odbcinst");
}

Status NothingBelow(const KeyRef& ref) {
    return Status::Error("Unable to create " + ref.full +
                         ": ODBC drivers and data sources hold no subkeys");
}

bool IsInternational(const KeyRef& ref) { return SameText(ref.full, kInternational); }

// Hands the loaded settings file to `use` for the keys kept in it; the ODBC areas have nothing there.
template <class Use>
Status WithIniFile(const KeyRef& ref, Use use) {
    if (ref.area != Area::File && ref.area != Area::OdbcParent) return Status::Ok();
    IniFile ini;
    Status st = LoadIni(ini);
    if (!st) return st;
    use(ini);
    return Status::Ok();
}

// ---- One implementation of each operation, by area
// -------------------------------------------------------

bool KeyExistsAt(const KeyRef& ref) {
    switch (ref.area) {
        case Area::OdbcParent:
        case Area::DriverList:
        case Area::DsnList:
        case Area::DsnIndex:
            return true;
        case Area::Driver: {
            std::vector<std::string> drivers;
            return InstalledDrivers(drivers).ok() && FindName(drivers, ref.item).has_value();
        }
        case Area::Dsn:
            return FindName(DataSources(ref.root), ref.item).has_value();
        case Area::BelowOdbc:
            return false;
        case Area::File:
            break;
    }
    if (ref.parts.empty() || IsInternational(ref)) return true;
    IniFile ini;
    return LoadIni(ini).ok() && IniKeyExists(ini, ref.full);
}

Status CreateKeyAt(const KeyRef& ref) {
    switch (ref.area) {
        case Area::OdbcParent:
        case Area::DriverList:
        case Area::DsnList:
        case Area::DsnIndex:
        case Area::Dsn:  // a data source appears with its first value
            return Status::Ok();
        case Area::Driver:
            return KeyExistsAt(ref) ? Status::Ok() : ReadOnlyDrivers(ref);
        case Area::BelowOdbc:
            return NothingBelow(ref);
        case Area::File:
            break;
    }
    if (ref.parts.empty()) return Status::Ok();
    return ModifyIni([&](IniFile& ini, Status&) {
        if (IniKeyExists(ini, ref.full)) return false;
        ini.Ensure(ref.full);
        return true;
    });
}

Status ValueNamesAt(const KeyRef& ref, std::vector<std::string>& names) {
    names.clear();
    switch (ref.area) {
        case Area::Driver:
            names = DriverValueNames(ref.item);
            return Status::Ok();
        case Area::DsnIndex:
            names = DataSources(ref.root);
            return Status::Ok();
        case Area::Dsn:
            names = DsnValueNames(ref.root, ref.item);
            return Status::Ok();
        default:
            break;
    }
    return WithIniFile(ref, [&](IniFile& ini) {
        if (Section* s = ini.Find(ref.full)) {
            for (const auto& kv : s->values) names.push_back(kv.first);
        }
        if (IsInternational(ref)) AddUnique(names, kShortDate);
    });
}

Status KeyNamesAt(const KeyRef& ref, std::vector<std::string>& names) {
    names.clear();
    switch (ref.area) {
        case Area::DriverList:
            return InstalledDrivers(names);
        case Area::DsnList:
            names.push_back(kDataSourceList);
            for (const auto& dsn : DataSources(ref.root)) AddUnique(names, dsn);
            return Status::Ok();
        default:
            break;
    }
    return WithIniFile(ref, [&](IniFile& ini) {
        names = IniSubkeys(ini, ref.full);
        if (ref.area == Area::OdbcParent) {
            AddUnique(names, "ODBC.INI");
            AddUnique(names, "ODBCINST.INI");
        }
    });
}

Status ReadAt(const KeyRef& ref, const std::string& name, std::string& value, bool& exists) {
    value.clear();
    exists = false;
    std::vector<std::string> names;
    switch (ref.area) {
        case Area::Driver: {
            names = DriverValueNames(ref.item);
            auto real = FindName(names, name);
            if (real) {
                ConfigMode mode;
                value = ProfileValue(ref.item, *real, kDriverFile);
                exists = true;
            }
            return Status::Ok();
        }
        case Area::DsnIndex: {
            auto real = FindName(DataSources(ref.root), name);
            if (real) {
                value = DsnDriverName(ref.root, *real);
                exists = true;
            }
            return Status::Ok();
        }
        case Area::Dsn: {
            auto real = FindName(DsnValueNames(ref.root, ref.item), name);
            if (real) {
                ConfigMode mode(ref.root);
                value = ProfileValue(ref.item, *real, kDsnFile);
                exists = true;
            }
            return Status::Ok();
        }
        default:
            break;
    }
    return WithIniFile(ref, [&](IniFile& ini) {
        if (Section* s = ini.Find(ref.full)) {
            for (const auto& [n, v] : s->values) {
                if (SameText(n, name)) {
                    value = v;
                    exists = true;
                    return;
                }
            }
        }
        if (IsInternational(ref) && SameText(name, kShortDate)) {
            value = LocaleShortDateFormat();
            exists = true;
        }
    });
}

Status WriteAt(const KeyRef& ref, const std::string& name, const std::string& value) {
    switch (ref.area) {
        case Area::Driver:
        case Area::DriverList:
            return ReadOnlyDrivers(ref);
        case Area::DsnList:
        case Area::BelowOdbc:
            return Status::Error("Unable to write " + name + " in " + ref.full +
                                 ": values live in the data sources");
        case Area::DsnIndex: {
            // The list entry names the driver; a data source already written keeps its own Driver value.
            auto real = FindName(DataSources(ref.root), name);
            if (real && !FindName(DsnValueNames(ref.root, *real), "Driver")) {
                return WriteDsnValue(ref.root, *real, "Driver", value.c_str());
            }
            if (real) return Status::Ok();
            EnsureSystemDsnFile(ref.root);
            ConfigMode mode(ref.root);
            if (!SQLWriteDSNToIni(name.c_str(), value.c_str())) {
                return Status::Error(InstallerError("Unable to register the data source " + name));
            }
            return Status::Ok();
        }
        case Area::Dsn: {
            auto real = FindName(DsnValueNames(ref.root, ref.item), name);
            return WriteDsnValue(ref.root, ref.item, real.value_or(name), value.c_str());
        }
        case Area::File:
        case Area::OdbcParent:
            break;
    }
    if (name.find_first_of("\r\n") != std::string::npos)
        return Status::Error("Invalid value name: " + name);
    return ModifyIni([&](IniFile& ini, Status&) {
        Section& s = ini.Ensure(ref.full);
        for (auto& kv : s.values) {
            if (SameText(kv.first, name)) {
                if (kv.second == value) return false;
                kv.second = value;
                return true;
            }
        }
        s.values.emplace_back(name, value);
        return true;
    });
}

Status DeleteValueAt(const KeyRef& ref, const std::string& name) {
    auto missing = [&] {
        return Status::Error("Unable to delete " + name + ": no such value in " + ref.full);
    };
    switch (ref.area) {
        case Area::Driver:
        case Area::DriverList:
            return ReadOnlyDrivers(ref);
        case Area::DsnIndex: {
            auto real = FindName(DataSources(ref.root), name);
            return real ? RemoveDsn(ref.root, *real) : missing();
        }
        case Area::Dsn: {
            auto real = FindName(DsnValueNames(ref.root, ref.item), name);
            return real ? WriteDsnValue(ref.root, ref.item, *real, nullptr) : missing();
        }
        case Area::File:
        case Area::OdbcParent:
            break;
        default:
            return missing();
    }
    return ModifyIni([&](IniFile& ini, Status& result) {
        Section* s = ini.Find(ref.full);
        auto same = [&](const auto& kv) { return SameText(kv.first, name); };
        if (!s || std::none_of(s->values.begin(), s->values.end(), same)) {
            result = missing();
            return false;
        }
        s->values.erase(std::remove_if(s->values.begin(), s->values.end(), same), s->values.end());
        return true;
    });
}

Status DeleteKeyAt(const KeyRef& ref) {
    switch (ref.area) {
        case Area::Dsn: {
            auto real = FindName(DataSources(ref.root), ref.item);
            return real ? RemoveDsn(ref.root, *real) : Status::Ok();
        }
        case Area::File:
            break;
        case Area::BelowOdbc:
            return Status::Ok();
        case Area::Driver:
        case Area::DriverList:
            return ReadOnlyDrivers(ref);
        default:
            return Status::Error("Unable to delete " + ref.full + ": it holds the ODBC configuration");
    }
    if (ref.parts.empty()) return Status::Error("Unable to delete a registry root");
    return ModifyIni([&](IniFile& ini, Status&) {
        size_t before = ini.sections.size();
        auto gone = [&](const Section& s) {
            return SameText(s.name, ref.full) || IsBelow(s.name, ref.full);
        };
        ini.sections.erase(std::remove_if(ini.sections.begin(), ini.sections.end(), gone),
                           ini.sections.end());
        return ini.sections.size() != before;
    });
}

}  // namespace

// ---- Registry
// ----------------------------------------------------------------------------------------------

Status Registry::OpenKey(const std::string& key, bool canCreate) {
    CloseKey();
    KeyRef ref;
    Status st = ParseKey(root_, key, ref);
    if (!st) return st;
    if (!KeyExistsAt(ref)) {
        if (!canCreate) return Status::Error("Registry key " + ref.full + " does not exist");
        st = CreateKeyAt(ref);
        if (!st) return st;
    }
    current_ = ref.full;
    open_ = true;
    return Status::Ok();
}

bool Registry::KeyExists(const std::string& key) const {
    KeyRef ref;
    return ParseKey(root_, key, ref).ok() && KeyExistsAt(ref);
}

Status Registry::CreateKey(const std::string& key) {
    KeyRef ref;
    Status st = ParseKey(root_, key, ref);
    return st ? CreateKeyAt(ref) : st;
}

Status Registry::DeleteKey(const std::string& key) {
    KeyRef ref;
    Status st = ParseKey(root_, key, ref);
    return st ? DeleteKeyAt(ref) : st;
}

namespace {

// The open key of a Registry, parsed again for each call (its path names its own root).
Status OpenRef(bool open, const std::string& current, KeyRef& ref) {
    if (!open) return Status::Error("No registry key is open");
    return ParseKey(RootKey::CurrentUser, current, ref);
}

}  // namespace

Status Registry::ReadString(const std::string& name, std::string& value) const {
    value.clear();
    KeyRef ref;
    Status st = OpenRef(open_, current_, ref);
    bool exists = false;
    return st ? ReadAt(ref, name, value, exists) : st;
}

std::string Registry::ReadString(const std::string& name) const {
    std::string value;
    ReadString(name, value);
    return value;
}

bool Registry::ValueExists(const std::string& name) const {
    KeyRef ref;
    std::string value;
    bool exists = false;
    return OpenRef(open_, current_, ref).ok() && ReadAt(ref, name, value, exists).ok() && exists;
}

Status Registry::WriteString(const std::string& name, const std::string& value) {
    KeyRef ref;
    Status st = OpenRef(open_, current_, ref);
    return st ? WriteAt(ref, name, value) : st;
}

Status Registry::DeleteValue(const std::string& name) {
    KeyRef ref;
    Status st = OpenRef(open_, current_, ref);
    return st ? DeleteValueAt(ref, name) : st;
}

Status Registry::GetValueNames(std::vector<std::string>& names) const {
    names.clear();
    KeyRef ref;
    Status st = OpenRef(open_, current_, ref);
    return st ? ValueNamesAt(ref, names) : st;
}

Status Registry::GetKeyNames(std::vector<std::string>& names) const {
    names.clear();
    KeyRef ref;
    Status st = OpenRef(open_, current_, ref);
    return st ? KeyNamesAt(ref, names) : st;
}

std::string RegistryFilePath() {
    const char* env = std::getenv("VELMORA_REGISTRY");
    if (env && *env) return env;
    const char* home = std::getenv("HOME");
    std::string homeDir = home && *home ? home : "";
    if (homeDir.empty()) {
        if (const passwd* pw = ::getpwuid(::geteuid())) homeDir = pw->pw_dir;
    }
    return homeDir + "/.config/velmora/registry.ini";
}

std::string StrftimeToWindowsDate(const std::string& format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        char conv = format[++i];
        // Flags and widths of glibc ("%-d", "%Ey") do not change which field is meant.
        while ((conv == '-' || conv == '_' || conv == '0' || conv == '^' || conv == '#' || conv == 'E' ||
                conv == 'O') &&
               i + 1 < format.size()) {
            conv = format[++i];
        }
        switch (conv) {
            case 'd':
                out += "dd";
                break;
            case 'e':
                out += "d";
                break;
            case 'm':
                out += "MM";
                break;
            case 'b':
            case 'h':
                out += "MMM";
                break;
            case 'B':
                out += "MMMM";
                break;
            case 'y':
                out += "yy";
                break;
            case 'Y':
            case 'G':
                out += "yyyy";
                break;
            case 'a':
                out += "ddd";
                break;
            case 'A':
                out += "dddd";
                break;
            case 'D':
                out += "MM/dd/yy";
                break;
            case 'F':
                out += "yyyy-MM-dd";
                break;
            case '%':
                out += '%';
                break;
            default:
                break;  // a field no short date shows
        }
    }
    return out;
}

std::string LocaleShortDateFormat() {
    // A locale object of our own: the process-wide locale is the caller's business.
    locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) loc = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    std::string format = loc ? ::nl_langinfo_l(D_FMT, loc) : "%m/%d/%y";
    if (loc) ::freelocale(loc);
    return StrftimeToWindowsDate(format);
}

std::vector<RegistryFileFinding> TakeRegistryFindings() {
    std::lock_guard<std::mutex> guard(findingsMutex);
    return std::exchange(findingsWaiting, {});
}

std::string RegistryFindingText(const RegistryFileFinding& finding) {
    return finding.file + ": line " + std::to_string(finding.line) +
           " reads as neither a section nor a value; it is kept as it is";
}
