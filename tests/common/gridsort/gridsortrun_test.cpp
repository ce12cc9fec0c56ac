// A window's grid sort on a worker: the same rows as the sort on the caller's thread, the window
// answering while it runs, a Cancel, a close and a second request during it.
#include "common/gridsort/gridsortrun.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "common/modulewindow/modulewindow.h"
#include "platform/process/workers.h"
#include "platform/ui/scripteddialogs.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rescue.h"
#include "tests/support/rungrace.h"
#include "tests/support/stepgate.h"

namespace {

void App() {
    static int argc = 1;
    static char name[] = "gridsortrun_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

class SortWindow : public ModuleWindow {
  public:
    SortWindow() : ModuleWindow("Sort", "Sort1") { view = new StringGridView(this); }
    StringGridView* view = nullptr;
    SortableGridState state;
};

// Names in column 1 (with NULLs, blanks, case and duplicates), amounts in column 2.
void Fill(StringGrid& g, int rows) {
    g.SetColCount(3);
    g.SetRowCount(rows + 1);
    g.SetRows(0, {"Sr#", "name", "amount"});
    for (int r = 1; r <= rows; ++r) {
        const int k = (r * 7919) % rows;
        g.SetRows(r,
                  {std::to_string(r), k % 11 == 0 ? "" : (k % 2 ? "Name" : "name") + std::to_string(k % 97),
                   std::to_string(k % 13) + "." + std::to_string(k % 7)});
        if (k % 17 == 0) g.SetMark(1, r, CellMark::Null);
    }
}

std::vector<std::vector<std::string>> RowsOf(const StringGrid& g) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < g.RowCount(); ++r) rows.push_back(g.Rows(r));
    return rows;
}

class GridSortRunTest : public ::testing::Test {
  protected:
    GridSortRunTest() { App(); }
    void SetUp() override {
        area_ = std::make_unique<QMdiArea>();
        area_->resize(800, 600);
        area_->show();
        window_ = new SortWindow;
        QMdiSubWindow* frame = area_->addSubWindow(window_);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
    }
    void TearDown() override {
        SetGridSortStepHook({});
        area_.reset();
        SetModuleWindowsClosing(false);
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(60)));
    }
    // Holds the next sort at its first step.
    void HoldSorts() {
        SetGridSortStepHook([gate = gate_](int) { gate->Hold(); });
    }

    ScriptedDialogs dialogs_;
    ScopedAppDialogs scopedDialogs_{&dialogs_};
    ScopedRunGiveUpGrace grace_;
    std::shared_ptr<StepGate> gate_ = std::make_shared<StepGate>();
    std::unique_ptr<QMdiArea> area_;
    QPointer<SortWindow> window_;
};

}  // namespace

// The window's sort gives the rows, the numbers and the direction the sort on the caller's thread
// gives: by text and by number, ascending then descending, the blank keys dropped where asked.
TEST_F(GridSortRunTest, TheRowsComeOutAsTheSortOnTheCallersThreadLeavesThem) {
    struct Case {
        int col;
        GridSortOptions options;
    };
    GridSortOptions numbers;
    numbers.kinds = {SortKind::Text, SortKind::Text, SortKind::Number};
    GridSortOptions dropping;
    dropping.dropEmptyKeys = true;
    const Case cases[] = {{1, {}}, {2, numbers}, {1, dropping}};
    for (const Case& c : cases) {
        StringGrid expected;
        Fill(expected, 5000);
        Fill(window_->view->Grid(), 5000);
        SortableGridState direct;
        window_->state = {};
        for (int pass = 0; pass < 2; ++pass) {
            direct.SelectedCol = window_->state.SelectedCol = c.col;
            direct.SelectedRow = window_->state.SelectedRow = 0;
            ASSERT_TRUE(SortGridByColumn(expected, direct, c.options));
            // The rows are numbered on the worker: the window's thread moves them and writes none.
            const size_t writes = window_->view->Grid().RowWrites();
            bool sorted = false;
            ASSERT_TRUE(
                StartGridSort(*window_, *window_->view, window_->state, c.options, [&] { sorted = true; }));
            ASSERT_TRUE(PumpUntil([&] { return sorted; }));
            EXPECT_EQ(window_->view->Grid().RowWrites(), writes);
            EXPECT_EQ(RowsOf(window_->view->Grid()), RowsOf(expected))
                << "column " << c.col << " pass " << pass;
            EXPECT_EQ(window_->state.SortToggle, direct.SortToggle);
        }
    }
    // Only a title of a data column sorts; nothing starts otherwise.
    window_->state.SelectedCol = 1;
    window_->state.SelectedRow = 3;
    EXPECT_FALSE(StartGridSort(*window_, *window_->view, window_->state));
    EXPECT_FALSE(window_->RunActive());
}

