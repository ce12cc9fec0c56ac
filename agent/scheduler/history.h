// The run history the agent writes into the job repository: one qj_hists row per run and, for the
// monitoring types, one qj_hist_details row (qj_counter for MAX_CONNECTIONS) per reported line of
// the job's output. Statement text per repository kind; pure functions; any thread.
#pragma once

#include <string>
#include <vector>

struct HistoryRun {
    std::string kind;  // the repository kind
    std::string jobId, jobType;
    std::string date;  // the agent's date "MM/DD/YYYY", the run date of the file repository
    std::string start, end, result, message;
};

// A value between the kind's quotes, passwords masked and cut to `width`: on the file repository
// "~" and line breaks become blanks and '"' a "'" (the engine refuses the first and miscounts the
// values with the second); on a server the quote is doubled.
std::string HistoryValue(const std::string& kind, const std::string& value, size_t width);
// The run date value: the agent's date on the file repository; on a server the run's own date and
// start time ("20240515 09:59:01", Oracle's through to_date), never the server's clock at the
// write, so a row written again later keeps the day and time of its run.
std::string HistoryDate(const HistoryRun& run);

// The qj_hists insert (an Oracle batch ends with its "/" line).
std::vector<std::string> RunHistoryBatch(const HistoryRun& run);

// Which of a run's rows the repository holds is told by counts: before the first write of a run, the
// rows of the run's day are read (job id, start, end and result; one read serves every run of the
// day) ...
std::string HistoryRowsSql(const HistoryRun& run);
// ... and those of the job that hold the run's start, end and result as the insert wrote them are
// counted, then again after a write that got no answer: more than before, and the row is in.
// `answer`: the select's lines, header first. Servers pad char columns and the engine trims: compared
// trimmed.
int StoredRowCount(const HistoryRun& run, const std::vector<std::string>& answer);

// The types whose reported lines are kept.
bool KeepsReportedLines(const std::string& jobType);
// The line a report holds alone when its run found nothing to record (a connection peak no higher
// than the one stored).
inline constexpr const char* kNothingToRecord = "(0 ROWS";
// The detail batches of a report's rows from the `from`-th on: one per row on the file repository,
// one in all on a server. None when a line reads kNothingToRecord, whole (any case): the run reported
// nothing. A client's count line ("(3 rows affected)") is no row; every other line is one, whatever
// words it holds. Each row holds the run's start and end, the counter's too, which tell the run's
// rows from the day's others.
std::vector<std::vector<std::string>> DetailHistoryBatches(const HistoryRun& run,
                                                           const std::vector<std::string>& report,
                                                           size_t from = 0);
// The number of rows the report gives.
size_t DetailRowCount(const HistoryRun& run, const std::vector<std::string>& report);
// The report rows of the run's day in the run's table (job id, start, end and the line or count,
// last) ...
std::string DetailRowsSql(const HistoryRun& run);
// ... counted where they hold the job's id and the run's start and end: a write stores a report's rows
// in order, so the count beyond the one before the run's first write tells how many of its rows are
// in.
int StoredDetailCount(const HistoryRun& run, const std::vector<std::string>& answer);
