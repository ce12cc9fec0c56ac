// Reading the client's answers into the pages: an answer with headings read by its structure (cells
// whole by the underline, messages apart), definitions and subscriptions read from the RSSD, a table's
// columns merged into the grid with its key columns (a NULL told from the text "NULL"), and the rows a
// step must not use (another set's, lacking the cells).
#include "admin/replication/rsread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "admin/replication/rsstatements.h"

namespace {

using Lines = std::vector<std::string>;

TEST(RsRead, SplitsRows) {
    EXPECT_EQ(RsFields("^abc  ^ 12^"), (Lines{"abc", "12", ""}));
    EXPECT_EQ(RsFields("  Msg 4002, Level 14, State 1:  "), Lines{"Msg 4002, Level 14, State 1:"});
    EXPECT_EQ(FirstFields({{"b ", "1"}, {"B", "2"}, {" a", "3"}}, true), (Lines{"b", "a"}));
    EXPECT_EQ(FirstFields({{"b", "1"}, {"b", "2"}}, false), (Lines{"b", "b"}));
}

// isql's answer with headings, as it writes it: each set's heading and underline framed by "^", its
// rows padded to the underline's widths, a blank line and the count; messages between.
TEST(RsRead, AnAnswerIsReadByItsStructure) {
    const RsAnswer a = ReadRsAnswer({"^subname^rdb    ^repdef      ^", "^-------^-------^------------^",
                                     "^s1     ^rdb^EU ^rd^orders^EU^", "^s2     ^rdb    ^NULL        ^", "",
                                     "(2 rows affected)", "Subscription 's1' is valid.", "^c1^", "^--^",
                                     "^=x^", "", "(1 row affected)"});
    EXPECT_EQ(
        a.rows,
        (RsRows{{"s1     ", "rdb^EU ", "rd^orders^EU"}, {"s2     ", "rdb    ", "NULL        "}, {"=x"}}));
    EXPECT_EQ(a.titles, (std::vector<RsRow>{{"subname", "rdb", "repdef"}, {"c1"}}));
    EXPECT_EQ(a.shown, (Lines{"s1 | rdb^EU | rd^orders^EU", "s2 | rdb | NULL",
                              "Subscription 's1' is valid.", "=x"}));
    EXPECT_TRUE(a.unreadable.empty());
    // A row whose separators stand nowhere near the underline's and whose count is not the set's:
    // no row, never cells shifted under other titles.
    const RsAnswer bad = ReadRsAnswer({"^a  ^b  ^", "^---^---^", "^ab^c^d^", "", "(1 row affected)"});
    EXPECT_TRUE(bad.rows.empty());
    EXPECT_EQ(bad.unreadable, Lines{"ab^c^d"});
    // Messages alone (a Replication Server's answer to a command) are shown whole.
    EXPECT_EQ(
        ReadRsAnswer({"Msg 15340, Level 12, State 1:", "Server 'REP1', Line 1:", "No such ^ thing."}).shown,
        (Lines{"Msg 15340, Level 12, State 1:", "Server 'REP1', Line 1:", "No such ^ thing."}));
}

RsRow Row(const Lines& cells) { return cells; }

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
    r = ReadDbRepDef({Row({"db1", "PDS", "pdb", "t1", "256", "0", "0", "0", "1", "T"}),
                      Row({"another set's row"}),
                      Row({"db1", "PDS", "pdb", "t2", "256", "0", "0", "0", "1", "T"})});
    EXPECT_EQ(r.ddl, false);
    EXPECT_EQ(*r.labels[3], "In-List");
    EXPECT_EQ(r.checks[3], true);
    EXPECT_EQ(r.subsets, (Lines{"t1", "t2"}));
    // A function row whose set is not a list unchecks Functions and adds no name.
    r = ReadDbRepDef({Row({"db1", "PDS", "pdb", "f1", "0", "0", "0", "0", "0", "F"})});
    EXPECT_EQ(r.checks[0], false);
    EXPECT_TRUE(r.subsets.empty());
    EXPECT_FALSE(ReadDbRepDef({}).found);
}

// A definition row of the RSSD query: 19 cells, isql's padding kept on the left of some; the
// delivered name marked (NULL: delivered under the column's own name).
RsRow DefRow(const std::string& col, const std::string& key, const std::string& type,
             const std::string& length, const std::string& attrs, const std::string& ric,
             const std::string& searchable, const std::string& nullBit,
             const std::optional<std::string>& delivered = std::nullopt) {
    return Row({"PDS", "pdb", "rd1", "dbo", "cust", "dbo", "cust", col, key, type, length, attrs, "128",
                "0", ric, "0", searchable, delivered ? "=" + *delivered : "NULL", nullBit});
}

