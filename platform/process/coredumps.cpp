#include "platform/process/coredumps.h"

#include <sys/prctl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string ForbidCoreDumps() {
    const char* allow = std::getenv(kAllowCoreDumpsVariable);
    if (allow && std::strcmp(allow, "1") == 0)
        return std::string(kAllowCoreDumpsVariable) + "=1: core dumps allowed";
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return std::string("core dumps could not be turned off: ") + std::strerror(errno);
    return {};
}
