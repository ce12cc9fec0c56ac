#include "common/odbc/gridrun.h"

#include <algorithm>
#include <exception>
#include <iterator>

int GridRowBatch::EndRow() const {
    return rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end()) + 1;
}

void GridRowBatch::ApplyTo(StringGrid& grid) const {
    if (rows.empty()) return;
    grid.BeginUpdate();
    if (grid.ColCount() < colCount) grid.SetColCount(colCount);
    grid.EnsureRows(EndRow());
    std::vector<std::string_view> cells;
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
        grid.SetRowCells(rows[i], cells.data(), static_cast<int>(cells.size()));
    }
    grid.EndUpdate();
}

GridRowBatchBuilder::GridRowBatchBuilder(std::function<void(GridRowBatch&&)> hand)
    : hand_(std::move(hand)), lastFlush_(std::chrono::steady_clock::now()) {}

void GridRowBatchBuilder::BeginRow(int row) {
    batch_.rows.push_back(row);
    batch_.firstCell.push_back(static_cast<std::uint32_t>(batch_.cellEnds.size()));
}

void GridRowBatchBuilder::AddCell(const char* text, size_t length) {
    batch_.bytes.append(text, length);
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

OdbcGridRun::~OdbcGridRun() {
    cancel_.Cancel();
    if (worker_.joinable()) worker_.join();
}

void OdbcGridRun::Start(Work work, std::function<void()> notify) {
    if (worker_.joinable()) worker_.join();
    cancel_.Reset();
    batches_.clear();
    summary_ = GridRunSummary();
    notify_ = std::move(notify);
    finished_ = false;
    started_ = true;
    worker_ = std::thread([this, work = std::move(work)] {
        auto hand = [this](GridRowBatch&& batch) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                batches_.push_back(std::move(batch));
            }
            ready_.notify_all();
            if (notify_) notify_();
        };
        GridRunSummary summary;
        try {
            summary = work(hand, cancel_);
        } catch (const std::exception& e) {
            // Nothing thrown may end the program from a worker: the run fails with the text.
            summary.resultState = 1;
            summary.connectErrors.push_back(e.what());
        } catch (...) {
            summary.resultState = 1;
            summary.connectErrors.push_back("Unknown exception");
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            summary_ = std::move(summary);
        }
        finished_ = true;
        ready_.notify_all();
        if (notify_) notify_();
    });
}

void OdbcGridRun::Cancel() { cancel_.Cancel(); }

bool OdbcGridRun::running() const { return started_ && !finished_.load(); }

bool OdbcGridRun::finished() const { return finished_.load(); }

std::vector<GridRowBatch> OdbcGridRun::TakeBatches() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<GridRowBatch> taken(std::make_move_iterator(batches_.begin()),
                                    std::make_move_iterator(batches_.end()));
    batches_.clear();
    return taken;
}

void OdbcGridRun::WaitForWork(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait_for(lock, timeout, [this] { return !batches_.empty() || finished_.load(); });
}

GridRunSummary OdbcGridRun::Summary() {
    if (finished_ && worker_.joinable()) worker_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return summary_;
}
