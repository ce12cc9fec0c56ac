#include <sys/stat.h>

#include "platform/process/coredumps.h"

int main() {
    // What the agent and its clients write holds passwords and data: ours alone.
    ::umask(077);
    // The agent will hold logins: no core file may keep them.
    ForbidCoreDumps();
    return 0;
}
