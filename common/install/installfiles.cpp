#include "common/install/installfiles.h"

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string_view>

#include "common/kvo/kvorunner.h"
#include "platform/files/files.h"
#include "platform/files/sharedfile.h"
#include "platform/text/strings.h"

namespace {

// Fixed names of the work files the workbench, its windows and the job front end write in the
// install directory. Output, marker, error and trace files of a script are recognised by their
// endings below. amd9.txt is not here: it carries a change the agent may not have read yet; nor are
// the data sources (dsn9.dat, dsns9.dat) and the repository record (repo9), which an agent started
// or running after the workbench closed works from.
const char* const kWorkFiles[] = {
    "kvomain9.sql", "kvodts9.sql",   "kvocfgd9.sql",    "kvomon9.sql",  "kvomig9.sql",
    "kvodbe9.sql",  "qja9.sql",      "doitnow9",
    "childinsert9", "childinsert91", "condparm9",       "help9.txt",    "report9.sql",
    "popup9",       "confval9",      "histfile9",       "wh9.qry",      "ftpparam9",
    "ftpftp9",      "sql9.run",     "openfile9",
    "BOL9",         "options9.new",  "options9.dat",    "wphost9.txt",  "x99",
    "xx9",          "xx99",          "xx999",           "xx9999",       "xxkey9",
    "xxx9",         "xxx99",         "xx9.sql",         "xxx9.sql",     "xxx99.sql",
    "cache9.txt",   "etl9.log",      "bnr9.schema.sql", "LISTxxx9.log", "env.out"};

// What a run adds to a script's name: its output, the done marker, the error file written when the
// output cannot be saved and the trace, and the temporary name each is written under.
std::vector<std::string> ScriptEndings() {
    std::vector<std::string> endings = KvoFileEndings();
    endings.emplace_back(kKvoTempEnding);
    return endings;
}

// A window's work files: its key (a kind and a number) followed by "9", "91" for a second list,
// and ".sql" for a script ("SQL29.sql", "Process391.sql", "Dashboard29"); a global view's client
// slots, its key followed by "9p" and the slot ("GlobView19p3.sql"); the ETL window's five
// client slots, its key followed by "90" to "94", bare (the slot's login with its password), or
// with ".sql", ".out" or ".sts"; a window's staged dump files ("BackupLoad19.sql.dmp",
// "BackupLoad19.sql.dmp1"); the password export of a server group ("SYBASE.pwd9",
// "SYBASETemp.pwd9"); the preparatory log of a backup definition (its name followed by ".log9").
const std::regex& WorkNamePattern() {
    static const std::regex pattern(
        "(DBExplore|SQL|Config|CfgDiff|HelpDB|Process|Schema|BackupLoad|FindColumn|GlobView|Migrate|"
        "SqlBuild|Table|SybDate|WHAdd|WHParameter|WHSelect|Ftp|DiffCmp|DataGraph|ETL|ERDiagram|"
        "Dashboard|BEdit|ShrinkDB|BrisaJobClient|Help|DBOption|DBAdmin|MDBAdmin|ODBAdmin|SRDBAdmin|"
        "ServerEntry|DataSource|Popup|DBECust|SqlCust|PMCust|ConfDlg|FtpDlg|FindDlg|ReplaceDlg|CondDlg)"
        "[0-9]+9(1?(\\.sql)?|\\.sql\\.dmp[0-9]*)"
        "|GlobView[0-9]+9p[0-9]+(\\.sql)?"
        "|ETL[0-9]+9[0-4](\\.(sql|out|sts))?"
        "|(SYBASE|SQLSERVER|ORACLE|REPSYBASE)(Temp)?\\.pwd9"
        "|.+\\.log9");
    return pattern;
}

bool IsBaseWorkFile(const std::string& name) {
    for (const char* w : kWorkFiles)
        if (name == w) return true;
    if (std::regex_match(name, WorkNamePattern())) return true;
    // A repository engine run's own copy of a work script: the process id and call number before
    // its extension ("kvomain9-4711-3.sql").
    static const std::regex run("(.+)-[0-9]+-[0-9]+(\\.[^.]+)?");
    std::smatch m;
    return std::regex_match(name, m, run) && IsBaseWorkFile(m[1].str() + m[2].str());
}

// The files the programs keep in the install directory from one run to the next, and the agent's.
const char* const kOwnFiles[] = {
    // What the installer put in the folder itself, the repositories, their record and the client
    // locations and configurations the clients are pointed at.
    "uninstall", "kvosql", "brisa.env", "velmora.sdb", "brisajob.sdb", "repo9", "velmora.env", "sql.ini",
    "sql.ms", "freetds.conf", "odbc.ini",
    // The workbench's settings, histories, definitions and logs.
    "dsn9.dat", "dsns9.dat", "KVOconnect.env", "velmora.rem", "velmora.log", "dbecust.dat", "sqlcust.dat",
    "qryworld.db", "sybhist.dat", "sqlhist.dat", "orahist.dat", "rephist.dat", "dlhist.dat", "bnr.log",
    "dbshrink.sql", "dbshrink.log", "ff.db", "smap.db", "cmap.db", "cond.db", "tfmap.db", "lkp.db",
    "pmcust.dat", "pmcust1.dat", "spmcust.dat", "opmcust.dat", "mpmcust.dat", "refrate.txt", "erd.txt",
    "erdshow.txt", "ftphosts.dat", "findrec.dat", "replfind.dat", "replrepl.dat",
    // The job front end's and the agent's signals, journals, logs, lock and caches.
    "amd9.txt", "qjakill", "qjs.log", "proc.txt", "sched.txt", "hist8.in", "hosts8.log", "active8.log",
    "sch8.log", "noti8.log", "dsns8.log", kAgentLockFile, kDispatchedRunsFile, kAgentOldLogFile,
    kAgentClientsFile, kWorkbenchLockFile, kWorkPlacesFile};

// Scripts the engine is given that are not among the work files above: the agent's, the job
// store's, the client entry's address copy and the installer's.
const char* const kEngineScripts[] = {"qja8.sql", "qja8.sql.bnr", "kvoent9.sql", "brisain.sql"};

// Whether an engine run's copy of `untagged` (its name without the run's tag) is one the start sweep
// may take: only a work script; a repository, a log or a list with a date in its name is a DBA's.
bool IsEngineRunScript(const std::string& untagged) {
    for (const char* script : kEngineScripts)
        if (untagged == script) return true;
    return IsWorkFileName(untagged);
}

}  // namespace

