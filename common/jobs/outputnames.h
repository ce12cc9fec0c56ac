// Which files a job may write: the job window checks a job's output name when it is saved and the
// agent again before the run, so neither lets a job overwrite the repositories, settings or work
// files that the install directory holds for the workbench and the agent. Pure functions over
// names (the install directory's path is compared as text, and as the filesystem resolves it).
// Any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

// The agent's record of the last run it dispatched per job; one of the install directory's own files.
inline constexpr const char* kDispatchedRunsFile = "qjruns9.dat";
// The lock the running agent holds on its install directory.
inline constexpr const char* kAgentLockFile = "velmoraagent.lock";
// The agent's log lines that no longer fit in its memory, oldest first.
inline constexpr const char* kAgentOldLogFile = "qjsold.log";
// The clients the agent's workers run, so a stop or the next start can end those left running.
inline constexpr const char* kAgentClientsFile = "qjclients9.dat";

// One of the install directory's own files, by its bare name: what the installer put in the folder
// itself (the uninstaller, the engine's second copy), the repositories and their record, the data
// sources, client locations, change and stop signals, the agent's lock, log, caches and work files,
// a job's work files (its id followed by a suffix with an 8).
bool IsInstallOwnFile(const std::string& name);

// The types whose parameter 2 names the file the run writes: the script types and the ten dump
// and load types. For the others parameter 2 is a threshold, a folder, a remote file or arguments.
bool JobOutputIsParam2(const std::string& jobType);

// The files a job of `jobType` feeds to its client, by its parameter 1: a SQL script job's script.
std::vector<std::string> JobInputFiles(const std::string& jobType, const std::string& param1);

// Refuses an output name (parameter 2, trimmed) that holds a dot-file or dot-folder step (".ssh/"),
// a ".." step, names a subfolder by a relative path ("bin/kvosql"), is one of the install
// directory's own files, is an absolute path into the install directory other than a bare file there
// or its Data folder (where the job window proposes output files), or is one of the job's own
// `inputs` (its script; relative names are in the install directory). Anything else, an absolute
// path elsewhere included, is the user's choice. The message says why, naming the file.
Status CheckJobOutputName(const std::string& name, const std::string& installDir,
                          const std::vector<std::string>& inputs = {});
