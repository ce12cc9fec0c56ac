// A job's stored report lines (qj_hist_details): one row per line a monitoring run reported, written
// by the agent's history and read back by the agent (what a run reported before) and by the History
// tab. Pure functions; any thread.
#pragma once

#include <string>
#include <vector>

// One stored line with its run: the run's day as "YYYYMMDD", its start as the agent wrote it.
struct StoredReportLine {
    std::string day, start, text;
};

// The select of a job's stored lines on a repository kind: the run's day (as digits on a server,
// as the agent wrote it on the file repository), its start and the line, the line last (it may hold
// the answer's field separator).
std::string StoredReportSql(const std::string& kind, const std::string& jobId);
// The answer of StoredReportSql in run order: by day, then by start; the lines of one run in the
// order read. A repository gives rows in no order of its own.
std::vector<StoredReportLine> StoredReportLines(const std::vector<std::string>& answerLines);
// Their texts alone, in run order.
std::vector<std::string> StoredReportTexts(const std::vector<std::string>& answerLines);
