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

TEST(FillAdminGrid, FailedRunLeavesBlankGridAndSaysSoInTheCaption) {
    const AdminGrid g = FillAdminGrid({"[FreeTDS][SQL Server]Login failed."}, true);
    EXPECT_EQ(g.rows, (Rows{{"", ""}, {"", ""}}));
    // An empty grid after a failure is not an empty list.
    EXPECT_EQ(AdminCountCaption("Number Of Users: ", g, true, "Number Of Users: 7"),
              "Number Of Users: the list failed");
    EXPECT_EQ(AdminCountCaption("", g, true, "kept"), "kept");
    EXPECT_EQ(AdminCountCaption("", FillAdminGrid({"a", "1"}, false), false, "kept"), "kept");
}

TEST(AdminListFailureLines, EachErrorTextAsARedLineAndNoneForAStop) {
    struct Case {
        std::vector<std::string> result;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"Invalid object name 'sysprotectz'. "},
         {"Error:01/02/2026 10:00:00: Invalid object name 'sysprotectz'."}},
        {{"ORA-00942: table or view does not exist", "ORA-06512: at line 1"},
         {"Error:01/02/2026 10:00:00: ORA-00942: table or view does not exist",
          "Error:01/02/2026 10:00:00: ORA-06512: at line 1"}},
        {{}, {"Error:01/02/2026 10:00:00: The list could not be read."}},
        {{"Cancelled"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdminListFailureLines("01/02/2026 10:00:00", c.result), c.lines) << c.result.size();
}

TEST(SplitAdminFields, TrimsRightOnlyAndKeepsEmptyFields) {
    EXPECT_EQ(SplitAdminFields("^ a ^b  ^"), (std::vector<std::string>{" a", "b", ""}));
    EXPECT_EQ(SplitAdminFields("x^^y"), (std::vector<std::string>{"x", "", "y"}));
}

}  // namespace
