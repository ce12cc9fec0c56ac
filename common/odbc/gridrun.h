// ODBC rows into a StringGrid without stalling the window: a worker thread connects, fetches and
// lays the rows out as the window's grid shows them, and hands finished rows over in packed batches
// (GridRowBatch); the UI thread applies them between its events, so the window paints and answers
// Cancel while rows arrive. What the rows look like is the caller's: its work function fills the
// batches through a GridRowBatchBuilder. Used by the SQL window and by every window that loads a
// result into a grid.
//
// Threading: an OdbcGridRun belongs to the thread that starts it (the UI thread); its worker runs the
// work function. The worker owns what it uses (the run's shared state, the connection), so the owner
// never waits for it: destroying a run that is still going (a window closed during a connect the
// driver cannot interrupt, or during a statement whose cancel the server never answers) cancels it
// and returns at once; the worker ends on its own and whatever it still hands over is dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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
    // The marked cells, by index into cellEnds in ascending order, with their marks.
    std::vector<std::pair<std::uint32_t, CellMark>> marks;

    bool empty() const { return rows.empty(); }
    int RowCount() const { return static_cast<int>(rows.size()); }
    // The row after the last one placed (0 for an empty batch).
    int EndRow() const;
    // Writes the rows into the grid (counts grown in steps of 1000 rows).
    void ApplyTo(StringGrid& grid) const;
};

// Fills batches on the worker and hands each over when it is worth it: after 64 rows at first,
// doubling up to 4096, or after 40 ms with rows waiting, so the first rows show at once and a
// large result costs few hand-overs.
class GridRowBatchBuilder {
  public:
    explicit GridRowBatchBuilder(std::function<void(GridRowBatch&&)> hand);

    void BeginRow(int row);
    void AddCell(const char* text, size_t length, CellMark mark = CellMark::None);
    void AddCell(std::string_view text, CellMark mark = CellMark::None) {
        AddCell(text.data(), text.size(), mark);
    }
    // Ends the row; the grid needs at least `colCount` columns for it.
    void EndRow(int colCount);
    // Hands over what is pending.
    void Flush();

  private:
    std::function<void(GridRowBatch&&)> hand_;
    GridRowBatch batch_;
    size_t flushRows_ = 64;
    std::chrono::steady_clock::time_point lastFlush_;
};

// The outcome of a grid run once it has ended.
struct GridRunSummary {
    // 0 the last result had rows, 1 an error was reported (by any statement: a later result set
    // does not clear it), 2 the last result had no columns.
    int resultState = 0;
    int nextRow = 0;  // rows written
    long long rowsFetched = 0;
    std::vector<int> setStartRows;  // header rows of later result sets
    // The columns of each result set, in the order the sets came.
    std::vector<std::vector<ColumnInfo>> resultColumns;
    bool cancelled = false;
    // Connection failures, or what stopped the run.
    std::vector<std::string> connectErrors;
    // Each statement error as the message pane shows it, the server's number with its text.
    std::vector<std::string> errors;
    // Where each batch's rows begin and the script line the batch starts at, in the order they ran:
    // a server's "Line N" counts from that line.
    struct BatchRow {
        int row = 0;
        int firstLine = 0;
        bool operator==(const BatchRow&) const = default;
    };
    std::vector<BatchRow> batchRows;
};

class OdbcGridRun {
  public:
    using Hand = std::function<void(GridRowBatch&&)>;
    // The worker's part: connect, fetch, hand the rows over; it stops early when `cancel` says so.
    using Work = std::function<GridRunSummary(const Hand& hand, OdbcCancel& cancel)>;

    OdbcGridRun() = default;
    ~OdbcGridRun();  // a run still going is cancelled and given up, never waited for
    OdbcGridRun(const OdbcGridRun&) = delete;
    OdbcGridRun& operator=(const OdbcGridRun&) = delete;

    // Starts `work` on a worker (a run still going is given up first). `notify` is called on the
    // worker whenever batches wait or the run has ended (the window posts itself a queued call; may
    // be empty); it is never called once the run is destroyed.
    void Start(Work work, std::function<void()> notify = {});
    // Asks the run to stop. Returns at once: the driver's cancel is sent from a thread of its own,
    // as a driver may wait for the server's answer to it.
    void Cancel();
    bool running() const;
    bool finished() const;
    // Batches handed over since the last call, in order.
    std::vector<GridRowBatch> TakeBatches();
    // Waits until batches wait or the run ends (for callers without an event loop).
    void WaitForWork(std::chrono::milliseconds timeout);
    // After finished(): the outcome.
    GridRunSummary Summary();

    // Waits until every worker thread (StartWorkerThread: these runs' workers and cancels, given-up
    // ones included) has ended; false when some still run after `timeout` (a connect or a statement
    // the server never answers).
    static bool WaitForAllWorkers(std::chrono::milliseconds timeout);

  private:
    struct State;
    void GiveUp();

    std::shared_ptr<State> state_;
};
