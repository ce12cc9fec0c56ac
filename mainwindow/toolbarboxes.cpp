#include "mainwindow/toolbarboxes.h"

#include "platform/text/strings.h"

StringList DataSourceBoxItems(const StringList& dataSources, const StringList& offeredKinds) {
    StringList items;
    items.SetSorted(true);
    for (int i = 0; i < dataSources.Count(); i += 12) {
        const std::string kind = Trim(dataSources.LineOrEmpty(i + 8));
        if (kind.empty() || offeredKinds.IndexOf(kind) < 0) continue;
        const std::string key = dataSources.LineOrEmpty(i + 1);
        items.Add(key.size() >= 4 ? key.substr(0, key.size() - 4) : std::string());
    }
    return items;
}

EnvironmentColours ColoursOfEnvironment(const std::string& envType) {
    constexpr std::uint32_t white = 0xFFFFFF;
    if (envType == "PROD") return {white, 0xFF0000};
    if (envType == "QA") return {0x000000, 0xFFFF00};
    if (envType == "DEV") return {white, 0x008000};
    if (envType == "DR") return {white, 0x800000};
    if (envType == "UAT") return {white, 0x00FFFF};
    return {white, 0x808000};
}
