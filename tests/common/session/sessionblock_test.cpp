#include "common/session/sessionblock.h"

#include <gtest/gtest.h>

namespace {

SessionBlock Block(const std::string& server, const std::string& password = "pw") {
    SessionBlock b;
    b[BlockItem::Server] = server;
    b[BlockItem::Password] = password;
    b[BlockItem::Database] = "master";
    b[BlockItem::Port] = "5000";
    return b;
}

}  // namespace

TEST(SessionBlocks, StoringTwiceKeepsOneBlockWithTheSecondValues) {
    SessionBlocks blocks;
    blocks.Store("SQL1", Block("A"));
    blocks.Store("sql1", Block("B"));
    EXPECT_EQ(blocks.Count(), 1);
    ASSERT_TRUE(blocks.Has("SQL1"));
    EXPECT_EQ((*blocks.Find("SQL1"))[BlockItem::Server], "B");
}

TEST(SessionBlocks, KeysMatchWholeNeverAsPrefix) {
    SessionBlocks blocks;
    blocks.Store("SQL10", Block("TEN"));
    EXPECT_FALSE(blocks.Has("SQL1"));
    blocks.Store("SQL1", Block("ONE"));
    EXPECT_EQ((*blocks.Find("SQL10"))[BlockItem::Server], "TEN");
    EXPECT_TRUE(blocks.SetDatabase("SQL1", "pubs2"));
    EXPECT_EQ((*blocks.Find("SQL1"))[BlockItem::Database], "pubs2");
    EXPECT_EQ((*blocks.Find("SQL10"))[BlockItem::Database], "master");
    EXPECT_FALSE(blocks.SetDatabase("SQL2", "x"));
}

TEST(SessionBlocks, AnItemHoldingTheOldDelimiterKeepsTheRestOfTheBlock) {
    SessionBlocks blocks;
    blocks.Store("SQL1", Block("A", "pa>>ss"));
    TFData d;
    blocks.Find("SQL1")->ToRecord(d);
    EXPECT_EQ(d.PasswordSlot, "pa>>ss");
    EXPECT_EQ(d.DatabaseSlot, "master");
    EXPECT_EQ(d.PortSlot, "5000");
}

TEST(SessionBlocks, AClosedWindowsBlockIsGoneForTheNextWindowOfThatKey) {
    SessionBlocks blocks;
    blocks.Store("SQL1", Block("A"));
    blocks.Drop("SQL1");
    EXPECT_FALSE(blocks.Has("SQL1"));
    EXPECT_EQ(blocks.Count(), 0);
}

TEST(SessionBlock, RoundTripsTheThirteenSlots) {
    TFData d;
    d.ServerSlot = "s";
    d.LoginSlot = "l";
    d.PasswordSlot = "p";
    d.AutoConnectSlot = "Y";
    d.DatabaseSlot = "db";
    d.ServerTypeSlot = "SYB125";
    d.WindowRoleSlot = " SA_ROLE";
    d.ConfirmActionSlot = "N";
    d.EnvTypeSlot = "DEV";
    d.DsnKeySlot = "X_DSN";
    d.LoginFlagsSlot = "NN";
    d.HostSlot = "h";
    d.PortSlot = "1";
    SessionBlock b = SessionBlock::FromRecord(d);
    EXPECT_EQ(b[BlockItem::DsnKey], "X_DSN");
    TFData other;
    b.ToRecord(other);
    EXPECT_EQ(SessionBlock::FromRecord(other), b);
}
