// The names of the program's work files, the local names a fetched file may take, and the
// "ftpparam99" request read as plain data.
#include "common/ftp/localnames.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/ftp/ftpfetch.h"

namespace {

TEST(WorkFileNames, Table) {
    struct Case {
        const char* name;
        bool work;
    } cases[] = {
        {"kvomain9.sql", true},
        {"SQL29.sql.out", true},
        {"Process391.sql", true},
        {"SYBASETemp.pwd9", true},
        {"nightly.log9", true},
        {"kvomain9.sql.out9.err", true},
        // The ETL window's five client slots: the key "ETL1" followed by "90" to "94".
        {"ETL190", true},
        {"ETL190.sql", true},
        {"ETL394.sts", true},
        {"ETL291.out", true},
        {"ETL192.sql.out", true},
        {"ETL1.txt", false},
        {"ETL195", false},
        {"ETL190.txt", false},
        {"ETL19.sts", false},
        // A global view's parallel client slots.
        {"GlobView19p0.sql", true},
        {"GlobView29p17.sql.out", true},
        {"GlobView19p", false},
        {"SQL19p1.sql", false},
        // Read by the agent after the workbench ended: never deleted at exit.
        {"amd9.txt", false},
        {"notes9.txt", false},
        {"velmora.sdb", false},
        {"report9.sql.bak", false},
        {"SQL9.sql", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWorkFileName(c.name), c.work) << c.name;
}

// The names the exit clean-up may delete: the fixed ones and those of the keys this run made, never
// a name that only has the form of a work file.
TEST(WorkFileNames, OfThisRun) {
    const std::vector<std::string> names = RunWorkFileNames({"SQL2", "ETL1"});
    auto has = [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    for (const char* n : {"kvomain9.sql", "kvomain9.sql.out9.err", "SQL29", "SQL29.sql", "SQL291.sql.out",
                          "SQL29.sql.trace9", "ETL190", "ETL194.sts", "ETL192.sql.out", "SYBASE.pwd9",
                          "REPSYBASETemp.pwd9"})
        EXPECT_TRUE(has(n)) << n;
    for (const char* n : {"SQL2019.sql", "SQL19.sql", "Table19.sql", "nightly.log9", "ETL290", "ETL195",
                          "amd9.txt", "SQL2.sql"})
        EXPECT_FALSE(has(n)) << n;
}

TEST(FetchLocalNames, LastPartUnlessItIsOurs) {
    struct Case {
        std::string remote, name;
        bool ok;
    } cases[] = {{"/x/y/a.sql", "a.sql", true},
                 {"a.sql", "a.sql", true},
                 {"/x/", "", false},
                 {"/x/..", "..", false},
                 {"/x/velmora.sdb", "", false},
                 {"dsn9.dat", "", false},
                 {"a\\b", "", false},
                 {"/x/SQL29.sql", "", false},
                 {"/x/ETL394.sts", "", false},
                 // Kept at exit, but still a file of the program that a fetch may not replace.
                 {"/x/amd9.txt", "", false},
                 {"/x/AMD9.TXT", "", false},
                 {"/x/a b.sql", "a b.sql", true}};
    for (const Case& c : cases) {
        std::string name;
        Status s = FetchLocalName(c.remote, name);
        EXPECT_EQ(s.ok(), c.ok) << c.remote;
        if (c.ok) {
            EXPECT_EQ(name, c.name);
        }
    }
}

TEST(FtpRequest, PortHostAndPath) {
    struct Case {
        StringList lines;
        bool ok;
    } cases[] = {{{"ftpparam99", "h", "21", "u", "p", "/a/b/a.sql"}, true},
                 {{"ftpparam99", "h", "x21", "u", "p", "/a.sql"}, false},
                 {{"ftpparam99", "h", "0", "u", "p", "/a.sql"}, false},
                 {{"ftpparam99", "h", "70000", "u", "p", "/a.sql"}, false},
                 {{"ftpparam99", "", "21", "u", "p", "/a.sql"}, false},
                 {{"ftpparam99", "h", "21", "u", "p"}, false}};
    for (const Case& c : cases) {
        FtpRequest r;
        Status s = ReadFtpRequest(c.lines, r);
        EXPECT_EQ(s.ok(), c.ok) << c.lines.Text();
        // The password never appears in a message.
        if (!s.ok()) {
            EXPECT_EQ(s.message().find("\np\n"), std::string::npos);
        }
    }
}

}  // namespace
