#include "jobs/jobbatches.h"

#include <algorithm>

#include "common/jobs/jobtypes.h"
#include "common/jobs/reportlines.h"
#include "common/jobs/reposql.h"
#include "common/kvo/repotables.h"
#include "platform/text/strings.h"

namespace {

std::string Sql(const std::string& kind, const TabValue& v) {
    return v.quoted ? RepoText(kind, v.value) : v.value;
}

bool ReadInt(const std::string& text, long long& value) {
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 18) return false;
    size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
    if (i == t.size()) return false;
    for (size_t k = i; k < t.size(); ++k) {
        if (t[k] < '0' || t[k] > '9') return false;
    }
    value = std::stoll(t);
    return true;
}

}  // namespace

std::string MaskedText(const std::string& text, const std::vector<std::string>& secrets) {
    std::vector<std::string> longestFirst;
    for (const std::string& secret : secrets)
        if (!secret.empty()) longestFirst.push_back(secret);
    std::sort(longestFirst.begin(), longestFirst.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string out = text;
    for (const std::string& secret : longestFirst) {
        for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 8))
            out.replace(at, secret.size(), "********");
    }
    return out;
}

std::vector<std::string> MaskedAnswer(const std::vector<std::string>& lines,
                                      const std::vector<std::string>& secrets) {
    std::vector<std::string> out;
    for (const std::string& line : WithoutEchoedRows(lines))
        out.push_back(line.rfind("Rows Affected: ", 0) == 0 ? line : MaskedText(line, secrets));
    return out;
}

bool AnswerChangedRows(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        long long count = 0;
        if (line.rfind("Rows Affected: ", 0) == 0 && ReadInt(line.substr(15), count) && count > 0)
            return true;
    }
    return false;
}

Status CheckTabValues(const std::string& kind, const std::string& table,
                      const std::vector<TabValue>& values, const std::map<std::string, int>& narrower) {
    for (const TabValue& v : values) {
        const std::string field = v.field.empty() ? v.column : v.field;
        Status s = v.quoted ? CheckRepoValue(kind, field, v.value) : CheckWholeNumber(field, v.value);
        if (!s.ok()) return s;
        if (!v.quoted) continue;
        int width = 0;
        for (const RepositoryColumn& c : RepositoryTableColumns(table))
            if (c.name == v.column) width = c.width;
        if (const auto narrow = narrower.find(table + "." + v.column); narrow != narrower.end())
            width = narrow->second;
        if (width > 0 && v.value.size() > static_cast<size_t>(width))
            return Status::Error(field + ": " + std::to_string(v.value.size()) +
                                 " characters, where the job repository's column " + table + "." +
                                 v.column + " holds " + std::to_string(width) + "; nothing was written");
    }
    // A file repository keeps a row in one record: a row of many wide values may not fit it.
    if (FileRepo(kind)) {
        const std::vector<RepositoryColumn>& columns = RepositoryTableColumns(table);
        std::vector<std::string> row;
        for (const RepositoryColumn& c : columns) {
            const auto given = std::find_if(values.begin(), values.end(),
                                            [&](const TabValue& v) { return v.column == c.name; });
            if (given == values.end()) break;
            row.push_back(given->value);
        }
        if (row.size() == columns.size() && !StoredRowFits(table, row))
            return Status::Error("These values make a row of " + std::to_string(StoredRowLength(table, row)) +
                                 " characters, where the job repository keeps at most " +
                                 std::to_string(StoredRowRoom()) +
                                 " in a row of " + table + ": shorten one of them; nothing was written");
    }
    return Status::Ok();
}

std::vector<std::string> InsertBatch(const std::string& kind, const std::string& table,
                                     const std::vector<TabValue>& values,
                                     const std::vector<size_t>& lineStarts) {
    std::vector<std::string> lines;
    std::string line = "insert into " + table + " values (";
    size_t next = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (next < lineStarts.size() && lineStarts[next] == i) {
            lines.push_back(line);
            line.clear();
            ++next;
        }
        line += Sql(kind, values[i]) + (i + 1 < values.size() ? "," : ")");
    }
    lines.push_back(line);
    return lines;
}

