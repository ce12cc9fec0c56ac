// An ODBC run of the SQL window into its result grid. The batch runs as an OdbcGridRun
// (common/odbc/gridrun.h) whose work connects, executes and lays every result set, row count and
// message out as the grid shows them: row numbers in column 0, one header row per result set (later
// ones marked "b@" + their number by the window at the end), "Rows Affected: " rows, message rows
// and error rows (marked CellMark::Message),
// typed cell texts as common/odbc/cellformat.h makes them: a NULL marked as one (CellMark::Null), an
// integer's layout blanks marked (CellMark::Padded), only fixed-length character values trimmed.
//
// Threading: the layout and the work run on the run's worker thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/gridsort/gridsort.h"
#include "common/odbc/gridrun.h"
#include "common/odbc/odbc.h"
#include "common/sqltext/sqlscan.h"

class OdbcGridLayout : public BoundRowSink {
  public:
    // `flush` receives each finished batch (on the thread that runs the sink).
    explicit OdbcGridLayout(std::function<void(GridRowBatch&&)> flush);

    void BeginResultSet(const std::vector<ColumnInfo>& columns) override;
    bool Row(const OdbcRow& row) override;
    bool RowViews(const std::string_view* values, const bool* nulls, size_t count) override;
    void RowCount(long long count) override;
    void Message(const Diagnostic& message) override;
    void Error(const Diagnostic& error) override;

    // A batch starting at line `firstLine` of the script: the rows from here on are its own.
    void BeginBatch(int firstLine);
    // The link was lost (LinkLostLine): one error with the driver's message that reported it, the
    // line a message row of its own.
    void LinkLost(const std::string& line);
    // Hands over what is pending.
    void Flush();
    // Marks the later result sets and fills the summary; call after the run.
    GridRunSummary Finish();
    const GridRunSummary& summary() const { return summary_; }
    bool hadError() const { return hadError_; }

  private:
    void BeginRow(int row) { builder_.BeginRow(row); }
    void AddCell(const std::string& text, CellMark mark = CellMark::None) { builder_.AddCell(text, mark); }
    void AddCell(const char* text, size_t length, CellMark mark = CellMark::None) {
        builder_.AddCell(text, length, mark);
    }
    void EndRow() { builder_.EndRow(colCount_); }
    // `count`: a statement's count, which may stand in row 0 as the first result.
    void MessageRow(const std::string& text, bool count = false);

    GridRowBatchBuilder builder_;
    GridRunSummary summary_;
    std::vector<ColumnInfo> columns_;
    std::vector<int> widths_;       // >0: integer column formatted in that width
    std::vector<bool> fixedChars_;  // fixed-length character column: its fill blanks are dropped
    bool seenResult_ = false;
    // Row 0 is the first result set's title row until something else is written there (a count
    // before any set): messages and errors ahead of the titles go below it.
    bool rowZeroTaken_ = false;
    int placedEnd_ = 0;  // the row after the last one written ahead of the first title row
    bool hadError_ = false;
    int colCount_ = 2;
};

// The sort kind of each grid column (index 0 the row numbers) after a run of these result sets: a
// column whose sets agree on numbers, or on dates and times, sorts so; any other as text.
SortKind SortKindOf(const ColumnInfo& column);
std::vector<SortKind> ResultSortKinds(const std::vector<std::vector<ColumnInfo>>& sets);

// The pane line of a statement error: "Error: Msg 208: Invalid object name 't'." (no number when
// the driver gave none).
std::string StatementErrorLine(long nativeCode, const std::string& text);

// The SQL window's work for an OdbcGridRun: connects (a refused connection's messages become
// connectErrors, without CONTEXT, DBCC and LANGUAGE notices), runs the batch with the bound fetch,
// every statement's result and error shown, and lays it out.
OdbcGridRun::Work SqlBatchWork(std::string connectionString, int loginTimeoutSeconds, std::string sql);
// The same over several batches on the one connection, in order (RunScriptBatches of
// common/odbc/batchrun.h): each text of a batch executed alone, the batch `count` times. A failed
// statement does not stop the later ones; a cancel does, and a lost link ends the run with one error
// row that names the batches that did not run. The summary's batchRows say where each batch's rows
// begin.
OdbcGridRun::Work SqlBatchWork(std::string connectionString, int loginTimeoutSeconds,
                               std::vector<ScriptBatch> batches);
