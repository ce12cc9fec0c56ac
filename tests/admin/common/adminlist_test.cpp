#include "admin/common/adminlist.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(FillAdminGrid, NumbersRowsAndSizesColumns) {
    const AdminGrid g = FillAdminGrid({"name^dbname", "sa^master  ", "probe^sybsystemprocs"}, false);
    EXPECT_EQ(g.rows,
              (Rows{{"Sr#", "name", "dbname"}, {"1", "sa", "master"}, {"2", "probe", "sybsystemprocs"}}));
    EXPECT_EQ(g.colWidths, (std::vector<int>{29, 45, 117}));
    EXPECT_EQ(g.width, 29 + 45 + 117 + 7);
    EXPECT_EQ(AdminCountCaption("Number Of Logins: ", g, false, "old"), "Number Of Logins: 2");
}

// A first value the driver could not give is an empty cell: the values after it keep their columns.
TEST(FillAdminGrid, EmptyFirstValueKeepsItsColumn) {
    const AdminGrid g = FillAdminGrid({"name^PhyName", "^C:\\bk\\d1.bak", "d2^"}, false);
    EXPECT_EQ(g.rows, (Rows{{"Sr#", "name", "PhyName"}, {"1", "", "C:\\bk\\d1.bak"}, {"2", "d2", ""}}));
}

TEST(FillAdminGrid, EmptyResultKeepsOneBlankRowAndCountsNone) {
    const AdminGrid g = FillAdminGrid({"segment^name"}, false);
    EXPECT_EQ(g.rows, (Rows{{"Sr#", "segment", "name"}, {"", "", ""}}));
    EXPECT_EQ(AdminCountCaption("Number Of Segments: ", g, false, "x"), "Number Of Segments: 0");
}

TEST(FillAdminGrid, FailedRunLeavesBlankGridAndCaption) {
    const AdminGrid g = FillAdminGrid({"[FreeTDS][SQL Server]Login failed."}, true);
    EXPECT_EQ(g.rows, (Rows{{"", ""}, {"", ""}}));
    // The caption is set only once the run is known to have worked.
    EXPECT_EQ(AdminCountCaption("Number Of Users: ", g, true, "Number Of Users: 7"), "Number Of Users: 7");
    EXPECT_EQ(AdminCountCaption("", FillAdminGrid({"a", "1"}, false), false, "kept"), "kept");
}

TEST(SplitAdminFields, TrimsRightOnlyAndKeepsEmptyFields) {
    EXPECT_EQ(SplitAdminFields("^ a ^b  ^"), (std::vector<std::string>{" a", "b", ""}));
    EXPECT_EQ(SplitAdminFields("x^^y"), (std::vector<std::string>{"x", "", "y"}));
}

}  // namespace
