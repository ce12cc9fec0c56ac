// StringGrid: the cell store behind every string grid, addressed column first as the forms always
// have been (Cells(col, row)). Row 0 holds the titles and column 0 the row numbers as ordinary data;
// fixed rows and columns only change how a view draws them and can be switched at any time.
// Result grids hold hundreds of thousands of rows, so each row keeps its cells in one packed block
// (a count, 32-bit end offsets, then the bytes) instead of one string object per cell.
//
// Counts and storage: writing a cell outside ColCount x RowCount keeps it (it shows once the counts
// grow), but shrinking a count drops what lies beyond, so rows grown again start empty.
//
// A cell may carry a mark beside its text (CellMark): a result's NULL, which shows as the text
// "NULL" but is no text, and the blanks a number is laid out with. Marks belong to the cell: they
// move with its row, and writing the cell's text clears its mark.
//
// Not thread-safe: a grid belongs to the UI thread (workers hand their rows over to it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class StringGrid;

// What a cell's text stands for beyond itself.
enum class CellMark : std::uint8_t {
    None = 0,
    Null = 1,    // a NULL value; the text is what the grid shows for it
    Padded = 2,  // a number right-aligned in leading blanks that are layout, not value
    // A row a run wrote about itself (a count, a server's message, an error), no row of a result:
    // its number and its text carry the mark.
    Message = 3,
    // On a column's title: the column shows a word (TEXT, IMAGE) in place of each value, which the
    // window keeps apart.
    StandIn = 4,
    // A row of totals a window put under a result's rows (its number and its label carry the mark):
    // no term of a total, and last under any sort.
    Total = 5,
};

// Whether the row is one a run wrote about itself (CellMark::Message on its number or its first
// cell), which no copy of the result's rows takes.
bool IsMessageRow(const StringGrid& grid, int row);

// Whether every cell of the row is empty and unmarked: a row nothing was written into (a grid keeps
// one below its titles when a result has none), never a row of a result, whose number or NULL marks
// show.
bool IsUnwrittenRow(const StringGrid& grid, int row);

// Told about every change so a view can follow; see StringGridModel.
class StringGridListener {
public:
    virtual ~StringGridListener() = default;
    // Cells in the rectangle [col0..col1] x [row0..row1] changed.
    virtual void GridCellsChanged(int col0, int row0, int col1, int row1) = 0;
    // ColCount or RowCount changed (from the given old values).
    virtual void GridCountsChanged(int oldCols, int oldRows) = 0;
    // FixedRows, FixedCols, column widths or other look changed.
    virtual void GridLookChanged() = 0;
};

class StringGrid {
    struct Block;  // count, end offsets, bytes; nullptr when the row holds nothing

public:
    static constexpr int kDefaultColWidth = 64;
    static constexpr int kDefaultRowHeight = 24;
    static constexpr int kResultGrowStep = 1000;

    StringGrid(int colCount = 5, int rowCount = 5);
    ~StringGrid();
    StringGrid(const StringGrid&) = delete;
    StringGrid& operator=(const StringGrid&) = delete;

    // Cells, column first. A cell never written reads as empty.
    std::string Cells(int col, int row) const;
    std::string_view CellView(int col, int row) const;  // valid until the row is next changed
    void SetCells(int col, int row, std::string_view text);

    // grid[col][row] reads and writes like Cells.
    class CellRef {
    public:
        CellRef(StringGrid& grid, int col, int row) : grid_(grid), col_(col), row_(row) {}
        operator std::string() const { return grid_.Cells(col_, row_); }
        std::string str() const { return grid_.Cells(col_, row_); }
        CellRef& operator=(std::string_view text) {
            grid_.SetCells(col_, row_, text);
            return *this;
        }
        CellRef& operator=(const CellRef& other) { return *this = std::string_view(other.str()); }
        bool operator==(std::string_view text) const { return grid_.CellView(col_, row_) == text; }

    private:
        StringGrid& grid_;
        int col_, row_;
    };
    class ColumnRef {
    public:
        ColumnRef(StringGrid& grid, int col) : grid_(grid), col_(col) {}
        CellRef operator[](int row) const { return CellRef(grid_, col_, row); }

    private:
        StringGrid& grid_;
        int col_;
    };
    ColumnRef operator[](int col) { return ColumnRef(*this, col); }

    // A row's or a column's cells as a list (ColCount entries, resp. RowCount entries).
    std::vector<std::string> Rows(int row) const;
    void SetRows(int row, const std::vector<std::string>& cells);
    void SetRows(int row, std::initializer_list<std::string_view> cells);
    std::vector<std::string> Cols(int col) const;
    void SetCols(int col, const std::vector<std::string>& cells);
    // Replaces the whole row in one step (cells from column 0), cheaper than cell by cell; `marks`
    // (count entries) gives the cells' marks, none when null.
    void SetRowCells(int row, const std::string_view* cells, int count, const CellMark* marks = nullptr);

    // The cell's mark; None for a cell never marked.
    CellMark Mark(int col, int row) const;
    void SetMark(int col, int row, CellMark mark);

