// A job's stored report lines read back in run order on every repository kind.
#include "common/jobs/reportlines.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

TEST(StoredReportLines, TheSelectNamesTheRunOnEveryKind) {
    EXPECT_EQ(StoredReportSql("BRISABASE", "7"), "select rundate,runstart,resultstr from qj_hist_details where jobid=7");
    EXPECT_EQ(StoredReportSql("SYBASE", "7"),
              "select convert(char(8),rundate,112),runstart,resultstr from qj_hist_details where jobid=7");
    EXPECT_EQ(StoredReportSql("SQLSERVER", "7"),
              "select convert(char(8),rundate,112),runstart,resultstr from qj_hist_details where jobid=7");
    EXPECT_EQ(StoredReportSql("ORACLE", "7"),
              "select to_char(rundate,'YYYYMMDD'),runstart,resultstr from qj_hist_details where jobid=7");
}

// Rows come in no order of their own: by day (across a year's end too), then by start, the lines
// of one run as read; a line keeps the separator it holds.
TEST(StoredReportLines, AreReadInRunOrder) {
    const Lines file = {"rundate~runstart~resultstr",
                        "01/02/2025~09:00:00~max memory;4096;",
                        "12/31/2024~23:00:00~max memory;8192;",
                        "01/02/2025~08:00:00~locks;5000;",
                        "01/02/2025~08:00:00~allow updates;1;",
                        "12/31/2024~10:00 PM~max memory;2048;",
                        "(5 rows affected)"};
    EXPECT_EQ(StoredReportTexts(file), (Lines{"max memory;2048;", "max memory;8192;", "locks;5000;",
                                              "allow updates;1;", "max memory;4096;"}));
    const Lines server = {"c1~runstart~resultstr", "20250102~09:00:00~b~c", "20241231~23:00:00~a"};
    const std::vector<StoredReportLine> lines = StoredReportLines(server);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].day, "20241231");
    EXPECT_EQ(lines[1].text, "b~c");
    EXPECT_EQ(lines[1].start, "09:00:00");
}
