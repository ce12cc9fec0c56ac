#include "sqlwindow/gridrun.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>

#include "common/odbc/cellformat.h"
#include "platform/text/strings.h"

namespace {

bool Holds(const std::string& upper, const char* word) { return upper.find(word) != std::string::npos; }

}  // namespace

void GridRowBatch::ApplyTo(StringGrid& grid) const {
    if (rows.empty()) return;
    grid.BeginUpdate();
    if (grid.ColCount() < colCount) grid.SetColCount(colCount);
    int last = *std::max_element(rows.begin(), rows.end());
    grid.EnsureRows(last + 1);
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

OdbcGridLayout::OdbcGridLayout(std::function<void(GridRowBatch&&)> flush)
    : flush_(std::move(flush)), lastFlush_(std::chrono::steady_clock::now()) {}

void OdbcGridLayout::BeginRow(int row) {
    batch_.rows.push_back(row);
    batch_.firstCell.push_back(static_cast<std::uint32_t>(batch_.cellEnds.size()));
}

void OdbcGridLayout::AddCell(const char* text, size_t length) {
    batch_.bytes.append(text, length);
    batch_.cellEnds.push_back(static_cast<std::uint32_t>(batch_.bytes.size()));
}

void OdbcGridLayout::AddCell(const std::string& text) { AddCell(text.data(), text.size()); }

void OdbcGridLayout::EndRow() {
    batch_.colCount = colCount_;
    MaybeFlush();
}

void OdbcGridLayout::MessageRow(const std::string& text) {
    BeginRow(summary_.nextRow);
    AddCell(std::to_string(summary_.nextRow));
    AddCell(text);
    ++summary_.nextRow;
    EndRow();
    Flush();
}

void OdbcGridLayout::BeginResultSet(const std::vector<ColumnInfo>& columns) {
    columns_ = columns;
    widths_.assign(columns.size(), 0);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (IsIntegerColumn(columns[i])) widths_[i] = IntegerColumnWidth(columns[i]);
    }
    int wanted = static_cast<int>(columns.size()) + 1;
    colCount_ = seenResult_ ? std::max(colCount_, wanted) : wanted;
    if (seenResult_) summary_.setStartRows.push_back(summary_.nextRow);
    seenResult_ = true;
    summary_.resultState = 0;
    BeginRow(summary_.nextRow);
    AddCell(std::to_string(summary_.nextRow));
    for (const ColumnInfo& c : columns) AddCell(c.name);
    ++summary_.nextRow;
    EndRow();
}

bool OdbcGridLayout::Row(const OdbcRow& row) {
    std::vector<std::string_view> values(row.size());
    std::unique_ptr<bool[]> nulls(new bool[row.size() + 1]);
    for (size_t i = 0; i < row.size(); ++i) {
        nulls[i] = !row[i];
        if (row[i]) values[i] = *row[i];
    }
    return RowViews(values.data(), nulls.get(), row.size());
}

bool OdbcGridLayout::RowViews(const std::string_view* values, const bool* nulls, size_t count) {
    BeginRow(summary_.nextRow);
    char number[24];
    AddCell(number, FormatIntegerText(summary_.nextRow, 0, number));
    for (size_t i = 0; i < count; ++i) {
        std::string_view value = values[i];
        long long integer = 0;
        if (nulls[i]) {
            AddCell("NULL", 4);
        } else if (i < widths_.size() && widths_[i] > 0 && ParseIntegerText(value, integer)) {
            char text[48];
            AddCell(text, FormatIntegerText(integer, widths_[i], text));
        } else {
            size_t length = value.size();
            while (length > 0 && value[length - 1] == ' ') --length;
            AddCell(value.data(), length);
        }
    }
    ++summary_.nextRow;
    ++summary_.rowsFetched;
    EndRow();
    return true;
}

void OdbcGridLayout::RowCount(long long count) {
    if (count >= 1) {
        MessageRow("Rows Affected: " + std::to_string(count));
    } else if (!seenResult_) {
        // The first statement gave no rows: the grid keeps its empty title row.
        summary_.nextRow = std::max(summary_.nextRow, 2);
    }
    if (count >= 1 || !seenResult_) summary_.resultState = 2;
    seenResult_ = true;
}

