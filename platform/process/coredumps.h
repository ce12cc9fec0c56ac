// Keeping passwords out of core dumps: a program that holds logins marks itself not dumpable, so a
// crash leaves no core file with them in clear, and other processes of the user cannot attach to
// it or read its memory. VELMORA_ALLOW_CORE_DUMPS=1 in the environment leaves it dumpable, for
// debugging.
//
// Threading: call once, early in main, before any password is read.
#pragma once

#include <string>

inline constexpr const char* kAllowCoreDumpsVariable = "VELMORA_ALLOW_CORE_DUMPS";

// Marks the process not dumpable unless the variable is "1". Returns what it did, for a trace line:
// empty when the process is not dumpable now, else why it stays dumpable.
std::string ForbidCoreDumps();
