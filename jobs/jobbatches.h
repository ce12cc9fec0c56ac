// The statements of the job window's buttons, built from plain values: one table of (column,
// value, quoted or bare) per tab gives Add's insert, Edit's update (the columns that differ from
// the row as loaded) and the checks every value passes first; Delete's and List's statements; the
// History tab's lists; the growth report and the grids' column widths. Pure functions; any thread.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/status.h"

struct TabValue {
    TabValue(std::string c, std::string v, bool q = true, bool cmp = true, std::string f = {})
        : column(std::move(c)), value(std::move(v)), quoted(q), compared(cmp), field(std::move(f)) {}
    std::string column;
    std::string value;
    bool quoted = true;    // text in the kind's quotes; false: a whole number written bare
    bool compared = true;  // Edit compares it with the loaded row
    std::string field;     // the control's label in messages
};

// Checks every value of the table: texts by CheckRepoValue and against the width of their column in
// `table` (`narrower` names, as "table.column", those a repository made before holds narrower: ASE
// would cut a wider value without a word), bare numbers as whole numbers.
Status CheckTabValues(const std::string& kind, const std::string& table,
                      const std::vector<TabValue>& values, const std::map<std::string, int>& narrower = {});

// "insert into <table> values (" and the values; `lineStarts` are the indexes that begin the
// second and later lines (the spread the repository's answers and the tests keep).
std::vector<std::string> InsertBatch(const std::string& kind, const std::string& table,
                                     const std::vector<TabValue>& values,
                                     const std::vector<size_t>& lineStarts);
// The values as the statements write them: texts in the kind's quotes, numbers bare.
std::vector<std::string> ValueTexts(const std::string& kind, const std::vector<TabValue>& values);
// The same with the spread of each job table's insert (qj_hosts, qj_procs, qj_schs, qj_notis).
std::vector<std::string> InsertBatch(const std::string& kind, const std::string& table,
                                     const std::vector<TabValue>& values);

// The assignments of the values whose text differs from `kept` (the loaded row, column n at n - 1,
// each value's column number given by `columnNumbers`), "name=value".
std::vector<std::string> ChangedAssignments(const std::string& kind, const std::vector<TabValue>& values,
                                            const std::vector<int>& columnNumbers,
                                            const std::vector<std::string>& kept);
// "update <table>", "set " + the first assignment, the others, each but the last followed by ",",
// then the condition lines; "update <table>" alone when nothing changed.
std::vector<std::string> UpdateBatch(const std::string& table, const std::vector<std::string>& assignments,
                                     const std::vector<std::string>& conditions);

// An answer as a box shows it: without the engine's echoed rows, and with every text of `secrets`
// (the host passwords the window holds, the repository's own) as "********" wherever an engine or
// server message quotes it; the count lines stay as they are.
std::vector<std::string> MaskedAnswer(const std::vector<std::string>& lines,
                                      const std::vector<std::string>& secrets);
std::string MaskedText(const std::string& text, const std::vector<std::string>& secrets);
// Whether an answer counts a row changed ("Rows Affected: n", n above 0): the agent is told only then.
bool AnswerChangedRows(const std::vector<std::string>& lines);

// The Host tab's delete and Edit's host condition.
std::vector<std::string> HostDeleteBatch(const std::string& kind, const std::string& type,
                                         const std::string& name, const std::string& login);
std::vector<std::string> HostEditConditions(const std::string& kind, const std::string& type,
                                            const std::string& name, const std::string& login);

// The History tab: views and their tables.
enum class HistoryView { Job, Detailed, Email };
std::string HistoryTable(HistoryView view);
// The job list: "select * from <table>", the day condition ("where 1=1" without a date), and the
// process type's condition in the detailed view.
std::vector<std::string> HistoryJobListBatch(const std::string& kind, HistoryView view,
                                             const std::string& day, const std::string& procType);
// The rows of a job: "select [distinct ]* from <table> where jobid=<id>" and the day condition.
std::vector<std::string> HistoryRowsBatch(const std::string& kind, HistoryView view,
                                          const std::string& jobId, const std::string& day);
std::vector<std::string> HistoryDeleteBatch(const std::string& kind, HistoryView view,
                                            const std::string& jobId, const std::string& day);
// "select proctype from qj_procs", "where proctype in (" + the nine types quoted + ")".
std::vector<std::string> HistoryTypesBatch(const std::string& kind);

// The History tab's detailed rows as the grid shows them: line 0 the titles, then each row's run
// (jobid, proctype, rundate, runstart, runend) and its stored report line's fields, apart on every
// repository kind as the agent wrote them. With `growth` (DATABASE_GROWTH) the figures' titles stand
// over the line's own columns (Name, DataSize, Free, %Full, Max where the lines have it).
std::vector<std::vector<std::string>> DetailGridRows(const std::string& kind, const std::vector<std::string>& lines,
                                                     bool growth);

// The growth report: the first line of each name is its baseline (name, data size, free space).
struct GrowthBaseline {
    std::vector<std::vector<std::string>> rows;
};
// The Growth% cell of one detailed line (fields: jobid, proctype, rundate, runstart, runend, name,
// size, free, ..., percent). Empty for a heading line, a new name, or a size that changed (which
// empties the baseline); `error` gets the conversion failure's text.
std::string GrowthCell(GrowthBaseline& baseline, const std::vector<std::string>& fields,
                       std::string& error);

// Column widths of the lists for a longest text of `length` characters and a font of `points`:
// the Process grid's width, and the other grids' widening rule (`current` kept when wide enough).
int ProcColumnWidth(int length, int points);
int ListColumnWidth(int length, int points, int current);
