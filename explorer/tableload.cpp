#include "explorer/tableload.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "common/gridsort/gridhandlers.h"
#include "common/odbc/cellformat.h"
#include "common/transfer/sourceselect.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace fs = std::filesystem;

namespace {

std::string LobKeyOf(const std::vector<std::string>& types, int loadRow, int dataColumn) {
    const std::string kind = dataColumn < static_cast<int>(types.size()) ? types[dataColumn] : "";
    for (int j = 0; j < dataColumn; ++j)
        if (types[j] == kind) return "row" + std::to_string(loadRow) + "_" + std::to_string(dataColumn + 1);
    return "row" + std::to_string(loadRow);
}

enum class Kind { Plain, Binary, Image, Text };

// A size this large, or none, is a driver's word for "no bound" (ASE's and SQL Server's TEXT give
// 2 GB; PostgreSQL's gives none when told not to cap it).
constexpr unsigned long long kUnbounded = 1ull << 30;

// IMAGE and TEXT as the servers name them; a long binary column of another name (PostgreSQL's bytea)
// is kept as an image too. A TEXT column the driver gives a bound (PostgreSQL's 8190, SQLite's
// 65536) holds values like a varchar's and is shown as one. Other binary columns arrive as bytes and
// are shown as the hexadecimal text a character read of them gives.
Kind KindOf(const ColumnInfo& column) {
    const std::string type = UpperCase(Trim(column.typeName));
    if (type == "IMAGE") return Kind::Image;
    if (type == "TEXT") return column.size == 0 || column.size >= kUnbounded ? Kind::Text : Kind::Plain;
    // Kept whole like TEXT and IMAGE, so the exports write the values rather than nothing.
    if (type == "CLOB" || type == "NCLOB") return Kind::Text;
    if (type == "BLOB") return Kind::Image;
    if (column.sqlType == SQL_LONGVARBINARY || type == "BYTEA") return Kind::Image;
    if (column.sqlType == SQL_BINARY || column.sqlType == SQL_VARBINARY) return Kind::Binary;
    return Kind::Plain;
}

}  // namespace

std::string LoadedTable::LobKey(int loadRow, int dataColumn) const {
    return LobKeyOf(types, loadRow, dataColumn);
}

int LoadedTable::LoadRowOf(const StringGrid& grid, int gridRow) const {
    return StrToIntDef(grid.Cells(dataColumns + 1, gridRow), 0);
}

bool LoadedTable::IsNull(int loadRow, int dataColumn) const {
    if (loadRow < 1 || dataColumn < 0 || dataColumn >= dataColumns) return false;
    const size_t at = static_cast<size_t>(loadRow - 1) * dataColumns + dataColumn;
    return at < nulls.size() && nulls[at];
}

namespace {

std::optional<std::string> LobOf(const LoadedTable& t, int loadRow, int dataColumn, LobKind kind) {
    if (loadRow < 1 || dataColumn < 0 || dataColumn >= static_cast<int>(t.lobKinds.size()) ||
        t.lobKinds[dataColumn] != kind)
        return std::nullopt;
    const size_t at = static_cast<size_t>(loadRow - 1) * t.lobColumns + t.lobSlots[dataColumn];
    if (at >= t.lobs.size()) return std::nullopt;
    return t.lobs[at];
}

}  // namespace

std::optional<std::string> LoadedTable::TextValue(int loadRow, int dataColumn) const {
    return LobOf(*this, loadRow, dataColumn, LobKind::Text);
}

std::optional<std::string> LoadedTable::ImageFile(int loadRow, int dataColumn) const {
    return LobOf(*this, loadRow, dataColumn, LobKind::Image);
}

std::vector<std::string> LoadedTable::TextPairs() const {
    std::vector<std::string> pairs;
    for (int r = 1; r <= rows; ++r)
        for (int j = 0; j < dataColumns; ++j)
            if (std::optional<std::string> text = TextValue(r, j)) {
                pairs.push_back(LobKey(r, j));
                pairs.push_back(std::move(*text));
            }
    return pairs;
}

