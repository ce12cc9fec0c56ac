// kvosql: the repository engine program; the work is done by the repository library.
#include <string>
#include <vector>

#include "repository/program.h"

int main(int argc, char** argv) {
    return kvo::RunKvoSqlProgram(std::vector<std::string>(argv + 1, argv + argc));
}
