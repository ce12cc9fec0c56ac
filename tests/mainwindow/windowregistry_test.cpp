#include "mainwindow/windowregistry.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/session/sessioncopy.h"
#include "mainwindow/windowkeylocks.h"
#include "platform/files/files.h"
#include "tests/support/tempdir.h"

TEST(WindowRegistry, CountedKindsNeverReuseANumber) {
    WindowRegistry r;
    const std::string sql1 = r.NextKey("SQL");
    r.Add(sql1, "prod1");
    EXPECT_EQ(sql1, "SQL1");
    ASSERT_TRUE(r.Remove("SQL1"));
    EXPECT_EQ(r.NextKey("SQL"), "SQL2");
    EXPECT_EQ(r.NextKey("Config"), "Config1");
    EXPECT_EQ(r.NextKey("Config"), "Config2");
}

TEST(WindowRegistry, OtherKindsTakeTheHighestOpenNumberPlusOne) {
    WindowRegistry r;
    EXPECT_EQ(r.NextKey("Schema"), "Schema1");
    r.Add("Schema1", "");
    r.Add("Schema2", "");
    r.Remove("Schema2");
    EXPECT_EQ(r.NextKey("Schema"), "Schema2");
    r.Remove("Schema1");
    r.Add("Schema2", "");
    EXPECT_EQ(r.NextKey("Schema"), "Schema3");
}

TEST(WindowRegistry, HelpDBKeysDoNotCountForHelp) {
    WindowRegistry r;
    r.Add(r.NextKey("HelpDB"), "");
    r.Add(r.NextKey("HelpDB"), "");
    EXPECT_EQ(r.NextKey("Help"), "Help1");
}

TEST(WindowRegistry, RemovingSql1LeavesSql10) {
    WindowRegistry r;
    r.Add("SQL1", "a");
    r.Add("SQL10", "b");
    EXPECT_TRUE(r.Remove("sql1"));
    EXPECT_EQ(r.ListLines(), (StringList{"SQL10", ".b"}));
    EXPECT_FALSE(r.Remove("SQL1"));
    // A closed window's key still names work files of this run; a key opened again counts once.
    r.Add("SQL1", "c");
    EXPECT_EQ(r.KeysMade(), (std::vector<std::string>{"SQL1", "SQL10"}));
}

TEST(WindowRegistry, GrowsPastNinetyNineWindowsOfOneKind) {
    WindowRegistry r;
    std::string key;
    for (int i = 0; i < 150; ++i) {
        key = r.NextKey("SQL");
        r.Add(key, "dsn");
    }
    EXPECT_EQ(key, "SQL150");
    EXPECT_EQ(r.Windows().size(), 150u);
}

TEST(WindowLabel, KeyIsTheTextUpToTheFirstDot) {
    EXPECT_EQ(WindowLabel("SQL2", "prod1"), "SQL2.prod1");
    EXPECT_EQ(KeyOfLabel("SQL2.prod.1"), "SQL2");
    EXPECT_EQ(KeyOfLabel("DBExplore1"), "DBExplore1");
}

// Two workbenches on one install directory: each takes an ETL key the other does not hold, and a
// key stays held while its holder keeps it, its entry gone from the registry or not.
TEST(WindowKeyLocks, TwoWorkbenchesTakeDifferentEtlKeys) {
    TempDir dir("velmora-keylocks-");
    auto open = [&](WindowRegistry& r, WindowKeyLocks& locks) {
        const std::string key =
            r.NextKey("ETL", [&](const std::string& k) { return locks.Take(dir.path(), k); });
        r.Add(key, "");
        return key;
    };
    WindowRegistry first, second;
    auto firstLocks = std::make_unique<WindowKeyLocks>();
    WindowKeyLocks secondLocks;
    EXPECT_EQ(open(first, *firstLocks), "ETL1");
    EXPECT_EQ(open(second, secondLocks), "ETL2");
    first.Remove("ETL1");
    EXPECT_EQ(open(second, secondLocks), "ETL3");
    EXPECT_TRUE(FileExists(dir / "ETL19.lock"));
    // The first workbench ends: its key is free again, and its lock file gone.
    firstLocks.reset();
    EXPECT_FALSE(FileExists(dir / "ETL19.lock"));
    WindowRegistry third;
    WindowKeyLocks thirdLocks;
    EXPECT_EQ(open(third, thirdLocks), "ETL1");
    // Every kind's windows name their work files after their keys.
    for (const char* kind : {"ETL", "SQL", "BackupLoad", "Dashboard"}) EXPECT_TRUE(IsLockedKeyKind(kind)) << kind;
}

// Two workbenches on one install directory: the first SQL window of each has its own key, so its
// own script and output file ("SQL19.sql", "SQL29.sql"), and a dashboard's script named after its
// key is not the lock.
TEST(WindowKeyLocks, TwoWorkbenchesTakeDifferentKeysOfEveryKind) {
    TempDir dir("velmora-keylocks-");
    WindowRegistry first, second;
    WindowKeyLocks firstLocks, secondLocks;
    auto open = [&](WindowRegistry& r, WindowKeyLocks& locks, const std::string& kind) {
        const std::string key = r.NextKey(kind, [&](const std::string& k) { return locks.Take(dir.path(), k); });
        r.Add(key, "");
        return key;
    };
    for (const char* kind : {"SQL", "BackupLoad", "Dashboard"}) {
        const std::string a = open(first, firstLocks, kind), b = open(second, secondLocks, kind);
        EXPECT_EQ(a, std::string(kind) + "1");
        EXPECT_EQ(b, std::string(kind) + "2");
        EXPECT_NE(WorkSqlFileOf(a), WorkSqlFileOf(b));
    }
    ASSERT_TRUE(WriteTextLines(dir / "Dashboard19", {"select 1"}).ok());
    EXPECT_TRUE(firstLocks.Holds("Dashboard1"));
    EXPECT_EQ(open(second, secondLocks, "Dashboard"), "Dashboard3");
}
