// The ER diagram's layout (boxes, rows, key markers and relationship lines) of N and 4N tables as a
// catalogue read gives them: eight columns a table, an identity key "id", a foreign key to the table
// before it ("t<k-1>_id"), two columns every table shares ("created", "note") and four of its own;
// a primary key, a foreign key, an index and a default marker on each. The layout's own figure at N
// is the reference for 4N: the work should grow with the tables, not with their square.
// Beside it, one mouse move of the rubber band over the painted diagram of 100 and 500 tables, on
// the offscreen platform, the picture shown in a scroll box as the window shows it: the window's
// band (its outline inverted and repainted) and the way it went before (the outline inverted, then
// the whole picture handed to the label, twice a move).
//
//   erd_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <memory>
#include <string>
#include <utility>

#include "design/erdlayout.h"
#include "design/erdwindow.h"

namespace {

DiagramModel Model(int tables) {
    DiagramModel model;
    for (int t = 0; t < tables; ++t) {
        const std::string name = "t" + std::to_string(t);
        DiagramBox box;
        box.name = name;
        box.rows = {{"id", "int", "NOT NULL"},
                    {"t" + std::to_string(t > 0 ? t - 1 : 0) + "_id", "int", "NULL"},
                    {"created", "datetime", "NOT NULL"},
                    {"note", "varchar(80)", "NULL"}};
        for (int c = 0; c < 4; ++c)
            box.rows.push_back({name + "_c" + std::to_string(c), "char(10)", "NULL"});
        model.boxes.push_back(box);
        model.markers.push_back({name, "id", "PK"});
        model.markers.push_back({name, box.rows[1].name, "FK"});
        model.markers.push_back({name, "created", "I1"});
        model.markers.push_back({name, "note", "D"});
    }
    return model;
}

void BM_Layout(benchmark::State& state) {
    const DiagramModel model = Model(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DiagramLayout layout = LayoutDiagram(model, {});
        benchmark::DoNotOptimize(layout.lines.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The diagram of N tables painted, in a scroll box of a window's size.
struct Shown {
    QScrollArea box;
    QImage picture;
    explicit Shown(int tables) : picture(PaintDiagram(LayoutDiagram(Model(tables), {}))) {
        box.resize(1100, 700);
    }
};

// One move of the band: the new corner's outline inverted, the last one's restored, painted.
void BM_BandMove(benchmark::State& state) {
    Shown shown(static_cast<int>(state.range(0)));
    auto* image = new ErdImage;
    image->setContentsMargins(80, 0, 0, 0);
    const QSize size = shown.picture.size();
    image->SetPicture(std::move(shown.picture));
    image->resize(size + QSize(80, 0));
    shown.box.setWidget(image);
    shown.box.show();
    QApplication::processEvents();
    // The mouse press before the drag.
    image->ToggleOutline(QPoint(100, 100), QPoint(300, 300));
    QApplication::processEvents();
    int k = 0;
    for (auto _ : state) {
        const QPoint start(100, 100), was(300 + k % 200, 300 + k % 200), now(301 + k % 200, 301 + k % 200);
        image->ToggleOutline(start, now);
        image->ToggleOutline(start, was);
        QApplication::processEvents();
        ++k;
    }
    state.counters["picture_rows"] = size.height();
}

// The same move as the window made it before: each inversion handed the whole picture to the label.
void BM_BandMoveFormer(benchmark::State& state) {
    Shown shown(static_cast<int>(state.range(0)));
    auto* label = new QLabel;
    label->setContentsMargins(80, 0, 0, 0);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setPixmap(QPixmap::fromImage(shown.picture));
    label->resize(shown.picture.size() + QSize(80, 0));
    shown.box.setWidget(label);
    shown.box.show();
    QApplication::processEvents();
    auto toggle = [&](QPoint a, QPoint b) {
        QPainter p(&shown.picture);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(QRect(a, b).normalized());
        p.end();
        label->setPixmap(QPixmap::fromImage(shown.picture));
    };
    toggle(QPoint(100, 100), QPoint(300, 300));
    QApplication::processEvents();
    int k = 0;
    for (auto _ : state) {
        const QPoint start(100, 100), was(300 + k % 200, 300 + k % 200), now(301 + k % 200, 301 + k % 200);
        toggle(start, now);
        toggle(start, was);
        QApplication::processEvents();
        ++k;
    }
    state.counters["picture_rows"] = shown.picture.height();
}

}  // namespace

BENCHMARK(BM_Layout)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BandMove)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BandMoveFormer)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
