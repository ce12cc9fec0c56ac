// Reading the client's output into the pages: row splitting, definitions and subscriptions read from
// the RSSD, a table's columns merged into the grid with its key columns, and the lines a step must
// not use (a message line lacks the fields).
#include "admin/replication/rsread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "admin/replication/rsstatements.h"

namespace {

using Lines = std::vector<std::string>;

TEST(RsRead, SplitsRows) {
    EXPECT_EQ(RsFields("^abc  ^ 12^"), (Lines{"abc", "12", ""}));
    EXPECT_EQ(RsFields("^abc  ^ 12^", true), (Lines{"abc", " 12", ""}));
    EXPECT_EQ(RsFields("  Msg 4002, Level 14, State 1:  "), Lines{"Msg 4002, Level 14, State 1:"});
    EXPECT_EQ(FirstFields({"^b^1^", "^B^2^", "^a^3^"}, true), (Lines{"b", "a"}));
    EXPECT_EQ(FirstFields({"^b^1^", "^b^2^"}, false), (Lines{"b", "b"}));
}

std::string Row(const Lines& cells) {
    std::string s = "^";
    for (const std::string& c : cells) s += c + "^";
    return s;
}

TEST(RsRead, DatabaseDefinition) {
    // No subset: one row, "zzzz" and a NULL kind.
    DbRepDefReading r = ReadDbRepDef({Row({"db1", "PDS", "pdb", "zzzz", "0", "2", "0", "2", "0", "NULL"})});
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.pserver, "PDS");
    EXPECT_EQ(r.ddl, true);
    EXPECT_EQ(*r.labels[0], "None");
    EXPECT_EQ(*r.labels[1], "All");
    EXPECT_FALSE(r.checks[3].has_value());
    EXPECT_TRUE(r.subsets.empty());
    // Table subsets t1 and t2, a short message line between them ignored.
    r = ReadDbRepDef(
        {Row({"db1", "PDS", "pdb", "t1", "256", "0", "0", "0", "1", "T"}),
         "Msg 1, Level 1, State 1:", Row({"db1", "PDS", "pdb", "t2", "256", "0", "0", "0", "1", "T"})});
    EXPECT_EQ(r.ddl, false);
    EXPECT_EQ(*r.labels[3], "In-List");
    EXPECT_EQ(r.checks[3], true);
    EXPECT_EQ(r.subsets, (Lines{"t1", "t2"}));
    // A function row whose set is not a list unchecks Functions and adds no name.
    r = ReadDbRepDef({Row({"db1", "PDS", "pdb", "f1", "0", "0", "0", "0", "0", "F"})});
    EXPECT_EQ(r.checks[0], false);
    EXPECT_TRUE(r.subsets.empty());
    EXPECT_FALSE(ReadDbRepDef({"Msg 208, Level 16, State 1:", "rs_dbreps not found."}).found);
}

// A definition row of the RSSD query: 19 fields, isql's padding kept on the left of some.
std::string DefRow(const std::string& col, const std::string& key, const std::string& type,
                   const std::string& length, const std::string& attrs, const std::string& ric,
                   const std::string& searchable, const std::string& nullBit,
                   const std::optional<std::string>& delivered = std::nullopt) {
    return Row({"PDS", "pdb", "rd1", "dbo", "cust", "dbo", "cust", col, key, type, length, attrs, "128",
                "0", ric, "0", searchable, delivered.value_or(col), nullBit});
}

TEST(RsRead, TableDefinition) {
    const RepDefReading r = ReadRepDef({DefRow("id  ", "  1", "int", "4", "4", "0", "1", "0"),
                                        DefRow("name", "0", "varchar", " 30", "4", "0", "0", "0"),
                                        DefRow("n1", "0", "text", "16", "4", "8", "0", "16"),
                                        DefRow("n2", "0", "text", "16", "4", "0", "0", "16"),
                                        DefRow("n3", "0", "text", "16", "4", "8", "0", "0"), "short line"});
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.pserver, "PDS");
    EXPECT_EQ(r.table, "cust");
    EXPECT_TRUE(r.minimal);
    EXPECT_TRUE(r.standbyAll);
    EXPECT_FALSE(r.standbyRepDef);
    ASSERT_EQ(r.grid.size(), 8u);
    EXPECT_EQ(r.grid[1], (Lines{"", "id", "id", "int", "", "", "YES", "YES", ""}));
    EXPECT_EQ(r.grid[2], (Lines{"", "name", "name", "varchar", "30", "", "", "", ""}));
    EXPECT_EQ(r.grid[3], (Lines{"", "n1", "n1", "text", "", "YES", "", "", "replicate_if_changed"}));
    EXPECT_EQ(r.grid[4], (Lines{"", "n2", "n2", "text", "", "YES", "", "", "always_replicate"}));
    EXPECT_EQ(r.grid[5], (Lines{"", "n3", "n3", "text", "", "", "", "", ""}));
    EXPECT_FALSE(ReadRepDef({"CT-LIBRARY error:"}).found);
}

TEST(RsRead, NewDefinitionFromTheTable) {
    RsGrid g = EmptyRepDefGrid();
    MergeTableColumns(
        g, {"^id   ^int    ^4^10^0^1^", "^name ^varchar^30^0^0^2^", "^notes^text   ^16^0^0^3^", "short"},
        true);
    MarkKeyColumns(g, {"id"});
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[1], (Lines{"1", "id", "id", "int", "", "", "->YES*", "", ""}));
    EXPECT_EQ(g[2], (Lines{"2", "name", "name", "varchar", "30", "", "", "", ""}));
    EXPECT_EQ(g[3], (Lines{"3", "notes", "notes", "text", "", "YES", "", "", "replicate_if_changed"}));
}

