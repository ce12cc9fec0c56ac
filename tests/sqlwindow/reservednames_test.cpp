// Reserved words as table and column names in every generator that names them: the SQL window's and
// the table export's INSERT statements and the SQL builder's select and join, per server kind and
// version.
#include <gtest/gtest.h>

#include "explorer/tableexport.h"
#include "platform/ui/stringgrid.h"
#include "sqlwindow/insertgenerator.h"
#include "sqlwindow/sqlbuildscripts.h"
#include "tests/support/hostile/hostile.h"

namespace {

using Lines = std::vector<std::string>;

// One pair of reserved tables and one pair of reserved columns go through each generator in turn,
// and the expected text is built from the row's own delimiters. Another server kind or version
// therefore needs only another row in the table of cases.
TEST(ReservedNames, EveryGeneratorDelimitsThemForTheKind) {
    const std::string& order = hostile::kReservedTables[0];  // order
    const std::string& key = hostile::kReservedTables[1];    // key
    const std::string& keyColumn = hostile::kReservedColumns[0];
    const std::string& descColumn = hostile::kReservedColumns[1];
    struct Case {
        const char* kind;
        int version;
        const char* owner;
        const char* open;
        const char* close;
        bool preamble;  // "set quoted_identifier on" first
        const char* end;
    } cases[] = {
        {"SYB", 157, "dbo", "[", "]", false, ")"},
        {"SYB", 125, "dbo", "\"", "\"", true, ")"},
        {"SQL", 20080, "dbo", "[", "]", false, ")"},
        {"ORA", 112, "SCOTT", "\"", "\"", false, ");"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + std::to_string(c.version));
        // Puts a name in the row's delimiters, so order becomes [order] for SYB 157 and "order"
        // for SYB 125.
        auto q = [&](const std::string& name) { return c.open + name + c.close; };
        const Lines preamble = c.preamble ? Lines{"set quoted_identifier on", "go"} : Lines{};
        // What turned the setting on turns it off after the statements, in a batch of its own.
        const Lines closing = c.preamble ? Lines{"go", "set quoted_identifier off", "go"} : Lines{};
        // The window's generator returns one string and the export returns lines, so the same
        // frame is needed in both shapes. Without a preamble both strings stay empty and the
        // expected text is the bare statement.
        std::string head, tail;
        for (const std::string& line : preamble) head += line + "\n";
        for (const std::string& line : closing) tail += line + "\n";

        // Row 0 holds the headings and column 0 the row number, which must not turn up among the
        // values.
        StringGrid grid(3, 2);
        grid.SetRows(0, {"", keyColumn, descColumn});
        grid.SetRows(1, {"1", "7", "it's"});
        std::string text;
        ASSERT_TRUE(GenerateInsertStatements(c.kind, c.version, "", order,
                                             {{keyColumn, descColumn}, {"int", "varchar"}}, grid, text)
                        .ok());
        // The int goes out bare and the varchar is quoted with its own quote doubled, so it's
        // becomes 'it''s'. Only Oracle's statement ends in a semicolon.
        EXPECT_EQ(text, head + "insert into " + q(order) + " (" + q(keyColumn) + "," + q(descColumn) +
                            ")\n" + "values  (7,'it''s'" + c.end + "\n" + tail);

        // The nulls flags run parallel to the cells, one for each column.
        ExportRow row;
        row.cells = {"7", "it's"};
        row.nulls = {false, false};
        Lines exported = preamble;
        // The export puts the owner before the table, undelimited, and has one space after
        // "values" where the window's generator has two.
        exported.push_back("insert into " + std::string(c.owner) + "." + q(order) + " (" + q(keyColumn) +
                           "," + q(descColumn) + ")");
        exported.push_back(std::string("values (7,'it''s'") + c.end);
        exported.insert(exported.end(), closing.begin(), closing.end());
        EXPECT_EQ(InsertStatements(c.kind, c.version, c.owner, order, {keyColumn, descColumn},
                                   {"int", "varchar"}, {keyColumn, descColumn}, {row})
                      .lines,
                  exported);

        const std::string owner = c.owner;
        // The select ends in "where 1 = 1", so the join line added after it can simply begin with
        // "and".
        Lines query = BuilderSelectText(c.kind, c.version, "", {owner + "." + order, owner + "." + key},
                                        {"A", "B"}, {"A." + keyColumn, "B." + descColumn});
        query.push_back(BuilderJoinLine(c.kind, c.version, "A", "B", keyColumn));
        EXPECT_EQ(query, (Lines{"select", "A." + q(keyColumn) + ",", "B." + q(descColumn),
                                "From " + owner + "." + q(order) + " A , ", owner + "." + q(key) + " B",
                                "where 1 = 1", "and A." + q(keyColumn) + " = B." + q(keyColumn)}));
        Lines framed = preamble;
        framed.insert(framed.end(), query.begin(), query.end());
        framed.insert(framed.end(), closing.begin(), closing.end());
        // The settings are worked out from the names alone, and Framed then sets the query between
        // them. Where no setting is needed the result must equal the query itself.
        EXPECT_EQ(Framed(BuilderSettings(c.kind, c.version, {owner + "." + order}, {"A." + keyColumn},
                                         {keyColumn}),
                         query),
                  framed);
    }
    // Plain names stay bare, and need no setting on ASE 12.5.
    EXPECT_EQ(Framed(BuilderSettings("SYB", 125, {"dbo.orders"}, {"A.id"}, {"id"}), {"select 1"}),
              Lines{"select 1"});
    // A part that ends its own batch is not given another go.
    EXPECT_EQ(QuotedIdentifierFrame("SYB", 125, {"key"}, {"select 1", "go"}),
              (Lines{"set quoted_identifier on", "go", "select 1", "go", "set quoted_identifier off", "go"}));
}

}  // namespace
