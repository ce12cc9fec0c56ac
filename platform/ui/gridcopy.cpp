#include "platform/ui/gridcopy.h"

#include <algorithm>

#include "platform/text/strings.h"

bool IsShownColumn(const StringGrid& grid, int col) { return grid.ColWidths(col) != 0; }

std::string ExportedValue(std::string_view cell, CellMark mark) {
    if (mark == CellMark::Null) return "";
    // A number's layout blanks line the grid's columns up; the value is the number.
    if (mark == CellMark::Padded) {
        const size_t at = cell.find_first_not_of(' ');
        return std::string(at == std::string_view::npos ? std::string_view() : cell.substr(at));
    }
    return std::string(cell);
}

bool IsStandInColumn(const StringGrid& grid, int col) { return grid.Mark(col, 0) == CellMark::StandIn; }

std::string StandInRefusal(const StringGrid& grid, const std::string& what, int first, int last) {
    if (last < 0 || last >= grid.ColCount()) last = grid.ColCount() - 1;
    std::string columns;
    for (int c = std::max(first, 0); c <= last; ++c)
        if (IsShownColumn(grid, c) && IsStandInColumn(grid, c))
            columns += (columns.empty() ? "" : ", ") + grid.Cells(c, 0);
    if (columns.empty()) return {};
    return what + " would write the words TEXT and IMAGE the grid shows for the values of " + columns +
           ": save or print the rows with Generate Insert Statement, Generate HTML or Generate XML on the "
           "grid's menu, which write those values whole.";
}

std::optional<std::string> CopiedCell(const StringGrid& grid, int col, int row) {
    if (!IsShownColumn(grid, col)) return std::nullopt;
    if (row == 0) return grid.Cells(col, 0);
    if (IsStandInColumn(grid, col)) return std::nullopt;
    return ExportedValue(grid.CellView(col, row), grid.Mark(col, row));
}

GridCopy GridRowsText(const StringGrid& grid, const std::vector<int>& rows, int first, int last,
                      const std::string& what) {
    // A result's rows, as Save Result takes them: no count, message or error the run wrote about
    // itself, no empty row a grid keeps below the titles of a result without rows. Messages alone
    // are what was picked, and copied as they stand.
    const auto resultRow = [&](int r) {
        return r > 0 && !IsMessageRow(grid, r) && !IsUnwrittenRow(grid, r);
    };
    const bool results = std::any_of(rows.begin(), rows.end(), resultRow);
    std::vector<int> taken;
    for (int r : rows)
        if (r == 0 || resultRow(r) || (!results && !IsUnwrittenRow(grid, r))) taken.push_back(r);
    GridCopy copy;
    // Titles alone are no values: a column of words copies its title.
    if (results) copy.refused = StandInRefusal(grid, what, first, last);
    if (!copy.refused.empty()) return copy;
    for (int r : taken) {
        // A tab or line break inside a value is quoted, as the tab file writes it, so a paste into a
        // spreadsheet keeps the cells.
        for (int c = first; c <= last; ++c)
            if (const std::optional<std::string> cell = CopiedCell(grid, c, r))
                copy.text += DelimitedField(*cell, "\t") + "\t";
        copy.text += "\r\n";
    }
    return copy;
}

GridCopy GridSelectionText(const StringGrid& grid, const GridRect& rect) {
    std::vector<int> rows;
    for (int r = rect.Top; r <= rect.Bottom; ++r) rows.push_back(r);
    return GridRowsText(grid, rows, rect.Left, rect.Right, "Copy");
}
