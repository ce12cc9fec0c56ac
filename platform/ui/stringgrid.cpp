#include "platform/ui/stringgrid.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// A row block is one malloc'd run: uint32 count, the end offset of each cell, then the cell bytes, and
// when the count's top bit is set one mark byte per cell after them. The offsets take 16 bits where
// the row's bytes allow it (nearly every row), 32 when its next bit says so. Trailing empty unmarked
// cells are not stored, so an empty row is a null pointer and costs 8 bytes.
struct StringGrid::Block {
    uint32_t count;
};

namespace {

constexpr uint32_t kMarksBit = 0x80000000u;
constexpr uint32_t kWideEndsBit = 0x40000000u;
constexpr uint32_t kFlagBits = kMarksBit | kWideEndsBit;

uint32_t CountWord(const void* b) {
    if (!b) return 0;
    uint32_t n;
    std::memcpy(&n, b, sizeof n);
    return n;
}

uint32_t CountOf(const void* b) { return CountWord(b) & ~kFlagBits; }

size_t EndWidth(uint32_t word) { return (word & kWideEndsBit) ? sizeof(uint32_t) : sizeof(uint16_t); }

const char* EndsOf(const void* b) { return static_cast<const char*>(b) + sizeof(uint32_t); }

// The end offset of cell i of block b (whose count word is `word`).
uint32_t EndAt(const void* b, uint32_t word, uint32_t i) {
    if (word & kWideEndsBit) {
        uint32_t end;
        std::memcpy(&end, EndsOf(b) + i * sizeof end, sizeof end);
        return end;
    }
    uint16_t end;
    std::memcpy(&end, EndsOf(b) + i * sizeof end, sizeof end);
    return end;
}

const char* BytesOf(const void* b, uint32_t word) {
    return EndsOf(b) + (word & ~kFlagBits) * EndWidth(word);
}

std::string_view CellOf(const void* b, int col) {
    const uint32_t word = CountWord(b);
    if (!b || col < 0 || static_cast<uint32_t>(col) >= (word & ~kFlagBits)) return {};
    const uint32_t c = static_cast<uint32_t>(col);
    const uint32_t start = c == 0 ? 0 : EndAt(b, word, c - 1);
    return std::string_view(BytesOf(b, word) + start, EndAt(b, word, c) - start);
}

// The bytes block b holds: its count word, its ends, its text and its marks.
size_t BlockBytes(const void* b) {
    const uint32_t word = CountWord(b);
    const uint32_t count = word & ~kFlagBits;
    if (!b || count == 0) return 0;
    return static_cast<size_t>(BytesOf(b, word) - static_cast<const char*>(b)) + EndAt(b, word, count - 1) +
           ((word & kMarksBit) ? count : 0);
}

CellMark MarkOf(const void* b, int col) {
    const uint32_t word = CountWord(b);
    if (!(word & kMarksBit) || col < 0 || static_cast<uint32_t>(col) >= (word & ~kFlagBits))
        return CellMark::None;
    const uint32_t count = word & ~kFlagBits;
    return static_cast<CellMark>(BytesOf(b, word)[EndAt(b, word, count - 1) + col]);
}

// Builds a block from the cells (and their marks, when given), leaving out trailing empty unmarked
// cells; nullptr when nothing remains.
void* BuildBlock(const std::string_view* cells, size_t count, const CellMark* marks = nullptr) {
    auto marked = [&](size_t i) { return marks && marks[i] != CellMark::None; };
    while (count > 0 && cells[count - 1].empty() && !marked(count - 1)) --count;
    if (count == 0) return nullptr;
    bool anyMark = false;
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        bytes += cells[i].size();
        anyMark = anyMark || marked(i);
    }
    const bool wide = bytes > UINT16_MAX;
    const size_t endWidth = wide ? sizeof(uint32_t) : sizeof(uint16_t);
    size_t size = sizeof(uint32_t) + endWidth * count + bytes + (anyMark ? count : 0);
    auto* b = static_cast<char*>(std::malloc(size));
    if (!b) throw std::bad_alloc();
    uint32_t n = static_cast<uint32_t>(count) | (anyMark ? kMarksBit : 0) | (wide ? kWideEndsBit : 0);
    std::memcpy(b, &n, sizeof n);
    char* ends = b + sizeof(uint32_t);
    char* out = ends + endWidth * count;
    uint32_t end = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!cells[i].empty()) std::memcpy(out + end, cells[i].data(), cells[i].size());
        end += static_cast<uint32_t>(cells[i].size());
        if (wide) {
            std::memcpy(ends + i * sizeof end, &end, sizeof end);
        } else {
            const uint16_t narrow = static_cast<uint16_t>(end);
            std::memcpy(ends + i * sizeof narrow, &narrow, sizeof narrow);
        }
    }
    if (anyMark)
        for (size_t i = 0; i < count; ++i) out[end + i] = static_cast<char>(marks[i]);
    return b;
}

}  // namespace

