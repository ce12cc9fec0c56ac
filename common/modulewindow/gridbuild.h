// A grid a window shows, filled off the window's thread: a worker of the window's run builds the rows
// into a grid of its own (a file's import), with a panel over the grid that shows how far it is and
// offers Cancel; the built grid is then swapped in whole (StringGrid::SwapCells), so the window's
// thread copies no cell. A Cancel, a close or a build that failed leave the grid as it was.
//
// Threading: UI thread; the build runs on a worker.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "common/modulewindow/panelrun.h"
#include "platform/text/status.h"

class ModuleWindow;
class StringGrid;
class StringGridView;

// Fills `built`, the worker's grid: it starts empty with the shown grid's column count, column widths
// and fixed rows and columns, and whatever it holds at the end replaces the shown grid's cells.
// An error leaves the shown grid as it was.
using GridBuild = std::function<Status(StringGrid& built, WorkerStop& stop, RunProgress& progress)>;

// Starts `build` for the grid `view` shows, under the window's run guard named `what`, the panel
// saying `shown`. `ended` runs once it ended: Ok when the grid holds the rows built, else why not (a
// failed build, a Cancel); not when the window closes meanwhile. False when nothing started (the
// window runs something else or is closing: said in a box).
bool StartGridBuild(ModuleWindow& window, StringGridView& view, const std::string& what, const QString& shown,
                    GridBuild build, std::function<void(const Status&)> ended);
// Whether a build of the window's lasts.
bool GridBuilding(const ModuleWindow& window);
// Called on the build's worker at each step it tells (tests hold a build there). Empty: none.
void SetGridBuildStepHook(std::function<void(int permille)> hook);
