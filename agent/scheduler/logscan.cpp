#include "agent/scheduler/logscan.h"

#include "agent/scheduler/ftpjob.h"
#include "agent/scheduler/history.h"
#include "common/ftp/ftpclient.h"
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
    const std::vector<std::string> rows = DataLines(answerLines);
    return rows.empty() ? std::string() : rows.back();
}

size_t ScanStart(const std::vector<std::string>& log, const std::string& last, const std::string& kind) {
    if (last.empty()) return 0;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].find(last) != std::string::npos || Trim(StoredForm(kind, log[i])) == Trim(last))
            return i + 1;
    return 0;
}

std::vector<std::string> ScanWords(const std::string& text) {
    std::vector<std::string> words;
    size_t from = 0;
    for (size_t at; (at = text.find(';', from)) != std::string::npos; from = at + 1)
        words.push_back(text.substr(from, at - from));
    words.push_back(text.substr(from));
    return words;
}

std::vector<std::string> ScanLog(const std::vector<std::string>& log, size_t start,
                                 const std::vector<std::string>& words) {
    std::vector<std::string> found;
    for (size_t i = start; i < log.size(); ++i) {
        const std::string upper = UpperCase(log[i]);
        for (const std::string& word : words)
            if (!word.empty() && upper.find(UpperCase(word)) != std::string::npos) found.push_back(log[i]);
    }
    return found;
}

std::string ScanReportText(const std::vector<std::string>& found) {
    if (found.empty()) return "";
    std::string text;
    for (const std::string& line : found) text += "\n" + line;
    return text + "\r\n";
}

LogScanResult ScanRemoteLog(const CurrentJob& job, const std::string& dir, int port,
                            const std::string& last, const std::string& kind,
                            const std::atomic<bool>* stop) {
    LogScanResult r;
    const std::string slot = std::to_string(job.slot);
    r.trace.push_back("LastLine : " + last);
    std::string remoteDir, file;
    SplitRemotePath(job.param2, UpperCase(job.hostType) == "WINDOWS", false, remoteDir, file);
    r.trace.push_back("EL" + slot + "-> " + remoteDir + "->" + file + "," + job.server + "," + job.login +
                      ",****");
    FtpClient ftp({}, stop);
    std::string host;
    SplitFtpHost(job.server, port, host, port);
    if (!ftp.Connect(host, port, job.login, job.password).ok()) {
        r.trace.push_back("unable to connect host: " + job.server);
        r.status = "Error";
        r.message = "Unable_to_connect_host:" + job.server;
        return r;
    }
    r.trace.push_back("ftp" + slot + " connection successful -> " + job.server);
    if (!remoteDir.empty()) {
        if (!ftp.ChangeDir(remoteDir).ok()) {
            r.status = "Error";
            r.message = "Error_changing_to_dir:" + remoteDir;
            ftp.Quit();
            return r;
        }
        r.trace.push_back("chaned dir to  -> " + remoteDir);
    }
    // The copy is the job's own work file, whatever the remote file is called.
    const std::string local = dir + "/" + job.jobId + ".log8";
    if (!ftp.Get(file, local).ok()) {
        r.status = "Error";
        r.message = (job.slot == 1 ? "Error_finding_file." : "Error_finding_file_") + file;
        ftp.Quit();
        return r;
    }
    ftp.Quit();
    std::vector<std::string> log;
    if (Status read = ReadTextLines(local, log); !read) {
        r.status = "Error";
        r.message = "Error_reading_file." + file;
        return r;
    }
    const std::vector<std::string> found = ScanLog(log, ScanStart(log, last, kind), ScanWords(job.param1));
    if (!found.empty()) r.status = "Error";
    const std::string report = ScanReportText(found);
    if (Status saved = WriteFileAtomic(dir + "/" + job.jobId + ".out8", report, 0600); !saved) {
        r.status = "Error";
        r.message = "unable_to_save.." + job.jobId + ".out8";
    }
    r.trace.push_back("Error_Log :" + report);
    return r;
}