// What the worker sets aside beside the rows; Step moves it over under the lock.
struct TableLoader::Shared {
    std::mutex mutex;
    bool haveColumns = false;
    std::vector<ColumnInfo> columns;
    std::vector<std::string> types;
    std::vector<LobKind> lobKinds;
    std::vector<ValueKeep> keeps;
    std::vector<int> lobSlots;
    int lobColumns = 0;
    SpilledStrings lobs;  // the rows' LOB values published and not yet taken over
    std::vector<bool> nulls;
    int rows = 0;
    std::string error;
};

namespace {

// The loader's layout sink: the first result set's rows as grid rows, LOBs set aside.
class LoadSink : public BoundRowSink {
  public:
    LoadSink(const OdbcGridRun::Hand& hand, std::shared_ptr<TableLoader::Shared> shared, std::string dir)
        : builder_(hand), shared_(std::move(shared)), dir_(std::move(dir)) {}

    void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
        if (results_++ > 0) return;
        std::vector<std::string> types;
        std::vector<LobKind> lobKinds;
        std::vector<ValueKeep> keeps;
        std::vector<int> lobSlots;
        for (const ColumnInfo& c : columns) {
            const std::string type = UpperCase(Trim(c.typeName));
            types.push_back(type);
            const Kind kind = KindOf(c);
            kinds_.push_back(kind);
            fixedChars_.push_back(IsFixedCharColumn(c));
            lobKinds.push_back(kind == Kind::Text    ? LobKind::Text
                               : kind == Kind::Image ? LobKind::Image
                                                     : LobKind::None);
            keeps.push_back(kind == Kind::Text     ? ValueKeep::AsideText
                            : kind == Kind::Image  ? ValueKeep::AsideBytes
                            : kind == Kind::Binary ? ValueKeep::HexCell
                                                   : ValueKeep::Cell);
            lobSlots.push_back(lobKinds.back() == LobKind::None ? -1 : lobColumns_++);
        }
        types_ = types;
        if (lobColumns_ > 0) {
            Status opened;
            lobs_ = SpilledStrings(SpillFile::Open(dir_, opened));
            if (!opened) spillError_ = opened.message();
        }
        std::lock_guard g(shared_->mutex);
        shared_->columns = columns;
        shared_->types = std::move(types);
        shared_->lobKinds = std::move(lobKinds);
        shared_->keeps = std::move(keeps);
        shared_->lobSlots = std::move(lobSlots);
        shared_->lobColumns = lobColumns_;
        shared_->haveColumns = true;
    }

    bool RowViews(const std::string_view* values, const bool* nulls, size_t count) override {
        // Rows of later result sets are read and dropped.
        if (results_ > 1) return true;
        // Without a place for the large values the load stops rather than show rows without them.
        if (!spillError_.empty()) return false;
        const int n = static_cast<int>(kinds_.size());
        const int r = ++rows_;
        const std::string number = std::to_string(r);
        builder_.BeginRow(r);
        builder_.AddCell(number);
        for (int j = 0; j < n; ++j) {
            const bool isNull = j >= static_cast<int>(count) || nulls[j];
            const std::string_view v = isNull ? std::string_view() : values[j];
            nulls_.push_back(isNull);
            switch (kinds_[j]) {
                case Kind::Image: {
                    const std::string file = LobKeyOf(types_, r, j) + ".bmp";
                    // The value's bytes, whole: one scratch file for each row and column.
                    WriteScratchFile(dir_.empty() ? file : (fs::path(dir_) / file).string(), v);
                    lobs_.Append(file);
                    builder_.AddCell("IMAGE");
                    break;
                }
                case Kind::Text:
                    lobs_.Append(v);
                    builder_.AddCell("TEXT");
                    break;
                case Kind::Binary:
                    if (isNull)
                        builder_.AddCell("NULL", CellMark::Null);
                    else
                        builder_.AddCell(HexText(v));
                    break;
                case Kind::Plain:
                    if (isNull) {
                        builder_.AddCell("NULL", CellMark::Null);
                    } else if (fixedChars_[static_cast<size_t>(j)]) {
                        // Only the fill of a fixed-length column goes; a varchar's blanks are its value.
                        const size_t last = v.find_last_not_of(' ');
                        builder_.AddCell(last == std::string_view::npos ? std::string_view()
                                                                        : v.substr(0, last + 1));
                    } else {
                        builder_.AddCell(v);
                    }
                    break;
            }
        }
        builder_.AddCell(number);
        builder_.EndRow(n + 2);
        if (r % 256 == 0) Publish();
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

    void Flush() {
        Publish();
        builder_.Flush();
    }
    int Rows() const { return rows_; }
    // Why the large values could not all be kept; empty when they were.
    std::string LargeValueFailure() const {
        if (!spillError_.empty()) return spillError_;
        if (lobs_.File() && !lobs_.File()->Failure().empty())
            return "the large values could not all be kept: " + lobs_.File()->Failure();
        return "";
    }

  private:
    // What the rows set aside goes to the shared state a few hundred rows at a time, the values
    // moved, not copied.
    void Publish() {
        // The values reach the file before their entries reach the window, which reads them at once.
        if (lobs_.File()) lobs_.File()->Flush();
        std::lock_guard g(shared_->mutex);
        shared_->nulls.insert(shared_->nulls.end(), nulls_.begin(), nulls_.end());
        shared_->lobs.TakeAll(lobs_);
        shared_->rows = rows_;
        nulls_.clear();
    }

    GridRowBatchBuilder builder_;
    std::shared_ptr<TableLoader::Shared> shared_;
    std::string dir_;
    std::vector<Kind> kinds_;
    std::vector<bool> fixedChars_;
    std::vector<std::string> types_;
    int results_ = 0;
    int rows_ = 0;
    int lobColumns_ = 0;
    std::vector<bool> nulls_;
    SpilledStrings lobs_;
    std::string spillError_;
};

}  // namespace

