#include "common/gridsort/gridsort.h"

#include <QPainter>
#include <QPalette>
#include <QRect>
#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"

void RememberGridCell(SortableGridState& state, int col, int row, bool& canSelect) {
    state.SelectedCol = col;
    state.SelectedRow = row;
    canSelect = true;
}

namespace {

struct SortRow {
    std::string key;
    std::vector<std::string> cells;
};

// Compares the row texts cell by cell, as the joined text compared: each cell ends where a line break
// would have followed it, so a shorter cell sorts before a longer one that begins with it.
int CompareCells(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int c = CompareText(a[i], b[i]);
        if (c != 0) return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

bool SortGridByColumn(StringGrid& grid, SortableGridState& state, const GridSortOptions& options) {
    const int col = state.SelectedCol;
    if (options.requireTitle && (col < 1 || state.SelectedRow != 0)) return false;
    state.SortToggle += 1;
    BusyCursorScope busy;

    std::vector<SortRow> rows;
    for (int r = 1; r < grid.RowCount(); ++r) {
        SortRow row;
        row.key = options.trimKeys ? Trim(grid.Cells(col, r)) : grid.Cells(col, r);
        for (int c = 1; c < grid.ColCount(); ++c) {
            if (grid.CellView(c, r).empty()) grid.SetCells(c, r, " ");
        }
        if (options.dropEmptyKeys && TrimRight(row.key).empty()) continue;
        row.cells = grid.Rows(r);
        rows.push_back(std::move(row));
    }
    // Key and row stay apart, so an "@" or a line break inside a cell cannot move text between cells.
    std::stable_sort(rows.begin(), rows.end(), [](const SortRow& a, const SortRow& b) {
        const int c = CompareText(a.key, b.key);
        return c != 0 ? c < 0 : CompareCells(a.cells, b.cells) < 0;
    });

    const int n = static_cast<int>(rows.size());
    const bool ascending = state.SortToggle == 1;
    grid.BeginUpdate();
    for (int i = 0; i < n; ++i) {
        const SortRow& row = ascending ? rows[i] : rows[n - 1 - i];
        grid.SetRows(i + 1, row.cells);
        grid.SetCells(0, i + 1, IntToStr(i + 1));
    }
    if (n > 0 || options.dropEmptyKeys) grid.SetRowCount(n + 1);
    grid.EndUpdate();
    if (!ascending) state.SortToggle = 0;
    return true;
}

int FindRowByFirstChar(const StringGrid& grid, int col, char typed) {
    const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(typed)));
    for (int r = 1; r < grid.RowCount(); ++r) {
        std::string_view cell = grid.CellView(col, r);
        if (!cell.empty() && std::toupper(static_cast<unsigned char>(cell[0])) == wanted) return r;
    }
    return 0;
}

bool IsTitleCell(const StringGrid& grid, int col, int row) {
    return row == 0 || col == 0 || row < grid.FixedRows() || col < grid.FixedCols();
}

void DrawGridTitleCell(QPainter* painter, const QRect& rect, const QPalette& palette,
                       const std::string& text, bool current) {
    painter->save();
    painter->fillRect(rect, current ? QColor(0, 128, 0) : palette.color(QPalette::Button));
    // A raised frame one pixel wide: light on top and left, shadow on bottom and right.
    painter->setPen(palette.color(QPalette::Light));
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->setPen(palette.color(QPalette::Dark));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    painter->setPen(palette.color(QPalette::WindowText));
    painter->drawText(inner.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                      QString::fromStdString(text));
    painter->restore();
}

void DrawGridDataCell(QPainter* painter, const QRect& rect, const QPalette& palette,
                      const std::string& text, bool marked) {
    painter->save();
    painter->fillRect(rect, palette.color(marked ? QPalette::Highlight : QPalette::Base));
    painter->setPen(palette.color(marked ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(rect);
    painter->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      QString::fromStdString(text));
    painter->restore();
}

void DrawSortableGridCell(QPainter* painter, const QRect& rect, const QPalette& palette,
                          const std::string& text, int col, int row, bool titleCell,
                          const SortableGridState& state) {
    if (titleCell)
        DrawGridTitleCell(painter, rect, palette, text, col == state.SelectedCol && col > 0);
    else
        DrawGridDataCell(painter, rect, palette, text,
                         row > 0 && (row == state.SelectedRow || row == state.FoundRow));
}
