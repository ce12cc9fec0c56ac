// The grid menu's Replication Server commands, the copy with headings and the showplan heading,
// compared as exact text; names from a row that are no plain names send nothing.
#include "monitoring/repactions.h"

#include <gtest/gtest.h>

namespace {

using Captions = std::array<std::string, 3>;

TEST(ReplicationMenu, CaptionsByThreadKindAndState) {
    struct Case {
        std::string kind, state;
        Captions captions;
    } cases[] = {
        {"REP AGENT", "Down", {"start", "", ""}},
        {"Rep Agent", "Active", {"stop", "", ""}},
        {"DSI EXEC",
         "Suspended",
         {"resume connection", "resume connection..skip transaction",
          "resume connection..execute transaction"}},
        {"DSI",
         "Down",
         {"resume connection", "resume connection..skip transaction",
          "resume connection..execute transaction"}},
        {"DSI", "Awaiting Command", {"suspend connection", "suspend connection..with nowait", ""}},
        {"RSI EXEC", "Suspended", {"resume route", "", ""}},
        {"RSI", "Active", {"suspend route", "", ""}},
        {"DIST", "Down", {"resume distributor", "", ""}},
        {"DIST", "Active", {"suspend distributor", "", ""}},
        // Only the Rep Agent's kind is compared without regard to case.
        {"dsi", "Down", {"", "", ""}},
        {"SQM", "Down", {"", "", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplicationMenuCaptions(c.kind, c.state), c.captions) << c.kind << "/" << c.state;
}

TEST(ReplicationAction, CommandsAndRefusals) {
    struct Case {
        std::string caption, info;
        std::string rssdQuery, command, dataServer, error;
    } cases[] = {
        {"resume connection", "101(1) SYB2.pubs2",
         "select dsname,dbname from rep_rssd..rs_databases where dbid =101", "", "", ""},
        {"suspend connection..with nowait", "  7 SYB2.pubs2 ",
         "select dsname,dbname from rep_rssd..rs_databases where dbid =7", "", "", ""},
        {"resume route", "REP2", "", "resume route to REP2", "", ""},
        {"suspend route", "REP2", "", "suspend route to REP2", "", ""},
        {"resume distributor", "101 SYB2.pubs2", "", "resume distributor SYB2.pubs2", "", ""},
        {"suspend distributor", "101 SYB2.pubs2", "", "suspend distributor SYB2.pubs2", "", ""},
        {"start", "SYB2.pubs2", "", "sp_start_rep_agent pubs2", "SYB2", ""},
        {"stop", "SYB2.pubs2", "", "sp_stop_rep_agent pubs2", "SYB2", ""},
        // A plain name that is a word of the commands or of the data server is delimited.
        {"resume route", "route", "", "resume route to \"route\"", "", ""},
        {"suspend distributor", "101 SYB2.order", "", "suspend distributor SYB2.\"order\"", "", ""},
        // What a row may hold that must never reach a command.
        {"resume connection", "1;shutdown SYB2.pubs2", "", "", "",
         "No database id in '1;shutdown SYB2.pubs2'"},
        {"resume connection", "SYB2.pubs2", "", "", "", "No database id in 'SYB2.pubs2'"},
        {"suspend route", "REP2\ngo\nshutdown", "", "", "",
         "'REP2\ngo\nshutdown' is no server or database name"},
        {"resume distributor", "101 SYB2.pub's", "", "", "", "'SYB2.pub's' is no server or database name"},
        {"start", "SYB2", "", "", "", "'SYB2' is no server or database name"},
        {"stop", "SYB2.pubs2;drop", "", "", "", "'SYB2.pubs2;drop' is no server or database name"},
    };
    for (const Case& c : cases) {
        const ReplicationActionPlan plan = PlanReplicationAction(c.caption, c.info, "rep_rssd");
        EXPECT_EQ(plan.rssdQuery.empty() ? "" : plan.rssdQuery.front(), c.rssdQuery) << c.caption << c.info;
        EXPECT_EQ(plan.command, c.command) << c.caption << c.info;
        EXPECT_EQ(plan.dataServer, c.dataServer) << c.caption << c.info;
        EXPECT_EQ(plan.onDataServer, !c.dataServer.empty());
        EXPECT_EQ(plan.error, c.error) << c.caption << c.info;
    }
    EXPECT_EQ(PlanReplicationAction("resume connection", "101 SYB2.pubs2", "rssd..x").error,
              "'rssd..x' is no RSSD database name");
}

TEST(ReplicationAction, ConnectionCommandFromTheRssdAnswer) {
    const std::vector<std::string> answer = {"SYB2      ^pubs2     "};
    struct Case {
        std::string caption, command;
    } cases[] = {
        {"resume connection", "resume connection to SYB2.pubs2"},
        {"resume connection..skip transaction", "resume connection to SYB2.pubs2 skip transaction"},
        {"resume connection..execute transaction", "resume connection to SYB2.pubs2 execute transaction"},
        {"suspend connection", "suspend connection to SYB2.pubs2"},
        {"suspend connection..with nowait", "suspend connection to SYB2.pubs2 with nowait"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ConnectionCommandFromRssd(c.caption, answer, "101", error), c.command);
        EXPECT_EQ(error, "");
    }
    std::string error;
    EXPECT_EQ(ConnectionCommandFromRssd("resume connection", {"^SYB2 ^pubs2 ^"}, "101", error),
              "resume connection to SYB2.pubs2");
    EXPECT_EQ(ConnectionCommandFromRssd("suspend connection", {"^user^key^"}, "101", error),
              "suspend connection to \"user\".\"key\"");
    EXPECT_FALSE(ConnectionCommandFromRssd("resume connection", {"", "(0 rows affected)"}, "101", error));
    EXPECT_EQ(error, "The RSSD has no database with id 101");
    EXPECT_FALSE(ConnectionCommandFromRssd("resume connection", {"^SYB2^pubs 2; shutdown^"}, "101", error));
    EXPECT_EQ(error, "'SYB2.pubs 2; shutdown' is no server or database name");
}

TEST(ReplicationAction, MessageLinesCarryCommandAndAnswer) {
    EXPECT_EQ(ReplicationMessageLines("15/12/2026 10:00:00", "suspend route to REP2",
                                      {"Route suspended.", ""}, {"error: login failed"}),
              (std::vector<std::string>{"15/12/2026 10:00:00: suspend route to REP2",
                                        "15/12/2026 10:00:00: Route suspended. error: login failed"}));
}

TEST(CopyWithHeading, HeadingThenTheMarkedRows) {
    StringGrid cells(3, 4);
    cells.SetRows(0, {"Sr#", "spid", "name"});
    cells.SetRows(1, {"1", "11", "o'brien"});
    cells.SetRows(2, {"2", "12", "line\nbreak"});
    cells.SetRows(3, {"3", "13", "^"});
    EXPECT_EQ(CopyRowsWithHeading(cells, {1, 3}, false).text,
              "spid\tname\t\r\n11\to'brien\t\r\n13\t^\t\r\n");
    EXPECT_EQ(CopyRowsWithHeading(cells, {}, false).text, "spid\tname\t\r\n");
    // A Replication Server's copy holds the heading alone.
    EXPECT_EQ(CopyRowsWithHeading(cells, {1, 2}, true).text, "spid\tname\t\r\n");
}

TEST(ShowplanHeading, ShortBelowThirteenColumns) {
    EXPECT_EQ(ShowplanHeading("11", 12, "", "T"), "*** SPID: 11  -> T");
    EXPECT_EQ(ShowplanHeading("11", 13, " orders ", "T"), "*** SPID: 11 OBJECT: orders  --> T");
}

}  // namespace
