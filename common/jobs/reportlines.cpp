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

namespace {

char ReportSeparator(const std::string& kind) { return FileRepo(kind) ? '\t' : '~'; }

bool Figure(const std::string& word) {
    if (word == "NULL") return true;
    const size_t digits = word[0] == '-' ? 1 : 0;
    return word.size() > digits && word.find_first_not_of("0123456789", digits) == std::string::npos;
}

}  // namespace

std::string StoredReportText(const std::string& kind, const std::string& jobType, const std::string& line) {
    if (jobType != "DATABASE_GROWTH" && jobType != "DBSPACE_FULL") return line;
    std::string text = line;
    for (char& c : text)
        if (c == '~') c = ReportSeparator(kind);
    return text;
}

std::vector<std::string> ReportLineFields(const std::string& kind, const std::string& text) {
    std::vector<std::string> fields;
    const char separator = ReportSeparator(kind);
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1)
        fields.push_back(Trim(text.substr(from, at - from)));
    fields.push_back(Trim(text.substr(from)));
    return fields;
}

std::vector<std::string> GrowthLineFields(const std::string& kind, const std::string& text) {
    std::vector<std::string> fields = ReportLineFields(kind, text);
    if (!FileRepo(kind) || fields.size() > 1) return fields;
    // Stored with blanks: the figures from the right, the rest the name, blanks and all.
    const std::string t = Trim(text);
    size_t end = t.size();
    std::vector<std::string> figures;
    while (figures.size() < 4) {
        const size_t blank = t.find_last_of(' ', end == 0 ? 0 : end - 1);
        if (blank == std::string::npos || end == 0) break;
        const std::string word = t.substr(blank + 1, end - blank - 1);
        if (word.empty()) {
            end = blank;
            continue;
        }
        if (!Figure(word)) break;
        figures.insert(figures.begin(), word);
        end = blank;
    }
    if (figures.size() < 3) return fields;
    std::vector<std::string> out = {Trim(t.substr(0, end))};
    out.insert(out.end(), figures.begin(), figures.end());
    return out;
}

std::vector<std::string> GrowthLineTitles(size_t fields) {
    static const std::vector<std::string> titles = {"Name", "DataSize", "Free", "%Full", "Max"};
    std::vector<std::string> out;
    for (size_t i = 0; i < fields; ++i) out.push_back(i < titles.size() ? titles[i] : "");
    return out;
}
