// A grid as text lines for the windows that hand a grid over to another window (the result
// compare window reads such a dump).
//
// Threading: pure; whatever thread owns the grid.
#pragma once

#include "platform/text/stringlist.h"
#include "platform/ui/stringgrid.h"

// One line per row, every cell followed by "~".
StringList GridDumpLines(const StringGrid& grid);
