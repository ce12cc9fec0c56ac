// The log-scan jobs: a remote error or alert log fetched over FTP, scanned from the line after the
// one the job reported last for any of its words; the lines found are the job's report and make
// it end "Error". The fetched copy is a work file of the job (its id + ".log8"); no password goes
// into the trace.
// Threading: the pure functions any thread; ScanRemoteLog blocks its thread for the transfer.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "agent/scheduler/handoff.h"

// The line reported last: the last row of the job's stored report lines (the answer lines of the
// select, line 0 the header), taken whole; "" when there is none.
std::string LastReportedLine(const std::vector<std::string>& answerLines);
// Where the scan starts: after the first line that holds the last reported line as written or as
// the repository `kind` stored it; at line 0 when there is none or it is gone (a rotated log).
size_t ScanStart(const std::vector<std::string>& log, const std::string& last, const std::string& kind);
// The words of parameter 1, split at ";"; an empty word stays and never matches.
std::vector<std::string> ScanWords(const std::string& text);
// Every line from `start` holding a word (any case), once per word it holds.
std::vector<std::string> ScanLog(const std::vector<std::string>& log, size_t start,
                                 const std::vector<std::string>& words);
// The report file's text: nothing, or a line feed, the lines joined by line feeds and CR LF.
std::string ScanReportText(const std::vector<std::string>& found);

struct LogScanResult {
    std::string status = "Successful";
    std::string message;
    std::vector<std::string> trace;
};

// Fetches the log of `job` (host in `server`, login, password, host type, parameters) into `dir`,
// scans it after `last` and writes the report as the job id + ".out8".
// `stop` ends the transfer once set.
LogScanResult ScanRemoteLog(const CurrentJob& job, const std::string& dir, int port,
                            const std::string& last, const std::string& kind,
                            const std::atomic<bool>* stop = nullptr);
