// The log-scan jobs: a remote error or alert log read over FTP as a stream from where the job's last
// scan stopped, for any of its words; the lines found are the job's report and make it end
// "Error". No copy of the log is kept; no password goes into the trace.
// Threading: the pure functions any thread; ScanRemoteLog blocks its thread for the transfer.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/scheduler/handoff.h"
#include "platform/text/status.h"

// The line reported last: the latest run's last of the job's stored report lines (the answer of
// StoredReportSql, line 0 the header), taken whole; "" when there is none.
std::string LastReportedLine(const std::vector<std::string>& answerLines);
// The words of parameter 1, split at ";"; an empty word stays and never matches.
std::vector<std::string> ScanWords(const std::string& text);
// The report file's text: nothing, or a line feed, the lines joined by line feeds and CR LF.
std::string ScanReportText(const std::vector<std::string>& found);

// Where a job's scan of its log stopped: the byte after the last whole line it read, and that line
// (its bytes without the line feed), which must stand there again for the next scan to go on from
// there: a log that is shorter, or holds another line there (rotated, rewritten), is read from its
// start. Kept in the job's own file beside the agent (ScanMarkPath), whatever the history keeps.
struct ScanMark {
    long long offset = 0;
    std::string lastLine;
};
std::string ScanMarkPath(const std::string& dir, const std::string& jobId);
// None when the file is missing or not a mark.
std::optional<ScanMark> ReadScanMark(const std::string& path);
Status WriteScanMark(const std::string& path, const ScanMark& mark);

// Reads a log as a stream of pieces from byte `from` and keeps the lines holding any of the words
// (any case), once per word each holds. A line counts once its line feed came: a line still being
// written is left for the next scan. `anchor`: the line that must come first (the mark's last
// line, read again from its start); another line there stops the reading (Feed answers false,
// AnchorMissed()). Without a mark, `lastReported` (a job's history from before marks were kept)
// drops what the lines up to the first that holds it, as written or as the repository `kind`
// stored it, found.
class LogScanner {
  public:
    LogScanner(std::vector<std::string> words, long long from, std::optional<std::string> anchor,
               std::string lastReported = "", std::string kind = "");
    bool Feed(std::string_view bytes);
    bool AnchorMissed() const { return anchorMissed_; }
    // The anchor has not come whole yet: the log ends inside it.
    bool AnchorPending() const { return anchor_.has_value(); }
    const std::vector<std::string>& Found() const { return found_; }
    // The mark after the last whole line read (the one read from while the anchor is pending).
    ScanMark Mark() const;

  private:
    void Line(const std::string& raw);

    std::vector<std::string> upperWords_;
    std::optional<std::string> anchor_;
    std::string lastReported_, kind_;
    bool anchorMissed_ = false;
    std::string pending_;
    ScanMark mark_;
    std::vector<std::string> found_;
};

struct LogScanResult {
    std::string status = "Successful";
    std::string message;
    std::vector<std::string> trace;
};

// Reads the log of `job` (host in `server`, login, password, host type, parameters) from the job's
// mark in `dir` on (from its start when the mark does not hold; after `last`, the line reported
// last, when the job has no mark yet), writes the report as the job id + ".out8", then the new mark.
// A failed step's message is its fixed text and the FTP client's reason (FtpFailureText), logged.
// `stop` ends the transfer once set.
LogScanResult ScanRemoteLog(const CurrentJob& job, const std::string& dir, int port,
                            const std::string& last, const std::string& kind,
                            const std::atomic<bool>* stop = nullptr);
