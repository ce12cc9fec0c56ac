// What the toolbar's data-source box shows, as plain data: the data sources offered and the colours
// of an environment type. Pure.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/stringlist.h"

// The data-source names of the registered entries (twelve lines each) whose server kind, trimmed,
// is one of the offered kinds (case ignored): each key line without its "_DSN".
StringList DataSourceBoxItems(const StringList& dataSources, const StringList& offeredKinds);

struct EnvironmentColours {
    std::uint32_t background;  // 0xRRGGBB
    std::uint32_t text;        // also the tab bar's background and the hint colour
};
// The colours of an environment type (compared exactly): PROD red on white, QA yellow on black,
// DEV green, DR maroon, UAT aqua, anything else olive, each on white.
EnvironmentColours ColoursOfEnvironment(const std::string& envType);
