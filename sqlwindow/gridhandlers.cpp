#include "sqlwindow/gridhandlers.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "platform/text/strings.h"

int SearchGridByKey(StringGrid& grid, int searchCol, int& searchPosition, char key, int visibleRows,
                    const std::function<void()>& scrollTop, const std::function<void()>& scrollDown) {
    if (searchPosition <= 1 && scrollTop) scrollTop();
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

void SortGridByColumn(StringGrid& grid, int col, int& sortCount) {
    if (col <= 0 || col >= grid.ColCount() || grid.RowCount() <= 2) return;
    int rows = grid.RowCount();
    std::vector<std::vector<std::string>> data;
    std::vector<std::string> keys;
    data.reserve(static_cast<size_t>(rows - 1));
    for (int r = 1; r < rows; ++r) {
        std::vector<std::string> cells = grid.Rows(r);
        std::string whole;
        for (std::string& c : cells) {
            if (c.empty()) c = " ";
            whole += c;
        }
        keys.push_back(cells[static_cast<size_t>(col)] + "@" + whole);
        data.push_back(std::move(cells));
    }
    std::vector<size_t> order(data.size());
    std::iota(order.begin(), order.end(), 0);
    bool descending = sortCount % 2 == 1;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return descending ? keys[b] < keys[a] : keys[a] < keys[b];
    });
    ++sortCount;
    grid.BeginUpdate();
    for (size_t i = 0; i < order.size(); ++i) {
        std::vector<std::string>& cells = data[order[i]];
        cells[0] = std::to_string(i + 1);
        grid.SetRows(static_cast<int>(i) + 1, cells);
    }
    grid.EndUpdate();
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

void FinishGridLayout(StringGrid& grid, int rowCount) {
    grid.BeginUpdate();
    grid.SetCells(0, 0, "Sr#");
    grid.SetRowCount(std::max(rowCount, 2));
    for (int c = 0; c < grid.ColCount(); ++c) {
        int width = -1;
        for (int r = 0; r < grid.RowCount(); ++r) {
            std::string_view cell = grid.CellView(c, r);
            size_t length = cell.size();
            while (length > 0 && cell[length - 1] == ' ') --length;
            width = std::max(width, static_cast<int>(length) * 8 + 5);
            if (cell.find('\n') != std::string_view::npos) width = 550;
        }
        grid.SetColWidths(c, width);
    }
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    grid.EndUpdate();
}

std::string DurationText(long long seconds) {
    long long h = 0, m = 0, e = seconds;
    if (e >= 3600) {
        h = e / 3600;
        e %= 3600;
    }
    if (e >= 60) {
        m = e / 60;
        e %= 60;
    }
    return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(e);
}

int ErrorLineNumber(const std::string& cellText) {
    size_t at = cellText.find("Line ");
    if (at == std::string::npos) return 0;
    std::string rest = cellText.substr(at + 5);
    if (rest.empty()) return 0;
    rest.pop_back();
    int line = 0;
    return TryStrToInt(Trim(rest), line) ? line : 0;
}
