// The tablespace percent of the space monitor, the explorer and the agent's space checks, run on a
// real driver (unixODBC with SQLite) over the figures Oracle's files give: the value shown, not
// only the text sent.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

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
        "(select 'SMALL' tablespace_name, 327680.0 size_bytes, 65536.0 free_bytes, 0 size_mb,"
        " 327680.0 max_bytes"
        " union all select 'EMPTY', 0.0, 0.0, 0, 0.0"
        " union all select 'FULL', 104857600.0, 0.0, 100, 104857600.0"
        " union all select 'THIRD', 3145728.0, 1048576.0, 3, 3145728.0) a";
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

// The statement run on SQLite as it is, but for Oracle's and SQL Server's words SQLite spells
// otherwise: the arithmetic is the servers' own.
std::string AsSqlite(std::string sql) {
    const std::pair<const char*, const char*> words[] = {
        {"greatest(", "max("},   {"nvl(", "ifnull("}, {"isnull(", "ifnull("}, {"(+)", ""},
        {"convert(bigint,", "("}, {"select N'", "select '"}, {"master..", ""}, {"sys.", "sys_"},
        {"v$", "v_"},
    };
    for (const auto& [from, to] : words)
        for (size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at + std::strlen(to)))
            sql.replace(at, std::strlen(from), to);
    return sql;
}

// A SQL Server database's catalogue as tables of SQLite's one: "sales.sys.x" and "sales..sysx" as
// sales_sys_x and sales_sysx.
std::vector<std::string> InDatabase(const std::string& db, std::vector<std::string> q) {
    for (std::string& l : q)
        for (const std::string& from : {db + ".sys.", db + "..sys"})
            for (size_t at = l.find(from); at != std::string::npos; at = l.find(from, at))
                l.replace(at, from.size(), from.back() == '.' ? db + "_sys_" : db + "_sys");
    return q;
}

class ServerWatchSqlite : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
        odbcstub::RegisterDrivers({{"SQLite3", kSqliteDriver}});
        ASSERT_TRUE(connection_.Connect("DRIVER={SQLite3};Database=" + dir_.path() + "/t.db;", 30).ok());
    }
    void TearDown() override { connection_.Disconnect(); }
    void Exec(const std::string& sql) {
        CollectingSink sink;
        const OdbcRunResult run = connection_.Execute(sql, sink);
        ASSERT_TRUE(run.status.ok()) << run.status.message() << "\n" << sql;
    }
    std::vector<std::vector<std::optional<std::string>>> Rows(const std::vector<std::string>& lines) {
        std::string sql;
        for (const std::string& l : lines) sql += l + "\n";
        // The connection's container as Oracle names it when the statement runs.
        const std::string conName = "SYS_CONTEXT('USERENV','CON_NAME')";
        for (size_t at = sql.find(conName); at != std::string::npos; at = sql.find(conName, at))
            sql.replace(at, conName.size(), "'" + container_ + "'");
        CollectingSink sink;
        const OdbcRunResult run = connection_.Execute(AsSqlite(sql), sink);
        EXPECT_TRUE(run.status.ok()) << run.status.message() << "\n" << AsSqlite(sql);
        if (sink.resultSets.empty()) return {};
        return sink.resultSets.back().rows;
    }
    // From 12c the statement holds the read of a container database's root beside the other: its
    // views, empty where the connection is to no root.
    void CreateContainerViews() {
        Exec("create table cdb_data_files (con_id int, tablespace_name text, bytes real, maxbytes real,"
             " autoextensible text)");
        Exec("create table cdb_free_space (con_id int, tablespace_name text, bytes real)");
        Exec("create table v_containers (con_id int, name text)");
        Exec("create table cdb_undo_extents (con_id int, tablespace_name text, bytes real, status text)");
        Exec("create table dba_undo_extents (tablespace_name text, bytes real, status text)");
        Exec("create table dba_tablespaces (tablespace_name text, retention text)");
        Exec("create table cdb_tablespaces (con_id int, tablespace_name text, retention text)");
    }
    TempDir dir_{"velmora-serverwatch-"};
    OdbcConnection connection_;
    std::string container_ = "ORCL";  // a non-CDB's, or a PDB's
};

