#include "agent/scheduler/logscan.h"

#include "agent/scheduler/ftpjob.h"
#include "agent/scheduler/history.h"
#include "common/ftp/ftpclient.h"
#include "common/install/installfiles.h"
#include "common/jobs/reportlines.h"
#include "common/jobs/reposql.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

// A line as the history of `kind` keeps it: the literal of HistoryValue without its quotes.
std::string StoredForm(const std::string& kind, const std::string& line) {
    const std::string literal = HistoryValue(kind, line, 150);
    if (literal.size() < 2) return literal;
    const std::string quote(1, literal.front());
    return StringReplace(literal.substr(1, literal.size() - 2), quote + quote, quote, ReplaceAll);
}

}  // namespace

std::string LastReportedLine(const std::vector<std::string>& answerLines) {
    // A reported line is a client's output line: it may well read "(3 rows affected)".
    const std::vector<std::string> rows = StoredReportTexts(answerLines);
    return rows.empty() ? std::string() : rows.back();
}

std::vector<std::string> ScanWords(const std::string& text) {
    std::vector<std::string> words;
    size_t from = 0;
    for (size_t at; (at = text.find(';', from)) != std::string::npos; from = at + 1)
        words.push_back(text.substr(from, at - from));
    words.push_back(text.substr(from));
    return words;
}

std::string ScanReportText(const std::vector<std::string>& found) {
    if (found.empty()) return "";
    std::string text;
    for (const std::string& line : found) text += "\n" + line;
    return text + "\r\n";
}

std::string ScanMarkPath(const std::string& dir, const std::string& jobId) {
    return dir + "/" + jobId + kScanMarkEnding;
}

std::optional<ScanMark> ReadScanMark(const std::string& path) {
    std::string text;
    if (!FileExists(path) || !ReadFileText(path, text).ok()) return std::nullopt;
    // The offset in digits, a line feed, the line's bytes as they were.
    const size_t lf = text.find('\n');
    if (lf == 0 || lf == std::string::npos || lf > 18 ||
        text.find_first_not_of("0123456789") != lf)
        return std::nullopt;
    ScanMark mark{std::stoll(text.substr(0, lf)), text.substr(lf + 1)};
    if (mark.offset > 0 && static_cast<long long>(mark.lastLine.size()) >= mark.offset) return std::nullopt;
    return mark;
}

Status WriteScanMark(const std::string& path, const ScanMark& mark) {
    return WriteFileAtomic(path, std::to_string(mark.offset) + "\n" + mark.lastLine, 0600);
}

LogScanner::LogScanner(std::vector<std::string> words, long long from, std::optional<std::string> anchor,
                       std::string lastReported, std::string kind)
    : anchor_(std::move(anchor)), lastReported_(std::move(lastReported)), kind_(std::move(kind)) {
    for (const std::string& word : words)
        if (!word.empty()) upperWords_.push_back(UpperCase(word));
    mark_.offset = from;
}

ScanMark LogScanner::Mark() const {
    if (anchor_) return {mark_.offset + static_cast<long long>(anchor_->size()) + 1, *anchor_};
    return mark_;
}

bool LogScanner::Feed(std::string_view bytes) {
    if (anchorMissed_) return false;
    size_t start = 0;
    for (size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', start)) {
        pending_.append(bytes.substr(start, lf - start));
        mark_.offset += static_cast<long long>(pending_.size()) + 1;
        Line(pending_);
        mark_.lastLine = std::move(pending_);
        pending_.clear();
        start = lf + 1;
        if (anchorMissed_) return false;
    }
    pending_.append(bytes.substr(start));
    return true;
}

