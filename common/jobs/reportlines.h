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

// A report line of a job type as the history stores it on a repository kind: a space check's line
// is the client's fields apart at "~", kept apart on the file repository by a tab (it refuses "~" in
// a value); any other line as it is.
std::string StoredReportText(const std::string& kind, const std::string& jobType, const std::string& line);
// The fields of a stored report line's text, as the agent wrote them.
std::vector<std::string> ReportLineFields(const std::string& kind, const std::string& text);
// A DATABASE_GROWTH line's fields: name, size, free, percent and, where the line has it, the most
// the files may hold. A file repository's row stored with blanks for its separators is read from
// the right: the figures (whole numbers or NULL, at most four) after the name.
std::vector<std::string> GrowthLineFields(const std::string& kind, const std::string& text);
// The titles of a DATABASE_GROWTH line's fields by their count: Name, DataSize, Free, %Full and Max.
std::vector<std::string> GrowthLineTitles(size_t fields);