// An autoextending tablespace grows only when it is full: measured against its files' size it reads
// full at every refresh though it may grow tenfold. Three files of one size and free space each
// count; a file resized past its maxbytes counts its size.
TEST_F(ServerWatchSqlite, ATablespaceIsFullOnlyAgainstTheMostItsFilesMayHold) {
    Exec("create table dba_data_files (tablespace_name text, bytes real, maxbytes real, autoextensible text)");
    Exec("create table dba_free_space (tablespace_name text, bytes real)");
    CreateContainerViews();
    const double mb = 1048576.0;
    auto file = [&](const char* ts, double bytes, double maxbytes, const char* auto_) {
        Exec("insert into dba_data_files values ('" + std::string(ts) + "'," + std::to_string(bytes * mb) + "," +
             std::to_string(maxbytes * mb) + ",'" + auto_ + "')");
    };
    file("USERS", 100, 1000, "YES");  // 95 MB in use of what may grow to 1000
    file("DATA", 1000, 0, "NO");
    file("DATA", 1000, 0, "NO");
    file("DATA", 1000, 0, "NO");
    file("RESIZED", 200, 100, "YES");  // its size beyond its maxbytes
    Exec("insert into dba_free_space values ('USERS', " + std::to_string(5 * mb) + ")");
    Exec("insert into dba_free_space values ('DATA', " + std::to_string(300 * mb) + ")");
    Exec("insert into dba_free_space values ('RESIZED', " + std::to_string(20 * mb) + ")");
    const auto rows = Rows(OracleTablespaceSpaceSql(
        "SELECT a.tablespace_name,a.size_mb,a.free_mb," + OracleTablespacePercent(true) + " FULL_PCT,a.max_mb",
        {}, false, 190));
    std::map<std::string, std::vector<std::string>> got;
    for (const auto& r : rows) {
        std::vector<std::string> cells;
        for (size_t i = 1; i < r.size(); ++i) cells.push_back(Whole(r[i]).value_or("NULL"));
        got[*r[0]] = cells;
    }
    EXPECT_EQ(got["USERS"], (std::vector<std::string>{"100", "5", "10", "1000"}));
    EXPECT_EQ(got["DATA"], (std::vector<std::string>{"3000", "300", "90", "3000"}));
    EXPECT_EQ(got["RESIZED"], (std::vector<std::string>{"200", "20", "90", "200"}));
}

