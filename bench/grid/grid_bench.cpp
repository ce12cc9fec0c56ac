// Filling a result grid: 1,000,000 rows of 8 cells, the way a fetch fills it (rows appended at the
// end, the grid grown in steps of 1000), beside the plain store of one QString per cell that the grid
// avoids. Reports heap bytes per cell as measured by the allocator. Then one row of 80,000 fields cell
// by cell and whole, and a 1 MB one-line file imported into a grid. Then a sort of the 1,000,000 rows
// by a name column, in its two parts: the keys and the order, which a window makes on a worker, and
// the rows arranged and numbered anew, which it does on its own thread.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "common/gridsort/gridsort.h"
#include "mainwindow/services/resultfiles.h"
#include "platform/ui/stringgrid.h"
#include "platform/ui/stringgridmodel.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kCols = 8;

size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Cells of a typical catalogue row: a row number, names, numbers and a date, 1 to 19 bytes.
void MakeRow(int r, std::vector<std::string>& cells) {
    cells[0] = std::to_string(r);
    cells[1] = "table_" + std::to_string(r % 977);
    cells[2] = "dbo";
    cells[3] = std::to_string(r * 37 % 100000);
    cells[4] = std::to_string(r % 3 == 0 ? 0 : r % 64);
    cells[5] = "2026-12-14 08:55:01";
    cells[6] = (r & 1) ? "Y" : "";
    cells[7] = "U";
}

size_t TextBytes() {
    std::vector<std::string> cells(kCols);
    size_t bytes = 0;
    for (int r = 0; r < kRows; ++r) {
        MakeRow(r, cells);
        for (const auto& c : cells) bytes += c.size();
    }
    return bytes;
}

void Report(benchmark::State& state, size_t heapBytes) {
    static const size_t textBytes = TextBytes();
    const double cells = double(kRows) * kCols;
    state.counters["bytes_per_cell"] = double(heapBytes) / cells;
    state.counters["overhead_per_cell"] = (double(heapBytes) - double(textBytes)) / cells;
    state.counters["text_per_cell"] = double(textBytes) / cells;
}

// Fills a grid as a fetch does; with a model, the model is brought up to date at every growth step.
void Fill(StringGrid& grid, bool wholeRows, StringGridModel* model) {
    std::vector<std::string> cells(kCols);
    for (int r = 1; r <= kRows; ++r) {
        if (r + 1 > grid.RowCount()) {
            grid.EnsureRows(r + 1);
            if (model) model->Flush();
        }
        MakeRow(r, cells);
        if (wholeRows) {
            grid.SetRows(r, cells);
        } else {
            for (int c = 0; c < kCols; ++c) grid.SetCells(c, r, cells[c]);
        }
    }
    if (model) model->Flush();
}

// Measures filling a fresh grid; the heap it holds at the end is reported per cell.
void MeasureFill(benchmark::State& state, bool wholeRows, bool withModel) {
    for (auto _ : state) {
        size_t before = HeapInUse();
        StringGrid grid(kCols, 2);
        std::optional<StringGridModel> model;
        if (withModel) model.emplace(&grid);
        Fill(grid, wholeRows, model ? &*model : nullptr);
        state.PauseTiming();
        if (!withModel) Report(state, HeapInUse() - before);
        state.ResumeTiming();
    }
}

void BM_GridAppendRows(benchmark::State& state) { MeasureFill(state, true, false); }
// The fetch loop writes cell by cell.
void BM_GridSetCells(benchmark::State& state) { MeasureFill(state, false, false); }
// Cell by cell into a grid that a model shows.
void BM_GridSetCellsWithModel(benchmark::State& state) { MeasureFill(state, false, true); }

