// Registered data sources and roles as the explorer reads them: an entry found by its key line
// only (a password or host line that happens to read "name_DSN" is never taken for a key), and the
// DBA role as a whole word.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>

#include "common/session/datasourceentry.h"
#include "platform/text/stringlist.h"

// The entry whose key is the name followed by "_DSN" (without regard to case); none when missing.
std::optional<DataSourceEntry> FindRegisteredEntry(const StringList& dataSources, const std::string& name);

// True when the roles text holds "DBA" as a whole blank-separated word.
bool RoleHasDba(const std::string& roles);
