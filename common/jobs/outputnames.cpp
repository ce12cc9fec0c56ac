#include "common/jobs/outputnames.h"

#include <filesystem>

#include "platform/text/strings.h"

namespace fs = std::filesystem;

namespace {

bool OneOf(const std::string& word, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (word == w) return true;
    return false;
}

// `path` lexically below `dir` (both absolute and normal): the rest, else nothing.
bool Below(const fs::path& path, const fs::path& dir, fs::path& rest) {
    const fs::path relative = path.lexically_relative(dir);
    if (relative.empty() || *relative.begin() == "..") return false;
    rest = relative;
    return true;
}

fs::path InInstall(const std::string& name, const std::string& installDir) {
    const fs::path path(name);
    return (path.is_absolute() || installDir.empty() ? path : fs::path(installDir) / path).lexically_normal();
}

// The same file by its names, or as the filesystem resolves them (a link, a second name).
bool SameFile(const std::string& a, const std::string& b, const std::string& installDir) {
    if (a.empty() || b.empty()) return false;
    const fs::path first = InInstall(a, installDir), second = InInstall(b, installDir);
    if (first == second) return true;
    std::error_code ec;
    if (fs::equivalent(first, second, ec) && !ec) return true;
    const fs::path realFirst = fs::weakly_canonical(first, ec);
    if (ec) return false;
    const fs::path realSecond = fs::weakly_canonical(second, ec);
    return !ec && realFirst == realSecond;
}

std::string Refused(const std::string& name, const std::string& why) {
    return "The output file " + name + " " + why + ": choose another name";
}

}  // namespace

bool IsInstallOwnFile(const std::string& name) {
    if (OneOf(name, {"uninstall",   "kvosql",            "brisa.env",    "repo9",       "dsn9.dat",          "dsns9.dat",    "amd9.txt",    "qjakill",
                     "qjs.log",     kAgentLockFile,       "brisajob.sdb", "velmora.sdb", "velmora.env",
                     "Velmora.env", "sql.ini",           "sql.ms",       "proc.txt",    "sched.txt",
                     "qja9.sql",    "hosts8.log",        "active8.log",  "sch8.log",    "noti8.log",
                     "dsns8.log",   kDispatchedRunsFile, kAgentOldLogFile, kAgentClientsFile}))
        return true;
    // The engine runs' own copies of the work scripts, "qja8-<pid>-<n>.sql" and the like, included.
    for (const char* work : {"qja8.sql", "qja9.sql", "qja8-", "qja9-"})
        if (name.rfind(work, 0) == 0) return true;
    const size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0) return false;
    // A job's work file: its id and a suffix with an 8.
    return name.substr(0, dot).find_first_not_of("0123456789") == std::string::npos &&
           name.find('8', dot) != std::string::npos;
}

bool JobOutputIsParam2(const std::string& jobType) {
    return OneOf(jobType, {"SQL_SCRIPT", "DISKINIT", "DATABASE_OWNERS", "CREATE_DATABASE", "TABLESPACE",
                           "DBOPTIONS", "FILELIST", "SCHEMA", "CONFIGURATION", "DUMP_DATABASE",
                           "BACKUP_DATABASE", "DUMP_TRAN", "BACKUP_TRAN", "LOAD_DATABASE",
                           "RESTORE_DATABASE", "LOAD_TRAN", "RESTORE_TRAN", "EXPORT", "IMPORT"});
}

std::vector<std::string> JobInputFiles(const std::string& jobType, const std::string& param1) {
    if (jobType != "SQL_SCRIPT" || Trim(param1).empty()) return {};
    return {Trim(param1)};
}

Status CheckJobOutputName(const std::string& raw, const std::string& installDir,
                          const std::vector<std::string>& inputs) {
    const std::string name = Trim(raw);
    if (name.empty()) return Status::Ok();
    const fs::path path(name);
    for (const fs::path& step : path) {
        if (step == "..") return Status::Error(Refused(name, "steps out of its folder with \"..\""));
        // Dot-folders hold what logins and desktops start (.ssh, .config/autostart, .bashrc).
        const std::string text = step.string();
        if (text.size() > 1 && text[0] == '.') return Status::Error(Refused(name, "is a hidden file"));
    }
    for (const std::string& input : inputs)
        if (SameFile(name, Trim(input), installDir))
            return Status::Error(Refused(name, "is the job's own input"));
    std::string inInstall = name;
    if (path.is_absolute()) {
        if (installDir.empty()) return Status::Ok();
        fs::path rest;
        const fs::path install = fs::path(installDir).lexically_normal();
        std::error_code ec;
        const fs::path realInstall = fs::weakly_canonical(install, ec);
        const fs::path realPath = fs::weakly_canonical(path, ec);
        if (!Below(path.lexically_normal(), install, rest) && (ec || !Below(realPath, realInstall, rest)))
            return Status::Ok();
        inInstall = rest.string();
        // The folder the job window proposes output files in.
        if (*rest.begin() == "Data" && rest.has_parent_path()) return Status::Ok();
    }
    if (inInstall.find('/') != std::string::npos)
        return Status::Error(Refused(name, "lies in a folder of the install directory"));
    if (IsInstallOwnFile(inInstall))
        return Status::Error(Refused(name, "is one of Velmora's own files in the install directory"));
    return Status::Ok();
}
