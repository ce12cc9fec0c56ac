// Statement text for the job repository, per repository kind ("BRISABASE", "SYBASE", "SQLSERVER",
// "ORACLE"): quoted values, the run-day conditions of the history tables, the checks every value
// passes before it goes into a statement, the reading of answer lines, and the tables' create
// scripts for server repositories. Pure functions; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

// The four kinds a repository record may name.
bool KnownRepoKind(const std::string& kind);
// The file store's kind: values in double quotes, never doubled.
inline bool FileRepo(const std::string& kind) { return kind == "BRISABASE"; }

// '"' for "BRISABASE" and "SYBASE", "'" for the others.
char RepoQuote(const std::string& kind);
// The value between the kind's quotes; on a server repository a quote inside it is doubled. A file
// repository's values are checked first (CheckRepoValue), never changed.
std::string RepoText(const std::string& kind, const std::string& value);

// A value that goes into a statement: on the file repository no double quote, "~", line break or
// NUL (CheckStatementValue); on a server no "~", line break or NUL (its answers come back as values
// between "~" too). The message names the field.
Status CheckRepoValue(const std::string& kind, const std::string& field, const std::string& value);
// A value the file repository must find again through a condition: no blank either, since the
// engine's comparand ends at the first blank. Server repositories: CheckRepoValue.
Status CheckRepoCondition(const std::string& kind, const std::string& field, const std::string& value);
// A number written bare: digits only, at most nine.
Status CheckWholeNumber(const std::string& field, const std::string& value);
// The History tab's date, "MM/DD/YYYY".
Status CheckHistoryDate(const std::string& value);

// Where a condition on the run day stands; each keeps its own spacing.
enum class DayConditionStyle {
    JobList,  // first condition of the History tab's job list: "where ..."
    Rows,     // added to the History tab's row select: "and ..."
    Delete,   // added to a history delete: "and ..."
};
// The condition comparing the run day with `day` ("MM/DD/YYYY").
std::string RepoDayCondition(const std::string& kind, const std::string& day, DayConditionStyle style);

struct DataLineOptions {
    bool skipHeader = true;  // line 0 is the header of column names
};
// The data lines of an answer: not the header (unless kept), not the closing count line (told by its
// place and form, IsKvoCountLine), no line blank once trimmed. A value holding any words is data.
std::vector<std::string> DataLines(const std::vector<std::string>& lines,
                                   const DataLineOptions& options = {});

// The answer lines without the echoed old rows of the file engine's update and delete (which carry
// the stored passwords): the count lines and the engine's own messages.
std::vector<std::string> WithoutEchoedRows(const std::vector<std::string>& lines);
// An engine run's failure, which quotes its answer after "; output: " joined by " | ", without the
// echoed rows.
std::string FailureWithoutEchoedRows(const std::string& message);

// The tables holding a `jobid`: a new job's id is one above the highest of them, so it never takes
// the id of a deleted job whose schedule, notification or history remain.
const std::vector<std::string>& JobIdTables();
// The statement that reads the ids of one table: "select jobid from <t> " on the file repository
// (the maximum taken by the caller), "select max(jobid) from <t> " on a server.
std::string JobIdStatement(const std::string& kind, const std::string& table);
// The highest whole number in field 0 of the data lines (0 when there is none).
long long HighestJobId(const std::vector<std::string>& lines);

// The create script of a job table for a server repository kind, one text without a terminator.
// qj_procs holds each job id once: the key refuses a second job given an id another workbench took.
std::string ServerJobTableScript(const std::string& kind, const std::string& table);
// A column of a job table on a server repository: the select of its width in characters (one row of
// one number; none where the login's own tables do not hold it) ...
std::string ServerColumnWidthSql(const std::string& kind, const std::string& table,
                                 const std::string& column);
// ... and the kind's statement that gives it the width of its table here, null allowed as there.
std::string ServerWidenColumnSql(const std::string& kind, const std::string& table,
                                 const std::string& column);
