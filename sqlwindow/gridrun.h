// An ODBC run of the SQL window into its result grid. The shared runner (common/odbc) executes the
// batch on a worker thread; OdbcGridLayout, a sink of that runner, lays every result set, row count
// and message out as the grid shows them (row numbers in column 0, one header row per result set,
// later ones marked "b@" + their number, "Rows Affected: " rows, message rows, typed cell texts as
// common/odbc/cellformat.h makes them) and hands finished rows over in packed batches. The UI thread
// applies the batches to the StringGrid between its events, so the window paints and cancels while
// rows arrive.
//
// Threading: OdbcGridRun is owned by the UI thread; its worker runs the sink. Cancel, TakeBatches
// and the state getters may be called from the owner's thread at any time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/odbc/odbc.h"
#include "platform/ui/stringgrid.h"

// Rows ready for the grid: each placed row has its grid row and its cells from column 0.
struct GridRowBatch {
    int colCount = 0;  // the grid needs at least this many columns
    std::vector<int> rows;
    std::vector<std::uint32_t> firstCell;  // index into cellEnds of the row's first cell
    std::vector<std::uint32_t> cellEnds;   // end offset in bytes of each cell
    std::string bytes;

    bool empty() const { return rows.empty(); }
    int RowCount() const { return static_cast<int>(rows.size()); }
    // Writes the rows into the grid (counts grown in steps of 1000 rows).
    void ApplyTo(StringGrid& grid) const;
};

// The outcome of a run once it has ended.
struct GridRunSummary {
    // 0 the last result had rows, 1 an error was reported (by any statement: a later result set
    // does not clear it), 2 the last result had no columns.
    int resultState = 0;
    int nextRow = 0;  // rows written
    long long rowsFetched = 0;
    std::vector<int> setStartRows;  // header rows of later result sets
    bool cancelled = false;
    // Connection failures, or what stopped the run: shown as "Error:1 > " + text, one box each.
    std::vector<std::string> connectErrors;
};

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

    // Hands over what is pending.
    void Flush();
    // Marks the later result sets and fills the summary; call after the run.
    GridRunSummary Finish();
    const GridRunSummary& summary() const { return summary_; }
    bool hadError() const { return hadError_; }

  private:
    void BeginRow(int row);
    void AddCell(const std::string& text);
    void AddCell(const char* text, size_t length);
    void EndRow();
    void MessageRow(const std::string& text);
    void MaybeFlush();

    std::function<void(GridRowBatch&&)> flush_;
    GridRowBatch batch_;
    GridRunSummary summary_;
    std::vector<ColumnInfo> columns_;
    std::vector<int> widths_;  // >0: integer column formatted in that width
    bool seenResult_ = false;
    bool hadError_ = false;
    int colCount_ = 2;
    size_t flushRows_ = 64;
    std::chrono::steady_clock::time_point lastFlush_;
    std::string scratch_;
};

class OdbcGridRun {
  public:
    OdbcGridRun() = default;
    ~OdbcGridRun();  // cancels and joins a run still going
    OdbcGridRun(const OdbcGridRun&) = delete;
    OdbcGridRun& operator=(const OdbcGridRun&) = delete;

    // Starts the batch on a worker. `notify` is called on the worker whenever batches wait or the
    // run has ended (the window posts itself a queued call; may be empty).
    void Start(const std::string& connectionString, int loginTimeoutSeconds, const std::string& sql,
               std::function<void()> notify = {});
    void Cancel();
    bool running() const { return started_ && !finished_.load(); }
    bool finished() const { return finished_.load(); }
    // Batches handed over since the last call, in order.
    std::vector<GridRowBatch> TakeBatches();
    // Waits until batches wait or the run ends (for callers without an event loop).
    void WaitForWork(std::chrono::milliseconds timeout);
    // After finished(): the outcome (the worker has been joined).
    GridRunSummary Summary();

  private:
    // The worker's part: connect, run, lay out.
    GridRunSummary RunBatch(const std::string& connectionString, int loginTimeoutSeconds,
                            const std::string& sql, const std::function<void(GridRowBatch&&)>& hand);

    std::thread worker_;
    OdbcCancel cancel_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<GridRowBatch> batches_;
    GridRunSummary summary_;
    std::function<void()> notify_;
    bool started_ = false;
    std::atomic<bool> finished_{false};
};