TEST(RsRead, TableDefinition) {
    const RepDefReading r =
        ReadRepDef({DefRow("id  ", "  1", "int", "4", "4", "0", "1", "0"),
                    DefRow("name", "0", "varchar", " 30", "4", "0", "0", "0"),
                    DefRow("n1", "0", "text", "16", "4", "8", "0", "16"),
                    DefRow("n2", "0", "text", "16", "4", "0", "0", "16"),
                    DefRow("n3", "0", "text", "16", "4", "8", "0", "0"), Row({"short line"})});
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
    EXPECT_FALSE(ReadRepDef({Row({"another set's row"})}).found);
}

TEST(RsRead, NewDefinitionFromTheTable) {
    RsGrid g = EmptyRepDefGrid();
    MergeTableColumns(g,
                      {{"id   ", "int    ", " 4", "10", "0", "1"},
                       {"name ", "varchar", "30", " 0", "0", "2"},
                       {"notes", "text   ", "16", " 0", "0", "3"},
                       {"short"}},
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
    MergeTableColumns(g, {{"id", "int", "4"}, {"name", "varchar", "40"}, {"added", "char", "2"}}, false);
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
    RsGrid g =
        ReadRepDef({DefRow("order_id", "1", "int", "4", "0", "0", "0", "0", "ord_no"),
                    DefRow("customer name with a long title", "0", "varchar", "60", "0", "0", "0", "0"),
                    DefRow("id", "0", "int", "4", "0", "0", "0", "0", std::string(""))})
            .grid;
    EXPECT_EQ(g[1], (Lines{"", "order_id", "ord_no", "int", "", "", "YES", "", ""}));
    EXPECT_EQ(g[2][kRepDefCol], "customer name with a long title");
    EXPECT_EQ(g[3][kRepDefCol], "id");
    // Delivered as a column named "NULL": the text is a name, not the RSSD's NULL.
    EXPECT_EQ(ReadRepDef({DefRow("code", "0", "int", "4", "0", "0", "0", "0", std::string("NULL"))})
                  .grid[1][kRepDefCol],
              "NULL");
    MergeTableColumns(g,
                      {{"id", "int", "4"},
                       {"added", "char", "2"},
                       {"customer name with a long title", "varchar", "80"},
                       {"order_id", "int", "4"}},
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

// The key places are marked: a NULL names no column, a column named "NULL" (or holding the separator,
// or starting with a blank) is a key column as it is named.
TEST(RsRead, KeyColumns) {
    EXPECT_EQ(DeclaredKeyColumns({{"=a  ", "=NULL", "= b^c", "NULL ", "NULL", "NULL", "NULL", "NULL"}}),
              (Lines{"a", "NULL", " b^c"}));
    EXPECT_TRUE(DeclaredKeyColumns({{"another set's row"}}).empty());
    EXPECT_EQ(UniqueIndexId({{"          2"}}), "2");
    EXPECT_FALSE(UniqueIndexId({{"NULL"}}).has_value());
    EXPECT_FALSE(UniqueIndexId({}).has_value());
    EXPECT_EQ(IndexKeyColumns({{"=c "}, {"=NULL"}, {"NULL"}, {"NULL"}}), (Lines{"c", "NULL"}));
}

TEST(RsRead, MarkedTablesAndDropAll) {
    const MarkedTables m =
        ReadMarkedTables({"name", "type", ""},
                         {{"p1", "P", "owner_off"}, {"t1", "U", "owner_on"}, {"t2", "U", "owner_off"}});
    EXPECT_EQ(m.tables, (Lines{"t1", "t2"}));
    ASSERT_EQ(m.grid.size(), 4u);
    EXPECT_EQ(m.grid[0], (Lines{"Sr#", "name", "type", ""}));
    EXPECT_EQ(m.grid[1], (Lines{"1", "p1", "P", "owner_off"}));
    EXPECT_EQ(DropAllText({{"PDS", "pdb", "rd1 "}, {"another set's row"}}),
              (Lines{"----- 'dropping replication definition < rd1 >'", "drop replication definition rd1",
                     "go", ""}));
}

TEST(RsRead, SubscriptionAndLoopEntries) {
    const SubscriptionReading s = ReadSubscription(
        {Row({"s1", "RDS", "rdb", "sa", "cust", "rd1", "PDS", "pdb", "RS1", "table", "bulk", "Yes"}),
         Row({"short"})});
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.repdef, "rd1");
    EXPECT_EQ(s.pserver, "PDS");
    EXPECT_EQ(s.rdatabase, "rdb");
    EXPECT_TRUE(s.truncate);
    EXPECT_FALSE(ReadSubscription({}).found);
    EXPECT_EQ(LoopEntries({{"p1", "PDS", "db1", "x"},
                           {"p1 ", "PDS", "db1", "y"},
                           {"p,2", "PDS", "db^2", "x"},
                           {"short"}}),
              (RsRows{{"p1", "PDS", "db1"}, {"p,2", "PDS", "db^2"}}));
}

}  // namespace
