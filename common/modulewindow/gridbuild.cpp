#include "common/modulewindow/gridbuild.h"

#include <QPointer>
#include <memory>

#include "common/modulewindow/modulewindow.h"
#include "platform/process/workers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stringgridview.h"

namespace {

RunStepHook stepHook;

constexpr const char* kBuilderName = "velmoraGridBuild";

struct Built {
    Status status = Status::Ok();
    std::shared_ptr<StringGrid> grid;
};

// The window's build: one at a time, held by the window as a child so it goes with it.
class GridBuilder : public QObject {
  public:
    explicit GridBuilder(ModuleWindow& window) : QObject(&window), window_(window) {
        setObjectName(kBuilderName);
    }

    bool Running() const { return run_.Running(); }

    bool Start(StringGridView& view, const std::string& what, const QString& shown, GridBuild build,
               std::function<void(const Status&)> ended) {
        const StringGrid& now = view.Grid();
        auto grid = std::make_shared<StringGrid>(now.ColCount(), 1);
        grid->SetDefaultColWidth(now.DefaultColWidth());
        grid->SetDefaultRowHeight(now.DefaultRowHeight());
        for (int c = 0; c < now.ColCount(); ++c) grid->SetColWidths(c, now.ColWidths(c));
        grid->SetFixedRows(now.FixedRows());
        grid->SetFixedCols(now.FixedCols());
        auto work = [grid, build = std::move(build)](WorkerStop& stop, RunProgress& progress) {
            Built b;
            b.status = build(*grid, stop, progress);
            b.grid = grid;
            return b;
        };
        QPointer<StringGridView> target(&view);
        auto done = [target, what, ended = std::move(ended)](RunOutcome<Built>&& out) {
            if (out.closing) return;
            Status st = out.result.status;
            if (!out.failure.empty())
                st = Status::Error(out.failure);
            else if (out.cancelled || out.givenUp)
                st = Status::Error(what + " was cancelled: the grid is as it was.");
            else if (!target)
                st = Status::Error(what + " ended after its grid went.");
            if (st.ok()) {
                StringGrid& g = target->Grid();
                StringGrid& built = *out.result.grid;
                g.BeginUpdate();
                g.SwapCells(built);
                // Fixed counts stay with each grid: the shown one takes those the build set.
                g.SetFixedRows(built.FixedRows());
                g.SetFixedCols(built.FixedCols());
                g.EndUpdate();
            }
            // The cells replaced may be many: they are freed on a thread of their own.
            if (out.result.grid) StartWorkerThread([replaced = std::move(out.result.grid)] {});
            if (ended) ended(st);
        };
        std::string refusal;
        if (!run_.Start(window_, &view, what, shown, work, done, &refusal, stepHook.Get())) {
            AppDialogs().ShowMessage(refusal);
            return false;
        }
        return true;
    }

  private:
    ModuleWindow& window_;
    PanelRun<Built> run_;
};

// The name is ours alone: the child so named is the builder.
GridBuilder* FindBuilder(const ModuleWindow& window) {
    return static_cast<GridBuilder*>(window.findChild<QObject*>(kBuilderName, Qt::FindDirectChildrenOnly));
}

}  // namespace

bool StartGridBuild(ModuleWindow& window, StringGridView& view, const std::string& what, const QString& shown,
                    GridBuild build, std::function<void(const Status&)> ended) {
    GridBuilder* builder = FindBuilder(window);
    if (!builder) builder = new GridBuilder(window);
    return builder->Start(view, what, shown, std::move(build), std::move(ended));
}

bool GridBuilding(const ModuleWindow& window) {
    const GridBuilder* builder = FindBuilder(window);
    return builder && builder->Running();
}

void SetGridBuildStepHook(std::function<void(int permille)> hook) {
    stepHook.Set(std::move(hook));
}
