// The worker-to-grid hand-over: batches built on a worker arrive in order and fill the grid, and a
// run given up while its worker cannot be stopped returns at once, drops what the worker still
// hands over and lets the worker end on its own (with its connection, against the stub driver).
#include "common/odbc/gridrun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>

#include "tests/support/odbcstub/stubfixture.h"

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
    EXPECT_TRUE(OdbcGridRun::WaitForAllWorkers(60s));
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

// A worker that nothing but the test can release, as a driver stuck in a connect.
TEST(OdbcGridRun, GivingUpAStuckRunReturnsAtOnceAndItsLateRowsAreDropped) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    std::atomic<bool> workerDone{false};
    std::atomic<int> notifiedAfterGiveUp{0};
    std::atomic<bool> givenUp{false};
    {
        OdbcGridRun run;
        run.Start(
            [&, released](const OdbcGridRun::Hand& hand, OdbcCancel& cancel) {
                entered.set_value();
                released.wait();
                // The owner is gone: these rows have nowhere to go.
                GridRowBatchBuilder builder(hand);
                builder.BeginRow(0);
                builder.AddCell("late");
                builder.EndRow(2);
                builder.Flush();
                GridRunSummary summary;
                summary.cancelled = cancel.cancelled();
                workerDone = summary.cancelled;
                return summary;
            },
            [&] {
                if (givenUp) ++notifiedAfterGiveUp;
            });
        entered.get_future().wait();
        EXPECT_TRUE(run.running());
        run.Cancel();
        givenUp = true;
    }
    // The run is gone while its worker still waits for the release: nothing waited for it.
    EXPECT_FALSE(workerDone.load());
    release.set_value();
    ASSERT_TRUE(OdbcGridRun::WaitForAllWorkers(60s));
    // The worker saw the cancel, ended on its own, and never called the gone owner back.
    EXPECT_TRUE(workerDone.load());
    EXPECT_EQ(notifiedAfterGiveUp.load(), 0);
}

// A statement whose cancel the server never answers: the stub logs the cancel and goes on waiting.
// The run is given up at once; once the server answers, the worker frees its own connection.
TEST(OdbcGridRun, AStatementWhoseCancelIsNeverAnsweredDoesNotHoldTheOwner) {
    odbcstub::StubFixture stub({"SQL Server"});
    const std::string gate = stub.dir() + "/answer";
    stub.WriteScript("match any\n  hold " + gate + "\n  columns n INT\n  row 1\nend\n");
    std::string conn = stub.ConnectionString("SERVER=s");
    auto work = [conn](const OdbcGridRun::Hand&, OdbcCancel& cancel) {
        struct Count : OdbcSink {
            void BeginResultSet(const std::vector<ColumnInfo>&) override {}
            bool Row(const OdbcRow&) override { return true; }
        } sink;
        OdbcRunResult result = RunOdbc(conn, 10, "select n", sink, &cancel);
        GridRunSummary summary;
        summary.cancelled = result.cancelled;
        return summary;
    };
    auto kinds = [&stub] { return stub.Kinds(); };
    {
        OdbcGridRun run;
        run.Start(work);
        // Wait until the statement is in the server's hands.
        while (kinds().size() < 2 && !run.finished()) run.WaitForWork(10ms);
        ASSERT_TRUE(run.running()) << run.Summary().connectErrors.size();
        run.Cancel();
        while (kinds().size() < 3) run.WaitForWork(10ms);
    }
    // The owner is gone; the worker still waits for the answer and holds its connection.
    EXPECT_EQ(kinds(), (std::vector<std::string>{"CONNECT", "EXEC", "CANCEL"}));
    std::ofstream(gate) << "go";
    ASSERT_TRUE(OdbcGridRun::WaitForAllWorkers(60s));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"CONNECT", "EXEC", "CANCEL", "DISCONNECT"}));
}

}  // namespace
