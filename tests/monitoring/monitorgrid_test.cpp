// The monitors' grid fill: numbering, rule line, filter, top limit, widths, the host rewrite and the
// count label.
#include "monitoring/monitorgrid.h"

#include <gtest/gtest.h>

#include "platform/text/strings.h"
#include "platform/ui/stringgrid.h"

using namespace monitoring;

namespace {

std::vector<std::string> Rows(int n, const std::string& prefix = "row") {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back(IntToStr(i) + "^" + prefix + IntToStr(i));
    return lines;
}

TEST(MonitorGrid, HeadingsAloneGiveTwoRows) {
    const GridFill f = FillMonitorGrid({"spid^status"});
    ASSERT_EQ(f.rows.size(), 2u);
    EXPECT_EQ(f.rows[0], (std::vector<std::string>{"Sr#", "spid", "status"}));
    EXPECT_EQ(f.total, 0);
    EXPECT_EQ(CountLabelText(f.total, 0, false), " Count: 0 ");
    // No output at all (a failed connection) counts 0, never below.
    const GridFill none = FillMonitorGrid({});
    EXPECT_EQ(none.rows.size(), 2u);
    EXPECT_EQ(none.total, 0);
}

TEST(MonitorGrid, ReplicationRuleLineAndLimitLabel) {
    std::vector<std::string> lines = {"Spid^Name^State", "-----^-----^-----"};
    for (const std::string& l : Rows(5)) lines.push_back(l + "^Awaiting");
    GridFillOptions o;
    o.ruleLine = true;
    const GridFill f = FillMonitorGrid(lines, o);
    ASSERT_EQ(f.rows.size(), 6u);
    EXPECT_EQ(f.rows[1], (std::vector<std::string>{"1", "1", "row1", "Awaiting"}));
    EXPECT_EQ(f.total, 5);
    EXPECT_EQ(CountLabelText(f.total, 100, true), "5/100 : 5% Used ");
    EXPECT_EQ(CountLabelText(f.total, 0, true), " Count: 5 ");
}

TEST(MonitorGrid, TopLimitPlacesTwentySixButCountsAll) {
    std::vector<std::string> lines = {"LOGIN^SESSION_COUNTS"};
    for (const std::string& l : Rows(40)) lines.push_back(l);
    GridFillOptions o;
    o.topLimit = 26;
    const GridFill f = FillMonitorGrid(lines, o);
    EXPECT_EQ(f.rows.size(), 27u);
    EXPECT_EQ(f.rows.back()[0], "26");
    EXPECT_EQ(f.total, 40);
}

TEST(MonitorGrid, FilterKeepsMatchingRowsNumberedFromOne) {
    std::vector<std::string> lines = {"Spid^Name^Info", "----^----^----"};
    for (int i = 1; i <= 10; ++i) lines.push_back(IntToStr(i) + "^SQM^101:0 " + (i % 5 == 0 ? "SYB1.pubs2" : "SYB2.x"));
    GridFillOptions o;
    o.ruleLine = true;
    o.keep = [](const std::string& l) { return l.find("SYB1.pubs2") != std::string::npos; };
    const GridFill f = FillMonitorGrid(lines, o);
    ASSERT_EQ(f.rows.size(), 3u);
    EXPECT_EQ(f.rows[1][0], "1");
    EXPECT_EQ(f.rows[2][0], "2");
    EXPECT_EQ(f.rows[2][1], "10");
}

TEST(MonitorGrid, WidthsColumnsAndHostRewrite) {
    GridFillOptions o;
    o.width = [](int chars) { return chars * 8 + 5; };
    o.rewrite = [](const std::vector<std::string>& headings, std::vector<std::string>& fields) {
        for (size_t i = 0; i < headings.size() && i < fields.size(); ++i)
            if (headings[i] == "ipaddr" && fields[i] == "10.0.0.5") fields[0] = "myhost";
    };
    // Data fields keep their leading blanks; headings are trimmed; the widest line sets the columns.
    const GridFill f = FillMonitorGrid({" host ^ipaddr", "   a^10.0.0.5^extra-wide-field", "b^10.0.0.6"}, o);
    EXPECT_EQ(f.colCount, 4);
    EXPECT_EQ(f.rows[0][1], "host");
    EXPECT_EQ(f.rows[1][1], "myhost");
    EXPECT_EQ(f.rows[2][1], "b");
    EXPECT_EQ(f.widths, (std::vector<int>{6 * 8 + 5, 8 * 8 + 5, 16 * 8 + 5}));
    StringGrid grid;
    ApplyGridFill(f, grid);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.Cells(3, 1), "extra-wide-field");
    EXPECT_EQ(grid.ColWidths(3), 16 * 8 + 5);
}

TEST(MonitorGrid, ManyColumnsAllGetWidths) {
    std::string head, row;
    for (int i = 0; i < 140; ++i) {
        head += (i ? "^c" : "c") + IntToStr(i);
        row += (i ? "^" : "") + std::string(3, 'x');
    }
    const GridFill f = FillMonitorGrid({head, row});
    EXPECT_EQ(f.colCount, 141);
    EXPECT_EQ(f.widths.size(), 140u);
}

}  // namespace
