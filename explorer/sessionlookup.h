// The roles of a login as the explorer reads them: the DBA role as a whole word.
//
// Threading: pure; any thread.
#pragma once

#include <string>

// True when the roles text holds "DBA" as a whole blank-separated word.
bool RoleHasDba(const std::string& roles);