// Oracle keeps an undo tablespace's expired extents allocated to reuse them and, without RETENTION
// GUARANTEE, takes its unexpired ones too when new undo needs the room: a fixed undo tablespace it
// fills with unexpired undo is not full. With the guarantee unexpired undo is kept, and counts as in
// use; active undo always does. A really full USERS is still full. 9i has no guarantee.
TEST_F(ServerWatchSqlite, ReusableUndoCountsAsFree) {
    Exec("create table dba_data_files (tablespace_name text, bytes real, maxbytes real, autoextensible text)");
    Exec("create table dba_free_space (tablespace_name text, bytes real)");
    CreateContainerViews();
    const double mb = 1048576.0;
    const auto mbText = [&](double n) { return std::to_string(n * mb); };
    for (const char* ts : {"UNDOTBS1", "USERS", "UNDOKEPT"})
        Exec("insert into dba_data_files values ('" + std::string(ts) + "'," + mbText(1000) + ",0,'NO')");
    Exec("insert into dba_free_space values ('UNDOTBS1'," + mbText(8) + "),('USERS'," + mbText(8) +
         "),('UNDOKEPT'," + mbText(8) + ")");
    Exec(
        "insert into dba_tablespaces values ('UNDOTBS1','NOGUARANTEE'),('USERS','NOT APPLY'),"
        "('UNDOKEPT','GUARANTEE')");
    // 8 free, 40 expired, 940 unexpired and 12 active: UNDOKEPT guarantees its retention.
    for (const char* ts : {"UNDOTBS1", "UNDOKEPT"})
        Exec("insert into dba_undo_extents values ('" + std::string(ts) + "'," + mbText(40) +
             ",'EXPIRED'),('" + ts + "'," + mbText(900) + ",'UNEXPIRED'),('" + ts + "'," + mbText(40) +
             ",'UNEXPIRED'),('" + ts + "'," + mbText(12) + ",'ACTIVE')");
    using Got = std::map<std::string, std::vector<std::string>>;
    const auto read = [&](int version, const std::vector<std::string>& where) {
        Got got;
        for (const auto& r :
             Rows(OracleTablespaceSpaceSql("SELECT a.tablespace_name,a.free_mb," +
                                               OracleTablespacePercent(true) + " FULL_PCT,a.expired_mb",
                                           where, false, version)))
            got[r[0].value_or("NULL")] = {Whole(r[1]).value_or("NULL"), Whole(r[2]).value_or("NULL"),
                                          Whole(r[3]).value_or("NULL")};
        return got;
    };
    for (const int version : {102, 112, 190}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(read(version, {OracleTablespacePercent(true) + " > 80"}),
                  (Got{{"USERS", {"8", "99", "0"}}, {"UNDOKEPT", {"48", "95", "40"}}}));
        const Got all = read(version, {});
        EXPECT_EQ(all.at("UNDOTBS1"), (std::vector<std::string>{"988", "1", "980"}));
    }
    // 9i keeps no retention: its unexpired undo is always room, and no dba_tablespaces column is read.
    Exec("drop table dba_tablespaces");
    EXPECT_EQ(read(92, {OracleTablespacePercent(true) + " > 80"}), (Got{{"USERS", {"8", "99", "0"}}}));
}

// Connected to a container database's root, every container's tablespaces are read, each named by
// its container: a filling USERS of PDB1 is watched beside the root's own, and two containers' USERS
// of one size are two rows. Connected to a PDB, its own DBA_ views alone.
TEST_F(ServerWatchSqlite, TheRootReadsEveryContainersTablespaces) {
    Exec("create table dba_data_files (tablespace_name text, bytes real, maxbytes real, autoextensible text)");
    Exec("create table dba_free_space (tablespace_name text, bytes real)");
    CreateContainerViews();
    const double mb = 1048576.0;
    Exec("insert into v_containers values (1,'CDB$ROOT'),(3,'PDB1'),(4,'PDB2')");
    for (const auto& [con, ts, free] : std::vector<std::tuple<int, std::string, double>>{
             {1, "SYSTEM", 500}, {3, "USERS", 1}, {4, "USERS", 1}}) {
        Exec("insert into cdb_data_files values (" + std::to_string(con) + ",'" + ts + "'," +
             std::to_string(1000 * mb) + ",0,'NO')");
        Exec("insert into cdb_free_space values (" + std::to_string(con) + ",'" + ts + "'," +
             std::to_string(free * mb) + ")");
    }
    Exec("insert into dba_data_files values ('USERS'," + std::to_string(1000 * mb) + ",0,'NO')");
    Exec("insert into dba_free_space values ('USERS'," + std::to_string(1 * mb) + ")");
    const std::vector<std::string> sql = OracleTablespaceSpaceSql(
        "SELECT a.tablespace_name," + OracleTablespacePercent(true) + " FULL_PCT", {}, false, 190);
    const auto listed = [&] {
        std::map<std::string, std::string> got;
        for (const auto& r : Rows(sql)) got[r[0].value_or("NULL")] = Whole(r[1]).value_or("NULL");
        return got;
    };
    container_ = "CDB$ROOT";
    EXPECT_EQ(listed(), (std::map<std::string, std::string>{
                            {"CDB$ROOT.SYSTEM", "50"}, {"PDB1.USERS", "100"}, {"PDB2.USERS", "100"}}));
    container_ = "PDB1";
    EXPECT_EQ(listed(), (std::map<std::string, std::string>{{"USERS", "100"}}));

    // A check naming a tablespace finds it at the root by its own name in every container, or by
    // the container's name before it, and in a container by its name.
    const auto named = [&](const std::string& test) {
        std::map<std::string, std::string> got;
        for (const auto& r : Rows(OracleTablespaceSpaceSql("SELECT a.tablespace_name," +
                                                               OracleTablespacePercent(true) + " FULL_PCT",
                                                           {OracleTablespaceIs(test, 190)}, false, 190)))
            got[r[0].value_or("NULL")] = Whole(r[1]).value_or("NULL");
        return got;
    };
    container_ = "CDB$ROOT";
    EXPECT_EQ(named(" = 'USERS'"),
              (std::map<std::string, std::string>{{"PDB1.USERS", "100"}, {"PDB2.USERS", "100"}}));
    EXPECT_EQ(named(" in ('PDB2.USERS')"), (std::map<std::string, std::string>{{"PDB2.USERS", "100"}}));
    container_ = "PDB1";
    EXPECT_EQ(named(" = 'USERS'"), (std::map<std::string, std::string>{{"USERS", "100"}}));
}

