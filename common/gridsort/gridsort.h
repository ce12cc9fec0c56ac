// Sortable grids: the shared handlers that list grids (registered data sources, logins, devices,
// jobs, comparison results) bind to their events. A double-click on a column title sorts the data
// rows by that column, ascending and descending in turn; the title of the last selected column is
// painted green and the selected row and the last type-ahead hit are highlighted.
//
// One SortableGridState per window, shared by all of its sortable grids, so a sort on one grid
// decides the direction of the next sort on another. UI thread only, like the grids, except
// MakeGridSortOrder, which only reads its grid and runs on a sort's worker.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/stringgrid.h"

class QPainter;
class QPalette;
class QRect;

struct SortableGridState {
    int SelectedCol = 0;
    int SelectedRow = 0;
    int SortToggle = 0;  // 0 or 1: the next sort is ascending when it becomes 1
    int FoundRow = 0;    // row of the last successful type-ahead search
    int VisibleRows = 0;
};

// The cell-selection event: remembers the cell and leaves the selection allowed.
void RememberGridCell(SortableGridState& state, int col, int row, bool& canSelect);

// How a column's cells compare: as text (without regard to case), as numbers, or as dates and times
// ("2026-01-02 10:30:00.5"). In a number or date column a cell that is none sorts after those that
// are, as text.
enum class SortKind { Text, Number, Date };

struct GridSortOptions {
    // Sort only when the last selected cell is the title of a data column.
    bool requireTitle = true;
    // The registration grid: rows whose key is blank leave the grid and the rest are renumbered.
    bool dropEmptyKeys = false;
    // Keys compare without their surrounding blanks (a client's padded columns).
    bool trimKeys = false;
    // The kind of each grid column (by column index); a column without one compares as text.
    std::vector<SortKind> kinds;
    // Receives the old numbers of the rows from 1 on, in their new order: what an owner keeps per row
    // moves with its row.
    std::vector<int>* arranged = nullptr;
    // Rows at the grid's end that stay there as they are, numbers and all (a total row): no term of
    // the sort.
    int keepLast = 0;
};

// The rows' new order by column `col` (old row numbers from 1 on, in their new order), made from the
// grid without changing it: what a worker makes while the window's run guard keeps the grid as it is.
// With `numbered` the rows themselves too, in that order and numbered anew, for PutRows. `stop`
// checked as it goes (`whole` false when it stopped); `step` told how far it is, per mille.
struct GridSortOrder {
    std::vector<int> order;  // the kept last rows at its end, in their places
    StringGrid::RowSet rows;
    int kept = 0;
    bool whole = false;
};
GridSortOrder MakeGridSortOrder(const StringGrid& grid, int col, bool ascending,
                                const GridSortOptions& options, const std::atomic<bool>* stop = nullptr,
                                const std::function<void(int permille)>& step = {}, bool numbered = false);
// Puts the rows in `sorted`'s order in one step and numbers them anew in column 0 (rows made by
// MakeGridSortOrder are put in place as they are); with dropEmptyKeys the rows left out go. The rows
// replaced stay in `sorted.rows`, to be freed wherever it goes.
void ArrangeSortedRows(StringGrid& grid, GridSortOrder& sorted, bool dropEmptyKeys);

// The double-click event, on the caller's thread (a window sorts through StartGridSort). Rows are
// sorted as (key, row) pairs: keys compare by their column's kind,
// NULL cells (CellMark::Null) together before every value; equal keys by the row's texts (old row
// number first, as text). Rows move whole: no cell is changed but the row numbers of column 0.
// Returns false when the last selected cell did not allow a sort (nothing changes then).
bool SortGridByColumn(StringGrid& grid, SortableGridState& state, const GridSortOptions& options = {});

// Compares two cell texts as `kind` compares them: < 0, 0 or > 0.
int CompareAsKind(std::string_view a, std::string_view b, SortKind kind);

// The registration grid's type-ahead: the first row from 1 on whose cell in `col` starts with the
// typed character (upper-cased on both sides, not trimmed); 0 when none does.
int FindRowByFirstChar(const StringGrid& grid, int col, char typed);

// Whether a cell is painted as a title: row 0, column 0, or fixed in the grid.
bool IsTitleCell(const StringGrid& grid, int col, int row);

// The owner-draw event: title cells as raised buttons (green for the selected column), data cells
// highlighted on the selected row and on the type-ahead row.
void DrawSortableGridCell(QPainter* painter, const QRect& rect, const QPalette& palette,
                          const std::string& text, int col, int row, bool titleCell,
                          const SortableGridState& state);
// Its two looks, for grids that choose them by rules of their own: a title as a raised button (green
// when `current`), a data cell plain or highlighted.
void DrawGridTitleCell(QPainter* painter, const QRect& rect, const QPalette& palette,
                       const std::string& text, bool current);
void DrawGridDataCell(QPainter* painter, const QRect& rect, const QPalette& palette,
                      const std::string& text, bool marked);
