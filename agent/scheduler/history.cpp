#include "agent/scheduler/history.h"

#include "common/jobs/reposql.h"
#include "common/text/fields.h"
#include "common/text/secrets.h"
#include "platform/text/strings.h"

namespace {

// The text a value is stored as, before its quotes.
std::string HistoryText(const std::string& kind, const std::string& value, size_t width) {
    std::string text = MaskSecrets(value);
    std::string clean;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
        if (FileRepo(kind) && c == '~') c = ' ';
        if (FileRepo(kind) && c == '"') c = '\'';
        clean += c;
    }
    if (clean.size() > width) clean.resize(width);
    // The file engine trims a value and refuses one that then starts or ends with a single quote.
    if (FileRepo(kind)) {
        const size_t first = clean.find_first_not_of(' '), last = clean.find_last_not_of(' ');
        if (first != std::string::npos && clean[first] == '\'') clean[first] = '`';
        if (last != std::string::npos && clean[last] == '\'') clean[last] = '`';
    }
    return clean;
}

}  // namespace

std::string HistoryValue(const std::string& kind, const std::string& value, size_t width) {
    const std::string clean = HistoryText(kind, value, width);
    const char quote = RepoQuote(kind);
    std::string quoted(1, quote);
    for (char c : clean) {
        quoted += c;
        if (c == quote && !FileRepo(kind)) quoted += c;
    }
    return quoted + quote;
}

std::string HistoryDate(const HistoryRun& run) {
    if (FileRepo(run.kind)) return HistoryValue(run.kind, run.date, 10);
    return run.kind == "ORACLE" ? "sysdate" : "getdate()";
}

std::vector<std::string> RunHistoryBatch(const HistoryRun& run) {
    const std::string& k = run.kind;
    std::vector<std::string> batch = {
        "insert into qj_hists", "values (" + run.jobId + "," + HistoryDate(run) + "," +
                                    HistoryValue(k, run.start, 20) + "," + HistoryValue(k, run.end, 20) +
                                    "," + HistoryValue(k, run.result, 20) + "," +
                                    HistoryValue(k, run.message, 150) + ")"};
    if (k == "ORACLE") batch.push_back("/");
    return batch;
}

std::string HistoryRowsSql(const HistoryRun& run) {
    return "select runstart,runend,runstatus from qj_hists where jobid = " + run.jobId + " " +
           RepoDayCondition(run.kind, run.date, DayConditionStyle::Rows);
}

bool HistoryRowStored(const HistoryRun& run, const std::vector<std::string>& answer) {
    const std::string& k = run.kind;
    // Servers pad char columns and the engine trims: compared trimmed.
    const std::vector<std::string> row = {Trim(HistoryText(k, run.start, 20)),
                                          Trim(HistoryText(k, run.end, 20)),
                                          Trim(HistoryText(k, run.result, 20))};
    for (const std::string& line : DataLines(answer)) {
        std::vector<std::string> fields = SplitFields(line, "~", FieldTrim::None);
        for (std::string& f : fields) f = Trim(f);
        if (fields == row) return true;
    }
    return false;
}

bool KeepsReportedLines(const std::string& jobType) {
    static const std::vector<std::string> types = {
        "AUDITING",          "BLOCKED_PROCESSES", "LONG_RUNNING_TRANS", "DATABASE_GROWTH", "DBSPACE_FULL",
        "CONFIGURATION_MON", "MAX_CONNECTIONS",   "ERROR_LOG",          "ALERT_LOG"};
    for (const std::string& t : types)
        if (t == jobType) return true;
    return false;
}

std::vector<std::vector<std::string>> DetailHistoryBatches(const HistoryRun& run,
                                                           const std::vector<std::string>& report) {
    std::vector<std::vector<std::string>> batches;
    const std::string& k = run.kind;
    const bool counter = run.jobType == "MAX_CONNECTIONS";
    std::vector<std::string> server;
    for (const std::string& raw : report) {
        const std::string upper = UpperCase(raw);
        if (upper.find("(0 ROWS") != std::string::npos || upper.find("NO ROWS") != std::string::npos)
            return {};
        if (upper.find(" AFFECTED") != std::string::npos || upper.find(" SELECTED") != std::string::npos)
            continue;
        if (raw.empty()) continue;
        std::string statement;
        if (counter) {
            // The count alone goes bare; anything else is no count and is left out.
            const std::string count = Trim(raw);
            if (count.empty() || count.size() > 9 ||
                count.find_first_not_of("0123456789") != std::string::npos)
                continue;
            statement = "insert into qj_counter values (" + run.jobId + "," +
                        HistoryValue(k, run.jobType, 20) + "," + HistoryDate(run) + "," +
                        HistoryValue(k, "", 20) + "," + HistoryValue(k, "", 20) + "," + count + ",0,0)";
        } else {
            statement = "insert into qj_hist_details values (" + run.jobId + "," +
                        HistoryValue(k, run.jobType, 20) + "," + HistoryDate(run) + "," +
                        HistoryValue(k, run.start, 20) + "," + HistoryValue(k, run.end, 20) + "," +
                        HistoryValue(k, raw, 150) + ")";
        }
        if (FileRepo(k)) {
            batches.push_back({statement});
        } else {
            server.push_back(statement);
            if (k == "ORACLE") server.push_back("/");
        }
    }
    if (!server.empty()) batches.push_back(server);
    return batches;
}
