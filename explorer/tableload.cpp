#include "explorer/tableload.h"

#include <algorithm>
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
    if (loadRow < 1 || loadRow > static_cast<int>(nulls.size())) return false;
    const std::vector<bool>& row = nulls[loadRow - 1];
    return dataColumn >= 0 && dataColumn < static_cast<int>(row.size()) && row[dataColumn];
}

struct TableLoader::Shared : public OdbcSink {
    std::mutex mutex;
    std::vector<ColumnInfo> columns;
    bool haveColumns = false;
    int results = 0;
    std::deque<OdbcRow> rows;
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
        }
    }
    bool Row(const OdbcRow& row) override {
        // Rows of later result sets are read and dropped.
        if (results > 1) return true;
        std::lock_guard g(mutex);
        rows.push_back(row);
        return true;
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
            shared->result = connection.Execute(sql, *shared, &shared->cancel, options);
        }
        shared->finished = true;
    });
}

void TableLoader::Cancel() { shared_->cancel.Cancel(); }

bool TableLoader::Step() {
    if (done_) return false;
    const bool finished = shared_->finished.load();
    std::vector<OdbcRow> rows;
    {
        std::lock_guard g(shared_->mutex);
        if (shared_->haveColumns && !columnsSet_) {
            columnsSet_ = true;
            const std::vector<ColumnInfo>& cols = shared_->columns;
            table_.dataColumns = static_cast<int>(cols.size());
            if (grid_.ColCount() < table_.dataColumns + 2) grid_.SetColCount(table_.dataColumns + 2);
            for (size_t j = 0; j < cols.size(); ++j) {
                std::string name = TrimRight(cols[j].name.substr(0, 31));
                grid_.SetCells(static_cast<int>(j) + 1, 0, name);
                table_.types.push_back(UpperCase(Trim(cols[j].typeName)));
            }
            grid_.SetColWidths(table_.dataColumns + 1, 0);
        }
        rows.assign(std::make_move_iterator(shared_->rows.begin()),
                    std::make_move_iterator(shared_->rows.end()));
        shared_->rows.clear();
    }
    if (!rows.empty()) Apply(rows);
    if (!finished) return true;
    worker_.join();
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

void TableLoader::Apply(std::vector<OdbcRow>& rows) {
    grid_.BeginUpdate();
    for (OdbcRow& row : rows) {
        const int r = ++table_.rows;
        grid_.EnsureRows(r + 1);
        std::vector<bool> nulls(table_.dataColumns, false);
        for (int j = 0; j < table_.dataColumns && j < static_cast<int>(row.size()); ++j) {
            const std::string& type = table_.types[j];
            OdbcValue& v = row[j];
            if (!v) nulls[j] = true;
            if (type == "IMAGE") {
                const std::string key = table_.LobKey(r, j);
                const std::string file = key + ".bmp";
                // The value's bytes, whole: one file for each row and column.
                WriteFileAtomic(installDir_.empty() ? file : (fs::path(installDir_) / file).string(),
                                v ? *v : "", kSecretFileMode);
                table_.imageFiles[key] = file;
                grid_.SetCells(j + 1, r, "IMAGE");
            } else if (type == "TEXT") {
                table_.textValues[table_.LobKey(r, j)] = v ? *v : "";
                grid_.SetCells(j + 1, r, "TEXT");
            } else if (type == "BLOB" || type == "CLOB") {
                grid_.SetCells(j + 1, r, "");
            } else {
                grid_.SetCells(j + 1, r, v ? TrimRight(*v) : std::string("NULL"));
            }
        }
        table_.nulls.push_back(std::move(nulls));
        grid_.SetCells(0, r, std::to_string(r));
        grid_.SetCells(table_.dataColumns + 1, r, std::to_string(r));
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
