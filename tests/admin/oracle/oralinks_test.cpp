// The DBLink and Database pages' statements as exact text: links created public and private with
// their passwords written safely, dropped by their own name (a private link of another owner
// refused), and redo log groups and members below the marker, a fresh set of groups every time.
#include "admin/oracle/oralinks.h"

#include <gtest/gtest.h>

#include "admin/oracle/oralogs.h"
#include "admin/oracle/oratext.h"

namespace {

using Lines = std::vector<std::string>;

TEST(OraLinks, CreateAndDrop) {
    OraLinkValues v{"REMOTE.EXAMPLE.COM", "SCOTT", "tiger", "orcl2", false, "", "SYSTEM"};
    std::string problem;
    EXPECT_EQ(OraLinkCreate(v, problem), (Lines{"CREATE DATABASE LINK REMOTE.EXAMPLE.COM",
                                                "CONNECT TO SCOTT IDENTIFIED BY tiger", "USING 'orcl2';"}));
    v.isPublic = true;
    v.password = "p w'1";
    v.service = "host:1521/x'y";
    EXPECT_EQ(OraLinkCreate(v, problem),
              (Lines{"CREATE PUBLIC DATABASE LINK REMOTE.EXAMPLE.COM",
                     "CONNECT TO SCOTT IDENTIFIED BY \"p w'1\"", "USING 'host:1521/x''y';"}));
    v.password = "a\"b";
    EXPECT_EQ(OraLinkCreate(v, problem), Lines{});
    EXPECT_EQ(problem, "A password may not hold a double quote or a line break");

    EXPECT_EQ(OraLinkDrop(v, problem), (Lines{"DROP PUBLIC DATABASE LINK REMOTE.EXAMPLE.COM", ";"}));
    v.isPublic = false;
    v.owner = "system";
    EXPECT_EQ(OraLinkDrop(v, problem), (Lines{"DROP DATABASE LINK REMOTE.EXAMPLE.COM", ";"}));
    v.owner = "HR";
    EXPECT_EQ(OraLinkDrop(v, problem), Lines{});
    EXPECT_EQ(problem, "Only its owner HR can drop the database link REMOTE.EXAMPLE.COM");
    EXPECT_EQ(OraLinkName("my link.X"), "\"my link\".X");
    EXPECT_EQ(OraLinkLookupSql("L1"),
              (Lines{"select username,host,owner", "from all_db_links ", "where DB_LINK = 'L1';"}));
}

TEST(OraLogs, GroupsAndMembersBelowTheMarker) {
    const std::vector<OraLogRow> rows = {{"1", "/u01/redo01.log", "50"},  {"2", "/u01/redo02.log", "50"},
                                         {"Add Below", "", ""},           {"4", "/u01/redo04a.log", "50"},
                                         {"4", "/u02/redo04b.log", "50"}, {"", "", ""},
                                         {"5", "/u01/redo05.log", "100"}};
    std::string problem;
    const Lines expected = {"ALTER DATABASE XE", "ADD LOGFILE GROUP 4 ('/u01/redo04a.log') SIZE 50M;",
                            "ALTER DATABASE XE", "ADD LOGFILE MEMBER '/u02/redo04b.log' TO GROUP 4;",
                            "ALTER DATABASE XE", "ADD LOGFILE GROUP 5 ('/u01/redo05.log') SIZE 100M;"};
    EXPECT_EQ(OraLogAdd("XE", rows, problem), expected);
    // A second build (after a declined OK) creates the groups again.
    EXPECT_EQ(OraLogAdd("XE", rows, problem), expected);
    EXPECT_EQ(OraLogMarkerRow(rows), 3);
    // A listed group's row below the marker is a member of that group, never a second ADD LOGFILE
    // GROUP of its number.
    EXPECT_EQ(
        OraLogAdd("XE",
                  {{"1", "/u01/redo01.log", "50"}, {"Add Below", "", ""}, {"1", "/u02/redo01b.log", "50"}},
                  problem),
        (Lines{"ALTER DATABASE XE", "ADD LOGFILE MEMBER '/u02/redo01b.log' TO GROUP 1;"}));
    EXPECT_EQ(OraLogAdd("XE", {{"1", "/a", "5"}}, problem), Lines{});
    EXPECT_EQ(OraLogAdd("XE", {{"Add Below", "", ""}, {"x", "/a", "5"}}, problem), Lines{});
    EXPECT_EQ(problem, "'x' is not a valid integer value");
    EXPECT_EQ(OraLogAdd("XE", {{"Add Below", "", ""}, {"0", "/a", "5"}}, problem), Lines{});
    EXPECT_EQ(problem, "Group# must be from 1 to 2147483647");
    EXPECT_EQ(OraLogAdd("XE", {{"Add Below", "", ""}, {"6", "/a", "-5"}}, problem), Lines{});
    EXPECT_EQ(problem, "SizeMB must be from 1 to 2147483647");
    EXPECT_EQ(OraLogDrop("XE", "/u01/redo01.log"),
              (Lines{"ALTER DATABASE XE", "DROP LOGFILE MEMBER '/u01/redo01.log';"}));
}

TEST(OraLogs, Queries) {
    EXPECT_EQ(OraCoreFilesSql(92).size(), 10u);
    const Lines old = OraCoreFilesSql(81);
    ASSERT_EQ(old.size(), 7u);
    EXPECT_EQ(old[2], "union");
    EXPECT_EQ(old[4], "from dba_temp_files where file_id = 1");
    EXPECT_EQ(OraFileKindSql(OraFileKind::Log)[1],
              "from v$logfile lf, v$log l where lf.group# = l.group#;");
    // File and member names are read whole: a drop names the member the server holds, a Move's folder
    // is proposed from the whole path.
    EXPECT_EQ(OraFileKindSql(OraFileKind::Log)[0],
              "select substr(lf.group#,1,8) Group#,lf.member as member,round(l.bytes/1048576,0) sizeMB,l.status");
    for (const OraFileKind kind : {OraFileKind::System, OraFileKind::Undo, OraFileKind::Temp})
        EXPECT_EQ(OraFileKindSql(kind)[0].find("substr("), std::string::npos) << OraFileKindSql(kind)[0];
    for (const std::string& line : OraCoreFilesSql(190)) EXPECT_EQ(line.find("substr("), std::string::npos) << line;
}

}  // namespace