std::vector<std::string> RunWorkFileNames(const std::vector<std::string>& windowKeys, bool shared) {
    std::vector<std::string> bases;
    if (shared) {
        bases.assign(std::begin(kWorkFiles), std::end(kWorkFiles));
        for (const char* group : {"SYBASE", "SQLSERVER", "ORACLE", "REPSYBASE"}) {
            bases.push_back(std::string(group) + ".pwd9");
            bases.push_back(std::string(group) + "Temp.pwd9");
        }
    }
    for (const std::string& key : windowKeys) {
        if (key.empty()) continue;
        for (const char* tail : {"9", "91", "9.sql", "91.sql"}) bases.push_back(key + tail);
        // The ETL window's client slots.
        if (key.compare(0, 3, "ETL") != 0) continue;
        for (char slot = '0'; slot <= '4'; ++slot) {
            for (const char* ext : {"", ".sql", ".out", ".sts"}) bases.push_back(key + "9" + slot + ext);
        }
    }
    std::vector<std::string> names;
    for (const std::string& base : bases) {
        const std::vector<std::string> files = KvoRunFiles(base);
        names.insert(names.end(), files.begin(), files.end());
    }
    return names;
}

RunWorkFiles::RunWorkFiles(const std::vector<std::string>& windowKeys, bool shared) {
    for (const std::string& name : RunWorkFileNames(windowKeys, shared)) names_.insert(name);
    for (const std::string& key : windowKeys)
        if (!key.empty()) dumpBases_.push_back(key + "9.sql" + kDumpWorkEnding);
}

