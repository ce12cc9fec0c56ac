// A double-click on a title only starts a window's sort (it runs on a worker): tests wait for it to end
// with the event loop running, as the window would.
//
// Threading: UI thread only.
#pragma once

#include "common/gridsort/gridsortrun.h"
#include "common/modulewindow/modulewindow.h"
#include "tests/support/pumpuntil.h"

inline bool SortEnded(const ModuleWindow& window) {
    return PumpUntil([&window] { return !GridSortRunning(window); });
}