StringGrid::StringGrid(int colCount, int rowCount) {
    SetColCount(colCount);
    SetRowCount(rowCount);
}

StringGrid::~StringGrid() {
    for (Block* b : rows_) std::free(b);
}

StringGrid::Block* StringGrid::RowBlock(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return nullptr;
    return rows_[row];
}

void StringGrid::ReplaceRow(int row, Block* block) {
    if (static_cast<size_t>(row) >= rows_.size()) {
        if (!block) return;
        rows_.resize(row + 1, nullptr);
    }
    ++rowWrites_;
    std::free(rows_[row]);
    rows_[row] = block;
}

std::string StringGrid::Cells(int col, int row) const { return std::string(CellView(col, row)); }

std::string_view StringGrid::CellView(int col, int row) const { return CellOf(RowBlock(row), col); }

void StringGrid::LoadScratch(int row, size_t n) {
    const Block* b = RowBlock(row);
    const uint32_t count = CountOf(b);
    scratch_.assign(std::max<size_t>(n, count), std::string_view());
    scratchMarks_.assign(scratch_.size(), CellMark::None);
    for (uint32_t i = 0; i < count; ++i) {
        scratch_[i] = CellOf(b, i);
        scratchMarks_[i] = MarkOf(b, i);
    }
}

void StringGrid::SetCells(int col, int row, std::string_view text) {
    if (col < 0 || row < 0) return;
    if (static_cast<uint32_t>(col) >= CountOf(RowBlock(row)) && text.empty()) return;
    // The text may live in this very row (a cell copied to its neighbour): the new block is built
    // before the old one is freed.
    LoadScratch(row, col + 1);
    scratch_[col] = text;
    scratchMarks_[col] = CellMark::None;
    ReplaceRow(row, static_cast<Block*>(BuildBlock(scratch_.data(), scratch_.size(), scratchMarks_.data())));
    NotifyCells(col, row, col, row);
}

CellMark StringGrid::Mark(int col, int row) const { return MarkOf(RowBlock(row), col); }

bool IsMessageRow(const StringGrid& grid, int row) {
    // The number may be written again (a sort numbers the rows anew); the text keeps its mark.
    return grid.Mark(1, row) == CellMark::Message || grid.Mark(0, row) == CellMark::Message;
}

bool IsUnwrittenRow(const StringGrid& grid, int row) {
    for (int c = 0; c < grid.ColCount(); ++c)
        if (!grid.CellView(c, row).empty() || grid.Mark(c, row) != CellMark::None) return false;
    return true;
}

void StringGrid::SetMark(int col, int row, CellMark mark) {
    if (col < 0 || row < 0 || Mark(col, row) == mark) return;
    LoadScratch(row, col + 1);
    scratchMarks_[col] = mark;
    ReplaceRow(row, static_cast<Block*>(BuildBlock(scratch_.data(), scratch_.size(), scratchMarks_.data())));
    NotifyCells(col, row, col, row);
}

void StringGrid::ArrangeRows(int first, const std::vector<int>& from) {
    if (first < 0) return;
    const size_t start = static_cast<size_t>(first);
    if (rows_.size() < start + from.size()) rows_.resize(start + from.size(), nullptr);
    std::vector<Block*> moved(from.size(), nullptr);
    for (size_t i = 0; i < from.size(); ++i) {
        const size_t at = static_cast<size_t>(from[i]);
        if (from[i] < first || at >= rows_.size()) continue;
        moved[i] = rows_[at];
        rows_[at] = nullptr;
    }
    // What is left in the range was not asked for.
    for (size_t r = start; r < rows_.size(); ++r) {
        std::free(rows_[r]);
        rows_[r] = nullptr;
    }
    for (size_t i = 0; i < moved.size(); ++i) rows_[start + i] = moved[i];
    if (colCount_ > 0 && rowCount_ > first) NotifyCells(0, first, colCount_ - 1, rowCount_ - 1);
}

