// What a worker makes of its client's output file: the scan (every line trimmed and tested for the
// clients' error lines, frames, underlines and count lines dropped), the reduced error message, and
// the result lines of the report and monitoring jobs. Pure functions over plain data; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct WorkerJob;

struct WorkerScan {
    bool found = false;               // the output file could be read
    std::vector<std::string> kept;    // the data lines, in order
    std::vector<std::string> errors;  // every client error line, as trimmed
    // Each error with the lines of its message that say why, joined by blanks (ErrorMessages).
    std::vector<std::string> messages;
    // The line of the statement that failed first, where sqlplus shows it above its error (the line,
    // a "*" under where it failed, "ERROR at line N:", then the ORA- line); else empty.
    std::string failedStatement;
};

// The error lines of isql, osql and sqlplus at the head of a line: "Msg n, Level n, State n" (level 11
// and above), "ORA-", "SP2-", "DB-LIBRARY", "CT-LIBRARY". The bulk tools (bcp, exp, imp) are judged by
// their own verdict (ToolJudge).
bool IsWorkerErrorLine(const std::string& line);

// Scans lines read from the output file; `serverType` chooses the "~" frame (ASE and Replication
// Server frame every row). `dropHeadings`: a line that a dashes line underlines is a heading the run
// asked away, and goes too.
WorkerScan ScanWorkerLines(const std::vector<std::string>& raw, const std::string& serverType,
                           bool dropHeadings = false);
WorkerScan ScanWorkerOutput(const std::string& path, const std::string& serverType,
                            bool dropHeadings = false);

// A console the worker reads as output (bcp's) without the "Password: " prompt its first line
// starts with, the password having come on standard input.
std::vector<std::string> WithoutPasswordPrompt(std::vector<std::string> console);

// The job's message from an error line: the text after the last "]", its blanks turned into "_"
// (leading blanks dropped; a text without a blank gets a leading "_").
std::string ReduceErrorMessage(const std::string& line);
// What a client's error message (its lines joined by blanks, ErrorMessages) says went wrong: a server
// message's number and the text after its header, without the level, state, server and line it names
// ("Msg 8009: Error encountered by Backup Server."); any other message as it is.
std::string ErrorReason(const std::string& message);
// The job's message from a client's error message: ReduceErrorMessage of its ErrorReason.
std::string JobErrorMessage(const std::string& message);
// The job's message of a dump or load: JobErrorMessage of the first error, unless the Backup Server
// wrote why on a line of its own ("Backup Server: 4.141.2.40: [11] The 'open' call failed ... (No
// such file or directory)", its severity, the third number, 2 or more) among `lines`: then the
// server's number and that line, its blanks turned into "_".
std::string DumpLoadErrorMessage(const std::string& firstError, const std::vector<std::string>& lines);

namespace agentworker {
// The fields of a kept line: split at "~", each trimmed, the text after the last "~" included.
std::vector<std::string> RowFields(const std::string& line);
}  // namespace agentworker

// The result lines of one run, built line by line.
class ReportBuilder {
  public:
    explicit ReportBuilder(const WorkerJob& job);
    // One kept line (kill statements, ";" rows, the connection peak, report rows, or the line
    // itself). Throws std::runtime_error for a connection count that is no number. A kill pass
    // turns a listed session (number, login, host, start; Oracle's sid and serial#) into a kill
    // checked to still be that session (CheckedKillScript); other lines are refused.
    void AddLine(const std::string& line);
    // Every kept line of a run, in order.
    void AddLines(const std::vector<std::string>& lines);
    // The closing steps: a log line per refused kill line, new configuration lines only (each
    // logged), the header of a configuration or disk-init script dated `runDate`, HTML footer of a
    // report.
    void Finish(std::vector<std::string>& logLines, const std::string& runDate = "");
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    void AddConfigurationLine(const std::vector<std::string>& fields);

    const WorkerJob& job_;
    std::string format_;
    bool htmlHeader_ = false;
    bool advancedShown_ = false;
    std::vector<std::string> lines_;
    std::vector<std::string> refused_;
};

// The lines a generated script starts with: title + server, "-- ", "-- Run Date : " + date, then
// "use master" and "go" when `useMaster`, then "-- " when `closingDashes`.
std::vector<std::string> ScriptHeader(const std::string& title, const std::string& server,
                                      const std::string& runDate, bool useMaster, bool closingDashes,
                                      const std::string& runDateLabel = "-- Run Date : ");

// The configuration lines of `current` that differ from what the history knows, compared ignoring
// case, trimmed, as the history keeps them (their first 150 characters): a parameter's line
// ("name;value;") against the latest line of `earlier` (in run order) for the same parameter, so a
// setting changed back is new again; a line of no fields against every earlier line.
std::vector<std::string> NewConfigurationLines(const std::vector<std::string>& current,
                                               const std::vector<std::string>& earlier);
