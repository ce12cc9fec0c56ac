#include "explorer/tableload.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>

#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace fs = std::filesystem;

std::string LoadedTable::LobKey(int loadRow, int dataColumn) const {
    const std::string kind = dataColumn < static_cast<int>(types.size()) ? types[dataColumn] : "";
    for (int j = 0; j < dataColumn; ++j)
        if (types[j] == kind) return "row" + std::to_string(loadRow) + "_" + std::to_string(dataColumn + 1);
    return "row" + std::to_string(loadRow);
}

int LoadedTable::LoadRowOf(const StringGrid& grid, int gridRow) const {
    return StrToIntDef(grid.Cells(dataColumns + 1, gridRow), 0);
}

bool LoadedTable::IsNull(int loadRow, int dataColumn) const {
    if (loadRow < 1 || dataColumn < 0 || dataColumn >= dataColumns) return false;
    const size_t at = static_cast<size_t>(loadRow - 1) * dataColumns + dataColumn;
    return at < nulls.size() && nulls[at];
}

// Rows packed as they arrive: every value's bytes back to back, where each ends, which are NULL.
struct TableLoader::Batch {
    int columns = 0;
    int rows = 0;
    std::string bytes;
    std::vector<std::uint32_t> ends;
    std::vector<bool> nulls;
};

struct TableLoader::Shared : public BoundRowSink {
    std::mutex mutex;
    std::vector<ColumnInfo> columns;
    bool haveColumns = false;
    int results = 0;
    std::deque<Batch> ready;
    Batch filling;
    std::atomic<bool> finished{false};
    OdbcRunResult result;
    bool connectFailed = false;
    std::vector<Diagnostic> connectErrors;
    OdbcCancel cancel;

    void BeginResultSet(const std::vector<ColumnInfo>& cols) override {
        std::lock_guard g(mutex);
        if (results++ == 0) {
            columns = cols;
            haveColumns = true;
            filling.columns = static_cast<int>(cols.size());
        }
    }
    bool RowViews(const std::string_view* values, const bool* isNull, size_t count) override {
        // Rows of later result sets are read and dropped.
        if (results > 1) return true;
        for (size_t c = 0; c < count; ++c) {
            if (!isNull[c]) filling.bytes.append(values[c]);
            filling.ends.push_back(static_cast<std::uint32_t>(filling.bytes.size()));
            filling.nulls.push_back(isNull[c]);
        }
        if (++filling.rows >= 512 || filling.bytes.size() > (1u << 20)) Hand();
        return true;
    }
    bool Row(const OdbcRow& row) override {
        std::vector<std::string_view> views(row.size());
        std::unique_ptr<bool[]> nulls(new bool[row.size()]);
        for (size_t c = 0; c < row.size(); ++c) {
            nulls[c] = !row[c];
            if (row[c]) views[c] = *row[c];
        }
        return RowViews(views.data(), nulls.get(), row.size());
    }
    void EndResultSet() override { Hand(); }
    void Hand() {
        if (filling.rows == 0) return;
        std::lock_guard g(mutex);
        const int columns = filling.columns;
        ready.push_back(std::move(filling));
        filling = Batch{};
        filling.columns = columns;
    }
};

TableLoader::TableLoader(StringGrid& grid, std::string installDir)
    : grid_(grid), installDir_(std::move(installDir)), shared_(std::make_shared<Shared>()) {}

TableLoader::~TableLoader() {
    if (worker_.joinable()) {
        shared_->cancel.Cancel();
        worker_.join();
    }
}

void TableLoader::Start(const std::string& connectionString, int loginTimeoutSeconds,
                        const std::string& sql) {
    started_ = true;
    std::shared_ptr<Shared> shared = shared_;
    worker_ = std::thread([shared, connectionString, loginTimeoutSeconds, sql] {
        OdbcConnection connection;
        const Status connected = connection.Connect(connectionString, loginTimeoutSeconds);
        if (!connected) {
            shared->connectFailed = true;
            shared->connectErrors = connection.diagnostics();
            if (shared->connectErrors.empty())
                shared->connectErrors.push_back({"", 0, connected.message()});
        } else {
            OdbcRunOptions options;
            options.binaryAsBytes = true;
            // Rows in arrays; a result with image columns is read value by value all the same.
            options.fetch = OdbcFetch::BoundArrays;
            shared->result = connection.Execute(sql, *shared, &shared->cancel, options);
        }
        shared->finished = true;
    });
}

void TableLoader::Cancel() { shared_->cancel.Cancel(); }

