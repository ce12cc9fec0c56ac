// Whether the test program was built with sanitizers (the VELMORA_SANITIZE build option), for the few
// tests whose uninstrumented helper programs cannot load our instrumented libraries.
#pragma once

#include <string_view>

inline bool SanitizedBuild() { return std::string_view(VELMORA_SANITIZE) != ""; }
