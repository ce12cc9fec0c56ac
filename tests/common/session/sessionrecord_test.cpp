#include "common/session/sessionrecord.h"

#include <gtest/gtest.h>

#include "common/session/datasourceentry.h"
#include "common/session/sessioncopy.h"

TEST(TFData, StartsEmptyWithDesignTexts) {
    TFData d;
    EXPECT_EQ(d.LoginTimeout, 0);
    EXPECT_EQ(d.EConfirm, "EConfirm");
    EXPECT_EQ(d.EAutoConnect, "EAutoConnect");
    EXPECT_TRUE(d.ConnStrSlot.empty());
    EXPECT_TRUE(d.CommandSlot.Empty());
    EXPECT_TRUE(d.CloseNoticeSlot.Empty());
    EXPECT_FALSE(d.DebugOn());
    d.SwitchArgSlot = "-D";
    EXPECT_TRUE(d.DebugOn());
}

TEST(TFParams, MemosHoldTheirNameListBoxesSortedAndEmpty) {
    TFParams p;
    EXPECT_EQ(p.MDataSrc.Count(), 1);
    EXPECT_EQ(p.MDataSrc[0], "MDataSrc");
    EXPECT_EQ(p.MConfigDSN[0], "MConfigDSN");
    EXPECT_EQ(p.LBDSN.Count(), 0);
    p.LBDSN.Add("zeta,DEV,SYBASE");
    p.LBDSN.Add("alpha,PROD,ORACLE");
    EXPECT_EQ(p.LBDSN[0], "alpha,PROD,ORACLE");
}

TEST(SlotQueue, TwoWindowsClosingBetweenTicksAreBothSeen) {
    TFData d;
    d.CloseNoticeSlot.Post("SQL1");
    d.CloseNoticeSlot.Post("SQL2");
    d.CloseNoticeSlot.Post("");
    EXPECT_EQ(d.CloseNoticeSlot.Count(), 2);
    EXPECT_EQ(d.CloseNoticeSlot.Take(), "SQL1");
    EXPECT_EQ(d.CloseNoticeSlot.Take(), "SQL2");
    EXPECT_EQ(d.CloseNoticeSlot.Take(), "");
}

TEST(DataSourceEntry, OneEntryTwelveLinesKeyOnLineOne) {
    StringList lines;
    DataSourceEntry e{"SRV1", "PROD1_DSN", "sa",     "pw",   "PROD", "Y",
                      "N",    "NN",        "SYBASE", "12.5", "h",    "5000"};
    AppendDataSourceEntry(lines, e);
    ASSERT_EQ(lines.Count(), 12);
    EXPECT_EQ(lines[1], "PROD1_DSN");
    const std::vector<DataSourceEntry> entries = ReadDataSourceEntries(lines);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Lines(), e.Lines());
    EXPECT_EQ(entries[0].Name(), "PROD1");

    // Fewer than twelve lines at the end are no entry.
    lines.Add("SRV2");
    lines.Add("PROD2_DSN");
    EXPECT_EQ(ReadDataSourceEntries(lines).size(), 1u);
}

TEST(LoadSessionParams, CopiesTheRecordForTheWindow) {
    TFData d;
    d.ServerTypeSlot = "SQL20050";
    d.ServerSlot = "S";
    d.PasswordSlot = "pw";
    d.LoginFlagsSlot = "LY";
    SessionCopy c = LoadSessionParams(d, "SQL2");
    EXPECT_EQ(c.WorkSqlFile, "SQL29.sql");
    EXPECT_EQ(c.WorkOutFile, "SQL29.sql.out");
    EXPECT_EQ(c.TypeCode, "SQL");
    EXPECT_EQ(c.Version, "20050");
    EXPECT_EQ(c.Server, "S");
    EXPECT_EQ(c.Password, "pw");
    EXPECT_EQ(c.LoginFlags, "LY");
}
