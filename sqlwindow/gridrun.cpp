#include "sqlwindow/gridrun.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/text/strings.h"

namespace {

// Decimal text of n right-aligned in `width` (snprintf's "%*lld" without its cost per cell).
size_t FormatInteger(long long n, int width, char* out) {
    char digits[24];
    size_t count = 0;
    unsigned long long magnitude =
        n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) digits[count++] = '-';
    size_t pad = width > static_cast<int>(count) ? static_cast<size_t>(width) - count : 0;
    std::memset(out, ' ', pad);
    for (size_t i = 0; i < count; ++i) out[pad + i] = digits[count - 1 - i];
    return pad + count;
}

bool Holds(const std::string& upper, const char* word) { return upper.find(word) != std::string::npos; }

// Integer types by their whole names, so "POINT" or "INTERVAL" are not taken for integers.
bool IntegerTypeName(const std::string& typeName) {
    static const char* const kNames[] = {"INT",  "INTEGER", "SMALLINT", "TINYINT", "BIGINT",   "MEDIUMINT",
                                         "INT2", "INT4",    "INT8",     "SERIAL",  "BIGSERIAL"};
    std::string upper = UpperCase(typeName);
    std::string word;
    for (size_t i = 0; i <= upper.size(); ++i) {
        char c = i < upper.size() ? upper[i] : ' ';
        if (c == ' ' || c == '(' || c == ')') {
            for (const char* name : kNames) {
                if (word == name) return true;
            }
            word.clear();
        } else {
            word += c;
        }
    }
    return false;
}

int IntegerWidth(const ColumnInfo& column) {
    long long w =
        std::max<long long>(static_cast<long long>(std::min<unsigned long long>(column.size, 1000)),
                            static_cast<long long>(Trim(column.name).size()));
    if (w <= 5) return 5;
    if (w <= 14) return static_cast<int>(w);
    return 18;
}

// Digits with an optional sign, blanks around allowed; false on anything else or overflow.
bool ParseInteger(std::string_view text, long long& value) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    if (b == e) return false;
    bool negative = text[b] == '-';
    size_t i = (text[b] == '-' || text[b] == '+') ? b + 1 : b;
    if (i == e || e - i > 19) return false;
    unsigned long long magnitude = 0;
    for (size_t k = i; k < e; ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
        magnitude = magnitude * 10 + static_cast<unsigned>(text[k] - '0');
    }
    if (magnitude > (negative ? 9223372036854775808ull : 9223372036854775807ull)) return false;
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return true;
}

}  // namespace

bool IsIntegerColumn(const ColumnInfo& column) {
    switch (column.sqlType) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIGINT:
            return true;
        default:
            return IntegerTypeName(column.typeName);
    }
}

std::string FormatCell(const ColumnInfo& column, const OdbcValue& value) {
    if (!value) return "NULL";
    long long number = 0;
    if (IsIntegerColumn(column) && ParseInteger(*value, number)) {
        char text[48];
        return std::string(text, FormatInteger(number, IntegerWidth(column), text));
    }
    return TrimRight(*value);
}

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
        if (IsIntegerColumn(columns[i])) widths_[i] = IntegerWidth(columns[i]);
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
    AddCell(number, FormatInteger(summary_.nextRow, 0, number));
    for (size_t i = 0; i < count; ++i) {
        std::string_view value = values[i];
        long long integer = 0;
        if (nulls[i]) {
            AddCell("NULL", 4);
        } else if (i < widths_.size() && widths_[i] > 0 && ParseInteger(value, integer)) {
            char text[48];
            AddCell(text, FormatInteger(integer, widths_[i], text));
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
        } else {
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
