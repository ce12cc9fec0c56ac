#include "common/session/datasourcelookup.h"

#include <gtest/gtest.h>

namespace {

DataSourceEntry Entry(const std::string& name, const std::string& group, const std::string& autoConnect,
                      const std::string& password = "pw") {
    return {name + "srv", name + "_DSN", "sa",  password, "DEV",      autoConnect,
            "N",          "NN",          group, "15.7",   "hostname", "5000"};
}

StringList List(const std::vector<DataSourceEntry>& entries) {
    StringList lines;
    for (const DataSourceEntry& e : entries) AppendDataSourceEntry(lines, e);
    return lines;
}

TEST(LookupDataSource, FindsEntriesByKeyWithoutRegardToCase) {
    const StringList lines = List({Entry("prod1", "SYBASE", "Y"), Entry("dev1", "ORACLE", "N")});
    struct Case {
        std::string name;
        DataSourceLookupStatus status;
        std::string server;
        int keyLine;
    } cases[] = {
        {"prod1", DataSourceLookupStatus::Ok, "prod1srv", 1},
        {"PROD1", DataSourceLookupStatus::Ok, "prod1srv", 1},
        {" Dev1 ", DataSourceLookupStatus::NoAutoConnect, "dev1srv", 13},
        {"prod2", DataSourceLookupStatus::NotFound, "", -1},
        {"", DataSourceLookupStatus::NotFound, "", -1},
        {"prod1_DSN", DataSourceLookupStatus::NotFound, "", -1},
    };
    for (const Case& c : cases) {
        const DataSourceLookup found = LookupDataSource(lines, c.name);
        EXPECT_EQ(found.status, c.status) << c.name;
        EXPECT_EQ(found.entry.server, c.server) << c.name;
        EXPECT_EQ(found.keyLine, c.keyLine) << c.name;
    }
    EXPECT_EQ(LookupDataSource(lines, "dev1").entry.Lines(), Entry("dev1", "ORACLE", "N").Lines());
}

// A line of another entry that reads like a key is a value, not an entry: the fields do not shift.
// The windows' look-up of a target: a refused entry keeps its values (a window may go on after the
// note), a missing one has none, so nothing of an earlier target carries over.
TEST(FindRegisteredServer, MessagesOfAMissingAndARefusedEntry) {
    const StringList lines = List({Entry("syb2", "SYBASE", "Y"), Entry("syb3", "SYBASE", "N")});
    const RegisteredServerLookup found = FindRegisteredServer(lines, " SYB2 ");
    EXPECT_TRUE(found.Usable());
    EXPECT_EQ(found.entry.server, "syb2srv");
    EXPECT_EQ(found.message, "");
    const RegisteredServerLookup refused = FindRegisteredServer(lines, "syb3");
    EXPECT_FALSE(refused.Usable());
    EXPECT_EQ(refused.status, DataSourceLookupStatus::NoAutoConnect);
    EXPECT_EQ(refused.entry.password, "pw");
    EXPECT_EQ(refused.message, "You Must Register DataSource with AutoConnect Mode");
    const RegisteredServerLookup none = FindRegisteredServer(lines, "nosuch");
    EXPECT_FALSE(none.Usable());
    EXPECT_EQ(none.message, "Invalid server nosuch");
    EXPECT_EQ(none.entry.Lines(), DataSourceEntry().Lines());
}

TEST(LookupDataSource, APasswordEqualToAnotherEntrysKeyIsNoEntry) {
    DataSourceEntry odd = Entry("odd", "SQLSERVER", "Y", "prod1_DSN");
    odd.host = "dev1_DSN";
    const StringList lines = List({odd, Entry("prod1", "SYBASE", "N"), Entry("dev1", "ORACLE", "Y")});

    const DataSourceLookup prod = LookupDataSource(lines, "prod1");
    ASSERT_EQ(prod.status, DataSourceLookupStatus::NoAutoConnect);
    EXPECT_EQ(prod.keyLine, 13);
    EXPECT_EQ(prod.entry.Lines(), Entry("prod1", "SYBASE", "N").Lines());

    const DataSourceLookup dev = LookupDataSource(lines, "DEV1");
    ASSERT_EQ(dev.status, DataSourceLookupStatus::Ok);
    EXPECT_EQ(dev.entry.serverGroup, "ORACLE");
    EXPECT_EQ(dev.entry.server, "dev1srv");

    // Only the password line would name it: not registered.
    StringList alone = List({odd});
    EXPECT_EQ(LookupDataSource(alone, "prod1").status, DataSourceLookupStatus::NotFound);
    EXPECT_EQ(LookupDataSource(alone, "odd").entry.password, "prod1_DSN");
}

TEST(LookupDataSource, LinesBeyondTheLastWholeEntryAreNoEntry) {
    StringList lines = List({Entry("prod1", "SYBASE", "Y")});
    lines.Add("new1_DSN");
    lines.Add("new2_DSN");
    EXPECT_EQ(LookupDataSource(lines, "new2").status, DataSourceLookupStatus::NotFound);
    // The memo's design line alone, as before the first load.
    EXPECT_EQ(LookupDataSource(StringList{"MDataSrc"}, "MDataSrc").status,
              DataSourceLookupStatus::NotFound);
}

TEST(ListRegisteredNames, NamesOfOneGroupInListOrder) {
    DataSourceEntry padded = Entry("ase3", " SYBASE ", "Y");
    DataSourceEntry lower = Entry("ase4", "sybase", "Y");
    DataSourceEntry pending = Entry("new1", "", "");
    const StringList lines =
        List({Entry("ase2", "SYBASE", "Y"), Entry("ora1", "ORACLE", "N"), Entry("ase1", "SYBASE", "N"),
              padded, lower, pending, Entry("ASE1", "SYBASE", "Y"), Entry("rep1", "REPSYBASE", "Y"),
              Entry("mss1", "SQLSERVER", "Y"), Entry("odd", "ORACLE", "Y", "ora9_DSN")});
    using Names = std::vector<std::string>;
    struct Case {
        std::string group;
        std::string leaveOutKey;
        Names names;
    } cases[] = {
        {"SYBASE", "", {"ase2", "ase1", "ase3"}},
        {"SYBASE", "ase1_DSN", {"ase2", "ase3"}},
        {"SYBASE", "ASE2_dsn", {"ase1", "ase3"}},
        {"SYBASE", "ase2", {"ase2", "ase1", "ase3"}},  // a name is not a key
        {"ORACLE", "", {"ora1", "odd"}},
        {"ORACLE", "odd_DSN", {"ora1"}},
        {"SQLSERVER", "", {"mss1"}},
        {"REPSYBASE", "rep1_DSN", {}},
        {"sybase", "", {"ase4"}},
        {"", "", {}},
        {"DB2", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListRegisteredNames(lines, c.group, {c.leaveOutKey}), c.names)
            << c.group << " without " << c.leaveOutKey;
    }
    EXPECT_EQ(ListRegisteredNames(StringList{}, "SYBASE"), Names{});
}

}  // namespace