std::vector<std::string> ValueTexts(const std::string& kind, const std::vector<TabValue>& values) {
    std::vector<std::string> texts;
    for (const TabValue& v : values) texts.push_back(Sql(kind, v));
    return texts;
}

std::vector<std::string> InsertBatch(const std::string& kind, const std::string& table,
                                     const std::vector<TabValue>& values) {
    if (table == "qj_hosts") return InsertBatch(kind, table, values, {1});
    if (table == "qj_procs") return InsertBatch(kind, table, values, {1, 4, 8});
    return InsertBatch(kind, table, values, {1, 4});
}

std::vector<std::string> ChangedAssignments(const std::string& kind, const std::vector<TabValue>& values,
                                            const std::vector<int>& columnNumbers,
                                            const std::vector<std::string>& kept) {
    std::vector<std::string> out;
    for (size_t i = 0; i < values.size() && i < columnNumbers.size(); ++i) {
        const TabValue& v = values[i];
        if (!v.compared) continue;
        const size_t at = static_cast<size_t>(columnNumbers[i] - 1);
        const std::string old = at < kept.size() ? kept[at] : std::string();
        if (v.value != old) out.push_back(v.column + "=" + Sql(kind, v));
    }
    return out;
}

std::vector<std::string> UpdateBatch(const std::string& table, const std::vector<std::string>& assignments,
                                     const std::vector<std::string>& conditions) {
    std::vector<std::string> lines = {"update " + table};
    if (assignments.empty()) return lines;
    for (size_t i = 0; i < assignments.size(); ++i)
        lines.push_back((i ? "" : "set ") + assignments[i] + (i + 1 < assignments.size() ? "," : ""));
    lines.insert(lines.end(), conditions.begin(), conditions.end());
    return lines;
}

std::vector<std::string> HostDeleteBatch(const std::string& kind, const std::string& type,
                                         const std::string& name, const std::string& login) {
    return {"delete from qj_hosts", "where type =" + RepoText(kind, type),
            "and name   =" + RepoText(kind, name), "and login  =" + RepoText(kind, login)};
}

std::vector<std::string> HostEditConditions(const std::string& kind, const std::string& type,
                                            const std::string& name, const std::string& login) {
    return {"where type=" + RepoText(kind, type), "and name=" + RepoText(kind, name),
            "and login=" + RepoText(kind, login)};
}

std::string HistoryTable(HistoryView view) {
    switch (view) {
        case HistoryView::Detailed:
            return "qj_hist_details";
        case HistoryView::Email:
            return "qj_hist_emails";
        case HistoryView::Job:
            break;
    }
    return "qj_hists";
}

std::vector<std::string> HistoryJobListBatch(const std::string& kind, HistoryView view,
                                             const std::string& day, const std::string& procType) {
    std::vector<std::string> lines = {"select * from " + HistoryTable(view)};
    lines.push_back(Trim(day).empty() ? "where 1=1"
                                      : RepoDayCondition(kind, day, DayConditionStyle::JobList));
    if (view == HistoryView::Detailed && !Trim(procType).empty()) {
        lines.push_back(RepoQuote(kind) == '"' ? "and proctype=" + RepoText(kind, procType)
                                               : "and proctype =" + RepoText(kind, procType));
    }
    return lines;
}

std::vector<std::string> HistoryRowsBatch(const std::string& kind, HistoryView view,
                                          const std::string& jobId, const std::string& day) {
    const std::string select = view == HistoryView::Detailed ? "select distinct * from " : "select * from ";
    std::vector<std::string> lines = {select + HistoryTable(view) + " where jobid=" + jobId};
    if (!Trim(day).empty()) lines.push_back(RepoDayCondition(kind, day, DayConditionStyle::Rows));
    return lines;
}