void OdbcGridLayout::Message(const Diagnostic& message) {
    std::string text = StripDriverPrefix(message.message);
    std::string upper = UpperCase(text);
    if (Holds(upper, "CONTEXT") || (seenResult_ && Holds(upper, "DBCC")) || Trim(text).empty()) return;
    MessageRow(text);
}

void OdbcGridLayout::Error(const Diagnostic& error) {
    std::string text = StripDriverPrefix(error.message);
    std::string upper = UpperCase(text);
    if (Holds(upper, "CONTEXT") || Holds(upper, "DBCC") || Holds(upper, "SHOWPLAN")) return;
    summary_.resultState = 1;
    hadError_ = true;
    MessageRow(seenResult_ ? "Error:2 >> " + text : text);
}

void OdbcGridLayout::MaybeFlush() {
    size_t rows = batch_.rows.size();
    if (rows >= flushRows_) {
        Flush();
        flushRows_ = std::min<size_t>(flushRows_ * 2, 4096);
    } else if (rows % 32 == 0 &&
               std::chrono::steady_clock::now() - lastFlush_ > std::chrono::milliseconds(40)) {
        Flush();
    }
}

void OdbcGridLayout::Flush() {
    lastFlush_ = std::chrono::steady_clock::now();
    if (batch_.rows.empty()) return;
    GridRowBatch ready = std::move(batch_);
    batch_ = GridRowBatch();
    batch_.bytes.reserve(ready.bytes.size());
    batch_.cellEnds.reserve(ready.cellEnds.size());
    if (flush_) flush_(std::move(ready));
}

GridRunSummary OdbcGridLayout::Finish() {
    Flush();
    if (hadError_) summary_.resultState = 1;
    return summary_;
}

OdbcGridRun::~OdbcGridRun() {
    cancel_.Cancel();
    if (worker_.joinable()) worker_.join();
}

GridRunSummary OdbcGridRun::RunBatch(const std::string& connectionString, int loginTimeoutSeconds,
                                     const std::string& sql,
                                     const std::function<void(GridRowBatch&&)>& hand) {
    GridRunSummary summary;
    OdbcConnection connection;
    Status status = connection.Connect(connectionString, loginTimeoutSeconds);
    if (!status) {
        // A refused connection ends the run: nothing is executed on the unconnected handle.
        for (const Diagnostic& d : connection.diagnostics()) {
            std::string text = StripDriverPrefix(d.message);
            std::string upper = UpperCase(text);
            if (Holds(upper, "CONTEXT") || Holds(upper, "DBCC") || Holds(upper, "LANGUAGE")) continue;
            summary.connectErrors.push_back(text);
        }
        if (summary.connectErrors.empty()) summary.connectErrors.push_back(status.message());
        summary.resultState = 1;
        return summary;
    }
    OdbcGridLayout layout(hand);
    for (const Diagnostic& d : connection.messages()) layout.Message(d);
    OdbcRunOptions options;
    options.continueAfterError = true;
    options.fetch = OdbcFetch::BoundArrays;
    OdbcRunResult result = connection.Execute(sql, layout, &cancel_, options);
    if (!result.status && !result.cancelled && !layout.hadError()) {
        // A failure the driver reported without records still shows, and fails the run.
        layout.Error(Diagnostic{"", 0, result.status.message()});
    }
    summary = layout.Finish();
    summary.cancelled = result.cancelled;
    return summary;
}

void OdbcGridRun::Start(const std::string& connectionString, int loginTimeoutSeconds,
                        const std::string& sql, std::function<void()> notify) {
    if (worker_.joinable()) worker_.join();
    cancel_.Reset();
    batches_.clear();
    summary_ = GridRunSummary();
    notify_ = std::move(notify);
    finished_ = false;
    started_ = true;
    worker_ = std::thread([this, connectionString, loginTimeoutSeconds, sql] {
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
            summary = RunBatch(connectionString, loginTimeoutSeconds, sql, hand);
        } catch (const std::exception& e) {
            // Nothing thrown may end the program from a worker: the run fails with the text.
            summary.resultState = 1;
            summary.connectErrors.push_back(e.what());
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            summary_ = summary;
        }
        finished_ = true;
        ready_.notify_all();
        if (notify_) notify_();
    });
}

void OdbcGridRun::Cancel() { cancel_.Cancel(); }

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
