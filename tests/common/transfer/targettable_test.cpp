// Two names of a target table read as the target's server reads them: one table or two.
#include "common/transfer/targettable.h"

#include <gtest/gtest.h>

namespace {

struct Named {
    std::string database, owner, table;
};

TargetTableName Of(const std::string& kind, int version, const Named& n) {
    return TargetTableOf(kind, version, n.database, n.owner, n.table);
}

TEST(TargetTableTest, TwoSpellingsAreOneTableByTheTargetsNameRule) {
    struct Case {
        std::string kind;
        int version;
        Named a, b;
        bool same;
    };
    const Case cases[] = {
        // A collation or sort order that ignores case is SQL Server's default and may be ASE's.
        {"SQL", 0, {"dw", "dbo", "Orders"}, {"dw", "dbo", "ORDERS"}, true},
        {"SQLSERVER", 150, {"dw", "DBO", "orders"}, {"DW", "dbo", "ORDERS"}, true},
        {"SQL", 0, {"dw", "", "Orders"}, {"dw", "dbo", "ORDERS"}, true},
        {"SQL", 0, {"dw", "sales", "ORDERS"}, {"dw", "", "ORDERS"}, true},
        {"SQL", 0, {"dw", "sales", "ORDERS"}, {"dw", "dbo", "ORDERS"}, false},
        {"SQL", 0, {"dw", "dbo", "ORDERS"}, {"dw2", "dbo", "ORDERS"}, false},
        {"SQL", 0, {"dw", "dbo", "Order Lines"}, {"dw", "dbo", "ORDER LINES"}, true},
        {"SQL", 0, {"dw", "dbo", "ORDERS"}, {"dw", "dbo", "ORDERS2"}, false},
        {"SYB", 125, {"dw", "user", "order"}, {"dw", "USER", "ORDER"}, true},
        {"SYB", 160, {"dw", "dbo", "orders"}, {"dw", "dbo", "ORDERS"}, true},
        // Oracle: a name that is not upper case goes quoted, a table of its own; no database.
        {"ORA", 0, {"", "SCOTT", "ORDERS"}, {"ORCL", "SCOTT", "ORDERS"}, true},
        {"ORA", 0, {"", "SCOTT", "Orders"}, {"", "SCOTT", "ORDERS"}, false},
        {"ORACLE", 0, {"", "scott", "ORDERS"}, {"", "SCOTT", "ORDERS"}, false},
        {"ORA", 0, {"", "", "ORDERS"}, {"", "SCOTT", "ORDERS"}, true},
        {"ORA", 0, {"", "SCOTT", "ORDER"}, {"", "SCOTT", "order"}, false},
        // Any other server (PostgreSQL): folded to lower case, so only lower-case names go bare.
        {"", 0, {"dw", "public", "orders"}, {"dw", "", "orders"}, true},
        {"", 0, {"dw", "public", "Orders"}, {"dw", "public", "orders"}, false},
        {"", 0, {"dw", "public", "select"}, {"dw", "public", "SELECT"}, false},
        {"", 0, {"dw", "public", "Orders"}, {"dw", "public", "Orders"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.a.owner + "." + c.a.table + " / " + c.b.owner + "." + c.b.table);
        EXPECT_EQ(MayBeSameTable(Of(c.kind, c.version, c.a), Of(c.kind, c.version, c.b)), c.same);
        EXPECT_EQ(MayBeSameTable(Of(c.kind, c.version, c.b), Of(c.kind, c.version, c.a)), c.same);
    }
}

// The emptied tables of a run, per server: a name without an owner may be any owner's table.
TEST(TargetTableTest, EmptiedTablesHoldWhatMayBeTheSameTable) {
    EmptiedTables emptied;
    emptied.Add("TGT", TargetTableOf("SQL", 0, "dw", "dbo", "Orders"));
    EXPECT_TRUE(emptied.Holds("TGT", TargetTableOf("SQL", 0, "DW", "DBO", "ORDERS")));
    EXPECT_TRUE(emptied.Holds("TGT", TargetTableOf("SQL", 0, "dw", "", "orders")));
    EXPECT_FALSE(emptied.Holds("TGT", TargetTableOf("SQL", 0, "dw", "sales", "orders")));
    EXPECT_FALSE(emptied.Holds("TGT2", TargetTableOf("SQL", 0, "dw", "dbo", "orders")));
    EXPECT_TRUE(emptied.Holds(" tgt", TargetTableOf("SQL", 0, "dw", "dbo", "orders")));
    EXPECT_FALSE(emptied.Holds("TGT", TargetTableOf("SQL", 0, "dw", "dbo", "customers")));
    emptied.Add("TGT", TargetTableOf("SQL", 0, "dw", "", "Customers"));
    EXPECT_TRUE(emptied.Holds("TGT", TargetTableOf("SQL", 0, "dw", "sales", "customers")));
}

}  // namespace
