// One registered data source as the shared list MDataSrc and the file dsns9.dat hold it: twelve
// lines, the key (the name followed by "_DSN") on the second. Pure functions over those lines.
#pragma once

#include <string>
#include <vector>

#include "platform/text/stringlist.h"

struct DataSourceEntry {
    std::string server;
    std::string key;  // name followed by "_DSN"
    std::string login;
    std::string password;       // in clear
    std::string envType;        // DEV, DR, PROD, QA, UAT or OTHER
    std::string autoConnect;    // "Y": connect without asking for the password
    std::string confirmAction;  // "Y": ask before executing
    std::string loginFlags;     // char 1 "L" named instance; char 2 "Y" trusted / as sysdba
    std::string serverGroup;    // SYBASE, SQLSERVER, ORACLE or REPSYBASE
    std::string version;        // as registered
    std::string host;
    std::string port;

    // The name shown in the toolbar: the key without its last four characters.
    std::string Name() const;
    // The twelve lines in their order.
    std::vector<std::string> Lines() const;
};

inline constexpr int kDataSourceEntryLines = 12;

// "prod1" -> "prod1_DSN".
std::string DataSourceKey(const std::string& name);
// The key without its last four characters ("_DSN").
std::string DataSourceNameOfKey(const std::string& key);

// The entry whose key is at line k (server from k-1, the rest from k+1..k+10; lines past the end
// read as empty).
DataSourceEntry ReadDataSourceEntry(const StringList& lines, int k);

// Every whole entry of a list laid out from line 0 in steps of twelve lines; a rest of fewer than
// twelve lines at the end is no entry. Lookups by name: common/session/datasourcelookup.h.
std::vector<DataSourceEntry> ReadDataSourceEntries(const StringList& lines);

void AppendDataSourceEntry(StringList& lines, const DataSourceEntry& entry);
