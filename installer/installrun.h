// The install run as free functions over plain data: the install folder and its files, the registry
// entries the workbench and the agent read, the repositories velmora.sdb and brisajob.sdb with their
// tables (made by the installed kvosql), and the menu and desktop entries. The wizard calls RunInstall;
// velmora-newrepo calls MakeRepository, so both make the same file. Each step reports its first failure and
// leaves what it made usable for a retry. Threading: the calling thread; the kvosql waits call the options'
// pump.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/kvo/kvorunner.h"
#include "installer/product.h"
#include "installer/repositoryserver.h"
#include "platform/text/status.h"

struct InstallRequest {
    ProductTable product;
    std::string sourceDir;   // where the product files are: the running installer's folder
    std::string installDir;  // absolute (ResolveInstallDirectory)
    std::string company;
    RepositoryChoice repository;
    std::string desktopDir;       // the desktop entry is made only when this folder exists
    std::string applicationsDir;  // $XDG_DATA_HOME/applications
    KvoRunOptions kvo;            // its pump and timeout; program and folder are set by the run
    std::function<void(int done, int total)> progress;
    // "Server" installs: the drivers and brisa.env's lines found at the wizard's start.
    InstallDrivers drivers;
    std::vector<std::string> clientLocations;
    // Title-panel captions, and messages that do not stop the run.
    std::function<void(const std::string&)> caption;
    std::function<void(const std::string&)> notify;
    // Runs one server batch; unset: RunRepositoryBatch on the calling thread.
    std::function<BatchOutcome(const std::string& connection, const std::vector<std::string>& lines)>
        runBatch;
};

// The desktop and menu folders of this user ($XDG_DESKTOP_DIR or ~/Desktop; $XDG_DATA_HOME or
// ~/.local/share, + "/applications").
std::string UserDesktopDir();
std::string UserApplicationsDir();

// The folder page's check. `exists` tells the caller to ask before going on; a folder others can
// write is refused, since the workbench would refuse to start from it.
Status CheckTargetFolder(const std::string& dir, bool& exists);

// The install folder (0700, with its parents) and its subfolders.
Status MakeInstallFolders(const InstallRequest& request);
// Copies every listed file from the source folder (programs 0700, other files 0600); a copy onto
// itself is skipped. The files not copied are named in one error.
Status CopyProductFiles(const InstallRequest& request);
// Path and Company under the product key, the uninstall entry and the App Paths entry.
Status WriteInstallRegistry(const InstallRequest& request);

// "~type~server~database~user~password~~~created": the repository's header record.
std::string RepositoryHeader(const RepositoryChoice& choice, const std::string& created);
// Makes `file` with `header` unless it exists, then each table it lacks, one kvosql run per table.
// The catalogue is read from the file before each create (ReadCatalogue): a damaged record, or
// another table with the wanted columns, fails the step and nothing is created, since the table may
// be held there. A table not in the catalogue after its run fails the step with the engine's answer,
// and a file made by this call is removed again, so a retry starts clean. A file made before gets
// its narrower columns widened (WidenRepositoryColumns), its rows kept; with `chosen` (the install's
// page chose the repository) its header names what `header` names (RenameRepository).
Status MakeRepository(const std::string& file, const std::string& header,
                      const std::vector<std::string>& tables, const KvoRunOptions& options,
                      bool chosen = false);
// The header of a repository made before takes fields 1 to 5 (type, server, database, user, password)
// of `header`; its other fields, its tables and rows stay. Nothing is written when they agree. The
// file's lock is waited for at most `lockWait`.
Status RenameRepository(const std::string& file, const std::string& header,
                        std::chrono::milliseconds lockWait = kvo::kLockWait);
// velmora.sdb in the install folder with the workbench's tables, by the installed kvosql.
Status CreateRepository(const InstallRequest& request);
// The job repository's header values: the repository server the page chose, else the file store
// ("BRISABASE"), whose jobs live in brisajob.sdb itself.
RepositoryChoice JobRepositoryChoice(const RepositoryChoice& chosen);
// brisajob.sdb in the install folder with the eight job tables, as velmora-newrepo makes it; its
// header names the job repository, which the job window hands to the agent.
Status CreateJobRepository(const InstallRequest& request);

// The Exec value of a desktop entry starting `program`: quoted and escaped as the entry format asks.
std::string DesktopExecValue(const std::string& program);
// `arguments`, when given, follow the program on the Exec line as they stand.
std::string DesktopEntryText(const std::string& name, const std::string& comment,
                             const std::string& program, const std::string& arguments = {});
// The program's entry on the desktop and in the menu folder, the uninstaller's in the menu folder
// (started with --ask: it has no terminal, so it asks in a box first and shows the outcome), and
// the installation's Start Menu record in the registry.
Status CreateProgramShortcuts(const InstallRequest& request);

// "Server" installs: the user data source, then the server's test statement. The error holds the
// test's lines; "BRISABASE" (the file repository) has no server and skips both.
Status RegisterAndTestServer(const InstallRequest& request);
// The product's table script on the repository server, batch by batch; a failing batch is notified
// and the next one runs.
void RunTableScript(const InstallRequest& request);

enum class InstallStep { None, Files, Registry, ServerTest, Repository, Shortcuts };
// Every step in order; stops at the first failure, which `failed` names.
Status RunInstall(const InstallRequest& request, InstallStep* failed = nullptr);