bool RunWorkFiles::Holds(const std::string& name) const {
    if (names_.count(name)) return true;
    for (const std::string& base : dumpBases_) {
        if (name.compare(0, base.size(), base) != 0) continue;
        if (name.find_first_not_of("0123456789", base.size()) == std::string::npos) return true;
    }
    return false;
}

bool IsWorkFileName(const std::string& name) {
    if (IsBaseWorkFile(name)) return true;
    static const std::vector<std::string> endings = ScriptEndings();
    for (const std::string& e : endings) {
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
            return IsWorkFileName(name.substr(0, name.size() - e.size()));
    }
    return false;
}

bool IsInstallOwnFile(const std::string& name) {
    for (const char* own : kOwnFiles)
        if (SameText(name, own)) return true;
    // The lock its writers keep beside a file of the programs (the histories, the definitions, the
    // job repository): one replaced would let two writers in at once.
    const std::string_view lock = kSharedLockEnding;
    if (name.size() > lock.size() && SameText(name.substr(name.size() - lock.size()), std::string(lock)))
        return IsInstallOwnFile(name.substr(0, name.size() - lock.size()));
    // The engine runs' own copies of the agent's and the job window's work scripts,
    // "qja8-<pid>-<n>.sql" and the like, included.
    for (const char* work : {"qja8.sql", "qja9.sql", "qja8-", "qja9-"})
        if (name.rfind(work, 0) == 0) return true;
    if (IsWorkFileName(name)) return true;
    const size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0) return false;
    // A job's file: its id and a suffix with an 8, or one of the suffixes without.
    if (name.substr(0, dot).find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string suffix = name.substr(dot);
    const std::string kill = kKillScriptEnding;
    return suffix.find('8') != std::string::npos || SameText(suffix, kScanMarkEnding) ||
           SameText(suffix, kill) || SameText(suffix, kill + ".out");
}

bool IsInstallOwnFile(const std::string& name, const std::string& folder, const std::string& installDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path here = fs::weakly_canonical(fs::absolute(folder.empty() ? "." : folder, ec), ec);
    const fs::path install = fs::weakly_canonical(fs::absolute(installDir.empty() ? "." : installDir, ec), ec);
    auto bare = [](fs::path p) { return p.filename().empty() && p.has_relative_path() ? p.parent_path() : p; };
    return bare(here) == bare(install) && IsInstallOwnFile(name);
}

Status CheckNotInstallOwnFile(const std::string& path, const std::string& installDir) {
    const std::filesystem::path p(path);
    if (!IsInstallOwnFile(p.filename().string(), p.parent_path().string(), installDir)) return Status::Ok();
    return Status::Error(p.filename().string() + " is one of the program's own files in its folder.");
}

Status DefinitionLogFile(const std::string& definition, const std::string& ending, std::string& file) {
    file.clear();
    const std::string component = SafeFileComponent(definition);
    if (component.empty()) return Status::Error("\"" + definition + "\" can name no log file.");
    if (IsInstallOwnFile(component + ending))
        return Status::Error("The definition \"" + definition + "\" would write its log as " + component +
                             ending + ", one of the program's own files: give it another name.");
    file = component + ending;
    return Status::Ok();
}

std::vector<std::string> SweepAtStart(const std::string& installDir) {
    std::vector<std::string> removed;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(installDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::optional<std::pair<std::string, long>> run = KvoRunOf(name);
        // Only the programs' own work scripts: a user's "budget-2019-12.xls" is no run, nor is a dated
        // copy of a repository, a log or a list ("velmora-2019-12.sdb").
        if (!run || !IsEngineRunScript(run->first) || run->second <= 0) continue;
        if (::kill(static_cast<pid_t>(run->second), 0) == 0 || errno != ESRCH) continue;
        std::error_code removeEc;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(it->path(), removeEc)) &&
            std::filesystem::remove(it->path(), removeEc))
            removed.push_back(it->path().string());
    }
    const std::string record = installDir + "/" + kWorkPlacesFile;
    SweepWorkPlaces(record, &removed);
    SetWorkPlaceRecord(record);
    return removed;
}
