// What the SQL window's result grid does on its own, as plain functions of the grid model so tests
// need no window: type-ahead search, sorting by a title column, the title row that a press makes
// selectable, the final layout of a run (column widths, "Sr#") and the duration text.
//
// Threading: UI thread, like the grid.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/stringgrid.h"

// Type-ahead search in the SQL window's member form: from the row after the last match, the first
// row whose cell in `searchCol` starts (after trimming, case ignored) with `key`. The position is
// raised before the search; the match becomes the new position. `scrollTop` is asked while the
// position is 0 or 1; `scrollDown` for every row examined from half the visible rows on (the title
// row is fixed again first). Returns the matching row or -1.
int SearchGridByKey(StringGrid& grid, int searchCol, int& searchPosition, char key, int visibleRows,
                    const std::function<void()>& scrollTop = {},
                    const std::function<void()>& scrollDown = {});

// Sorts rows 1.. by the column's text (key: cell, "@", the whole row), ascending when the count is
// even and descending when odd; the count goes up by one; column 0 is renumbered from 1. Nothing for
// column 0 or a grid without data rows.
void SortGridByColumn(StringGrid& grid, int col, int& sortCount);

// The title-row handlers: `row` is the row under the pointer (-1 outside the cells).
void GridHeaderMouseDown(StringGrid& grid, int row);
void GridHeaderMouseMove(StringGrid& grid, int row);
void GridHeaderMouseUp(StringGrid& grid, int row);

// The end of every run: "Sr#" at the top left, exactly `rowCount` rows (at least 2), each column as
// wide as its longest right-trimmed text at 8 pixels a character plus 5 (550 for a column holding a
// cell of several lines), one fixed row and one fixed column.
void FinishGridLayout(StringGrid& grid, int rowCount);

// "h:m:s" without leading zeros (125 seconds give "0:2:5").
std::string DurationText(long long seconds);

// The line number of a message's "Line N:" reference (the character after the number dropped), or 0.
int ErrorLineNumber(const std::string& cellText);