// A SQL Server database's fill level is its tables' used pages against its data files: an empty
// database of large files is nearly empty, whatever share of their own reserved pages the tables use.
TEST_F(ServerWatchSqlite, ASqlServerDatabaseIsFullAgainstItsDataFiles) {
    Exec("create table sales_sys_database_files (type int, size int, max_size int, growth int)");
    Exec("insert into sales_sys_database_files values (0, 12800, 0, 0), (0, 12800, 0, 0), (1, 64000, -1, 10)");
    Exec("create table sales_sys_allocation_units (used_pages int)");
    Exec("insert into sales_sys_allocation_units values (1280), (1280), (2560)");
    Exec("create table sales_sysfiles (status int, size int, maxsize int, growth int)");
    Exec("insert into sales_sysfiles values (2, 12800, 0, 0), (2, 12800, 0, 0), (66, 64000, -1, 10)");
    Exec("create table sales_sysindexes (indid int, used int, reserved int)");
    Exec("insert into sales_sysindexes values (1, 2560, 2600), (2, 640, 700), (255, 2560, 2600)");
    for (const int version : {20000, 20050}) {
        SCOPED_TRACE(version);
        const auto rows = Rows(InDatabase("sales", SqlServerDataSpaceSql("sales", version)));
        ASSERT_EQ(rows.size(), 1u);
        // 200 MB of data files, 40 MB used (the log's 500 MB left out); 2000 counts the clustered,
        // the heap and the text rows alike.
        EXPECT_EQ(*rows[0][0], "sales");
        EXPECT_EQ(Whole(rows[0][1]), "200");
        EXPECT_EQ(Whole(rows[0][2]), "160");
        EXPECT_EQ(Whole(rows[0][3]), "20");
        EXPECT_EQ(Whole(rows[0][4]), "200");
    }
}

