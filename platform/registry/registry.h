// The registry the programs read and write: keys under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER
// addressed by Windows-style paths ("SOFTWARE\Velmora2.0\Path"), holding named string values.
// Values live in one INI file, $VELMORA_REGISTRY or else ~/.config/velmora/registry.ini, whose
// sections are full key paths; every write rewrites it atomically (0600) under a lock, so the
// installer, the workbench and the agent can share it. Key and value names compare without regard
// to case, as on Windows, and keep the case they were written with.
//
// Served live instead of from the file:
// - SOFTWARE\ODBC\ODBCINST.INI (either root): the drivers installed in unixODBC's odbcinst.ini,
//   one subkey per driver with its values (Driver, DriverODBCVer, ...). Read-only.
// - SOFTWARE\ODBC\ODBC.INI: data sources through the odbcinst API, user ones under
//   HKEY_CURRENT_USER (ODBCINI, ~/.odbc.ini), system ones under HKEY_LOCAL_MACHINE (ODBCSYSINI).
//   Its subkey "ODBC Data Sources" lists each data source as a value: name -> driver name.
// - HKEY_CURRENT_USER\Control Panel\International, value sShortDate: from the locale's date format
//   unless the INI file sets it.
//
// Threading: a Registry object belongs to one thread; different objects may be used from different
// threads (file and odbcinst access are serialised inside).
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

enum class RootKey { LocalMachine, CurrentUser };

class Registry {
  public:
    explicit Registry(RootKey root = RootKey::CurrentUser) : root_(root) {}

    RootKey Root() const { return root_; }
    void SetRoot(RootKey root) {
        root_ = root;
        CloseKey();
    }

    // Opens a key below the root; a path starting with "HKEY_LOCAL_MACHINE\" or "HKEY_CURRENT_USER\"
    // (or HKLM / HKCU) names its own root. Without canCreate a missing key is an error.
    Status OpenKey(const std::string& key, bool canCreate);
    void CloseKey() {
        current_.clear();
        open_ = false;
    }
    bool IsOpen() const { return open_; }
    // The open key as a full path ("HKEY_LOCAL_MACHINE\SOFTWARE\Velmora2.0\Path").
    const std::string& CurrentPath() const { return current_; }

    bool KeyExists(const std::string& key) const;
    Status CreateKey(const std::string& key);
    // Deletes the key with its values and subkeys.
    Status DeleteKey(const std::string& key);

    // Values of the open key. A missing value reads as empty text and is no error.
    Status ReadString(const std::string& name, std::string& value) const;
    std::string ReadString(const std::string& name) const;
    bool ValueExists(const std::string& name) const;
    Status WriteString(const std::string& name, const std::string& value);
    Status DeleteValue(const std::string& name);
    Status GetValueNames(std::vector<std::string>& names) const;
    Status GetKeyNames(std::vector<std::string>& names) const;

  private:
    RootKey root_;
    bool open_ = false;
    std::string current_;
};

// The INI file in use: $VELMORA_REGISTRY, else ~/.config/velmora/registry.ini.
std::string RegistryFilePath();

// A registry file holding a line that reads as neither a comment, a section header nor a value (a
// header that lost its "]"): the line is kept as it is, and the values under such a header are not
// read. Found when the file is read; each file once in a process's life.
struct RegistryFileFinding {
    std::string file;
    int line = 0;  // from 1: the first such line
};
// The findings made since the last call, oldest first: a program shows them where its user looks
// (the workbench's message pane, the agent's log). Any thread.
std::vector<RegistryFileFinding> TakeRegistryFindings();
// "<file>: line N reads as neither a section nor a value; it is kept as it is".
std::string RegistryFindingText(const RegistryFileFinding& finding);

// The locale's short date format (LC_TIME d_fmt) as a Windows pattern: "%d/%m/%Y" -> "dd/MM/yyyy".
std::string LocaleShortDateFormat();

// Turns a strftime date format into a Windows pattern; pure, for tests.
std::string StrftimeToWindowsDate(const std::string& format);
