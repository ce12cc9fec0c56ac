// The tablespace percent of the space monitor, the explorer and the agent's space checks, run on a
// real driver (unixODBC with SQLite) over the figures Oracle's files give: the value shown, not
// only the text sent.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/odbc/odbc.h"
#include "common/sqltext/serverwatch.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

namespace {

const char* const kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// Whole percents as text; an empty optional for no percent.
std::optional<std::string> Whole(const std::optional<std::string>& cell) {
    if (!cell) return std::nullopt;
    return std::to_string(static_cast<long long>(std::stod(*cell)));
}

TEST(OracleTablespacePercent, ComesFromTheBytesAndLeavesAnEmptyTablespaceWithoutOne) {
    if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
    odbcstub::RegisterDrivers({{"SQLite3", kSqliteDriver}});
    TempDir dir("velmora-serverwatch-");
    OdbcConnection connection;
    ASSERT_TRUE(connection.Connect("DRIVER={SQLite3};Database=" + dir.path() + "/t.db;", 30).ok());
    // Oracle's numbers divide exactly: the bytes as reals. size_mb as Oracle rounds it: SMALL, under
    // half a MB, has 0, by which the former percent divided.
    const std::string rows =
        "(select 'SMALL' tablespace_name, 327680.0 size_bytes, 65536.0 free_bytes, 0 size_mb"
        " union all select 'EMPTY', 0.0, 0.0, 0"
        " union all select 'FULL', 104857600.0, 0.0, 100"
        " union all select 'THIRD', 3145728.0, 1048576.0, 3) a";
    CollectingSink sink;
    const OdbcRunResult run = connection.Execute("select a.tablespace_name," + OracleTablespacePercent(true) +
                                                     "," + OracleTablespacePercent(false) + " from " + rows +
                                                     " order by 1",
                                                 sink);
    connection.Disconnect();
    ASSERT_TRUE(run.status.ok()) << run.status.message();
    ASSERT_EQ(sink.resultSets.size(), 1u);
    struct Expected {
        const char* name;
        std::optional<std::string> used, free;
    } expected[] = {
        {"EMPTY", std::nullopt, std::nullopt},
        {"FULL", "100", "0"},
        {"SMALL", "80", "20"},
        {"THIRD", "67", "33"},
    };
    const auto& got = sink.resultSets[0].rows;
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i][0], expected[i].name);
        EXPECT_EQ(Whole(got[i][1]), expected[i].used) << expected[i].name;
        EXPECT_EQ(Whole(got[i][2]), expected[i].free) << expected[i].name;
    }
}

}  // namespace