bool TableLoader::Step() {
    if (done_) return false;
    const bool finished = shared_->finished.load();
    std::deque<Batch> batches;
    {
        std::lock_guard g(shared_->mutex);
        if (shared_->haveColumns && !columnsSet_) {
            columnsSet_ = true;
            const std::vector<ColumnInfo>& cols = shared_->columns;
            table_.dataColumns = static_cast<int>(cols.size());
            if (grid_.ColCount() < table_.dataColumns + 2) grid_.SetColCount(table_.dataColumns + 2);
            for (size_t j = 0; j < cols.size(); ++j) {
                grid_.SetCells(static_cast<int>(j) + 1, 0, TrimRight(cols[j].name.substr(0, 31)));
                const std::string type = UpperCase(Trim(cols[j].typeName));
                table_.types.push_back(type);
                kinds_.push_back(type == "IMAGE"                    ? Kind::Image
                                 : type == "TEXT"                   ? Kind::Text
                                 : type == "BLOB" || type == "CLOB" ? Kind::Hidden
                                                                    : Kind::Plain);
            }
            grid_.SetColWidths(table_.dataColumns + 1, 0);
        }
        batches.swap(shared_->ready);
    }
    for (const Batch& b : batches) Apply(b);
    if (!finished) return true;
    worker_.join();
    {
        std::lock_guard g(shared_->mutex);
        batches.swap(shared_->ready);
    }
    for (const Batch& b : batches) Apply(b);
    done_ = true;
    cancelledRun_ = shared_->result.cancelled;
    if (shared_->connectFailed) {
        error_ = StripDriverPrefix(shared_->connectErrors.front().message);
    } else if (!shared_->result.status.ok() && !shared_->result.cancelled) {
        const std::vector<Diagnostic>& d = shared_->result.diagnostics;
        error_ = "Error:1> " +
                 (d.empty() ? shared_->result.status.message() : StripDriverPrefix(d.front().message));
    }
    return false;
}

void TableLoader::Apply(const Batch& batch) {
    const int n = table_.dataColumns;
    std::vector<std::string_view> cells(n + 2);
    grid_.BeginUpdate();
    grid_.EnsureRows(table_.rows + batch.rows + 1);
    size_t value = 0;
    std::uint32_t start = 0;
    for (int i = 0; i < batch.rows; ++i) {
        const int r = ++table_.rows;
        rowText_ = std::to_string(r);
        cells[0] = rowText_;
        cells[n + 1] = rowText_;
        for (int j = 0; j < batch.columns; ++j, ++value) {
            const std::uint32_t end = batch.ends[value];
            const bool isNull = batch.nulls[value];
            const std::string_view v(batch.bytes.data() + start, end - start);
            start = end;
            if (j >= n) continue;
            table_.nulls.push_back(isNull);
            switch (kinds_[j]) {
                case Kind::Image: {
                    const std::string key = table_.LobKey(r, j);
                    const std::string file = key + ".bmp";
                    // The value's bytes, whole: one file for each row and column.
                    WriteFileAtomic(installDir_.empty() ? file : (fs::path(installDir_) / file).string(),
                                    std::string(v), kSecretFileMode);
                    table_.imageFiles[key] = file;
                    cells[j + 1] = "IMAGE";
                    break;
                }
                case Kind::Text:
                    table_.textValues[table_.LobKey(r, j)] = std::string(v);
                    cells[j + 1] = "TEXT";
                    break;
                case Kind::Hidden:
                    cells[j + 1] = std::string_view();
                    break;
                case Kind::Plain:
                    if (isNull) {
                        cells[j + 1] = "NULL";
                    } else {
                        const size_t last = v.find_last_not_of(' ');
                        cells[j + 1] =
                            last == std::string_view::npos ? std::string_view() : v.substr(0, last + 1);
                    }
                    break;
            }
        }
        for (int j = batch.columns; j < n; ++j) {
            table_.nulls.push_back(false);
            cells[j + 1] = std::string_view();
        }
        grid_.SetRowCells(r, cells.data(), n + 2);
    }
    grid_.EndUpdate();
}

void TableLoader::FinishLayout() {
    const int r = table_.rows;
    grid_.BeginUpdate();
    grid_.SetRowCount(r >= 2 ? r + 1 : 2);
    grid_.SetColCount(table_.dataColumns + 2);
    grid_.SetCells(0, 0, "Sr#");
    for (int c = 0; c <= table_.dataColumns; ++c) {
        size_t longest = 0;
        for (int row = 0; row < grid_.RowCount(); ++row)
            longest = std::max(longest, grid_.CellView(c, row).size());
        grid_.SetColWidths(c, static_cast<int>(longest) * 8 + 5);
    }
    grid_.SetColWidths(table_.dataColumns + 1, 0);
    grid_.EndUpdate();
}