TEST(RsRead, ReadDefinitionMergedWithItsTable) {
    RsGrid g = ReadRepDef({DefRow("id", "1", "int", "4", "0", "0", "0", "0"),
                           DefRow("name", "0", "varchar", "30", "0", "0", "0", "0")})
                   .grid;
    MergeTableColumns(g, {"^id^int^4^", "^name^varchar^40^", "^added^char^2^"}, false);
    MarkKeyColumns(g, {"id", "added"});
    EXPECT_EQ(g[1], (Lines{"1", "id", "id", "int", "", "", "YES", "", ""}));
    EXPECT_EQ(g[2], (Lines{"2", "name", "name", "varchar", "30->40", "", "", "", ""}));
    // A column the definition lacks is named "->added": no key name equals it.
    EXPECT_EQ(g[3], (Lines{"3", "->added", "", "->char", "->2", "", "", "", ""}));
}

// A definition delivering some columns under other names, holding some of the table's columns in
// its own order: each row keeps both names and meets its own table column; a create made from the
// grid writes every "as", and an alter adds only the column the definition lacks.
TEST(RsRead, ARenamingSubsetDefinitionMeetsItsColumnsByName) {
    RsGrid g = ReadRepDef({DefRow("order_id", "1", "int", "4", "0", "0", "0", "0", "ord_no"),
                           DefRow("customer name with a long title", "0", "varchar", "60", "0", "0", "0",
                                  "0", std::string("NULL")),
                           DefRow("id", "0", "int", "4", "0", "0", "0", "0", std::string(""))})
                   .grid;
    EXPECT_EQ(g[1], (Lines{"", "order_id", "ord_no", "int", "", "", "YES", "", ""}));
    EXPECT_EQ(g[2][kRepDefCol], "customer name with a long title");
    EXPECT_EQ(g[3][kRepDefCol], "id");
    MergeTableColumns(g,
                      {"^id^int^4^", "^added^char^2^", "^customer name with a long title^varchar^80^",
                       "^order_id^int^4^"},
                      false);
    EXPECT_EQ(g[1], (Lines{"1", "order_id", "ord_no", "int", "", "", "YES", "", ""}));
    EXPECT_EQ(g[2], (Lines{"2", "customer name with a long title", "customer name with a long title",
                           "varchar", "60->80", "", "", "", ""}));
    EXPECT_EQ(g[3], (Lines{"3", "id", "id", "int", "", "", "", "", ""}));
    EXPECT_EQ(g[4], (Lines{"4", "->added", "", "->char", "->2", "", "", "", ""}));
    RepDefInput in;
    in.name = "rd1";
    in.pserver = "PDS";
    in.pdatabase = "pdb";
    in.owner = in.rowner = "dbo";
    in.table = in.rtable = "cust";
    const RsLines create = RepDefCreateText(in, g, true);
    EXPECT_NE(std::find(create.begin(), create.end(), "(\t\"order_id\"  as ord_no int"), create.end())
        << ::testing::PrintToString(create);
}

TEST(RsRead, KeyColumns) {
    EXPECT_EQ(DeclaredKeyColumns({"^a^b^NULL^NULL^NULL^NULL^NULL^NULL^"}), (Lines{"a", "b"}));
    EXPECT_TRUE(DeclaredKeyColumns({"Msg 208, Level 16, State 1:"}).empty());
    EXPECT_EQ(UniqueIndexId({"^2^"}), "2");
    EXPECT_FALSE(UniqueIndexId({"^NULL^"}).has_value());
    EXPECT_FALSE(UniqueIndexId({"Msg 208, Level 16"}).has_value());
    EXPECT_EQ(IndexKeyColumns({"^c^", "^NULL^", "^NULL^"}), Lines{"c"});
}

TEST(RsRead, MarkedTablesAndDropAll) {
    const MarkedTables m =
        ReadMarkedTables({"^name^type^ ^", "^p1^P^owner_off^", "^t1^U^owner_on^", "^t2^U^owner_off^"});
    EXPECT_EQ(m.tables, (Lines{"t1", "t2"}));
    ASSERT_EQ(m.grid.size(), 4u);
    EXPECT_EQ(m.grid[0], (Lines{"Sr#", "name", "type", ""}));
    EXPECT_EQ(m.grid[1], (Lines{"1", "p1", "P", "owner_off"}));
    EXPECT_EQ(DropAllText({"^PDS^pdb^rd1^", "a message"}),
              (Lines{"----- 'dropping replication definition < rd1 >'", "drop replication definition rd1",
                     "go", ""}));
}

TEST(RsRead, SubscriptionAndLoopEntries) {
    const SubscriptionReading s = ReadSubscription(
        {Row({"s1", "RDS", "rdb", "sa", "cust", "rd1", "PDS", "pdb", "RS1", "table", "bulk", "Yes"}),
         "short"});
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.repdef, "rd1");
    EXPECT_EQ(s.pserver, "PDS");
    EXPECT_EQ(s.rdatabase, "rdb");
    EXPECT_TRUE(s.truncate);
    EXPECT_FALSE(ReadSubscription({"Msg 4002, Level 14, State 1:"}).found);
    EXPECT_EQ(LoopEntries({"^p1^PDS^db1^x^", "^p1^PDS^db1^y^", "^p2^PDS^db2^x^", "short"}),
              (Lines{"p1,PDS,db1", "p2,PDS,db2"}));
}

}  // namespace
