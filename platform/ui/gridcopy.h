// What every copy of a grid's cells takes (Edit > Copy, a window's copy of rows or of a cell, the
// hand-off of a grid to the compare), by the rule Save Result and Print write a result by: the
// columns the grid shows (a width-0 column is the window's own, as the object window's load number);
// each value as its mark says (a NULL the empty field the save writes, a number without the blanks it
// is laid out with), quoted where it holds a tab, a quote or a line break, so a paste keeps the cells;
// the result's rows only (not the run's messages nor the empty row under the titles of a result
// without rows); never the words a column shows in place of its values (CellMark::StandIn on its
// title: the object window's TEXT and IMAGE), which are refused, naming the column.
//
// Threading: pure; the thread that owns the grid.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/stringgrid.h"
#include "platform/ui/stringgridview.h"

// Whether a copy takes the column: the grid shows it (its width is not 0).
bool IsShownColumn(const StringGrid& grid, int col);

// A data cell's value by its mark: a number without the blanks the grid right-aligns it with
// ("    8780" -> "8780"), a NULL empty, any other text ("NULL", "  42" included) as it stands.
std::string ExportedValue(std::string_view cell, CellMark mark);

// Whether the data cells of the column show a word in place of each value.
bool IsStandInColumn(const StringGrid& grid, int col);

// Why `what` ("Save Result", "Print", "Copy") cannot take the data cells of the shown columns `first`
// to `last` (-1: the last column) for values, or empty: the titles of those columns whose cells show
// words in place of values, which the object window's own exports write whole.
std::string StandInRefusal(const StringGrid& grid, const std::string& what, int first = 1, int last = -1);

// The cell as a copy takes it: a title (row 0) as it stands, a data cell by ExportedValue; none for a
// data cell of a hidden column or of one that shows words in place of values.
std::optional<std::string> CopiedCell(const StringGrid& grid, int col, int row);

struct GridCopy {
    std::string text;     // every copied cell followed by a tab, every row by CR LF
    std::string refused;  // StandInRefusal: then nothing is copied
};
// The cells of `rows`, in that order, in the shown columns `first` to `last`, each quoted where it
// holds a tab, a quote or a line break (DelimitedField), as the tab file writes it; the rows a saved
// result leaves out (IsMessageRow, IsUnwrittenRow) left out, unless no result row is among them; a
// refusal (text empty) when a result row of them meets a column that shows words in place of values.
// `what` names the copy.
GridCopy GridRowsText(const StringGrid& grid, const std::vector<int>& rows, int first, int last,
                      const std::string& what);
// Edit > Copy: the selected rectangle's rows, top to bottom, as GridRowsText writes them.
GridCopy GridSelectionText(const StringGrid& grid, const GridRect& rect);
