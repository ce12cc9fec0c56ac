// The ER diagram's layout (boxes, rows, key markers and relationship lines) of N and 4N tables as a
// catalogue read gives them: eight columns a table, an identity key "id", a foreign key to the table
// before it ("t<k-1>_id"), two columns every table shares ("created", "note") and four of its own;
// a primary key, a foreign key, an index and a default marker on each. The layout's own figure at N
// is the reference for 4N: the work should grow with the tables, not with their square.
//
//   erd_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>

#include "design/erdlayout.h"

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

}  // namespace

BENCHMARK(BM_Layout)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
