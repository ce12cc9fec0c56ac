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

namespace {

// A SQL Server catalogue answering the designer's constraint reads by what each batch asks.
DesignerRun SqlServerAnswer(const std::vector<std::string>& statements, bool cascade) {
    std::string sql;
    for (const std::string& s : statements) sql += s + "\n";
    auto has = [&](const char* text) { return sql.find(text) != std::string::npos; };
    DesignerRun run;
    if (has("parent_obj"))
        run.rows = {"fk_cust^F", "ck_qty^C"};
    else if (has("rkey1"))
        run.rows = {std::string("customer^sales^1^0^0^0^0^0^0^0^0^0^0^0^0^0^0^0^") + (cascade ? "1" : "0")};
    else if (has("fkey1"))
        run.rows = {"2^0^0^0^0^0^0^0^0^0^0^0^0^0^0^0"};
    else if (has("colid = 2"))
        run.rows = {"cust_id"};
    else if (has("colid = 1"))
        run.rows = {"id"};
    else if (has("syscomments"))
        run.rows = {"([qty]>(0))"};
    return run;
}

}  // namespace

TEST(DesignerConstraints, SqlServerForeignKeysWithAndWithoutCascadeAndAChecks) {
    const std::vector<DesignColumn> cols = {Col("cust_id"), Col("qty")};
    for (bool cascade : {true, false}) {
        std::vector<std::string> sent;
        ClientDdlHost host(DdlServer{"SQL", "20000", "pubs"},
                           [&](const std::vector<std::string>& statements) {
                               for (const std::string& s : statements) sent.push_back(s);
                               return SqlServerAnswer(statements, cascade);
                           });
        TableConstraintLoad load = LoadTableConstraints(host, "dbo", "orders", cols);
        ASSERT_TRUE(load.status.ok()) << load.status.message();
        ASSERT_EQ(load.rows.size(), 1u);
        EXPECT_EQ(load.rows[0].cells,
                  (std::vector<std::string>{"", "FOREIGN KEY", "fk_cust",
                                            std::string("(cust_id) REFERENCES sales.customer(id)") +
                                                (cascade ? " ON DELETE CASCADE" : ""),
                                            ""}));
        ASSERT_EQ(load.checks.size(), 1u);
        EXPECT_EQ(load.checks[0].row, 1);
        EXPECT_EQ(load.checks[0].condition, "([qty]>(0))");
        bool cascadeAsked = false;
        for (const std::string& s : sent)
            cascadeAsked = cascadeAsked || s.find("CnstIsDeleteCascade") != std::string::npos;
        EXPECT_TRUE(cascadeAsked);
    }
}
