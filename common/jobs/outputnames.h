// Which files a job may write: the job window checks a job's output name when it is saved and the
// agent again before the run, so neither lets a job overwrite the repositories, settings or work
// files that the install directory holds for the workbench and the agent. Pure functions over
// names (the install directory's path is compared as text, and as the filesystem resolves it).
// Any thread.
#pragma once

#include <string>
#include <vector>

#include "common/install/installfiles.h"
#include "platform/text/status.h"

// One of the install directory's own files (IsInstallOwnFile) and the agent's file names are in
// common/install.

// The types whose parameter 2 names the file the run writes: the script types and the ten dump
// and load types. For the others parameter 2 is a threshold, a folder, a remote file or arguments.
bool JobOutputIsParam2(const std::string& jobType);

// An external program's line split at blanks, double quotes keeping a blank (no shell).
std::vector<std::string> SplitProgramLine(const std::string& line);

// The files a job of `jobType` may feed to what it runs, by its parameters: a SQL script job's
// script (parameter 1); every argument of an external program's command line (parameter 2), which
// names a file the program reads where a file of that name exists (an interpreter's script).
// Relative names are in the install directory, the programs' current directory.
std::vector<std::string> JobInputFiles(const std::string& jobType, const std::string& param1,
                                       const std::string& param2 = "");

// Refuses an output name (parameter 2, trimmed) that holds a line break, a dot-file or dot-folder
// step (".ssh/") or a ".." step, names a subfolder by a relative path ("bin/kvosql"), is one of the
// install directory's own files, is an absolute path into the install directory other than a bare
// file there or its Data folder (where the job window proposes output files), or is one of the job's own
// `inputs` (its script; relative names are in the install directory). Anything else, an absolute
// path elsewhere included, is the user's choice. The message says why, naming the file.
Status CheckJobOutputName(const std::string& name, const std::string& installDir,
                          const std::vector<std::string>& inputs = {});
