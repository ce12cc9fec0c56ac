#include "platform/process/coredumps.h"

int main() {
    // The agent will hold logins: no core file may keep them.
    ForbidCoreDumps();
    return 0;
}
