// A window's grid sort off its thread: the double-click on a title starts it, the keys and the new
// order are made on a worker from the grid's rows (MakeGridSortOrder, which only reads them) while the
// window's run guard ("The sort") refuses every change of its grids, and the rows are then arranged
// in one step. A panel over the grid shows how far the sort is and offers Cancel; a Cancel, a close or
// the workbench's close leave the rows and the direction as they were. The worker keeps the grid it
// reads alive (the view's hold on it), so a window that goes under a sort frees nothing it reads.
//
// Threading: UI thread; the order is made on a worker of the window's run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/gridsort/gridsort.h"

class ModuleWindow;
class StringGridView;

struct GridSortDone {
    SortableGridState state;    // after the sort: its direction advanced
    std::vector<int> arranged;  // the old numbers of the rows from 1 on, in their new order
};

// Starts a sort of the grid `view` shows by the column `state` selected, as SortGridByColumn sorts.
// False when nothing started: the selected cell allows no sort, or the window runs something else or
// is closing (said in a box). `sorted` runs once the rows are arranged; a sort that did not end whole
// changes nothing and runs nothing. `state` is read now: a state made for this sort.
bool StartGridSortFrom(ModuleWindow& window, StringGridView& view, const SortableGridState& state,
                       const GridSortOptions& options, std::function<void(const GridSortDone&)> sorted);
// The same for a state the window keeps (a member, which outlives the run): its direction follows the
// sort as SortGridByColumn's does.
bool StartGridSort(ModuleWindow& window, StringGridView& view, SortableGridState& state,
                   const GridSortOptions& options = {}, std::function<void()> sorted = {});
// Whether a sort of the window lasts.
bool GridSortRunning(const ModuleWindow& window);

// Called on the sort's worker at each step with how far it is (per mille); tests hold a sort there.
// Empty: none.
void SetGridSortStepHook(std::function<void(int permille)> hook);
