// The space monitor's ASE segment view run on a real driver (unixODBC with SQLite) over the rows
// ASE's catalogue holds: the figures shown, not only the text sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "common/odbc/odbc.h"
#include "monitoring/spacesql.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

namespace {

const char* const kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// The statement as SQLite reads it, but for ASE's words SQLite spells otherwise: the arithmetic is
// the server's own. A fragment's free pages are its count (curunreservedpgs of a database not
// open); the log's free pages a fixed 10240.
std::string AsSqlite(std::string sql) {
    const std::pair<std::regex, const char*> words[] = {
        {std::regex(R"('[A-Za-z_]+'=)"), ""},
        {std::regex(R"(curunreservedpgs\(usg\.dbid,usg\.lstart,usg\.unreservedpgs\))"), "usg.unreservedpgs"},
        {std::regex(R"(lct_admin\('logsegment_freepages',db_id\('[^']*'\)\))"), "10240"},
        {std::regex(R"(power\(2,ds\.segment\))"), "(1<<ds.segment)"},
        {std::regex(R"(@@maxpagesize)"), "2048"},
        {std::regex(R"(convert\((int|varchar\(10\)),)"), "("},
        {std::regex(R"(\w+\.\.(sys\w+))"), "$1"},
    };
    for (const auto& [from, to] : words) sql = std::regex_replace(sql, from, to);
    return sql;
}

// A database grown twice on one device holds two fragments there: its default segment is one row,
// its room the two's together, never one row per fragment with a full one in red.
TEST(AseSegmentsSqlite, ASegmentIsSummedOverItsFragmentsOnADevice) {
    if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
    odbcstub::RegisterDrivers({{"SQLite3", kSqliteDriver}});
    TempDir dir("velmora-segments-");
    OdbcConnection c;
    ASSERT_TRUE(c.Connect("DRIVER={SQLite3};Database=" + dir.path() + "/t.db;", 30).ok());
    const auto exec = [&](const std::string& sql) {
        CollectingSink sink;
        const OdbcRunResult run = c.Execute(sql, sink);
        EXPECT_TRUE(run.status.ok()) << run.status.message() << "\n" << sql;
        return sink.resultSets.empty() ? std::vector<std::vector<std::optional<std::string>>>{}
                                       : sink.resultSets.back().rows;
    };
    exec("create table syssegments (segment int, name text)");
    exec("insert into syssegments values (0,'system'),(1,'default'),(2,'logsegment')");
    exec("create table sysdevices (name text, vdevno int, cntrltype int)");
    exec("insert into sysdevices values ('dev1',1,0),('dev2',2,0),('logdev',3,0)");
    exec("create table sysdatabases (dbid int, name text, status2 int)");
    exec("insert into sysdatabases values (5,'pubs2',0)");
    exec("create table sysusages (dbid int, segmap int, lstart int, size int, unreservedpgs int, vdevno int)");
    // 2 KB pages, 512 a MB: dev1 holds 100 MB full and 100 MB half free; dev2 data and log twice,
    // 20 MB free each; the log 100 MB on its own device.
    exec("insert into sysusages values (5,3,0,51200,0,1),(5,3,51200,51200,25600,1),(5,7,102400,51200,10240,2),"
         "(5,7,153600,51200,10240,2),(5,4,204800,51200,0,3)");
    std::string sql;
    for (const std::string& l : AseSegmentQuery({"SYB", 150}, "pubs2")) sql += l + "\n";
    std::map<std::string, std::vector<std::string>> got;
    int rows = 0;
    for (const auto& r : exec(AsSqlite(sql))) {
        ++rows;
        std::vector<std::string> cells;
        for (size_t i = 3; i < r.size(); ++i) cells.push_back(std::to_string(std::stoll(r[i].value_or("-1"))));
        got[r[1].value_or("") + "/" + r[2].value_or("")] = cells;
    }
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(got["default/dev1"], (std::vector<std::string>{"200", "50", "75"}));
    EXPECT_EQ(got["data+log/dev2"], (std::vector<std::string>{"200", "40", "80"}));
    EXPECT_EQ(got["logsegment/logdev"], (std::vector<std::string>{"100", "20", "80"}));
    c.Disconnect();
}

}  // namespace
