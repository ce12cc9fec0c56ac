// The Fragmentation tab's pure parts: the selected tables, the command scripts, the locking-scheme
// check and the cluster ratio that paints red.
#include "admin/ase/asemaintenance.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using Lines = std::vector<std::string>;

// Names are trimmed before they are compared, so "t1 " counts as a second t1 and is dropped. The
// first occurrence decides the place: t2 stays ahead of t1.
TEST(SelectedTables, EachOnceInGridOrderBlanksLeftOut) {
    // Two owners' tables of one name are two tables.
    EXPECT_EQ(SelectedTables({{"dbo", "t2"},
                              {"dbo", "t1"},
                              {"dbo", "t2"},
                              {"dbo", ""},
                              {"dbo", "  "},
                              {"dbo", "t1 "},
                              {"sales", "t1"}}),
              (std::vector<OwnedTable>{{"dbo", "t2"}, {"dbo", "t1"}, {"sales", "t1"}}));
    EXPECT_TRUE(SelectedTables({{"dbo", ""}}).empty());
}

// Each command is preceded by a print of its own text, so the output shows which table the server
// is working on.
TEST(MaintenanceScript, EveryCommand) {
    struct Case {
        MaintenanceCommand command;
        Lines lines;
    };
    // The three statistics commands are followed by sp_recompile for the table, which makes stored
    // procedures that use it get a new plan; the reorg commands are not. The two blanks after
    // "Reorg rebuild" and "Reorg reclaim_space" belong to the expected text, as lines are compared
    // exactly.
    const std::vector<Case> cases = {
        {MaintenanceCommand::UpdateStatistics,
         {"print 'Update statistics t1'", "Update statistics t1", "print 'sp_recompile t1'",
          "exec sp_recompile t1", "print 'Update statistics t2'", "Update statistics t2",
          "print 'sp_recompile t2'", "exec sp_recompile t2"}},
        {MaintenanceCommand::UpdateIndexStatistics,
         {"print 'Update index statistics t1'", "Update index statistics t1", "print 'sp_recompile t1'",
          "exec sp_recompile t1"}},
        {MaintenanceCommand::UpdateAllStatistics,
         {"print 'Update all statistics t1'", "Update all statistics t1", "print 'sp_recompile t1'",
          "exec sp_recompile t1"}},
        {MaintenanceCommand::ReorgRebuild, {"print 'Reorg rebuild t1'", "Reorg rebuild  t1"}},
        {MaintenanceCommand::ReorgReclaimSpace,
         {"print 'Reorg reclaim_space t1'", "Reorg reclaim_space  t1"}},
        {MaintenanceCommand::ReorgForwardedRows,
         {"print 'Reorg forwarded_rows t1'", "Reorg forwarded_rows t1"}},
        {MaintenanceCommand::ReorgCompact, {"print 'Reorg compact t1'", "Reorg compact t1"}},
    };
    for (const Case& c : cases) {
        // The number of lines tells how many tables go in: two tables at four lines each make 8,
        // the other rows have 4 or 2 lines and one table. A new row of 8 lines would thus be run
        // with t1 and t2. The empty owner leaves the names unqualified.
        const std::vector<OwnedTable> tables = c.lines.size() == 8
                                                   ? std::vector<OwnedTable>{{"", "t1"}, {"", "t2"}}
                                                   : std::vector<OwnedTable>{{"", "t1"}};
        EXPECT_EQ(MaintenanceScript(c.command, tables), c.lines);
    }
    // A name that is no identifier: delimited in the statement, a literal for the procedure and print.
    EXPECT_EQ(MaintenanceScript(MaintenanceCommand::UpdateStatistics, {{"", "o'k t"}}),
              (Lines{"print 'Update statistics o''k t'", "Update statistics [o'k t]",
                     "print 'sp_recompile o''k t'", "exec sp_recompile 'o''k t'"}));
    // The owner's table, whoever runs the script: every command names the owner.
    EXPECT_EQ(MaintenanceScript(MaintenanceCommand::UpdateStatistics, {{"sales", "t1"}, {"dbo", "t1"}}),
              (Lines{"print 'Update statistics sales.t1'", "Update statistics sales.t1",
                     "print 'sp_recompile sales.t1'", "exec sp_recompile 'sales.t1'",
                     "print 'Update statistics dbo.t1'", "Update statistics dbo.t1",
                     "print 'sp_recompile dbo.t1'", "exec sp_recompile 'dbo.t1'"}));
    // The owner is delimited separately from the table, since order is a reserved word. The print
    // line keeps the plain names, as it is only text.
    EXPECT_EQ(MaintenanceScript(MaintenanceCommand::ReorgRebuild, {{"order", "my t"}}),
              (Lines{"print 'Reorg rebuild order.my t'", "Reorg rebuild  [order].[my t]"}));
}

TEST(LockScheme, DataOnlyWhenARowFollowsTheNames) {
    // The mask 57344 is 8192 + 16384 + 32768. What is left exceeds 8192 only if one of the two
    // higher bits is set; 8192 alone does not pass.
    EXPECT_EQ(AseLockSchemeSql({"sales", "t'1"}), Lines{"select convert(varchar(255),name) from sysobjects "
                                                        "where type = 'U' and (sysstat2 & 57344) > 8192 "
                                                        "and name = 't''1' and user_name(uid) = 'sales'"});
    // The first line of a result is its heading, so a result of one line means the query found no
    // row.
    EXPECT_FALSE(DataOnlyLocked({""}));
    EXPECT_TRUE(DataOnlyLocked({"", "t1"}));
}

TEST(ClusterRatio, RedStrictlyBelowPointEight) {
    struct Case {
        std::string cell;
        bool red;
    };
    // The number is what stands before the blank, and 0.8 itself is not red. A cell without a
    // readable number is not red either: "0,5" is refused as a whole and not read as 0, which
    // would paint it.
    const std::vector<Case> cases = {
        {"0.7999 DataPage", true}, {"0.8 DataPage", false},
        {"0.95 IndexPage", false}, {"0.1", true},
        {" DataPage", false},      {"", false},
        {"abc IndexPage", false},  {"0,5 DataPage", false},
        {"1.0 DataPage", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PoorClusterRatio(c.cell), c.red) << c.cell;
    // A locale with a decimal comma changes nothing.
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // Under a German locale a locale-aware conversion would stop at the point and read 0; the
    // ratio must be read with a point whatever the locale.
    EXPECT_TRUE(PoorClusterRatio("0.7999 DataPage"));
    EXPECT_FALSE(ClusterRatioOf("0,5 DataPage").has_value());
    // setlocale returns null if the locale is not installed. Nothing was changed then, and the two
    // checks have run under the starting locale. Otherwise the numeric locale goes back to "C" for
    // the tests that follow in this process.
    if (old) std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
