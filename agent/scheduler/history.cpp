#include "agent/scheduler/history.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/client/clientoutput.h"
#include "common/jobs/reportlines.h"
#include "common/jobs/reposql.h"
#include "common/jobs/schedule.h"
#include "common/kvo/repotables.h"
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

// The width of a row's last value: its column's, less where a file repository's record would not
// keep the row whole with the values before it (as HistoryText stores them).
size_t LastValueWidth(const std::string& kind, const std::string& table, std::vector<std::string> before,
                      size_t width) {
    if (!FileRepo(kind)) return width;
    before.emplace_back();
    const size_t used = StoredRowLength(table, before);
    const size_t room = StoredRowRoom() > used ? StoredRowRoom() - used : 0;
    return std::min(width, room);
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
    const std::optional<OnceDate> day = ReadOnceDate(run.date);
    // The agent writes every run's date; one that does not read gets the server's clock.
    if (!day) return run.kind == "ORACLE" ? "sysdate" : "getdate()";
    const std::optional<DayTime> start = ReadDayTime(run.start);
    const std::string time = DayTimeText(start.value_or(0));
    if (run.kind == "ORACLE")
        return "to_date('" + OnceDateText(*day) + " " + time + "','MM/DD/YYYY HH24:MI:SS')";
    // Digits only: read alike whatever the login's date format and language.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d", day->year, day->month, day->day);
    return RepoText(run.kind, std::string(digits) + " " + time);
}

std::vector<std::string> RunHistoryBatch(const HistoryRun& run) {
    const std::string& k = run.kind;
    const size_t messageWidth =
        LastValueWidth(k, "qj_hists",
                       {run.jobId, HistoryText(k, run.date, 10), HistoryText(k, run.start, 20),
                        HistoryText(k, run.end, 20), HistoryText(k, run.result, 20)},
                       150);
    std::vector<std::string> batch = {
        "insert into qj_hists", "values (" + run.jobId + "," + HistoryDate(run) + "," +
                                    HistoryValue(k, run.start, 20) + "," + HistoryValue(k, run.end, 20) +
                                    "," + HistoryValue(k, run.result, 20) + "," +
                                    HistoryValue(k, run.message, messageWidth) + ")"};
    if (k == "ORACLE") batch.push_back("/");
    return batch;
}

std::string HistoryRowsSql(const HistoryRun& run) {
    return "select jobid,runstart,runend,runstatus from qj_hists " +
           RepoDayCondition(run.kind, run.date, DayConditionStyle::JobList);
}

int StoredRowCount(const HistoryRun& run, const std::vector<std::string>& answer) {
    const std::string& k = run.kind;
    const std::vector<std::string> row = {run.jobId, Trim(HistoryText(k, run.start, 20)),
                                          Trim(HistoryText(k, run.end, 20)),
                                          Trim(HistoryText(k, run.result, 20))};
    int count = 0;
    for (const std::string& line : DataLines(answer)) {
        std::vector<std::string> fields = SplitFields(line, "~", FieldTrim::None);
        for (std::string& f : fields) f = Trim(f);
        if (fields == row) ++count;
    }
    return count;
}

bool KeepsReportedLines(const std::string& jobType) {
    static const std::vector<std::string> types = {
        "AUDITING",          "BLOCKED_PROCESSES", "LONG_RUNNING_TRANS", "DATABASE_GROWTH", "DBSPACE_FULL",
        "CONFIGURATION_MON", "MAX_CONNECTIONS",   "ERROR_LOG",          "ALERT_LOG"};
    for (const std::string& t : types)
        if (t == jobType) return true;
    return false;
}

namespace {

bool CountsConnections(const HistoryRun& run) { return run.jobType == "MAX_CONNECTIONS"; }

// The inserts of a report's rows, in order.
std::vector<std::string> DetailRows(const HistoryRun& run, const std::vector<std::string>& report) {
    std::vector<std::string> rows;
    const std::string& k = run.kind;
    const std::string head = run.jobId + "," + HistoryValue(k, run.jobType, 20) + "," + HistoryDate(run) +
                             "," + HistoryValue(k, run.start, 20) + "," + HistoryValue(k, run.end, 20) +
                             ",";
    const size_t lineWidth =
        LastValueWidth(k, "qj_hist_details",
                       {run.jobId, HistoryText(k, run.jobType, 20), HistoryText(k, run.date, 10),
                        HistoryText(k, run.start, 20), HistoryText(k, run.end, 20)},
                       150);
    for (const std::string& raw : report) {
        if (SameText(Trim(raw), kNothingToRecord)) return {};
        if (raw.empty() || IsRowCountLine(raw)) continue;
        if (CountsConnections(run)) {
            // The count alone goes bare; anything else is no count and is left out.
            const std::string count = Trim(raw);
            if (count.empty() || count.size() > 9 ||
                count.find_first_not_of("0123456789") != std::string::npos)
                continue;
            rows.push_back("insert into qj_counter values (" + head + count + ",0,0)");
        } else {
            rows.push_back("insert into qj_hist_details values (" + head +
                           HistoryValue(k, StoredReportText(k, run.jobType, raw), lineWidth) + ")");
        }
    }
    return rows;
}

std::vector<std::vector<std::string>> DetailBatches(const std::string& kind,
                                                    const std::vector<std::string>& rows) {
    std::vector<std::vector<std::string>> batches;
    std::vector<std::string> server;
    for (const std::string& row : rows) {
        if (FileRepo(kind)) {
            batches.push_back({row});
        } else {
            server.push_back(row);
            if (kind == "ORACLE") server.push_back("/");
        }
    }
    if (!server.empty()) batches.push_back(server);
    return batches;
}

}  // namespace

std::vector<std::vector<std::string>> DetailHistoryBatches(const HistoryRun& run,
                                                           const std::vector<std::string>& report,
                                                           size_t from) {
    std::vector<std::string> rows = DetailRows(run, report);
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(std::min(from, rows.size())));
    return DetailBatches(run.kind, rows);
}

size_t DetailRowCount(const HistoryRun& run, const std::vector<std::string>& report) {
    return DetailRows(run, report).size();
}

std::string DetailRowsSql(const HistoryRun& run) {
    const std::string from =
        CountsConnections(run) ? "col1 from qj_counter" : "resultstr from qj_hist_details";
    return "select jobid,runstart,runend," + from + " " +
           RepoDayCondition(run.kind, run.date, DayConditionStyle::JobList);
}

int StoredDetailCount(const HistoryRun& run, const std::vector<std::string>& answer) {
    const std::string& k = run.kind;
    const std::vector<std::string> wanted = {run.jobId, Trim(HistoryText(k, run.start, 20)),
                                             Trim(HistoryText(k, run.end, 20))};
    // The value comes last: a server's line may hold the field separator.
    int count = 0;
    for (const std::string& line : DataLines(answer)) {
        std::vector<std::string> fields;
        size_t at = 0;
        for (int i = 0; i < 3 && at != std::string::npos; ++i) {
            const size_t tilde = line.find('~', at);
            if (tilde == std::string::npos) break;
            fields.push_back(Trim(line.substr(at, tilde - at)));
            at = tilde + 1;
        }
        if (fields == wanted) ++count;
    }
    return count;
}
