// The kill of a confirmed session: the read of login, host and start per server kind, and the batch
// that kills only while the number still belongs to what was confirmed.
#include "common/sqltext/sessionkill.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(SessionKill, ReadOfTheConfirmedIdentity) {
    EXPECT_EQ(
        KillTargetsSql("SYB", 157, "spid in (12,13)"),
        (Lines{"select convert(varchar(12),spid),isnull(suser_name(suid),''),isnull(rtrim(hostname),''),"
               "isnull(convert(varchar(30),loggedindatetime,109),'')",
               "from master..sysprocesses where spid in (12,13)", "order by spid"}));
    // Before 15.0 the kernel process id stands for the start: no later session takes it.
    EXPECT_EQ(KillTargetsSql("SYB", 125, "spid in (12)")[0],
              "select convert(varchar(12),spid),isnull(suser_name(suid),''),isnull(rtrim(hostname),''),"
              "convert(varchar(12),kpid)");
    EXPECT_EQ(KillTargetsSql("SQL", 20050, "db_name(dbid) = 'sales'")[0],
              "select convert(varchar(12),spid),isnull(rtrim(loginame),''),isnull(rtrim(hostname),''),"
              "convert(varchar(23),login_time,121)");
    EXPECT_TRUE(KillTargetsSql("ORA", 110, "1=1").empty());
    EXPECT_EQ(KillTargetOf({"12  ", "o'brien ", "h2", "Jan  1 2026 10:00:00:000AM  "}),
              (KillTarget{"12", "", "o'brien", "h2", "Jan  1 2026 10:00:00:000AM"}));
}

// The number is killed only while it is still the confirmed login's session from the confirmed host,
// started when it was read; a reused number is left alone and the run says so.
TEST(SessionKill, KillsOnlyTheSessionConfirmed) {
    const KillTarget joe{"42", "", "o'brien", "h2", "Jan  1 2026 10:00:00:000AM"};
    EXPECT_EQ(
        CheckedKillSql("SYB", 157, joe, KillChanged::Fail),
        (Lines{"if exists (select 1 from master..sysprocesses where spid = 42",
               "and isnull(suser_name(suid),'') = 'o''brien'", "and isnull(rtrim(hostname),'') = 'h2'",
               "and isnull(convert(varchar(30),loggedindatetime,109),'') = 'Jan  1 2026 10:00:00:000AM')",
               "  kill 42", "else",
               "  raiserror 17001 'Session 42 is no longer the one confirmed: not killed'"}));
    const Lines mss =
        CheckedKillSql("SQL", 20000, {"51", "", "joe", "", "2026-01-01 10:00:00.000"}, KillChanged::Fail);
    ASSERT_EQ(mss.size(), 7u);
    EXPECT_EQ(mss[1], "and isnull(rtrim(loginame),'') = N'joe'");
    EXPECT_EQ(mss[2], "and isnull(rtrim(hostname),'') = N''");
    EXPECT_EQ(mss[3], "and convert(varchar(23),login_time,121) = '2026-01-01 10:00:00.000')");
    EXPECT_EQ(mss[6], "  raiserror ('Session 51 is no longer the one confirmed: not killed', 16, 1)");
    // A load goes on when a session left by itself: a line, no error.
    EXPECT_EQ(CheckedKillSql("SYB", 125, joe, KillChanged::Note).back(),
              "  print 'Session 42 is no longer the one confirmed: not killed'");
    EXPECT_EQ(CheckedKillSql("ORA", 110, {"7", "301", "SCOTT", "", ""}, KillChanged::Fail),
              Lines{"alter system kill session '7,301'"});
    for (const KillTarget& bad : {KillTarget{"14; shutdown"}, KillTarget{""}, KillTarget{"7", "x'"}})
        EXPECT_TRUE(
            CheckedKillSql(bad.serial.empty() ? "SYB" : "ORA", 157, bad, KillChanged::Fail).empty());
    EXPECT_TRUE(CheckedKillSql("REP", 0, joe, KillChanged::Fail).empty());
    EXPECT_EQ(KillTargetText("SYB", joe),
              "kill 42  (login o'brien, host h2, started Jan  1 2026 10:00:00:000AM)");
    EXPECT_EQ(KillTargetText("ORA", {"7", "301", "SCOTT", "", ""}),
              "alter system kill session '7,301'  (login SCOTT)");
}

}  // namespace