std::vector<std::string> HistoryDeleteBatch(const std::string& kind, HistoryView view,
                                            const std::string& jobId, const std::string& day) {
    std::vector<std::string> lines = {"delete from " + HistoryTable(view), "where jobid=" + jobId};
    if (!Trim(day).empty()) lines.push_back(RepoDayCondition(kind, day, DayConditionStyle::Delete));
    return lines;
}

std::vector<std::string> HistoryTypesBatch(const std::string& kind) {
    std::string in = "where proctype in (";
    const std::vector<std::string>& types = HistoryJobTypes();
    for (size_t i = 0; i < types.size(); ++i) in += (i ? "," : "") + RepoText(kind, types[i]);
    return {"select proctype from qj_procs", in + ")"};
}

std::vector<std::vector<std::string>> DetailGridRows(const std::string& kind, const std::vector<std::string>& lines,
                                                     bool growth) {
    std::vector<std::vector<std::string>> rows;
    size_t widest = 0;
    for (size_t j = 0; j < lines.size(); ++j) {
        // The run's five fields, then the report line: the rest of the answer line, whatever it holds.
        std::vector<std::string> row;
        size_t at = 0;
        for (int i = 0; i < 5 && at != std::string::npos; ++i) {
            const size_t tilde = lines[j].find('~', at);
            row.push_back(Trim(lines[j].substr(at, tilde == std::string::npos ? tilde : tilde - at)));
            at = tilde == std::string::npos ? tilde : tilde + 1;
        }
        if (at != std::string::npos) {
            const std::string text = lines[j].substr(at);
            const std::vector<std::string> fields =
                j == 0 ? std::vector<std::string>{Trim(text)}
                       : growth ? GrowthLineFields(kind, text) : ReportLineFields(kind, text);
            row.insert(row.end(), fields.begin(), fields.end());
            if (j > 0) widest = std::max(widest, fields.size());
        }
        rows.push_back(std::move(row));
    }
    if (growth && !rows.empty() && rows[0].size() == 6) {
        const std::vector<std::string> titles = GrowthLineTitles(widest);
        rows[0].resize(5);
        rows[0].insert(rows[0].end(), titles.begin(), titles.end());
    }
    return rows;
}

std::string GrowthCell(GrowthBaseline& baseline, const std::vector<std::string>& fields,
                       std::string& error) {
    error.clear();
    if (fields.size() < 8) return {};
    const std::string name = Trim(fields[5]);
    const std::string percent = Trim(fields.back());
    if (name.empty() || percent.empty() || percent == "FULL_PCT" || name == "TABLESPACE_NAME") return {};
    for (const std::vector<std::string>& row : baseline.rows) {
        if (row[0] != name) continue;
        long long baseSize = 0, baseFree = 0, size = 0, free = 0;
        if (!ReadInt(row[1], baseSize)) return error = "'" + row[1] + "' is not a valid integer value", "";
        if (!ReadInt(row[2], baseFree)) return error = "'" + row[2] + "' is not a valid integer value", "";
        if (!ReadInt(fields[6], size))
            return error = "'" + fields[6] + "' is not a valid integer value", "";
        if (size != baseSize) {
            baseline.rows.clear();
            return {};
        }
        if (baseFree <= 0) return "0";
        if (!ReadInt(fields[7], free))
            return error = "'" + fields[7] + "' is not a valid integer value", "";
        // 32-bit arithmetic, truncated towards zero, as the report always computed it.
        const auto product = static_cast<int32_t>(static_cast<uint32_t>(free) * 100u);
        return std::to_string(100 - product / static_cast<int32_t>(baseFree));
    }
    baseline.rows.push_back({name, fields[6], fields[7]});
    return {};
}

int ProcColumnWidth(int length, int points) { return length * points - length + points; }

int ListColumnWidth(int length, int points, int current) {
    return current < length * points ? length * points - 2 : current;
}
