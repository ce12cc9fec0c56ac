// The callers' side of the repository engine's protocol, one runner for every program: write the
// script (last line "go"), remove a stale done and output file, start kvosql hidden, wait for it with a
// bound, and read its answer. Blocks the calling thread; a window passes a pump that keeps its event
// loop alive (QCoreApplication::processEvents), so nothing freezes while the engine works.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/status.h"

struct KvoRunOptions {
    // The engine program; Windows spellings ("bin\kvosql.exe", "kvosql.exe") are accepted.
    std::string program = "bin/kvosql";
    // The install directory, where the repository and the work files lie; empty: the current directory.
    std::string installDir;
    // The wait for the done file ends with an error after this long (a setting; 60 s by default).
    std::chrono::milliseconds timeout{60000};
    // How long to look for the done file after the engine has ended.
    std::chrono::milliseconds exitGrace{500};
    std::function<void()> pump;       // called every few milliseconds while waiting
    std::function<bool()> cancelled;  // true ends the wait and the engine
    // The message when the engine cannot be started (the installer words it its own way).
    std::string startFailure = "Velmora Client Not Found...";
};

// Runs `statements` as one script `scriptFile` against `dbFile` and returns once the done file exists.
// The failures are "Unable to SaveFile: <script>, Error: <reason>", "Velmora Client Not Found..." and
// "Error: ..." lines that carry what the output file holds.
Status RunKvoSql(const std::string& dbFile, const std::string& scriptFile,
                 const std::vector<std::string>& statements, const KvoRunOptions& options = {});

// The main window's run: "velmora.sdb", "kvomain9.sql", the engine as "bin/kvosql"; `resultLines` is
// emptied first and then holds the non-blank output lines (ReadMainOutput); `queryStatus` is 1 when one
// of the first five lines holds an error word.
Status RunMainKvoSql(const std::vector<std::string>& statements, std::vector<std::string>& resultLines,
                     int& queryStatus, KvoRunOptions options = {});

// Reads the output of a main-window run (script + ".out") into `resultLines` and removes the done file,
// the script and the output file.
void ReadMainOutput(const std::string& scriptFile, const std::string& installDir,
                    std::vector<std::string>& resultLines, int& queryStatus);

// Reads and filters an output file (script + ".out") of the engine or of a client tool: framing "~"
// removed, heading underlines dropped, error words flagged; then removes the script, done and output
// files. A missing output file gives no lines and no error.
void ScanKvoOutput(const std::string& scriptFile, const std::string& installDir,
                   std::vector<std::string>& lines, bool& errorFlag);

struct KvoResultOptions {
    // Removes the done file once the answer is read (the agent's form); the answer file stays, the
    // next run removes it.
    bool deleteDone = false;
};
struct KvoResult {
    bool found = false;              // the answer file was there and read; an empty answer is found
    std::vector<std::string> lines;  // its lines as the engine wrote them, each whole
};

// The answer of the last run of `scriptFile` (script + ".out" in `installDir`), for callers that read
// it apart from the run. It does not wait: RunKvoSql has waited for the done file.
KvoResult ReadKvoSqlResult(const std::string& scriptFile, const std::string& installDir,
                           const KvoResultOptions& options = {});

// The rows of a select's answer: every line but line 0 (the header) and the count lines, which begin
// "Rows Affected:". A value holding "Rows" is still a row.
std::vector<std::string> KvoResultRows(const std::vector<std::string>& lines);
