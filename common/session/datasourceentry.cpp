#include "common/session/datasourceentry.h"

#include "platform/text/strings.h"

std::string DataSourceEntry::Name() const { return DataSourceNameOfKey(key); }

std::vector<std::string> DataSourceEntry::Lines() const {
    return {server,        key,        login,       password, envType, autoConnect,
            confirmAction, loginFlags, serverGroup, version,  host,    port};
}

std::string DataSourceKey(const std::string& name) { return name + "_DSN"; }

std::string DataSourceNameOfKey(const std::string& key) {
    return key.size() >= 4 ? key.substr(0, key.size() - 4) : std::string();
}

DataSourceEntry ReadDataSourceEntry(const StringList& lines, int k) {
    DataSourceEntry e;
    e.server = lines.LineOrEmpty(k - 1);
    e.key = lines.LineOrEmpty(k);
    e.login = lines.LineOrEmpty(k + 1);
    e.password = lines.LineOrEmpty(k + 2);
    e.envType = lines.LineOrEmpty(k + 3);
    e.autoConnect = lines.LineOrEmpty(k + 4);
    e.confirmAction = lines.LineOrEmpty(k + 5);
    e.loginFlags = lines.LineOrEmpty(k + 6);
    e.serverGroup = lines.LineOrEmpty(k + 7);
    e.version = lines.LineOrEmpty(k + 8);
    e.host = lines.LineOrEmpty(k + 9);
    e.port = lines.LineOrEmpty(k + 10);
    return e;
}

std::vector<DataSourceEntry> ReadDataSourceEntries(const StringList& lines) {
    std::vector<DataSourceEntry> entries;
    for (int i = 0; i + kDataSourceEntryLines <= lines.Count(); i += kDataSourceEntryLines) {
        entries.push_back(ReadDataSourceEntry(lines, i + 1));
    }
    return entries;
}

void AppendDataSourceEntry(StringList& lines, const DataSourceEntry& entry) {
    for (auto& line : entry.Lines()) lines.Add(line);
}
