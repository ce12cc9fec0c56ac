// The local names a fetched file may take, and the "ftpparam99" request read as plain data.
#include "common/ftp/localnames.h"

#include <gtest/gtest.h>

#include "common/ftp/ftpfetch.h"

namespace {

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
                 // The FreeTDS server list the clients are pointed at, a SQL history, the job
                 // repository: every fetch keeps off the install's own files.
                 {"/etc/freetds/freetds.conf", "", false},
                 {"/x/sqlhist.dat", "", false},
                 {"/x/brisajob.sdb", "", false},
                 // Job 11's log-scan resume mark: a fetch would reset what the scan has read.
                 {"/logs/11.scanmark", "", false},
                 {"/x/a b.sql", "a b.sql", true}};
    for (const Case& c : cases) {
        std::string name;
        Status s = FetchLocalName(c.remote, name, "/opt/velmora", "/opt/velmora");
        EXPECT_EQ(s.ok(), c.ok) << c.remote;
        if (c.ok) {
            EXPECT_EQ(name, c.name);
        }
    }
}

// Only the install directory holds the program's files: a host's sql.ini, odbc.ini or freetds.conf
// fetched into a DBA's folder, the data folder or a staging folder is the DBA's file and is saved;
// into the install directory, however it is written, it is refused.
TEST(FetchLocalNames, OwnNamesAreRefusedInTheInstallFolderOnly) {
    struct Case {
        std::string remote, folder;
        bool ok;
    } cases[] = {{"/etc/sql.ini", "/home/dba/hosts", true},
                 {"/etc/odbc.ini", "/home/dba/hosts", true},
                 {"/etc/freetds/freetds.conf", "/opt/velmora/data", true},
                 {"/x/dbshrink.sql", "/opt/velmora/staging1", true},
                 {"/etc/sql.ini", "/opt/velmora", false},
                 {"/etc/sql.ini", "/opt/velmora/", false},
                 {"/etc/sql.ini", "/opt/velmora/data/..", false},
                 {"/x/dbshrink.sql", "/opt/velmora", false},
                 {"/x/..", "/home/dba/hosts", false}};
    for (const Case& c : cases) {
        std::string name;
        EXPECT_EQ(FetchLocalName(c.remote, name, c.folder, "/opt/velmora").ok(), c.ok) << c.remote << " " << c.folder;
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
