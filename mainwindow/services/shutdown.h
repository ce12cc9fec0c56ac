// Shutdown clean-up: the two small files kept for the next start (velmora.rem with the message
// pane's height, KVOconnect.env with the last data source when the user asked for it) and the
// deletion of this run's work files. Only files the program makes are deleted: the known work-file
// names, the files named after a window key this run still holds (the kind, its number and "9"), the
// password exports of a server group, and the output, marker, error and trace files of these
// scripts; a user's file that merely looks like one ("SQL2019.sql", "nightly.log9") stays.
//
// Threading: any thread; the main window calls it on the user-interface thread at exit.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

inline constexpr const char* kPaneHeightFile = "velmora.rem";
inline constexpr const char* kLastDataSourceFile = "KVOconnect.env";

struct ShutdownInput {
    std::string installDir;
    int paneHeight = 0;
    std::string dataSourceText;  // CBDataSrc, untrimmed
    std::string rememberLast;    // "Y": keep the data source for the next start
    // The window keys this run still holds: a closed window's files went with it, and its key may be
    // another workbench's by now.
    std::vector<std::string> windowKeys;
    // Another workbench still runs on the folder: the fixed-name work files may be its own.
    bool othersRun = false;
};

struct ShutdownResult {
    std::vector<std::string> deleted;  // bare names, sorted
    // Messages of what could not be written or deleted; the shutdown goes on past each.
    std::vector<std::string> errors;
};

// Writes velmora.rem and (when asked) KVOconnect.env, then deletes the work files of the install
// directory. Every step runs whatever the earlier ones did. An empty install directory does nothing.
ShutdownResult RunShutdownCleanup(const ShutdownInput& input);

// A closed window's work files: those named after its key in the install directory, nothing shared.
// Done before its key is let go, so no other workbench that takes the key loses a file to it.
ShutdownResult DeleteWindowWorkFiles(const std::string& installDir, const std::string& key);
