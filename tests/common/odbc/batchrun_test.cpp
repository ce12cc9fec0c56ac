// What a run that lost its link says once: where it was lost and what did not run.
#include "common/odbc/batchrun.h"

#include <gtest/gtest.h>

namespace {

TEST(BatchRun, LinkLostLineNamesWhatDidNotRun) {
    const std::vector<ScriptBatch> batches = {
        {{"select 1"}, 1, 0}, {{"select 2", "select 3"}, 500, 2}, {{"select 4"}, 1, 5},
        {{"select 5"}, 1, 7}};
    struct Case {
        size_t batch;
        int round;
        size_t text;
        std::string line;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, "The link to the server was lost in batch 1 of 4. Not run: batches 2 to 4."},
        {1, 0, 0,
         "The link to the server was lost in batch 2 of 4 (round 1 of 500). Not run: the rest of batch 2, "
         "batches 3 to 4."},
        {1, 499, 1,
         "The link to the server was lost in batch 2 of 4 (round 500 of 500). Not run: batches 3 to 4."},
        {2, 0, 0, "The link to the server was lost in batch 3 of 4. Not run: batch 4."},
        {3, 0, 0, "The link to the server was lost in batch 4 of 4."},
    };
    for (const Case& c : cases) {
        BatchRunEnd end;
        end.linkLost = true;
        end.batch = c.batch;
        end.round = c.round;
        end.text = c.text;
        EXPECT_EQ(LinkLostLine(end, batches), c.line) << c.batch << " " << c.round;
    }
    EXPECT_EQ(LinkLostLine(BatchRunEnd{}, batches), "");
}

}  // namespace

namespace {

// One lost link is one error: the driver's message, then the line.
TEST(BatchRun, TheLinkLostLineJoinsTheDriversMessage) {
    EXPECT_EQ(WithLinkLostLine("Communication link failure", "Lost."), "Communication link failure. Lost.");
    EXPECT_EQ(WithLinkLostLine("Connection reset.", "Lost."), "Connection reset. Lost.");
    EXPECT_EQ(WithLinkLostLine("", "Lost."), "Lost.");
}

}  // namespace