// Reference: one QString per cell.
void BM_QStringPerCell(benchmark::State& state) {
    std::vector<std::string> cells(kCols);
    for (auto _ : state) {
        size_t before = HeapInUse();
        std::vector<std::vector<QString>> rows;
        rows.resize(2);
        for (int r = 1; r <= kRows; ++r) {
            if (r + 1 > static_cast<int>(rows.size())) rows.resize(rows.size() + 1000);
            MakeRow(r, cells);
            auto& row = rows[r];
            row.resize(kCols);
            for (int c = 0; c < kCols; ++c) row[c] = QString::fromStdString(cells[c]);
        }
        state.PauseTiming();
        Report(state, HeapInUse() - before);
        state.ResumeTiming();
    }
}

// One row of 80,000 fields, the width of a wide text file opened into a grid.
constexpr int kWideFields = 80000;

std::vector<std::string> WideRow() {
    std::vector<std::string> cells(kWideFields + 1);
    for (int c = 0; c <= kWideFields; ++c) cells[c] = "f" + std::to_string(c);
    return cells;
}

// Cell by cell: each write rebuilds the packed row, so the row costs the square of its width.
void BM_WideRowSetCells(benchmark::State& state) {
    const std::vector<std::string> cells = WideRow();
    for (auto _ : state) {
        StringGrid grid(kWideFields + 1, 2);
        for (int c = 0; c <= kWideFields; ++c) grid.SetCells(c, 0, cells[c]);
        benchmark::DoNotOptimize(grid.CellView(kWideFields, 0));
    }
}

// The whole row in one step, as the file import and the grid paste now fill it.
void BM_WideRowSetRowCells(benchmark::State& state) {
    const std::vector<std::string> cells = WideRow();
    const std::vector<std::string_view> views(cells.begin(), cells.end());
    for (auto _ : state) {
        StringGrid grid(kWideFields + 1, 2);
        grid.SetRowCells(0, views.data(), static_cast<int>(views.size()));
        benchmark::DoNotOptimize(grid.CellView(kWideFields, 0));
    }
}

// Opening a 1 MB dump on one line with a grid focused: split on blanks, 500,000 fields, into a grid
// that a model shows.
void BM_ImportOneMegabyteLine(benchmark::State& state) {
    std::string line;
    for (int i = 0; i < 500000; ++i) line += std::to_string(i % 10) + " ";
    for (auto _ : state) {
        StringGrid grid(5, 5);
        StringGridModel model(&grid);
        ImportDelimitedText(line, "dump.out", grid);
        model.Flush();
        benchmark::DoNotOptimize(grid.ColCount());
    }
}

// A million rows whose name column is in no order.
void FillForSort(StringGrid& grid) {
    grid.SetColCount(kCols);
    grid.SetRowCount(kRows + 1);
    std::vector<std::string> cells(kCols);
    for (int r = 1; r <= kRows; ++r) {
        MakeRow(static_cast<int>((static_cast<long long>(r) * 7919) % kRows), cells);
        cells[0] = std::to_string(r);
        std::vector<std::string_view> views(cells.begin(), cells.end());
        grid.SetRowCells(r, views.data(), kCols);
    }
}

void BM_SortOrderOnAWorker(benchmark::State& state) {
    StringGrid grid;
    FillForSort(grid);
    for (auto _ : state) {
        GridSortOrder order = MakeGridSortOrder(grid, 1, true, {}, nullptr, {}, true);
        benchmark::DoNotOptimize(order.order.data());
    }
}

void BM_SortArrangeOnTheWindowsThread(benchmark::State& state) {
    StringGrid grid;
    FillForSort(grid);
    for (auto _ : state) {
        state.PauseTiming();
        GridSortOrder order = MakeGridSortOrder(grid, 1, true, {}, nullptr, {}, true);
        state.ResumeTiming();
        ArrangeSortedRows(grid, order, false);
        benchmark::DoNotOptimize(grid.RowCount());
        state.PauseTiming();
        order = GridSortOrder();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_WideRowSetCells)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WideRowSetRowCells)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportOneMegabyteLine)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GridAppendRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridSetCells)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridSetCellsWithModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QStringPerCell)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortOrderOnAWorker)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortArrangeOnTheWindowsThread)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
