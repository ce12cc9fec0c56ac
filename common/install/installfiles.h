// The files of the install directory that belong to the programs: the repositories and their
// record, settings, client configurations, histories, saved definitions, logs, the agent's own
// files and every work file a run makes. The one list every writer of a name chosen from outside
// checks (a job's output, a file fetched by FTP or by the editor), so none of them can replace a
// file the programs read. Only names: whether such a file is there is the caller's question.
//
// Threading: pure; any thread.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/text/status.h"

// The agent's record of the last run it dispatched per job; one of the install directory's own files.
inline constexpr const char* kDispatchedRunsFile = "qjruns9.dat";
// The lock every running workbench shares on its install directory.
inline constexpr const char* kWorkbenchLockFile = "velmora.lock";
// The lock the running agent holds on its install directory.
inline constexpr const char* kAgentLockFile = "velmoraagent.lock";
// The agent's log lines that no longer fit in its memory, oldest first.
inline constexpr const char* kAgentOldLogFile = "qjsold.log";
// The clients the agent's workers run, so a stop or the next start can end those left running.
inline constexpr const char* kAgentClientsFile = "qjclients9.dat";
// The folders the programs write beside the user's files in (SetWorkPlaceRecord), for the start sweep.
inline constexpr const char* kWorkPlacesFile = "workplaces.dat";

// What a job's id gets for the files the agent keeps of it besides those with an 8 in their ending: a
// log scan's resume mark ("11.scanmark"), and a load's session kill script ("11.kill") with its
// output ("11.kill.out").
inline constexpr const char* kScanMarkEnding = ".scanmark";
inline constexpr const char* kKillScriptEnding = ".kill";

// What a window's script name gets for the dump files an exp or imp run writes or reads through a
// work file of its own ("BackupLoad19.sql.dmp"): the first one so, a second and later one followed
// by its number ("BackupLoad19.sql.dmp1").
inline constexpr const char* kDumpWorkEnding = ".dmp";

// True when a bare file name has the form of one of the workbench's work files (of any run).
bool IsWorkFileName(const std::string& name);

// The work files a run may have made, for the exit clean-up to delete: the fixed names, the files
// of the window keys the run made ("SQL2" -> "SQL29", "SQL29.sql", "SQL291" ...), the password
// exports of the server groups, and each of them with a script's endings (".out", ".done" ...).
// Without `shared`, only the files of the keys: another workbench still running on the folder
// may be using the fixed names.
std::vector<std::string> RunWorkFileNames(const std::vector<std::string>& windowKeys, bool shared = true);

// Whether a bare name is a work file a run of `windowKeys` may have made: one of RunWorkFileNames,
// or a staged dump file of one of its keys (the key's script name, kDumpWorkEnding and no or any
// digits), whose number has no bound.
class RunWorkFiles {
  public:
    explicit RunWorkFiles(const std::vector<std::string>& windowKeys, bool shared = true);
    bool Holds(const std::string& name) const;

  private:
    std::set<std::string> names_;
    std::vector<std::string> dumpBases_;
};

// One of the install directory's own files, by its bare name (compared without regard to case):
// what the installer put in the folder itself (the uninstaller, the engine's second copy), the
// repositories and their record, the data sources, client locations and configurations (sql.ini,
// sql.ms, the FreeTDS server list), settings, histories and definitions of the windows, change and
// stop signals, the agent's lock, log, caches and work files, a job's files (its id followed by a
// suffix with an 8, kScanMarkEnding, kKillScriptEnding or that and ".out"), and the workbench's work
// files.
bool IsInstallOwnFile(const std::string& name);
// The same for a file named `name` put in `folder`: only the install directory itself holds the
// programs' files, so elsewhere (a DBA's folder, a staging folder, the data folder) any name is the
// user's. The folders are compared with links and "." and ".." steps resolved; empty is the current.
bool IsInstallOwnFile(const std::string& name, const std::string& folder, const std::string& installDir);

// A file the user is about to write at `path` (a name a window proposed from a table's, one the user
// typed): an error naming it where it is one of the install's own files in the install directory
// `installDir` (IsInstallOwnFile), so an export of a table "dbshrink" never replaces dbshrink.sql.
Status CheckNotInstallOwnFile(const std::string& path, const std::string& installDir);

// The run log a saved definition (an ETL mapping, a dump or load definition) keeps in the install
// directory: its name as a file name component (SafeFileComponent) followed by `ending` (".log").
// Refused, naming the definition, where that is one of the install's own files (IsInstallOwnFile):
// a mapping named "velmora" would replace the workbench's log, a definition named "qjs" the agent's.
Status DefinitionLogFile(const std::string& definition, const std::string& ending, std::string& file);

// A program's start on its install directory: removes what processes gone left behind, and notes this
// one's places from now on. A kill leaves an engine run's work files in the install directory (the
// script with the statements and passwords it carried, the answer with the rows it read: the names
// of RunKvoSql's runs of the programs' own scripts, of processes gone) and, beside the user's files,
// what a write or a client's run had not yet put in place (SweepWorkPlaces). Then every such place of
// this process is noted in kWorkPlacesFile. The paths removed, for the program's log.
std::vector<std::string> SweepAtStart(const std::string& installDir);
