#include "common/jobs/reportlines.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/jobs/reposql.h"
#include "common/jobs/schedule.h"
#include "platform/text/strings.h"

std::string StoredReportSql(const std::string& kind, const std::string& jobId) {
    // A server's date as digits, read alike whatever the login's date format and language.
    const std::string day = FileRepo(kind)     ? "rundate"
                            : kind == "ORACLE" ? "to_char(rundate,'YYYYMMDD')"
                                               : "convert(char(8),rundate,112)";
    return "select " + day + ",runstart,resultstr from qj_hist_details where jobid=" + jobId;
}

namespace {

// "YYYYMMDD" from a server's digits or the file repository's "MM/DD/YYYY"; empty when neither.
std::string DayKey(const std::string& text) {
    const std::string t = Trim(text);
    if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos) return t;
    const std::optional<OnceDate> d = ReadOnceDate(t);
    if (!d) return "";
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d", d->year, d->month, d->day);
    return digits;
}

}  // namespace

std::vector<StoredReportLine> StoredReportLines(const std::vector<std::string>& answerLines) {
    struct Keyed {
        StoredReportLine line;
        long long start;
    };
    std::vector<Keyed> rows;
    for (const std::string& l : DataLines(answerLines)) {
        const size_t a = l.find('~');
        const size_t b = a == std::string::npos ? a : l.find('~', a + 1);
        if (b == std::string::npos) continue;
        StoredReportLine line{DayKey(l.substr(0, a)), Trim(l.substr(a + 1, b - a - 1)), l.substr(b + 1)};
        const std::optional<DayTime> start = ReadDayTime(line.start);
        rows.push_back({std::move(line), start ? static_cast<long long>(*start) : -1});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Keyed& x, const Keyed& y) {
        if (x.line.day != y.line.day) return x.line.day < y.line.day;
        return x.start < y.start;
    });
    std::vector<StoredReportLine> out;
    for (Keyed& k : rows) out.push_back(std::move(k.line));
    return out;
}

std::vector<std::string> StoredReportTexts(const std::vector<std::string>& answerLines) {
    std::vector<std::string> texts;
    for (const StoredReportLine& l : StoredReportLines(answerLines)) texts.push_back(l.text);
    return texts;
}