StringGrid::RowSet& StringGrid::RowSet::operator=(RowSet&& other) noexcept {
    if (this != &other) {
        for (Block* b : rows_) std::free(b);
        rows_ = std::move(other.rows_);
    }
    return *this;
}

StringGrid::RowSet::~RowSet() {
    for (Block* b : rows_) std::free(b);
}

StringGrid::RowSet StringGrid::NumberedRows(const std::vector<int>& from, int numbered) const {
    RowSet set;
    set.rows_.reserve(from.size());
    std::vector<std::string_view> cells;
    std::vector<CellMark> marks;
    for (size_t i = 0; i < from.size(); ++i) {
        const Block* b = RowBlock(from[i]);
        const uint32_t count = std::max<uint32_t>(CountOf(b), 1);
        cells.assign(count, std::string_view());
        marks.assign(count, CellMark::None);
        const bool renumbered = numbered < 0 || i < static_cast<size_t>(numbered);
        for (uint32_t c = renumbered ? 1 : 0; c < count; ++c) {
            cells[c] = CellOf(b, static_cast<int>(c));
            marks[c] = MarkOf(b, static_cast<int>(c));
        }
        // The number is written text: it carries no mark.
        const std::string number = std::to_string(i + 1);
        if (renumbered) cells[0] = number;
        set.rows_.push_back(static_cast<Block*>(BuildBlock(cells.data(), count, marks.data())));
    }
    return set;
}

void StringGrid::PutRows(RowSet& rows) {
    const size_t n = rows.rows_.size();
    if (rows_.size() < n + 1) rows_.resize(n + 1, nullptr);
    std::vector<Block*> replaced;
    replaced.reserve(rows_.size() - 1);
    for (size_t i = 0; i < n; ++i) {
        replaced.push_back(rows_[i + 1]);
        rows_[i + 1] = rows.rows_[i];
    }
    for (size_t r = n + 1; r < rows_.size(); ++r) {
        replaced.push_back(rows_[r]);
        rows_[r] = nullptr;
    }
    rows.rows_ = std::move(replaced);
    if (colCount_ > 0 && rowCount_ > 1) NotifyCells(0, 1, colCount_ - 1, rowCount_ - 1);
}

std::vector<std::string> StringGrid::Rows(int row) const {
    std::vector<std::string> cells(colCount_);
    Block* b = RowBlock(row);
    for (int c = 0; c < colCount_; ++c) cells[c] = CellOf(b, c);
    return cells;
}

void StringGrid::SetRowCells(int row, const std::string_view* cells, int count, const CellMark* marks) {
    if (row < 0) return;
    Block* old = RowBlock(row);
    int oldCount = static_cast<int>(CountOf(old));
    ReplaceRow(row, static_cast<Block*>(BuildBlock(cells, std::max(count, 0), marks)));
    int last = std::max(oldCount, count) - 1;
    if (last >= 0) NotifyCells(0, row, last, row);
}

void StringGrid::SetRows(int row, const std::vector<std::string>& cells) {
    std::vector<std::string_view> views(cells.begin(), cells.end());
    SetRowCells(row, views.data(), static_cast<int>(views.size()));
}

void StringGrid::SetRows(int row, std::initializer_list<std::string_view> cells) {
    SetRowCells(row, cells.begin(), static_cast<int>(cells.size()));
}

std::vector<std::string> StringGrid::Cols(int col) const {
    std::vector<std::string> cells(rowCount_);
    for (int r = 0; r < rowCount_; ++r) cells[r] = CellView(col, r);
    return cells;
}

void StringGrid::SetCols(int col, const std::vector<std::string>& cells) {
    BeginUpdate();
    int n = std::max(rowCount_, static_cast<int>(cells.size()));
    for (int r = 0; r < n; ++r) SetCells(col, r, r < static_cast<int>(cells.size()) ? cells[r] : "");
    EndUpdate();
}

void StringGrid::SetColCount(int count) {
    count = std::max(count, 0);
    int old = colCount_;
    if (count == old) return;
    if (count < old) DropColumnsFrom(count);
    colCount_ = count;
    colWidths_.resize(count, defaultColWidth_);
    if (fixedCols_ >= count) fixedCols_ = std::max(count - 1, 0);
    NotifyCounts(old, rowCount_);
    // Columns shown again may have been dropped and refilled before a listener caught up.
    if (count > old && rowCount_ > 0) NotifyCells(old, 0, count - 1, rowCount_ - 1);
}