// While the sort runs the window answers, refuses a second sort and any change of its grids, and
// shows how far the sort is with a Cancel; the Cancel leaves rows and direction as they were.
TEST_F(GridSortRunTest, TheWindowAnswersWhileItSortsAndACancelChangesNothing) {
    Fill(window_->view->Grid(), 20000);
    const auto before = RowsOf(window_->view->Grid());
    HoldSorts();
    window_->state.SelectedCol = 1;
    bool sorted = false;
    ASSERT_TRUE(StartGridSort(*window_, *window_->view, window_->state, {}, [&] { sorted = true; }));
    Rescue rescue([gate = gate_] { gate->Open(); });
    bool answered = false;
    QTimer::singleShot(0, window_, [&] { answered = true; });
    ASSERT_TRUE(PumpUntil([&] { return answered && gate_->Reached(); }));
    EXPECT_TRUE(GridSortRunning(*window_));
    EXPECT_TRUE(window_->GridChangeRefused("sort the rows"));
    EXPECT_FALSE(StartGridSort(*window_, *window_->view, window_->state));
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_EQ(dialogs_.Messages().back(), "The sort is still running; wait for it to end or cancel it.");
    auto* cancel = window_->view->findChild<QPushButton*>("SBRunCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    cancel->click();
    gate_->Open();
    ASSERT_TRUE(PumpUntil([&] { return !GridSortRunning(*window_); }));
    EXPECT_TRUE(rescue.Done());
    EXPECT_FALSE(sorted);
    EXPECT_EQ(RowsOf(window_->view->Grid()), before);
    EXPECT_EQ(window_->state.SortToggle, 0);
    EXPECT_FALSE(window_->RunActive());
    EXPECT_EQ(window_->view->findChild<QPushButton*>("SBRunCancel"), nullptr);
}

// A close during the sort asks, stops it and closes once it has returned; the grid it read is freed
// with the window, not under the worker.
TEST_F(GridSortRunTest, ACloseDuringTheSortStopsItAndTheWindowGoes) {
    Fill(window_->view->Grid(), 20000);
    std::weak_ptr<StringGrid> grid = window_->view->GridHold();
    HoldSorts();
    window_->state.SelectedCol = 2;
    ASSERT_TRUE(StartGridSort(*window_, *window_->view, window_->state));
    Rescue rescue([gate = gate_] { gate->Open(); });
    ASSERT_TRUE(PumpUntil([&] { return gate_->Reached(); }));
    QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(window_->parentWidget());
    dialogs_.Answer(DialogAnswer::Yes());
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(dialogs_.Last().text, "The sort is still running.\nStop it and close the window?");
    EXPECT_FALSE(grid.expired());
    gate_->Open();
    ASSERT_TRUE(PumpUntil([&] { return !window_ && !frame; }));
    EXPECT_TRUE(rescue.Done());
    ASSERT_TRUE(WaitForWorkerThreads(std::chrono::seconds(60)));
    EXPECT_TRUE(grid.expired());
}
