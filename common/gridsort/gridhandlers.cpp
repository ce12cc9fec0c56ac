#include "common/gridsort/gridhandlers.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "platform/text/strings.h"

int SearchGridByKey(StringGrid& grid, int searchCol, int& searchPosition, char key, int visibleRows,
                    const std::function<void()>& scrollTop, const std::function<void()>& scrollDown) {
    if (scrollTop) scrollTop();
    char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    ++searchPosition;
    int half = visibleRows - visibleRows / 2;
    for (int row = searchPosition; row < grid.RowCount(); ++row) {
        if (row >= half) {
            grid.SetFixedRows(1);
            if (scrollDown) scrollDown();
        }
        std::string cell = Trim(grid.Cells(searchCol, row));
        if (!cell.empty() && std::toupper(static_cast<unsigned char>(cell[0])) == wanted) {
            searchPosition = row;
            return row;
        }
    }
    return -1;
}

void GridHeaderMouseDown(StringGrid& grid, int row) {
    if (row == 0) grid.SetFixedRows(0);
}

void GridHeaderMouseMove(StringGrid& grid, int row) {
    if (row > 0 && grid.FixedRows() == 0) grid.SetFixedRows(1);
}

void GridHeaderMouseUp(StringGrid& grid, int row) {
    if (row > 0) grid.SetFixedRows(1);
}

int FitColumns(StringGrid& grid, const std::function<int(const std::string&)>& cellWidth) {
    int total = 0;
    // One buffer for every cell: result grids hold hundreds of thousands of rows.
    std::string cell;
    for (int c = 0; c < grid.ColCount(); ++c) {
        int width = 0;
        for (int r = 0; r < grid.RowCount(); ++r) {
            cell.assign(grid.CellView(c, r));
            width = std::max(width, cellWidth(cell));
        }
        grid.SetColWidths(c, width);
        total += width;
    }
    return total;
}

int PlainCellWidth(const std::string& cell) { return static_cast<int>(cell.size()) * 8 + 5; }

void FinishGridLayout(StringGrid& grid, int rowCount) {
    grid.BeginUpdate();
    grid.SetCells(0, 0, "Sr#");
    grid.SetRowCount(std::max(rowCount, 2));
    FitColumns(grid, [](const std::string& cell) {
        if (cell.find('\n') != std::string::npos) return 550;
        size_t length = cell.size();
        while (length > 0 && cell[length - 1] == ' ') --length;
        return static_cast<int>(length) * 8 + 5;
    });
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    grid.EndUpdate();
}
