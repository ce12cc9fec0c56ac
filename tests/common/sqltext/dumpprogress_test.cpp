// The progress a dump or load is asked to report, the backup window's and the agent's alike.
#include "common/sqltext/dumpprogress.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// SQL Server's backups and restores of a database or log report every tenth; one naming its own
// STATS, a read of a header and another kind's statement stay as written.
TEST(DumpProgress, BackupsAndRestoresReportTheirProgress) {
    const struct Case {
        const char* kind;
        Lines lines, sent;
    } cases[] = {
        {"SQL", {"BACKUP DATABASE sales TO DISK = '/b/sales.bak'"},
         {"BACKUP DATABASE sales TO DISK = '/b/sales.bak' with stats = 10"}},
        {"SQL",
         {"backup log sales to disk='/b/l.trn' with init"},
         {"backup log sales to disk='/b/l.trn' with init, stats = 10"}},
        {"SQL",
         {"RESTORE DATABASE [sales 2] FROM DISK = '/b/s.bak'", "WITH REPLACE,", "  MOVE 'x' TO '/d/x.mdf'"},
         {"RESTORE DATABASE [sales 2] FROM DISK = '/b/s.bak'", "WITH REPLACE,",
          "  MOVE 'x' TO '/d/x.mdf', stats = 10"}},
        {"SQL", {"RESTORE LOG sales FROM DISK = '/b/l.trn' WITH NORECOVERY, STATS = 5"},
         {"RESTORE LOG sales FROM DISK = '/b/l.trn' WITH NORECOVERY, STATS = 5"}},
        {"SQL", {"restore headeronly from disk = '/b/s.bak'"}, {"restore headeronly from disk = '/b/s.bak'"}},
        // A word in a literal is no statement.
        {"SQL", {"select 'backup database x to disk' from t"}, {"select 'backup database x to disk' from t"}},
        {"SYB", {"dump database pubs2 to '/d/pubs2.dmp'"}, {"dump database pubs2 to '/d/pubs2.dmp'"}},
    };
    for (const Case& c : cases) EXPECT_EQ(WithProgressReports(c.kind, c.lines), c.sent) << c.lines.front();
}

// What the server is asked of the login's backups and restores in other sessions, by version.
TEST(DumpProgress, TheServersAccountOfTheWork) {
    const std::string dmv =
        "select count(*), sum(convert(bigint, r.percent_complete * 1000)), sum(r.reads), sum(r.writes), "
        "sum(convert(bigint, r.cpu_time)) from sys.dm_exec_requests r join sys.dm_exec_sessions s on "
        "s.session_id = r.session_id where r.session_id <> @@spid and s.login_name = suser_sname() "
        "and (r.command like 'BACKUP%' or r.command like 'RESTORE%')";
    EXPECT_EQ(ServerProgressSql("SQL", 20190), dmv);
    EXPECT_EQ(ServerProgressSql("SQL", 20050), dmv);
    EXPECT_EQ(ServerProgressSql("SQL", 0), dmv);
    EXPECT_EQ(ServerProgressSql("SQL", 20000),
              "select count(*), sum(convert(numeric(19,0), cpu)), sum(convert(numeric(19,0), "
              "physical_io)) from master..sysprocesses where spid <> @@spid and loginame = suser_sname() "
              "and (cmd like 'BACKUP%' or cmd like 'RESTORE%')");
    EXPECT_EQ(ServerProgressSql("SYB", 157), "");
    EXPECT_EQ(ServerProgressSql("ORA", 190), "");
}

// The tools print their progress unless the parameter file says how.
TEST(DumpProgress, TheToolsAreAskedForTheirProgress) {
    const Lines exp = {"USERID=scott/x@orcl", "FILE=/e/scott.dmp", "OWNER=scott", "LOG=e.log"};
    EXPECT_EQ(WithToolProgress(exp, false), (Lines{"USERID=scott/x@orcl", "FILE=/e/scott.dmp", "OWNER=scott",
                                                   "LOG=e.log", "FEEDBACK=1000"}));
    EXPECT_EQ(WithToolProgress({"USERID=scott/x@orcl", "FILE=x.dmp feedback=50"}, false),
              (Lines{"USERID=scott/x@orcl", "FILE=x.dmp feedback=50"}));
    EXPECT_EQ(WithToolProgress({"USERID=system/x@orcl", "DUMPFILE=x.dmp"}, true),
              (Lines{"USERID=system/x@orcl", "DUMPFILE=x.dmp", "STATUS=60"}));
    EXPECT_EQ(WithToolProgress({"USERID=system/x@orcl", "STATUS=300"}, true),
              (Lines{"USERID=system/x@orcl", "STATUS=300"}));
    // A key in a comment asks nothing.
    EXPECT_EQ(WithToolProgress({"# STATUS=300", "DUMPFILE=x.dmp"}, true),
              (Lines{"# STATUS=300", "DUMPFILE=x.dmp", "STATUS=60"}));
}

}  // namespace
