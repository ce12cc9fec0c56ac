#include "common/session/datasourcelookup.h"

#include "platform/text/strings.h"

DataSourceLookup LookupDataSource(const StringList& dataSrc, const std::string& name) {
    DataSourceLookup found;
    const std::string trimmed = Trim(name);
    if (trimmed.empty()) return found;
    const std::string key = DataSourceKey(trimmed);
    const std::vector<DataSourceEntry> entries = ReadDataSourceEntries(dataSrc);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!SameText(entries[i].key, key)) continue;
        found.entry = entries[i];
        found.keyLine = static_cast<int>(i) * kDataSourceEntryLines + 1;
        found.status = found.entry.autoConnect == "Y" ? DataSourceLookupStatus::Ok
                                                      : DataSourceLookupStatus::NoAutoConnect;
        break;
    }
    return found;
}

RegisteredServerLookup FindRegisteredServer(const StringList& dataSrc, const std::string& name) {
    const DataSourceLookup found = LookupDataSource(dataSrc, name);
    RegisteredServerLookup out{found.status, found.entry, {}};
    if (found.status == DataSourceLookupStatus::NotFound)
        out.message = "Invalid server " + name;
    else if (found.status == DataSourceLookupStatus::NoAutoConnect)
        out.message = "You Must Register DataSource with AutoConnect Mode";
    return out;
}

std::vector<std::string> ListRegisteredNames(const StringList& dataSrc, const std::string& group,
                                             const RegisteredNameOptions& options) {
    std::vector<std::string> names;
    for (const DataSourceEntry& e : ReadDataSourceEntries(dataSrc)) {
        const std::string entryGroup = Trim(e.serverGroup);
        if (entryGroup.empty() || entryGroup != group) continue;
        if (!options.leaveOutKey.empty() && SameText(e.key, options.leaveOutKey)) continue;
        const std::string name = e.Name();
        if (name.empty()) continue;
        bool listed = false;
        for (const std::string& n : names) listed = listed || SameText(n, name);
        if (!listed) names.push_back(name);
    }
    return names;
}
