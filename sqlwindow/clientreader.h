// A native run's output into the result grid: the client appends to its output file while it runs;
// OutputTail (common/client) reads what has been added since the last look, and ClientGridReader
// turns the lines into grid rows: column titles and their underline, rows that the client wrapped
// over several lines (isql at its width, sqlplus at the framing's line size), later result sets
// (marked "b@" and their number in column 0), the client's messages and its count line, told by the
// output's structure (ResultSetReader, common/client/clientoutput): inside a result set every line
// is a row, whatever words it holds, unless it is in the client's error form there. A message with
// the error words marks the run failed, and no later count clears it.
// NativeClientRun runs the client itself, on a worker thread of its own.
//
// Threading: OutputTail and ClientGridReader on the UI thread (the grid is the window's); the file
// is only read. NativeClientRun is owned by the UI thread; its worker touches only what the run
// owns, never the window.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/client/clientcommand.h"
#include "common/client/clientoutput.h"
#include "common/client/clientrunner.h"
#include "common/client/outputtail.h"
#include "common/odbc/gridrun.h"
#include "platform/process/workers.h"
#include "platform/ui/stringgrid.h"
#include "sqlwindow/sqlscript.h"

// The cells of one output line, appended to `cells`: text up to the first tab dropped, cut at every
// separator, trailing blanks removed except that a cell holding ":" with "AM" or "PM" (a time of day)
// is trimmed on both sides; the last piece is appended even when empty.
void SplitOutputLine(const std::string& line, const std::string& separator,
                     std::vector<std::string>& cells);

// The client's output for the grid in bounded slices, so that the event loop runs between them
// however much output waits. A look at the file gives what the client has written so far; the
// output is whole only once the lines of a look made after the client had ended have all been
// handed out, since lines read while it still wrote may be followed by more.
class ClientOutputSlices {
  public:
    // Follows `path` from its start.
    void Reset(const std::string& path);
    struct Slice {
        const std::string* lines = nullptr;
        size_t count = 0;
    };
    // The next at most `max` lines, valid until the next call. `ended`: the client had ended when
    // the caller looked, before this call. `readable`: the file is this run's (an ended run that
    // never got that far has nothing to read).
    Slice Next(bool ended, bool readable, size_t max);
    bool whole() const { return endSeen_ && at_ >= lines_.size(); }
    // Lines read and not handed out yet.
    bool pending() const { return at_ < lines_.size(); }

  private:
    // Blank lines kept: in a client's output they end a set's rows, and in sqlplus's a one-column
    // set prints a NULL as one.
    OutputTail tail_{"", true};
    std::vector<std::string> lines_;
    size_t at_ = 0;
    bool endSeen_ = false;  // the lines in hand come from a look made after the client's end
};

class ClientGridReader {
  public:
    ClientGridReader(ClientKind kind, std::string separator);

    // The run's start mark (RunStartMark): the lines ahead of it are what the framing printed and
    // give no rows, an error among them excepted. None: the output is read from its first line.
    void SetStartMark(std::string mark);
    // The run's batch markers (MarkBatches): a line that reads as the next one is taken out, and the
    // rows after it belong to its batch; the rows ahead of the first belong to `firstLine`.
    void SetBatchMarks(int firstLine, std::vector<BatchMark> marks);
    // Where each batch's rows begin, in grid rows, with the batch's first line (-1: unknown).
    const std::vector<GridRunSummary::BatchRow>& batchRows() const { return batchRows_; }

    // Consumes lines into the grid from row NextRow() on. `cancelled` is asked before every line; a
    // cancel stops at once and Consume returns false.
    bool Consume(const std::vector<std::string>& lines, StringGrid& grid,
                 const std::function<bool()>& cancelled = {});
    bool Consume(const std::string* lines, size_t count, StringGrid& grid,
                 const std::function<bool()>& cancelled = {});
    // The end of the run: what the reader held is decided, the later result sets' title rows get
    // "b@" + their number; the grid keeps exactly the rows written (at least 2).
    void Finish(StringGrid& grid);

