// velmora-newrepo FILE [KIND]: makes the repository file of an install directory as the installer
// does: the empty file with its header (KIND "SYBASE" when absent; "BRISABASE" is the job repository
// with its larger index), then the tables it lacks (the workbench's for "SYBASE", the eight job
// tables for "BRISABASE"), each created by kvosql in a run of its own. An existing file is never
// replaced, so a run on an older repository adds the tables that came later and widens the columns
// that grew since (the host password's); a file made by this run whose tables fail is removed again.
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/kvo/repotables.h"
#include "installer/installrun.h"
#include "platform/text/datetime.h"

namespace {

bool ValidKind(const std::string& kind) {
    if (kind.empty()) return false;
    for (unsigned char c : kind) {
        if (c == '~' || c < 32) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: velmora-newrepo FILE [KIND]\n");
        return 2;
    }
    const std::string file = argv[1];
    const std::string kind = argc == 3 ? argv[2] : "SYBASE";
    // The header is a "~" separated record of one line.
    if (!ValidKind(kind)) {
        std::fprintf(stderr, "velmora-newrepo: invalid repository kind \"%s\"\n", kind.c_str());
        return 2;
    }
    // kvosql takes "repository,script" as its one argument.
    if ((kind == "SYBASE" || kind == "BRISABASE") &&
        std::filesystem::path(file).filename().string().find(',') != std::string::npos) {
        std::fprintf(stderr, "velmora-newrepo: the file name may not hold a comma: %s\n", file.c_str());
        return 2;
    }
    std::vector<std::string> tables;
    if (kind == "SYBASE") tables = RepositoryTableNames();
    if (kind == "BRISABASE") tables = JobRepositoryTableNames();
    RepositoryChoice choice;
    choice.type = kind;
    const Status made = MakeRepository(file, RepositoryHeader(choice, DateTimeToStr(Now())), tables, {});
    if (!made.ok()) {
        std::fprintf(stderr, "velmora-newrepo: %s\n", made.message().c_str());
        return 1;
    }
    return 0;
}
