// The worker-to-grid hand-over: batches built on a worker arrive in order and fill the grid.
#include "common/odbc/gridrun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Runs to the end the way a window does, applying the batches as they come.
GridRunSummary Drain(OdbcGridRun& run, StringGrid& grid) {
    for (;;) {
        run.WaitForWork(20ms);
        bool done = run.finished();
        for (GridRowBatch& b : run.TakeBatches()) b.ApplyTo(grid);
        if (done) break;
    }
    for (GridRowBatch& b : run.TakeBatches()) b.ApplyTo(grid);
    return run.Summary();
}

TEST(OdbcGridRun, RowsBuiltOnTheWorkerFillTheGridInOrder) {
    OdbcGridRun run;
    std::atomic<int> notified{0};
    run.Start(
        [](const OdbcGridRun::Hand& hand, OdbcCancel&) {
            GridRowBatchBuilder builder(hand);
            for (int r = 0; r < 5000; ++r) {
                builder.BeginRow(r);
                builder.AddCell(std::to_string(r));
                if (r == 0) {
                    builder.AddCell("title");
                    builder.AddCell("");
                    builder.EndRow(3);
                    continue;
                }
                builder.AddCell("v" + std::to_string(r));
                builder.EndRow(2);
            }
            builder.Flush();
            GridRunSummary summary;
            summary.nextRow = 5000;
            return summary;
        },
        [&] { ++notified; });
    StringGrid grid(2, 2);
    GridRunSummary summary = Drain(run, grid);
    EXPECT_EQ(summary.nextRow, 5000);
    EXPECT_GE(grid.RowCount(), 5000);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.Rows(0), (std::vector<std::string>{"0", "title", ""}));
    EXPECT_EQ(grid.Cells(1, 4999), "v4999");
    EXPECT_EQ(grid.Cells(0, 2500), "2500");
    // Several hand-overs, each announced, and one more for the end.
    EXPECT_GT(notified.load(), 2);
}

TEST(OdbcGridRun, WhatTheWorkerThrowsFailsTheRun) {
    OdbcGridRun run;
    run.Start([](const OdbcGridRun::Hand&, OdbcCancel&) -> GridRunSummary {
        throw std::runtime_error("std::bad_alloc");
    });
    StringGrid grid(2, 2);
    GridRunSummary summary = Drain(run, grid);
    EXPECT_EQ(summary.resultState, 1);
    EXPECT_EQ(summary.connectErrors, (std::vector<std::string>{"std::bad_alloc"}));
}

}  // namespace