// A database whose data files grow is full near what they may grow to, not at their size: a 10,000
// MB file that may reach 20,000 with 9,900 in use is half full. A file made larger than its maximum
// counts its size, a fixed one its size; one growing without a limit leaves no percent (never full).
TEST_F(ServerWatchSqlite, ASqlServerDatabaseIsFullAgainstWhatItsGrowingFilesMayHold) {
    const long long mb = 128;  // pages
    struct File {
        long long size, max;  // MB; max -1 without a limit
        int growth;
    };
    struct Case {
        const char* db;
        std::vector<File> files;
        long long used;
        std::vector<std::string> expected;  // datasize, datafree, fullpct, maxsize
    } cases[] = {
        {"grows", {{10000, 20000, 10}}, 9900, {"10000", "100", "49", "20000"}},
        {"fixed", {{10000, 20000, 0}}, 9900, {"10000", "100", "99", "10000"}},
        {"resized", {{3000, 2000, 10}}, 2700, {"3000", "300", "90", "3000"}},
        {"unlimited", {{10000, -1, 10}}, 9900, {"10000", "100", "NULL", "NULL"}},
        {"two", {{10000, 20000, 10}, {1000, 0, 0}}, 9900, {"11000", "1100", "47", "21000"}},
        {"grows_and_unlimited", {{10000, 20000, 10}, {1000, -1, 10}}, 9900, {"11000", "1100", "NULL", "NULL"}},
    };
    for (const Case& c : cases) {
        const std::string db = c.db;
        Exec("create table " + db + "_sys_database_files (type int, size int, max_size int, growth int)");
        Exec("create table " + db + "_sysfiles (status int, size int, maxsize int, growth int)");
        // The log grows without a limit and counts in no data figure.
        Exec("insert into " + db + "_sys_database_files values (1,64000,-1,10)");
        Exec("insert into " + db + "_sysfiles values (66,64000,-1,10)");
        for (const File& f : c.files) {
            const std::string row = std::to_string(f.size * mb) + "," + std::to_string(f.max < 0 ? -1 : f.max * mb) +
                                    "," + std::to_string(f.growth) + ")";
            Exec("insert into " + db + "_sys_database_files values (0," + row);
            Exec("insert into " + db + "_sysfiles values (2," + row);
        }
        Exec("create table " + db + "_sys_allocation_units (used_pages int)");
        Exec("insert into " + db + "_sys_allocation_units values (" + std::to_string(c.used * mb) + ")");
        Exec("create table " + db + "_sysindexes (indid int, used int)");
        Exec("insert into " + db + "_sysindexes values (1," + std::to_string(c.used * mb) + "), (2,999999)");
        for (const int version : {20000, 20050, 20190}) {
            SCOPED_TRACE(db + " " + std::to_string(version));
            const auto rows = Rows(InDatabase(db, SqlServerDataSpaceSql(db, version)));
            ASSERT_EQ(rows.size(), 1u);
            std::vector<std::string> got;
            for (size_t i = 1; i < rows[0].size(); ++i) got.push_back(Whole(rows[0][i]).value_or("NULL"));
            EXPECT_EQ(got, c.expected);
        }
    }
}

// Twenty system tasks beside five users: the limit of user connections counts the five.
TEST_F(ServerWatchSqlite, SystemTasksAreNoUserSessions) {
    Exec("create table sysprocesses (spid int, suid int, ecid int)");
    for (int spid = 1; spid <= 20; ++spid) Exec("insert into sysprocesses values (" + std::to_string(spid) + ",0,0)");
    for (int spid = 51; spid <= 55; ++spid) Exec("insert into sysprocesses values (" + std::to_string(spid) + ",3,0)");
    Exec("create table sys_dm_exec_sessions (session_id int, is_user_process int)");
    for (int spid = 1; spid <= 55; ++spid)
        if (spid <= 20 || spid > 50)
            Exec("insert into sys_dm_exec_sessions values (" + std::to_string(spid) + "," + (spid > 50 ? "1" : "0") +
                 ")");
    struct Case {
        const char* kind;
        int version;
        const char* count;
    } cases[] = {{"SYB", 157, "5"}, {"SQL", 20000, "5"}, {"SQL", 20050, "5"}};
    for (const Case& c : cases) {
        const auto rows = Rows(UserSessionCountSql(c.kind, c.version));
        ASSERT_EQ(rows.size(), 1u) << c.kind;
        EXPECT_EQ(Whole(rows[0][0]), c.count) << c.kind << c.version;
    }
}

}  // namespace
