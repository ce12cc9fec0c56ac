// The callers' side of the repository engine's protocol, one runner for every program: write the
// script (last line "go") under a name of its own, start kvosql hidden, wait for it with a bound, and
// read its answer. Blocks the calling thread; a window passes a pump that keeps its event
// loop alive (QCoreApplication::processEvents), so nothing freezes while the engine works.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/kvo/kvovalues.h"
#include "common/kvo/recordfile.h"
#include "platform/text/status.h"

struct KvoRunOptions {
    // The engine program; Windows spellings ("bin\kvosql.exe", "kvosql.exe") are accepted.
    std::string program = "bin/kvosql";
    // The install directory, where the repository and the work files lie; empty: the current directory.
    std::string installDir;
    // The wait for the done file ends with an error after this long (a setting; 60 s by default, the
    // bound every taker of a repository's lock waits for it).
    std::chrono::milliseconds timeout{kvo::kLockWait};
    // How long to look for the done file after the engine has ended.
    std::chrono::milliseconds exitGrace{500};
    std::function<void()> pump;       // called every few milliseconds while waiting
    std::function<bool()> cancelled;  // true ends the wait and the engine
    // The message when the engine cannot be started (the installer words it its own way).
    std::string startFailure = "Velmora Client Not Found...";
};

struct KvoResult {
    bool found = false;              // the answer came whole (always so when the run returned ok)
    std::vector<std::string> lines;  // its lines as the engine wrote them, each whole
};

// The engine ends each batch's answer with its count line, "Rows Affected: n" (a count select's
// answer ends with the bare count instead, which is its row). A count line is told by that form of
// the whole line and its place, never by words inside a value: a select's rows stand between its
// header and it.
bool IsKvoCountLine(const std::string& line);
// A warning the engine gives beside a batch's answer ("-> warning: ..."), which refuses nothing: the
// index of the repository is short of room and could not grow.
bool IsKvoWarningLine(const std::string& line);
// An answer is whole when its last line is the count of its last batch: a count line, or the bare
// count of a count select.
bool KvoAnswerWhole(const std::vector<std::string>& lines);

// What an engine run adds to its script's name: the answer (".out"), the done file (".done"), the
// answer it could not save as such (".out9.err") and the trace (".trace9").
const std::vector<std::string>& KvoFileEndings();
// The name each of a run's files is written under before it is renamed into place: the file's name
// and ".part9". A run stopped midway leaves at most these, which the runner removes with the rest.
std::string KvoTempOf(const std::string& file);
inline constexpr const char* kKvoTempEnding = ".part9";
// Every file of a run on `script`: the script, its answer files and their temporary names.
std::vector<std::string> KvoRunFiles(const std::string& script);

// The name a run gives its work script: `scriptFile` with the process id and a call number before
// its extension ("qja9.sql" -> "qja9-4711-3.sql"), so that no other run, in this process or another
// on the same install directory, writes or reads the same files.
std::string UniqueWorkFile(const std::string& scriptFile);

// The script a file of an engine run was named after and the process that ran it: for
// "qja8-4711-3.sql.out" (the answer of UniqueWorkFile's "qja8-4711-3.sql") "qja8.sql" and 4711, the
// run's temporary names and its done, error and trace files alike. None for any other name.
std::optional<std::pair<std::string, long>> KvoRunOf(const std::string& name);

// Runs `statements` as one script against `dbFile` and returns once the done file exists, with the
// engine's answer in `answer`. The script is written under UniqueWorkFile(scriptFile); it, its answer
// and its done file are removed before the return, whatever the outcome. The failures are
// "Unable to SaveFile: <script>, Error: <reason>", "Velmora Client Not Found..." and "Error: ..." lines
// that carry what the output file holds; an answer missing or without its end (KvoAnswerWhole) is
// one of them, never an empty answer. Messages name `scriptFile`.
Status RunKvoSql(const std::string& dbFile, const std::string& scriptFile,
                 const std::vector<std::string>& statements, const KvoRunOptions& options,
                 KvoResult& answer);

// A statement of the value writer (KvoStatement): its refusal, with nothing run, where a value was
// refused; else the run above.
Status RunKvoSql(const std::string& dbFile, const std::string& scriptFile, const KvoStatement& statement,
                 const KvoRunOptions& options, KvoResult& answer);

// The main window's run: "velmora.sdb", "kvomain9.sql", the engine as "bin/kvosql"; `resultLines` is
// emptied first and then holds the non-blank output lines (MainOutputLines); `queryStatus` is 1 when
// one of the first five lines holds an error word.
Status RunMainKvoSql(const std::vector<std::string>& statements, std::vector<std::string>& resultLines,
                     int& queryStatus, KvoRunOptions options = {});

// The non-blank lines of an answer; `queryStatus` 1 when one of the first five holds an error word.
void MainOutputLines(const std::vector<std::string>& lines, std::vector<std::string>& resultLines,
                     int& queryStatus);

// Reads the output of a client run (script + ".out") into `resultLines` (MainOutputLines) and removes
// the done file, the script and the output file.
void ReadMainOutput(const std::string& scriptFile, const std::string& installDir,
                    std::vector<std::string>& resultLines, int& queryStatus);

// Filters the lines of an answer: framing "~" removed, heading underlines dropped, error words
// flagged.
void FilterKvoOutput(const std::vector<std::string>& lines, std::vector<std::string>& result,
                     bool& errorFlag);

// Reads an output file (script + ".out") of a client tool and filters it (FilterKvoOutput); then
// removes the script, done and output files. A missing output file gives no lines and no error.
void ScanKvoOutput(const std::string& scriptFile, const std::string& installDir,
                   std::vector<std::string>& lines, bool& errorFlag);

// The rows of a select's answer: the lines between line 0 (the header) and its closing count line
// (IsKvoCountLine, the last line). A value holding "Rows Affected" is still a row.
std::vector<std::string> KvoResultRows(const std::vector<std::string>& lines);
// An answer without its closing count line: the header and the rows of a select.
std::vector<std::string> KvoAnswerBody(const std::vector<std::string>& lines);
