#include "explorer/sessionlookup.h"

#include <sstream>

#include "platform/text/strings.h"

std::optional<DataSourceEntry> FindRegisteredEntry(const StringList& dataSources, const std::string& name) {
    const std::string key = DataSourceKey(name);
    for (const DataSourceEntry& e : ReadDataSourceEntries(dataSources))
        if (SameText(e.key, key)) return e;
    return std::nullopt;
}

bool RoleHasDba(const std::string& roles) {
    std::istringstream words(UpperCase(roles));
    std::string word;
    while (words >> word)
        if (word == "DBA") return true;
    return false;
}
