#include "common/odbc/gridrun.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>

#include "platform/process/workers.h"

int GridRowBatch::EndRow() const {
    return rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end()) + 1;
}

void GridRowBatch::ApplyTo(StringGrid& grid) const {
    if (rows.empty()) return;
    grid.BeginUpdate();
    if (grid.ColCount() < colCount) grid.SetColCount(colCount);
    grid.EnsureRows(EndRow());
    std::vector<std::string_view> cells;
    std::vector<CellMark> rowMarks;
    size_t nextMark = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::uint32_t first = firstCell[i];
        std::uint32_t end =
            i + 1 < rows.size() ? firstCell[i + 1] : static_cast<std::uint32_t>(cellEnds.size());
        cells.clear();
        std::uint32_t offset = first == 0 ? 0 : cellEnds[first - 1];
        for (std::uint32_t c = first; c < end; ++c) {
            cells.emplace_back(bytes.data() + offset, cellEnds[c] - offset);
            offset = cellEnds[c];
        }
        const bool marked = nextMark < marks.size() && marks[nextMark].first < end;
        if (marked) {
            rowMarks.assign(cells.size(), CellMark::None);
            for (; nextMark < marks.size() && marks[nextMark].first < end; ++nextMark)
                rowMarks[marks[nextMark].first - first] = marks[nextMark].second;
        }
        grid.SetRowCells(rows[i], cells.data(), static_cast<int>(cells.size()),
                         marked ? rowMarks.data() : nullptr);
    }
    grid.EndUpdate();
}

GridRowBatchBuilder::GridRowBatchBuilder(std::function<void(GridRowBatch&&)> hand)
    : hand_(std::move(hand)), lastFlush_(std::chrono::steady_clock::now()) {}

void GridRowBatchBuilder::BeginRow(int row) {
    batch_.rows.push_back(row);
    batch_.firstCell.push_back(static_cast<std::uint32_t>(batch_.cellEnds.size()));
}

void GridRowBatchBuilder::AddCell(const char* text, size_t length, CellMark mark) {
    batch_.bytes.append(text, length);
    if (mark != CellMark::None)
        batch_.marks.emplace_back(static_cast<std::uint32_t>(batch_.cellEnds.size()), mark);
    batch_.cellEnds.push_back(static_cast<std::uint32_t>(batch_.bytes.size()));
}

void GridRowBatchBuilder::EndRow(int colCount) {
    batch_.colCount = std::max(batch_.colCount, colCount);
    size_t rows = batch_.rows.size();
    if (rows >= flushRows_) {
        Flush();
        flushRows_ = std::min<size_t>(flushRows_ * 2, 4096);
    } else if (rows % 32 == 0 &&
               std::chrono::steady_clock::now() - lastFlush_ > std::chrono::milliseconds(40)) {
        Flush();
    }
}

void GridRowBatchBuilder::Flush() {
    lastFlush_ = std::chrono::steady_clock::now();
    if (batch_.rows.empty()) return;
    GridRowBatch ready = std::move(batch_);
    batch_ = GridRowBatch();
    batch_.bytes.reserve(ready.bytes.size());
    batch_.cellEnds.reserve(ready.cellEnds.size());
    if (hand_) hand_(std::move(ready));
}

// What the owner and the worker share. The worker holds it until it ends, so a run given up by its
// owner still has everything the worker touches.
struct OdbcGridRun::State {
    OdbcCancel cancel;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<GridRowBatch> batches;
    GridRunSummary summary;
    std::function<void()> notify;  // emptied when the owner gives the run up
    bool abandoned = false;
    bool cancelSent = false;
    bool finished = false;

    // Called with the mutex held, so a run being given up cannot have its owner gone meanwhile.
    void Notify() {
        if (notify) notify();
    }
};

OdbcGridRun::~OdbcGridRun() { GiveUp(); }

void OdbcGridRun::GiveUp() {
    if (!state_) return;
    bool going = false;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->abandoned = true;
        state_->notify = nullptr;
        state_->batches.clear();
        going = !state_->finished;
    }
    if (going) Cancel();
    state_.reset();
}

void OdbcGridRun::Start(Work work, std::function<void()> notify) {
    GiveUp();
    state_ = std::make_shared<State>();
    state_->notify = std::move(notify);
    std::shared_ptr<State> state = state_;
    // Whatever the worker holds (the state, the work and its connection) is released before it
    // counts as ended.
    StartWorkerThread([state, work = std::move(work)]() mutable {
        auto hand = [&state](GridRowBatch&& batch) {
            std::lock_guard<std::mutex> lock(state->mutex);
            // A given-up run's rows have nowhere to go.
            if (state->abandoned) return;
            state->batches.push_back(std::move(batch));
            state->ready.notify_all();
            state->Notify();
        };
        GridRunSummary summary;
        try {
            summary = work(hand, state->cancel);
        } catch (const std::exception& e) {
            // Nothing thrown may end the program from a worker: the run fails with the text.
            summary.resultState = 1;
            summary.connectErrors.push_back(e.what());
        } catch (...) {
            summary.resultState = 1;
            summary.connectErrors.push_back("Unknown exception");
        }
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->summary = std::move(summary);
            state->finished = true;
            state->ready.notify_all();
            state->Notify();
        }
    });
}

void OdbcGridRun::Cancel() {
    if (!state_) return;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->finished || state_->cancelSent) return;
        state_->cancelSent = true;
    }
    SendOdbcCancel(std::shared_ptr<OdbcCancel>(state_, &state_->cancel));
}

bool OdbcGridRun::running() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return !state_->finished;
}

bool OdbcGridRun::finished() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->finished;
}

std::vector<GridRowBatch> OdbcGridRun::TakeBatches() {
    if (!state_) return {};
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<GridRowBatch> taken(std::make_move_iterator(state_->batches.begin()),
                                    std::make_move_iterator(state_->batches.end()));
    state_->batches.clear();
    return taken;
}

void OdbcGridRun::WaitForWork(std::chrono::milliseconds timeout) {
    if (!state_) return;
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->ready.wait_for(lock, timeout, [this] { return !state_->batches.empty() || state_->finished; });
}

GridRunSummary OdbcGridRun::Summary() {
    if (!state_) return {};
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->summary;
}

bool OdbcGridRun::WaitForAllWorkers(std::chrono::milliseconds timeout) {
    return WaitForWorkerThreads(timeout);
}
