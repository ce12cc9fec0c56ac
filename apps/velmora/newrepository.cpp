// velmora-newrepo FILE: writes an empty repository file for a new install directory, as the
// installer does before it creates the tables through kvosql. Refuses to replace an existing file.
#include <cstdio>

#include "platform/text/datetime.h"
#include "repository/recordfile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-newrepo FILE\n");
        return 2;
    }
    const Status s = kvo::CreateRepositoryFile(argv[1], "~SYBASE~~~~~~~" + DateTimeToStr(Now()));
    if (!s.ok()) {
        std::fprintf(stderr, "%s\n", s.message().c_str());
        return 1;
    }
    return 0;
}
