// The designer's constraint reads over client runs: batches marked between their selects and split
// back into result sets, NULL cells, check texts and the column a check names as a whole word.
#include "design/tableconstraints.h"

#include <gtest/gtest.h>

namespace {

DesignColumn Col(const std::string& name) {
    DesignColumn c;
    c.cells[1] = name;
    return c;
}

}  // namespace

TEST(DesignerConstraints, BatchesAreMarkedAndSplitBack) {
    const std::vector<std::string> batch = {"select a from t", "where x = 1",     "select b from u",
                                            "union",           "select c from v", "go"};
    const std::string marker = "select '" + std::string(kSetMarker) + "'";
    EXPECT_EQ(MarkedBatch(batch),
              (std::vector<std::string>{"select a from t", "where x = 1", marker, "select b from u",
                                        "union", "select c from v"}));
    std::vector<std::string> sent;
    ClientDdlHost host(DdlServer{"SYB", "150", "db"}, [&](const std::vector<std::string>& statements) {
        sent = statements;
        DesignerRun run;
        run.rows = {"a1", kSetMarker, "NULL", "b^2"};
        return run;
    });
    DdlResult result = host.Run(batch, "db");
    ASSERT_TRUE(result.status.ok());
    ASSERT_EQ(result.resultSets.size(), 2u);
    EXPECT_EQ(result.resultSets[0][0][0], OdbcValue("a1"));
    EXPECT_FALSE(result.resultSets[1][0][0].has_value());
    EXPECT_EQ(result.resultSets[1][1][1], OdbcValue("2"));
    EXPECT_EQ(sent.size(), 6u);
    ClientDdlHost failing(DdlServer{"SYB", "150", "db"}, [](const std::vector<std::string>&) {
        return DesignerRun{Status::Error("Error: Msg 229"), {}, {"Error: Msg 229"}, false};
    });
    EXPECT_EQ(failing.Run({"select 1"}, "db").status.message(), "Error: Msg 229");
}

TEST(DesignerConstraints, CheckTextAndItsColumn) {
    EXPECT_EQ(CheckCondition("CONSTRAINT ck_a CHECK (a > 0)"), "(a > 0)");
    EXPECT_EQ(CheckCondition("check (qty between 1 and 9)"), "(qty between 1 and 9)");
    const std::vector<DesignColumn> cols = {Col("qty"), Col("qty2"), Col("a"), Col(""), Col("late")};
    // A name inside a longer word is no match; rows after the first empty name are not searched.
    EXPECT_EQ(CheckColumn(cols, "(qty2 > 0)"), 1);
    EXPECT_EQ(CheckColumn(cols, "(qty > 0 and qty2 > 0)"), 0);
    EXPECT_EQ(CheckColumn(cols, "(a_b > 0)"), -1);
    EXPECT_EQ(CheckColumn(cols, "(late > 0)"), -1);
}