TableLoader::TableLoader(StringGrid& grid, std::string imageDir)
    : grid_(grid), installDir_(std::move(imageDir)), shared_(std::make_shared<Shared>()) {
    table_.imageDir = installDir_;
}

TableLoader::~TableLoader() = default;

void TableLoader::Start(const std::string& connectionString, int loginTimeoutSeconds,
                        const std::string& sql) {
    started_ = true;
    std::shared_ptr<Shared> shared = shared_;
    const std::string dir = installDir_;
    run_->Start([shared, dir, connectionString, loginTimeoutSeconds, sql](const OdbcGridRun::Hand& hand,
                                                                          OdbcCancel& cancel) {
        GridRunSummary summary;
        LoadSink sink(hand, shared, dir);
        OdbcConnection connection;
        const Status connected = connection.Connect(connectionString, loginTimeoutSeconds);
        if (!connected) {
            const std::vector<Diagnostic>& d = connection.diagnostics();
            std::lock_guard g(shared->mutex);
            shared->error = StripDriverPrefix(d.empty() ? connected.message() : d.front().message);
            summary.resultState = 1;
            return summary;
        }
        OdbcRunOptions options;
        options.binaryAsBytes = true;
        // Rows in arrays; a result with image columns is read value by value all the same.
        options.fetch = OdbcFetch::BoundArrays;
        // A SQLite table's REAL values whole: an edit finds its row by them.
        const OdbcRunResult r = ExecuteExact(connection, sql, sink, &cancel, options);
        sink.Flush();
        summary.cancelled = r.cancelled;
        summary.nextRow = sink.Rows() + 1;
        summary.rowsFetched = sink.Rows();
        if (const std::string lost = sink.LargeValueFailure(); !lost.empty()) {
            summary.resultState = 1;
            std::lock_guard g(shared->mutex);
            shared->error = "Error:1> " + lost;
        } else if (!r.status.ok() && !r.cancelled) {
            summary.resultState = 1;
            std::lock_guard g(shared->mutex);
            shared->error =
                "Error:1> " + (r.diagnostics.empty() ? r.status.message()
                                                     : StripDriverPrefix(r.diagnostics.front().message));
        }
        return summary;
    });
}

void TableLoader::Cancel() {
    if (!run_) return;
    run_->Cancel();
    if (!cancelAt_) cancelAt_ = std::chrono::steady_clock::now();
}

