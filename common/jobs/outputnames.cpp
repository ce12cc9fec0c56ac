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

bool JobOutputIsParam2(const std::string& jobType) {
    return OneOf(jobType, {"SQL_SCRIPT", "DISKINIT", "DATABASE_OWNERS", "CREATE_DATABASE", "TABLESPACE",
                           "DBOPTIONS", "FILELIST", "SCHEMA", "CONFIGURATION", "DUMP_DATABASE",
                           "BACKUP_DATABASE", "DUMP_TRAN", "BACKUP_TRAN", "LOAD_DATABASE",
                           "RESTORE_DATABASE", "LOAD_TRAN", "RESTORE_TRAN", "EXPORT", "IMPORT"});
}

std::vector<std::string> SplitProgramLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

std::vector<std::string> JobInputFiles(const std::string& jobType, const std::string& param1,
                                       const std::string& param2) {
    if (jobType == "EXTERNAL_EXE") return SplitProgramLine(param2);
    if (jobType != "SQL_SCRIPT" || Trim(param1).empty()) return {};
    return {Trim(param1)};
}

Status CheckJobOutputName(const std::string& raw, const std::string& installDir,
                          const std::vector<std::string>& inputs) {
    const std::string name = Trim(raw);
    if (name.empty()) return Status::Ok();
    // The name ends a line of the job's client script ("spool <name>"): after a break, the rest would
    // be a line, a command, of its own.
    if (name.find_first_of("\r\n") != std::string::npos)
        return Status::Error(Refused(name, "holds a line break"));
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
