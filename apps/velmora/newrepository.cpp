// velmora-newrepo FILE [KIND]: makes the repository file of an install directory as the installer
// does: the empty file with its header (KIND "SYBASE" when absent; "BRISABASE" is the job repository
// with its larger index), then the tables it lacks (the workbench's for "SYBASE", the eight job
// tables for "BRISABASE"), each created by kvosql in a run of its own. An existing file is never
// replaced, so a run on an older repository adds the tables that came later; a file made by this run
// whose tables fail is removed again.
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/kvo/kvorunner.h"
#include "common/kvo/repotables.h"
#include "platform/files/files.h"
#include "platform/text/datetime.h"
#include "repository/recordfile.h"

namespace {

constexpr const char* kScript = "brisain.sql";

// Creates `table` unless the repository has it; the error carries the engine's answer.
Status CreateTable(const std::string& dbName, const std::string& table, const KvoRunOptions& options) {
    Status run = RunKvoSql(dbName, kScript, RepositoryTableScript(table), options);
    if (!run.ok()) return run;
    const KvoResult answer = ReadKvoSqlResult(kScript, options.installDir);
    if (!answer.found) return Status::Error("kvosql left no answer for table " + table);
    for (const std::string& line : answer.lines) {
        if (line == "Rows Affected: 1" || line.rfind("table already exists ", 0) == 0) return Status::Ok();
    }
    std::string said;
    for (const std::string& line : answer.lines) said += (said.empty() ? "" : " | ") + line;
    return Status::Error("kvosql could not create table " + table + ": " + said);
}

Status CreateTables(const std::string& file, const std::vector<std::string>& tables) {
    const std::filesystem::path path(file);
    KvoRunOptions options;
    options.installDir = path.parent_path().string();
    const std::string dbName = path.filename().string();
    Status made = Status::Ok();
    for (const std::string& table : tables) {
        made = CreateTable(dbName, table, options);
        if (!made.ok()) break;
    }
    const std::string script = (options.installDir.empty() ? "" : options.installDir + "/") + kScript;
    for (const char* suffix : {"", ".out", ".done"}) DeleteFileIfExists(script + suffix);
    return made;
}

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
    const bool created = !std::filesystem::exists(file);
    if (created) {
        const Status s = kvo::CreateRepositoryFile(file, "~" + kind + "~~~~~~~" + DateTimeToStr(Now()));
        if (!s.ok()) {
            std::fprintf(stderr, "velmora-newrepo: %s\n", s.message().c_str());
            return 1;
        }
    }
    if (kind != "SYBASE" && kind != "BRISABASE") return 0;
    const Status tables =
        CreateTables(file, kind == "BRISABASE" ? JobRepositoryTableNames() : RepositoryTableNames());
    if (!tables.ok()) {
        std::fprintf(stderr, "velmora-newrepo: %s\n", tables.message().c_str());
        if (created) DeleteFileIfExists(file);
        return 1;
    }
    return 0;
}