    // Rows move whole, marks and all, without copying their cells: rows first, first + 1, ... become
    // the rows that stood at from[0], from[1], ... (each from first on, each at most once). Rows from
    // first on that `from` leaves out are emptied; RowCount stays.
    void ArrangeRows(int first, const std::vector<int>& from);

    // Rows 1, 2, ... arranged and numbered anew off the UI thread: made by NumberedRows, which only
    // reads the grid (a worker's, while nothing changes it), and put in place by PutRows in one step
    // that writes no row. It frees the rows it holds when it goes: after PutRows, the rows replaced.
    class RowSet {
    public:
        RowSet() = default;
        RowSet(RowSet&& other) noexcept : rows_(std::move(other.rows_)) {}
        RowSet& operator=(RowSet&& other) noexcept;
        RowSet(const RowSet&) = delete;
        RowSet& operator=(const RowSet&) = delete;
        ~RowSet();
        std::size_t Count() const { return rows_.size(); }

    private:
        friend class StringGrid;
        std::vector<Block*> rows_;
    };
    // The rows that stood at from[0], from[1], ... (each from 1 on, each at most once), column 0 of
    // each of the first `numbered` (all when negative) holding its new number (1, 2, ...) as text; the
    // rest keep column 0 as it was. Reads only.
    RowSet NumberedRows(const std::vector<int>& from, int numbered = -1) const;
    // Rows 1 to rows.Count() become those of `rows`; the rows after them are emptied; RowCount stays.
    // `rows` keeps the rows replaced, to be freed wherever it goes.
    void PutRows(RowSet& rows);

    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    // Counts below 0 become 0. A count at or below the fixed count lowers the fixed count.
    void SetColCount(int count);
    void SetRowCount(int count);
    // Result grids grow in steps: raises RowCount by whole steps until it holds at least `rows`.
    void EnsureRows(int rows, int step = kResultGrowStep);

    // Fixed rows/cols are kept below the counts (a value at or above is lowered to count - 1).
    int FixedRows() const { return fixedRows_; }
    int FixedCols() const { return fixedCols_; }
    void SetFixedRows(int n);
    void SetFixedCols(int n);

    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int width);  // resets every column to it
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int height);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);

    // Empties every cell; counts, fixed counts and widths stay.
    void Clear();
    // Empties every cell of one row or column.
    void ClearRow(int row);
    void ClearCol(int col);

    // Batches changes: listeners hear of them once, at the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    void AddListener(StringGridListener* listener);
    void RemoveListener(StringGridListener* listener);

    // A copy of `from`'s counts, fixed counts and the cells within them with their marks, each row
    // copied whole: what a worker reads while the grid it was taken from stays with the window.
    // Taken in pieces, so that the window answers between them: from `firstRow` on at most `rows`
    // rows, the counts set (and the cells emptied) when `firstRow` is 0. Returns the row to go on
    // from, RowCount() once every row is copied. Listeners stay as they are.
    int CopyCellsFrom(const StringGrid& from, int firstRow = 0, int rows = INT32_MAX);

    // Heap bytes held for cells (row table and row blocks, allocator headers estimated).
    std::size_t MemoryBytes() const;

    // Exchanges cells, marks, counts and column widths with `other` without copying a cell, so a grid
    // a worker built whole is shown by one swap on the UI thread. Listeners, fixed counts (lowered
    // below the new counts), default sizes and RowWrites stay with each grid; both grids' listeners
    // hear of the change.
    void SwapCells(StringGrid& other);
    // Rows (re)built in this grid since it was made: each cell written rebuilds its row. Lets a test
    // tell how much a step wrote without timing it.
    std::size_t RowWrites() const { return rowWrites_; }

private:
    Block* RowBlock(int row) const;
    // The row's cells and marks into the scratch lists, at least n of each.
    void LoadScratch(int row, size_t n);
    void ReplaceRow(int row, Block* block);
    void DropColumnsFrom(int col);
    void NotifyCells(int col0, int row0, int col1, int row1);
    void NotifyCounts(int oldCols, int oldRows);
    void NotifyLook();
    void FlushPending();

    std::vector<Block*> rows_;
    int colCount_ = 0;
    int rowCount_ = 0;
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    int defaultColWidth_ = kDefaultColWidth;
    int defaultRowHeight_ = kDefaultRowHeight;
    std::vector<int> colWidths_;
    std::vector<StringGridListener*> listeners_;
    std::size_t rowWrites_ = 0;
    std::vector<std::string_view> scratch_;
    std::vector<CellMark> scratchMarks_;

    // Pending notifications while updating.
    int updateDepth_ = 0;
    bool pendingCells_ = false;
    int dirtyCol0_ = 0, dirtyRow0_ = 0, dirtyCol1_ = -1, dirtyRow1_ = -1;
    bool pendingCounts_ = false;
    int pendingOldCols_ = 0, pendingOldRows_ = 0;
    bool pendingLook_ = false;
};