void StringGrid::SetRowCount(int count) {
    count = std::max(count, 0);
    int old = rowCount_;
    if (count == old) return;
    if (count < old && rows_.size() > static_cast<size_t>(count)) {
        for (size_t r = count; r < rows_.size(); ++r) std::free(rows_[r]);
        rows_.resize(count);
    }
    rowCount_ = count;
    if (fixedRows_ >= count) fixedRows_ = std::max(count - 1, 0);
    NotifyCounts(colCount_, old);
    if (count > old && colCount_ > 0) NotifyCells(0, old, colCount_ - 1, count - 1);
}

void StringGrid::EnsureRows(int rows, int step) {
    if (rows <= rowCount_) return;
    step = std::max(step, 1);
    long long missing = static_cast<long long>(rows) - rowCount_;
    long long steps = (missing + step - 1) / step;
    SetRowCount(static_cast<int>(std::min<long long>(rowCount_ + steps * step, INT32_MAX)));
}

void StringGrid::DropColumnsFrom(int col) {
    for (size_t r = 0; r < rows_.size(); ++r) {
        Block* b = rows_[r];
        uint32_t count = CountOf(b);
        if (count <= static_cast<uint32_t>(col)) continue;
        LoadScratch(static_cast<int>(r), 0);
        ReplaceRow(static_cast<int>(r),
                   static_cast<Block*>(BuildBlock(scratch_.data(), col, scratchMarks_.data())));
    }
}

void StringGrid::SetFixedRows(int n) {
    n = std::clamp(n, 0, std::max(rowCount_ - 1, 0));
    if (n == fixedRows_) return;
    fixedRows_ = n;
    NotifyLook();
}

void StringGrid::SetFixedCols(int n) {
    n = std::clamp(n, 0, std::max(colCount_ - 1, 0));
    if (n == fixedCols_) return;
    fixedCols_ = n;
    NotifyLook();
}

void StringGrid::SetDefaultColWidth(int width) {
    defaultColWidth_ = std::max(width, 0);
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    NotifyLook();
}

void StringGrid::SetDefaultRowHeight(int height) {
    defaultRowHeight_ = std::max(height, 1);
    NotifyLook();
}

int StringGrid::ColWidths(int col) const {
    if (col < 0 || col >= static_cast<int>(colWidths_.size())) return defaultColWidth_;
    return colWidths_[col];
}

void StringGrid::SetColWidths(int col, int width) {
    if (col < 0 || col >= static_cast<int>(colWidths_.size())) return;
    width = std::max(width, 0);
    if (colWidths_[col] == width) return;
    colWidths_[col] = width;
    NotifyLook();
}

void StringGrid::Clear() {
    for (Block* b : rows_) std::free(b);
    rows_.clear();
    rows_.shrink_to_fit();
    if (colCount_ > 0 && rowCount_ > 0) NotifyCells(0, 0, colCount_ - 1, rowCount_ - 1);
}

int StringGrid::CopyCellsFrom(const StringGrid& from, int firstRow, int rows) {
    if (&from == this) return rowCount_;
    BeginUpdate();
    if (firstRow <= 0) {
        firstRow = 0;
        Clear();
        SetColCount(from.colCount_);
        SetRowCount(from.rowCount_);
        fixedRows_ = from.fixedRows_;
        fixedCols_ = from.fixedCols_;
        rows_.assign(std::min(from.rows_.size(), static_cast<size_t>(from.rowCount_)), nullptr);
    }
    const int end =
        static_cast<int>(std::min<long long>(rowCount_, static_cast<long long>(firstRow) + std::max(rows, 0)));
    for (int r = firstRow; r < end && static_cast<size_t>(r) < rows_.size(); ++r) {
        const Block* b = from.RowBlock(r);
        std::free(rows_[r]);
        rows_[r] = nullptr;
        if (!b) continue;
        const size_t size = BlockBytes(b);
        void* copy = std::malloc(size);
        if (!copy) throw std::bad_alloc();
        std::memcpy(copy, b, size);
        rows_[r] = static_cast<Block*>(copy);
    }
    if (colCount_ > 0 && end > firstRow) NotifyCells(0, firstRow, colCount_ - 1, end - 1);
    EndUpdate();
    return end;
}

