// kvosql: the repository engine program; the work is done by the repository library.
#include <string>
#include <vector>

#include "platform/process/coredumps.h"
#include "repository/program.h"

int main(int argc, char** argv) {
    // The repositories hold logins and passwords in clear: no core file may keep them.
    ForbidCoreDumps();
    return kvo::RunKvoSqlProgram(std::vector<std::string>(argv + 1, argv + argc));
}