    int NextRow() const { return nextRow_; }
    int WidestRow() const { return widest_; }
    bool failed() const { return failed_; }
    // "Rows Affected: " + count after a count message, else empty.
    const std::string& countText() const { return countText_; }
    const std::vector<int>& resultSetStarts() const { return starts_; }
    long long linesDone() const { return linesDone_; }

  private:
    // One whole line (sqlplus's wrapped rows joined) past the start and batch marks.
    void Take(const std::string& raw, StringGrid& grid);
    // The line, isql's wrapped rows joined, to the result-set reader.
    void Feed(const std::string& line, StringGrid& grid);
    // What the reader decided, into the grid.
    void Apply(StringGrid& grid);
    void WriteRow(StringGrid& grid, bool row);
    // The pending cells as a row of the run's own (a message), marked so.
    void WriteMessageRow(StringGrid& grid);
    // The rows from `first` on, a one-column set's, are the lines of its one value: they become it.
    void OneValue(StringGrid& grid, int first);
    // Moves the first result's title row, written at `titleRow` below messages, to row 0.
    void TitlesFirst(StringGrid& grid, int titleRow);

    ClientKind kind_;
    std::string sep_;
    ResultSetReader reader_;
    std::vector<ErrorRule> errorWords_;
    SqlPlusLineJoiner joiner_;
    std::vector<std::string> joined_;
    std::vector<ResultSetReader::Line> decided_;
    std::string wrapped_;  // isql: the pieces so far of a row wider than its line
    std::string underline_;  // sqlplus: the current set's underline, until its count
    std::vector<std::string> pending_;
    int nextRow_ = 0;
    int lastMessageRow_ = -1;  // the row the last decided line wrote, when a message wrote it
    bool lastWrote_ = false;   // the last decided line wrote a row (an underline's heading)
    int widest_ = 0;
    bool failed_ = false;
    std::string countText_;
    std::vector<int> starts_;
    long long linesDone_ = 0;
    StartMarkGate framing_{""};
    std::vector<BatchMark> marks_;
    size_t nextMark_ = 0;
    std::vector<GridRunSummary::BatchRow> batchRows_;
};

// One client run of the SQL window. The worker deletes the old output file, runs the database switch
// alone (a failed "use" ends the run there), writes the script (0600: it may hold passwords) and runs
// the client, which a cancel terminates and then kills. A run
// given the previous one waits, on its worker, until that one has ended (a cancelled client gets
// its grace time), so two clients never share the window's work files and the window never waits.
class NativeClientRun {
  public:
    struct Request {
        ClientInvocation invocation;
        std::string workDir;  // the client's current directory; the file names are relative to it
        std::string scriptFile;
        std::vector<std::string> script;
        std::string outputFile;
        // The database switch run alone first (RunDatabaseSwitch): when it fails, the script does
        // not run and the output file holds the server's answer.
        std::vector<std::string> switchLines;
        OutputFilter switchFilter;
        // The server the client is to reach: a client that never reached it names it (unreached).
        std::string server;
        ClientKind serverKind = ClientKind::Sybase;
    };
    NativeClientRun(Request request, std::unique_ptr<NativeClientRun> previous);
    // Asks the client to stop; a worker still running ends on its own.
    ~NativeClientRun();
    NativeClientRun(const NativeClientRun&) = delete;
    NativeClientRun& operator=(const NativeClientRun&) = delete;

    void Cancel();
    // The output file is this run's: the previous run has ended and the old output is gone.
    bool Started() const;
    // The worker has ended; Result() is final.
    bool Done() const;
    const ClientRunResult& Result() const;
    // Waits until every worker, given-up ones too, has ended; false when the time ran out. For tests.
    static bool WaitForAllWorkers(std::chrono::milliseconds timeout);

  private:
    struct State {
        std::atomic<bool> cancel{false};
        std::atomic<bool> started{false};
        std::atomic<bool> done{false};
        ClientRunResult result;
    };
    static void Work(const std::shared_ptr<State>& state, const Request& request,
                     std::unique_ptr<NativeClientRun> previous, const WorkerCount& counted);
    void Join();

    std::shared_ptr<State> state_;
    std::thread worker_;
};
