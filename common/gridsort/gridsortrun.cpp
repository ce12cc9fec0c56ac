#include "common/gridsort/gridsortrun.h"

#include <QPointer>
#include <atomic>
#include <memory>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/panelrun.h"
#include "platform/process/workers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stringgridview.h"

namespace {

RunStepHook stepHook;

constexpr const char* kRunnerName = "velmoraGridSort";

// The window's sort: one at a time, held by the window as a child so it goes with it.
class GridSortRunner : public QObject {
  public:
    explicit GridSortRunner(ModuleWindow& window) : QObject(&window), window_(window) {
        setObjectName(kRunnerName);
    }

    bool Running() const { return run_.Running(); }

    bool Start(StringGridView& view, const SortableGridState& state, const GridSortOptions& options,
               std::function<void(const GridSortDone&)> sorted) {
        const int col = state.SelectedCol;
        if (options.requireTitle && (col < 1 || state.SelectedRow != 0)) return false;
        // The view's hold: the worker reads the grid, so it lives as long as the worker does.
        std::shared_ptr<StringGrid> grid = view.GridHold();
        if (!grid) return false;
        const bool ascending = state.SortToggle + 1 == 1;
        GridSortOptions worked = options;
        worked.arranged = nullptr;
        auto work = [grid, col, ascending, worked](WorkerStop& stop, RunProgress& progress) {
            return MakeGridSortOrder(
                *grid, col, ascending, worked, &stop.flag, [&](int p) { progress.Set(p); }, true);
        };
        const int rows = grid->RowCount();
        QPointer<StringGridView> shown(&view);
        const bool editing = view.editTriggers() != QAbstractItemView::NoEditTriggers;
        const QAbstractItemView::EditTriggers triggers = view.editTriggers();
        auto done = [shown, grid, rows, state, worked, triggers, editing,
                     sorted = std::move(sorted)](RunOutcome<GridSortOrder>&& out) {
            if (shown && editing) shown->setEditTriggers(triggers);
            if (out.closing) return;
            if (!out.failure.empty()) return AppDialogs().ShowMessage(out.failure);
            // The guard kept every change out; a grid that changed all the same is not arranged.
            if (out.cancelled || out.givenUp || !out.result.whole || grid->RowCount() != rows) return;
            // Numbered on the worker: the window's thread moves the rows and writes none.
            ArrangeSortedRows(*grid, out.result, worked.dropEmptyKeys);
            // A million rows take a while to free: the rows replaced go on a thread of their own.
            StartWorkerThread(
                [replaced = std::make_shared<StringGrid::RowSet>(std::move(out.result.rows))] {});
            GridSortDone d;
            d.state = state;
            d.state.SortToggle = state.SortToggle + 1 == 1 ? 1 : 0;
            d.arranged = std::move(out.result.order);
            if (sorted) sorted(d);
        };
        std::string refusal;
        if (!run_.Start(window_, &view, "The sort", "Sorting the rows", work, done, &refusal,
                        stepHook.Get())) {
            AppDialogs().ShowMessage(refusal);
            return false;
        }
        // Typing into a cell would change what the worker reads.
        if (editing) view.setEditTriggers(QAbstractItemView::NoEditTriggers);
        return true;
    }

  private:
    ModuleWindow& window_;
    PanelRun<GridSortOrder> run_;
};

// The name is ours alone: the child so named is the runner.
GridSortRunner* FindRunner(const ModuleWindow& window) {
    return static_cast<GridSortRunner*>(
        window.findChild<QObject*>(kRunnerName, Qt::FindDirectChildrenOnly));
}

GridSortRunner& RunnerOf(ModuleWindow& window) {
    if (GridSortRunner* r = FindRunner(window)) return *r;
    return *new GridSortRunner(window);
}

}  // namespace

bool StartGridSortFrom(ModuleWindow& window, StringGridView& view, const SortableGridState& state,
                       const GridSortOptions& options, std::function<void(const GridSortDone&)> sorted) {
    return RunnerOf(window).Start(view, state, options, std::move(sorted));
}

bool StartGridSort(ModuleWindow& window, StringGridView& view, SortableGridState& state,
                   const GridSortOptions& options, std::function<void()> sorted) {
    SortableGridState* kept = &state;
    return StartGridSortFrom(window, view, state, options,
                             [kept, sorted = std::move(sorted)](const GridSortDone& d) {
                                 kept->SortToggle = d.state.SortToggle;
                                 if (sorted) sorted();
                             });
}

bool GridSortRunning(const ModuleWindow& window) {
    const GridSortRunner* r = FindRunner(window);
    return r && r->Running();
}

void SetGridSortStepHook(std::function<void(int permille)> hook) {
    stepHook.Set(std::move(hook));
}