void LogScanner::Line(const std::string& raw) {
    if (anchor_) {
        anchorMissed_ = raw != *anchor_;
        anchor_.reset();
        return;
    }
    const std::string line = !raw.empty() && raw.back() == '\r' ? raw.substr(0, raw.size() - 1) : raw;
    if (!lastReported_.empty() &&
        (line.find(lastReported_) != std::string::npos || Trim(StoredForm(kind_, line)) == Trim(lastReported_))) {
        // What the history reported already ends here.
        found_.clear();
        lastReported_.clear();
        return;
    }
    const std::string upper = UpperCase(line);
    for (const std::string& word : upperWords_)
        if (upper.find(word) != std::string::npos) found_.push_back(line);
}

LogScanResult ScanRemoteLog(const CurrentJob& job, const std::string& dir, int port,
                            const std::string& last, const std::string& kind,
                            const std::atomic<bool>* stop) {
    LogScanResult r;
    const std::string slot = std::to_string(job.slot);
    const auto fail = [&r](const std::string& fixed, const Status& why) {
        r.status = "Error";
        r.message = FtpFailureText(fixed, why);
        r.trace.push_back(">>" + r.message);
        return r;
    };
    r.trace.push_back("LastLine : " + last);
    std::string remoteDir, file;
    SplitRemotePath(job.param2, UpperCase(job.hostType) == "WINDOWS", false, remoteDir, file);
    r.trace.push_back("EL" + slot + "-> " + remoteDir + "->" + file + "," + job.server + "," + job.login +
                      ",****");
    FtpClient ftp({}, stop);
    std::string host;
    SplitFtpHost(job.server, port, host, port);
    if (Status connected = ftp.Connect(host, port, job.login, job.password); !connected) {
        r.trace.push_back("unable to connect host: " + job.server);
        return fail("Unable_to_connect_host:" + job.server, connected);
    }
    r.trace.push_back("ftp" + slot + " connection successful -> " + job.server);
    if (!remoteDir.empty()) {
        if (Status changed = ftp.ChangeDir(remoteDir); !changed) {
            ftp.Quit();
            return fail("Error_changing_to_dir:" + remoteDir, changed);
        }
        r.trace.push_back("chaned dir to  -> " + remoteDir);
    }
    const std::string markPath = ScanMarkPath(dir, job.jobId);
    const std::optional<ScanMark> mark = ReadScanMark(markPath);
    const std::vector<std::string> words = ScanWords(job.param1);
    // From the mark's last line on, which must still stand there; else from the start.
    const bool resume = mark && mark->offset > 0;
    const long long from = resume ? mark->offset - static_cast<long long>(mark->lastLine.size()) - 1 : 0;
    LogScanner scanner(words, from, resume ? std::optional<std::string>(mark->lastLine) : std::nullopt,
                       mark ? "" : last, kind);
    bool pastEnd = false;
    Status read = ftp.Read(file, from, [&](std::string_view bytes) { return scanner.Feed(bytes); }, &pastEnd);
    if (resume && (scanner.AnchorMissed() || pastEnd || (read && scanner.AnchorPending()))) {
        r.trace.push_back("EL" + slot + "-> the log is not the one scanned last: read from its start");
        scanner = LogScanner(words, 0, std::nullopt);
        read = ftp.Read(file, 0, [&](std::string_view bytes) { return scanner.Feed(bytes); });
    } else if (resume) {
        r.trace.push_back("EL" + slot + "-> read from byte " + std::to_string(mark->offset));
    }
    ftp.Quit();
    if (!read) return fail((job.slot == 1 ? "Error_finding_file." : "Error_finding_file_") + file, read);
    const std::vector<std::string>& found = scanner.Found();
    if (!found.empty()) r.status = "Error";
    const std::string report = ScanReportText(found);
    if (Status saved = WriteFileAtomic(dir + "/" + job.jobId + ".out8", report, 0600); !saved) {
        r.status = "Error";
        r.message = "unable_to_save.." + job.jobId + ".out8";
        r.trace.push_back(">>" + saved.message());
        return r;
    }
    // Only a scan whose report is saved moves the mark on.
    if (Status marked = WriteScanMark(markPath, scanner.Mark()); !marked)
        r.trace.push_back(">>" + marked.message());
    r.trace.push_back("Error_Log :" + report);
    return r;
}
