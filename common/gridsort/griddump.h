// A grid as text lines for the windows that hand a grid over to another window (the result
// compare window reads such a dump).
//
// Threading: pure; whatever thread owns the grid.
#pragma once

#include "platform/text/status.h"
#include "platform/text/stringlist.h"
#include "platform/ui/stringgrid.h"

// One line per row, every cell of a column the grid shows (gridcopy.h) followed by "~". A compare
// reads the cells back apart whatever they hold: a NULL (the grid's NULL mark) is written "\N", apart
// from the text NULL; inside a cell a backslash is written "\\", a "~" "\x7E" and a line break "\r"
// or "\n", so no cell ends early and no row is split. Refused (StandInRefusal), with no lines, for a
// grid whose cells show words in place of values: two different values would compare equal.
Status GridDumpLines(const StringGrid& grid, StringList& lines);
