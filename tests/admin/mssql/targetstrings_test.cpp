// The connection strings the administration windows send to a registered target, per server kind,
// pinned as the windows build them today.
#include <gtest/gtest.h>

#include <functional>

#include "admin/common/adminrun.h"
#include "admin/mssql/mssrun.h"
#include "admin/oracle/oraclerun.h"
#include "common/session/connectionstrings.h"

namespace {

// Each row feeds one target through a builder and compares the whole string, so a change in
// keyword order, spacing or quoting fails the test as surely as a wrong value.
TEST(AdminTargetStrings, PinnedPerKind) {
    // The password holds both a semicolon and a closing brace, so the expected text wraps it in
    // braces and doubles the inner one: p;w}d becomes {p;w}}d}.
    const AdminTarget ase{"SYB2", "sa2", "p;w}d", "NN", "host2", "5002"};
    const AdminTarget mss{"TGT", "bob", "p;w", "NN", "HOST", ""};
    // Differs from mss only in the flags, yet its row expects Server=HOST\TGT with
    // trusted_connection=yes, and neither Uid nor Pwd although both are filled in.
    const AdminTarget mssTrusted{"TGT", "bob", "p;w", "LY", "HOST", ""};
    // With NY the expected string ends in " as sysdba", placed after the password's closing brace;
    // the NN target below has no such suffix.
    const AdminTarget ora{"ORCL2", "system", "pw;x", "NY", "db2.example", "1521"};
    const AdminTarget oraPlain{"ORCL2", "system", "pw;x", "NN", "db2.example", "1521"};
    // The ASE runner adds the run's database to the target string.
    const auto aseRun = [](const std::string& driver, const AdminTarget& t, const std::string& db) {
        // The database is appended even when empty, which leaves a bare "database=" at the end;
        // ConnValue turns my;db into {my;db} but leaves master unbraced.
        return AdminTargetConnectionString(driver, t) + ";database=" + ConnValue(db);
    };
    // The unnamed third parameter is ignored and exists only to fit Build, so the Oracle rows
    // leave the database empty.
    const auto oracle = [](const std::string& driver, const AdminTarget& t, const std::string&) {
        return OracleTargetConnectionString(driver, t);
    };
    using Build = std::function<std::string(const std::string&, const AdminTarget&, const std::string&)>;
    const struct {
        Build build;
        std::string driver;
        AdminTarget target;
        std::string database, expected;
    } cases[] = {
        {aseRun, "Adaptive Server Enterprise", ase, "master",
         "Driver={Adaptive Server Enterprise};Server=host2;Port=5002;Uid=sa2;Pwd={p;w}}d};database=master"},
        {aseRun, "Sybase ASE ODBC Driver", ase, "master",
         "Driver={Sybase ASE ODBC Driver};Uid=sa2;Pwd={p;w}}d};NA=host2,5002;database=master"},
        {aseRun, "FreeTDS", ase, "my;db",
         "Driver={FreeTDS};Server=host2;Port=5002;Uid=sa2;Pwd={p;w}}d};database={my;db}"},
        {aseRun, "Adaptive Server Enterprise", ase, "",
         "Driver={Adaptive Server Enterprise};Server=host2;Port=5002;Uid=sa2;Pwd={p;w}}d};database="},
        {MssTargetConnectionString, "SQL Server", mss, "pubs",
         "Driver={SQL Server};Uid=bob;Server=TGT;Pwd={p;w};database=pubs"},
        {MssTargetConnectionString, "SQL Server", mssTrusted, "my db;x",
         "Driver={SQL Server};Server=HOST\\TGT;trusted_connection=yes;database={my db;x}"},
        {MssTargetConnectionString, "SQL Server", mss, "ALL",
         "Driver={SQL Server};Uid=bob;Server=TGT;Pwd={p;w};database=ALL"},
        {oracle, "Oracle in XE", ora, "",
         "Driver={Oracle in XE};Uid=system;Dbq=db2.example:1521;Pwd={pw;x} as sysdba"},
        {oracle, "Oracle in OraHome92", oraPlain, "",
         "Driver={Oracle in OraHome92};Uid=system;Dbq=ORCL2;Pwd={pw;x}"},
        {oracle, "Oracle 19 ODBC driver", oraPlain, "",
         "Driver={Oracle 19 ODBC driver};Uid=system;Server=ORCL2;Pwd={pw;x}"},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the driver and database printed
    // with it identify the failing row.
    for (const auto& c : cases)
        EXPECT_EQ(c.build(c.driver, c.target, c.database), c.expected) << c.driver << " " << c.database;
}

}  // namespace