void StringGrid::ClearRow(int row) {
    if (!RowBlock(row)) return;
    int last = static_cast<int>(CountOf(RowBlock(row))) - 1;
    ReplaceRow(row, nullptr);
    NotifyCells(0, row, last, row);
}

void StringGrid::ClearCol(int col) {
    BeginUpdate();
    for (size_t r = 0; r < rows_.size(); ++r) SetCells(col, static_cast<int>(r), {});
    EndUpdate();
}

void StringGrid::BeginUpdate() { ++updateDepth_; }

void StringGrid::EndUpdate() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ == 0) FlushPending();
}

void StringGrid::FlushPending() {
    // Counts first, so listeners know the new extent before they hear which cells changed.
    if (pendingCounts_) {
        pendingCounts_ = false;
        for (auto* l : listeners_) l->GridCountsChanged(pendingOldCols_, pendingOldRows_);
    }
    if (pendingCells_) {
        pendingCells_ = false;
        for (auto* l : listeners_) l->GridCellsChanged(dirtyCol0_, dirtyRow0_, dirtyCol1_, dirtyRow1_);
    }
    if (pendingLook_) {
        pendingLook_ = false;
        for (auto* l : listeners_) l->GridLookChanged();
    }
}

void StringGrid::NotifyCells(int col0, int row0, int col1, int row1) {
    if (listeners_.empty()) return;
    if (updateDepth_ == 0) {
        for (auto* l : listeners_) l->GridCellsChanged(col0, row0, col1, row1);
        return;
    }
    if (!pendingCells_) {
        pendingCells_ = true;
        dirtyCol0_ = col0, dirtyRow0_ = row0, dirtyCol1_ = col1, dirtyRow1_ = row1;
        return;
    }
    dirtyCol0_ = std::min(dirtyCol0_, col0);
    dirtyRow0_ = std::min(dirtyRow0_, row0);
    dirtyCol1_ = std::max(dirtyCol1_, col1);
    dirtyRow1_ = std::max(dirtyRow1_, row1);
}

void StringGrid::NotifyCounts(int oldCols, int oldRows) {
    if (listeners_.empty()) return;
    if (updateDepth_ == 0) {
        for (auto* l : listeners_) l->GridCountsChanged(oldCols, oldRows);
        return;
    }
    if (!pendingCounts_) {
        pendingCounts_ = true;
        pendingOldCols_ = oldCols;
        pendingOldRows_ = oldRows;
    }
}

void StringGrid::NotifyLook() {
    if (listeners_.empty()) return;
    if (updateDepth_ == 0) {
        for (auto* l : listeners_) l->GridLookChanged();
        return;
    }
    pendingLook_ = true;
}

void StringGrid::AddListener(StringGridListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void StringGrid::RemoveListener(StringGridListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

std::size_t StringGrid::MemoryBytes() const {
    // glibc keeps an 8-byte header in front of each chunk.
    std::size_t bytes = rows_.capacity() * sizeof(Block*) + colWidths_.capacity() * sizeof(int);
    for (Block* b : rows_)
        if (b) bytes += malloc_usable_size(b) + sizeof(size_t);
    return bytes;
}

void StringGrid::SwapCells(StringGrid& other) {
    if (&other == this) return;
    const int cols[2] = {colCount_, other.colCount_}, rows[2] = {rowCount_, other.rowCount_};
    rows_.swap(other.rows_);
    colWidths_.swap(other.colWidths_);
    std::swap(colCount_, other.colCount_);
    std::swap(rowCount_, other.rowCount_);
    StringGrid* grids[2] = {this, &other};
    for (int i = 0; i < 2; ++i) {
        StringGrid& g = *grids[i];
        if (g.fixedRows_ >= g.rowCount_) g.fixedRows_ = std::max(g.rowCount_ - 1, 0);
        if (g.fixedCols_ >= g.colCount_) g.fixedCols_ = std::max(g.colCount_ - 1, 0);
        g.BeginUpdate();
        g.NotifyCounts(cols[i], rows[i]);
        if (g.colCount_ > 0 && g.rowCount_ > 0) g.NotifyCells(0, 0, g.colCount_ - 1, g.rowCount_ - 1);
        g.NotifyLook();
        g.EndUpdate();
    }
}
