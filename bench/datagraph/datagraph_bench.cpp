// The data graph drawing a result of N and 4N rows (12,500 and 50,000 by default): an hour of the
// day as X, so every label repeats, and a fraction as Y. Timed from the graph type's change until the
// chart has been painted once, in a real TFDataGraph on the offscreen platform, as a line and as bars.
// Beside it, the least Qt Charts takes for the same line (a bare chart, a value axis, no labels), and
// the category axis the window used before, given N distinct labels: it compares each label with all
// before it, so its cost grows with the square of the rows. The pie at 1,000 and 4,000 rows, and at
// the line's sizes: each row a value of its own, a slice where the pie can show it.
//
//   datagraph_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QTextEdit>
#include <QValueAxis>
#include <chrono>
#include <memory>
#include <string>

#include "common/session/sessionrecord.h"
#include "platform/ui/dropdowncombo.h"
#include "sqlwindow/datagraph.h"
#include "tests/support/tempdir.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

QString Hours(long long rows) {
    QString text;
    for (long long i = 0; i < rows; ++i)
        text += (i ? "\n" : "") + QString("%1:00").arg(i % 24, 2, 10, QChar('0'));
    return text;
}

QString Heights(long long rows) {
    QString text;
    for (long long i = 0; i < rows; ++i) text += (i ? "\n" : "") + QString::number((i % 97) * 0.25);
    return text;
}

// A data graph window as the workbench opens it, on a session of its own.
struct Window {
    TempDir dir{"velmora-datagraph-"};
    TFData data;
    TFParams params;
    std::unique_ptr<TFDataGraph> window;
    explicit Window(long long rows) {
        FData = &data;
        FParams = &params;
        data.InstallDirSlot = dir.path();
        data.ServerSlot = "PG1";
        window = std::make_unique<TFDataGraph>("DataGraph1");
        window->resize(1200, 800);
        window->show();
        QApplication::processEvents();
        window->Memo1->setPlainText(Hours(rows));
        window->Memo2->setPlainText(Heights(rows));
        QApplication::processEvents();
    }
    ~Window() {
        window.reset();
        FData = nullptr;
        FParams = nullptr;
    }
};

void Draw(benchmark::State& state, const char* kind) {
    for (auto _ : state) {
        Window w(state.range(0));
        const auto start = std::chrono::steady_clock::now();
        {
            const QSignalBlocker quiet(w.window->CBGraphType);
            w.window->CBGraphType->setEditText(kind);
        }
        w.window->CBGraphTypeChange();
        w.window->Chart1->grab();
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        if (w.window->Drawn().series.empty() ||
            w.window->Drawn().series[0].points.size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("not every row was drawn");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WindowLine(benchmark::State& state) { Draw(state, "FastLine"); }
void BM_WindowBars(benchmark::State& state) { Draw(state, "Bar"); }
void BM_WindowPie(benchmark::State& state) { Draw(state, "Pie"); }

void BM_QtChartsLineOnly(benchmark::State& state) {
    const long long rows = state.range(0);
    for (auto _ : state) {
        QChartView view(new QChart);
        view.resize(1200, 500);
        view.show();
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        QList<QPointF> points;
        points.reserve(rows);
        for (long long i = 0; i < rows; ++i) points.append(QPointF(i, (i % 97) * 0.25));
        auto* line = new QLineSeries;
        line->replace(points);
        auto* x = new QValueAxis;
        auto* y = new QValueAxis;
        view.chart()->addAxis(x, Qt::AlignBottom);
        view.chart()->addAxis(y, Qt::AlignLeft);
        view.chart()->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
        x->setRange(0, static_cast<qreal>(rows));
        y->setRange(0, 25);
        view.grab();
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_FormerCategoryAxis(benchmark::State& state) {
    QStringList labels;
    for (long long i = 0; i < state.range(0); ++i)
        labels << QString("day %1 %2:00").arg(i / 24).arg(i % 24);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QBarCategoryAxis axis;
        axis.setCategories(labels);
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_WindowLine)
    ->Arg(12500)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowBars)
    ->Arg(12500)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowPie)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(12500)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtChartsLineOnly)
    ->Arg(12500)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormerCategoryAxis)
    ->Arg(6250)
    ->Arg(12500)
    ->Arg(25000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