void TableLoader::TakeOver() {
    std::lock_guard g(shared_->mutex);
    if (shared_->haveColumns && !columnsSet_) {
        columnsSet_ = true;
        table_.dataColumns = static_cast<int>(shared_->columns.size());
        table_.types = shared_->types;
        table_.lobKinds = shared_->lobKinds;
        table_.keeps = shared_->keeps;
        table_.lobSlots = shared_->lobSlots;
        table_.lobColumns = shared_->lobColumns;
        if (grid_.ColCount() < table_.dataColumns + 2) grid_.SetColCount(table_.dataColumns + 2);
        // Titles whole: the exports pair values with columns by these names.
        for (int j = 0; j < table_.dataColumns; ++j) {
            table_.names.push_back(shared_->columns[j].name);
            grid_.SetCells(j + 1, 0, TrimRight(shared_->columns[j].name));
            // Its cells say TEXT or IMAGE: what copies the grid's cells as values leaves it to the
            // window's exports.
            if (table_.lobKinds[static_cast<size_t>(j)] != LobKind::None)
                grid_.SetMark(j + 1, 0, CellMark::StandIn);
        }
        grid_.SetColWidths(table_.dataColumns + 1, 0);
    }
    table_.nulls.insert(table_.nulls.end(), shared_->nulls.begin(), shared_->nulls.end());
    shared_->nulls.clear();
    table_.lobs.TakeAll(shared_->lobs);
}

void TableLoader::TakeBatches() {
    TakeOver();
    for (const GridRowBatch& batch : run_->TakeBatches()) {
        batch.ApplyTo(grid_);
        table_.rows = std::max(table_.rows, batch.EndRow() - 1);
    }
}

bool TableLoader::Step() {
    if (done_ || !started_) return false;
    const bool finished = run_->finished();
    TakeBatches();
    if (!finished) {
        if (cancelAt_ && std::chrono::steady_clock::now() - *cancelAt_ >= cancelGrace_) {
            // Destroying the run gives its worker up; what it still hands over is dropped.
            run_.reset();
            done_ = true;
            cancelledRun_ = true;
            abandoned_ = true;
            return false;
        }
        run_->WaitForWork(std::chrono::milliseconds(5));
        return true;
    }
    TakeBatches();
    done_ = true;
    const GridRunSummary summary = run_->Summary();
    cancelledRun_ = summary.cancelled;
    std::lock_guard g(shared_->mutex);
    error_ = shared_->error;
    return false;
}

ExportRow LoadedExportRow(const StringGrid& grid, const LoadedTable* table, int r) {
    ExportRow e;
    const int n = table ? table->dataColumns : grid.ColCount() - 1;
    // After a sort the grid row is not the load row: the hidden column says which it was.
    const int loadRow = table ? table->LoadRowOf(grid, r) : r;
    for (int j = 1; j <= n; ++j) {
        e.cells.push_back(grid.Cells(j, r));
        e.nulls.push_back(table && table->IsNull(loadRow, j - 1));
    }
    if (table) e.keeps = table->keeps;
    e.text = [table, loadRow](int column) -> std::optional<std::string> {
        return table ? table->TextValue(loadRow, column) : std::nullopt;
    };
    e.bytes = [table, loadRow](int column) -> std::optional<std::string> {
        const std::optional<std::string> file = table ? table->ImageFile(loadRow, column) : std::nullopt;
        std::string bytes;
        if (!file || !ReadFileText(PathInDir(table->imageDir, *file), bytes).ok()) return std::nullopt;
        return bytes;
    };
    return e;
}

std::vector<ExportRow> LoadedExportRows(const StringGrid& grid, const LoadedTable* table,
                                        const std::vector<int>& gridRows) {
    std::vector<ExportRow> out;
    for (int r : gridRows) out.push_back(LoadedExportRow(grid, table, r));
    return out;
}

void TableLoader::FinishLayout() {
    const int r = table_.rows;
    grid_.BeginUpdate();
    grid_.SetRowCount(r >= 2 ? r + 1 : 2);
    grid_.SetColCount(table_.dataColumns + 2);
    grid_.SetCells(0, 0, "Sr#");
    FitColumns(grid_, PlainCellWidth);
    // The load row: hidden.
    grid_.SetColWidths(table_.dataColumns + 1, 0);
    grid_.EndUpdate();
}
