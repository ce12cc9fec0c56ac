// The title-row and type-ahead handlers that grids of many windows share, as plain functions of the
// grid model so tests need no window: each window passes its own grid and the members it keeps for
// the grid (search column and position, visible rows). A window's sort is StartGridSort
// (gridsortrun.h), off its thread.
//
// Threading: UI thread, like the grids.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/stringgrid.h"

// Type-ahead search: from the row after the last match, the first row whose cell in `searchCol`
// starts (after trimming, case ignored) with `key`. `scrollTop` is called first, before the position
// is raised (a window that scrolls to the top only at some positions decides there); the position
// is then raised and the match becomes the new position. `scrollDown` is called for every row
// examined from half the visible rows on (the title row is fixed again first). Returns the
// matching row or -1.
int SearchGridByKey(StringGrid& grid, int searchCol, int& searchPosition, char key, int visibleRows,
                    const std::function<void()>& scrollTop = {},
                    const std::function<void()>& scrollDown = {});

// The mouse handlers of a sortable grid's title row: `row` is the row under the pointer (-1 outside
// the cells). A press on row 0 unfixes it so a title cell can be selected; a move (while nothing is
// fixed) or a release over a data row fixes it again.
void GridHeaderMouseDown(StringGrid& grid, int row);
void GridHeaderMouseMove(StringGrid& grid, int row);
void GridHeaderMouseUp(StringGrid& grid, int row);

// Makes each column as wide as its widest cell, titles and row numbers included, by the caller's
// `cellWidth` of a cell's text. Returns the sum of the widths.
int FitColumns(StringGrid& grid, const std::function<int(const std::string&)>& cellWidth);
// The plain formula: 8 pixels a character plus 5.
int PlainCellWidth(const std::string& cell);

// The end of a result grid's run: "Sr#" at the top left, exactly `rowCount` rows (at least 2), columns
// fitted at 8 pixels a right-trimmed character plus 5 (550 for a cell of several lines), one fixed
// row and one fixed column.
void FinishGridLayout(StringGrid& grid, int rowCount);
