// The reading of dump and load statements that the backup window's Run and the agent share.
#include "common/sqltext/dumpstatement.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

// Every file the statement names gets the suffix, wherever its literal stands on the line.
TEST(DumpStatement, SuffixInEveryFileLiteral) {
    struct Case {
        Lines lines, expect;
    };
    const DateSuffixText hhmi{"HHMI", "0412"};
    const std::vector<Case> cases = {
        {{"Dump Database db1", " TO '/d/db1.dmp'"}, {"Dump Database db1", " TO '/d/db1.dmp.0412'"}},
        // A remote backup server after the file, a WITH clause after it.
        {{" TO '/dumps/db1.dmp' AT BS2"}, {" TO '/dumps/db1.dmp.0412' AT BS2"}},
        {{"Stripe on 'compress::5::/d/2.dmp' AT BS2"}, {"Stripe on 'compress::5::/d/2.dmp.0412' AT BS2"}},
        {{"Dump Tran db1 TO '/d/t.trn' WITH no_truncate"},
         {"Dump Tran db1 TO '/d/t.trn.0412' WITH no_truncate"}},
        {{"Backup Log s TO DISK = N'/b/s.bak', DISK='/b/t.bak' WITH init"},
         {"Backup Log s TO DISK = N'/b/s.bak.0412', DISK='/b/t.bak.0412' WITH init"}},
        // The keyword on one line, the file on the next; "$" and the tokens take the value in their
        // place, in any case; a "$" of anything else is part of the path.
        {{"load database x from", "  '/a/x.$hhmi' stripe on '/a/y.$H'"},
         {"load database x from", "  '/a/x.0412' stripe on '/a/y.$H.0412'"}},
        // The target files of a restore keep their names; names and comments are no keywords.
        {{"restore database s", "from disk = '/b/s.bak' with replace,", "move 'data' to '/m/s.mdf',",
          "move 'to' to '/m/s.ldf'"},
         {"restore database s", "from disk = '/b/s.bak.0412' with replace,", "move 'data' to '/m/s.mdf',",
          "move 'to' to '/m/s.ldf'"}},
        {{"dump database [to] to '/d/it''s.dmp' -- to 'x'"},
         {"dump database [to] to '/d/it''s.dmp.0412' -- to 'x'"}},
        {{"Dump Database db1 TO dumpdev1", "with compression = 5"},
         {"Dump Database db1 TO dumpdev1", "with compression = 5"}},
        // ASE reads a double-quoted text after TO, FROM and STRIPE ON as a string: a file.
        {{"dump database pubs2 to \"/dumps/pubs2.dmp\"", "stripe on \"/dumps/pubs2b.dmp\""},
         {"dump database pubs2 to \"/dumps/pubs2.dmp.0412\"", "stripe on \"/dumps/pubs2b.dmp.0412\""}},
        {{"dump tran \"order\" to \"/d/t_$$$$.trn\""}, {"dump tran \"order\" to \"/d/t_$$$$.trn.0412\""}},
    };
    for (const Case& c : cases) EXPECT_EQ(PlaceFileSuffix(c.lines, hhmi, "SYB"), c.expect) << c.lines[0];
    EXPECT_EQ(PlaceFileSuffix({" TO '/a'"}, {"HHMI", ""}, "SQL"), Lines{" TO '/a'"});

    const DateSuffixText day{"YYMMDD", "261216"};
    const std::vector<Case> sqlServer = {
        // A share's "d$" is path; a URL is a file; a tape keeps its name.
        {{"BACKUP DATABASE sales TO DISK = '\\\\backsrv\\d$\\sql\\sales.bak'"},
         {"BACKUP DATABASE sales TO DISK = '\\\\backsrv\\d$\\sql\\sales.bak.261216'"}},
        {{"BACKUP DATABASE sales TO DISK = 'E:\\bak\\sales.$YYMMDD.bak'"},
         {"BACKUP DATABASE sales TO DISK = 'E:\\bak\\sales.261216.bak'"}},
        {{"BACKUP DATABASE sales TO URL = 'https://acct.blob.core.windows.net/bak/sales.bak'"},
         {"BACKUP DATABASE sales TO URL = 'https://acct.blob.core.windows.net/bak/sales.bak.261216'"}},
        {{"BACKUP LOG sales TO TAPE = '\\\\.\\tape0'"}, {"BACKUP LOG sales TO TAPE = '\\\\.\\tape0'"}},
        // SQL Server reads a double-quoted text as a name there.
        {{"BACKUP DATABASE sales TO \"dev1\""}, {"BACKUP DATABASE sales TO \"dev1\""}},
    };
    for (const Case& c : sqlServer) EXPECT_EQ(PlaceFileSuffix(c.lines, day, "SQL"), c.expect) << c.lines[0];

    const DateSuffixText ora{"YYMMDD", "240131"};
    const std::vector<Case> oracle = {
        {{"FILE=/exp/scott.dmp", "USERID=a/b@c", "DUMPFILE='x.dmp'"},
         {"FILE=/exp/scott.dmp.240131", "USERID=a/b@c", "DUMPFILE='x.dmp.240131'"}},
        {{"DUMPFILE=a.dmp,b.dmp LOGFILE=x.$YYMMDD DIRECTORY=D"},
         {"DUMPFILE=a.dmp.240131,b.dmp.240131 LOGFILE=x.240131 DIRECTORY=D"}},
        {{"file=(/e/1.dmp, /e/2.dmp)", "owner=scott'"},
         {"file=(/e/1.dmp.240131, /e/2.dmp.240131)", "owner=scott'"}},
        {{"#DUMPFILE=x.dmp"}, {"#DUMPFILE=x.dmp"}},
        // Only dump and log files are the run's own: data, index and SQL files keep their names.
        {{"DUMPFILE=x.dmp REMAP_DATAFILE='/u01/a.dbf':'/u02/a.dbf'", "SQLFILE=ddl.sql"},
         {"DUMPFILE=x.dmp.240131 REMAP_DATAFILE='/u01/a.dbf':'/u02/a.dbf'", "SQLFILE=ddl.sql"}},
        {{"FILE=/e/x.dmp", "INDEXFILE=/e/idx.sql", "LOG=/e/imp$1.log"},
         {"FILE=/e/x.dmp.240131", "INDEXFILE=/e/idx.sql", "LOG=/e/imp$1.log.240131"}},
        // A directory object before the file: the date goes inside the file's own quotes.
        {{"DUMPFILE=\"Dump Dir\":'night.dmp',dp:'b.dmp' LOGFILE=dp:\"x.log\""},
         {"DUMPFILE=\"Dump Dir\":'night.dmp.240131',dp:'b.dmp.240131' LOGFILE=dp:\"x.log.240131\""}},
        {{"FILE='C:\\exp\\x.dmp'", "DUMPFILE=dp:a.dmp"}, {"FILE='C:\\exp\\x.dmp.240131'", "DUMPFILE=dp:a.dmp.240131"}},
    };
    for (const Case& c : oracle) EXPECT_EQ(PlaceFileSuffix(c.lines, ora, "ORA"), c.expect) << c.lines[0];
}

// Where the framing turns quoted_identifier on, a double-quoted file goes in single quotes.
TEST(DumpStatement, DoubleQuotedFilesAsLiterals) {
    EXPECT_EQ(SingleQuotedFiles({"dump database \"sales-1\" to \"/d/it's.dmp\" at BS1",
                                 "stripe on \"/d/b.dmp\" with notify = \"client\""}),
              (Lines{"dump database \"sales-1\" to '/d/it''s.dmp' at BS1",
                     "stripe on '/d/b.dmp' with notify = \"client\""}));
}

TEST(DumpStatement, DatabaseOfTheStatement) {
    struct Case {
        Lines lines;
        std::string kind, database, refusal;
    };
    const std::vector<Case> cases = {
        {{"Load Database sales", " From '/d/s.dmp'"}, "SYB", "sales", ""},
        {{"dump tran [sales-2024] to '/d/t'"}, "SYB", "sales-2024", ""},
        {{"Dump Database \"order\"", "TO '/d/o'"}, "SYB", "order", ""},
        {{"restore database [a]]b]", "from disk = '/b.bak' with replace,", "move 'x' to 'y'"},
         "SQL",
         "a]b",
         ""},
        {{"Backup Log Sales TO dev1", "backup log sales to dev2"}, "SQL", "sales", ""},
        {{"-- load database hr", "load database sales from '/d/load database hr'"}, "SYB", "sales", ""},
        {{"load database sales from '/a'", "load database hr from '/b'"},
         "SYB",
         "",
         "The statement names two databases, sales and hr: one run acts on one database."},
        {{"Load Database Sales from '/a'", "load database sales from '/b'"},
         "SYB",
         "",
         "The statement names two databases, Sales and sales: one run acts on one database."},
        {{"restore filelistonly from disk='/b.bak'"},
         "SQL",
         "",
         "The statement names no database to dump or load."},
        {{"load database from '/a'"}, "SYB", "", "The statement's load database names no database."},
    };
    for (const Case& c : cases) {
        std::string db = "left over";
        const Status st = DumpStatementDatabase(c.lines, c.kind, db);
        EXPECT_EQ(st.ok() ? "" : st.message(), c.refusal) << c.lines[0];
        if (c.refusal.empty()) {
            EXPECT_EQ(db, c.database) << c.lines[0];
        }
    }
}

TEST(DumpStatement, OracleUserOfTheParameterFile) {
    struct Case {
        Lines lines;
        bool import;
        std::string user, refusal;
    };
    const std::vector<Case> cases = {
        {{"USERID=scott/********@ORCL", "FILE=/e/x.dmp", "FROMUSER=SCOTT", "TOUSER=hr"}, true, "HR", ""},
        {{"USERID=sys/********@ORCL", "DUMPFILE=x.dmp", "SCHEMAS=SCOTT", "REMAP_SCHEMA=SCOTT:\"hr-2\""},
         true,
         "hr-2",
         ""},
        {{"USERID=sys/********@ORCL", "DUMPFILE=x.dmp", "TABLES=\"Sales\".ORDERS"}, true, "Sales", ""},
        {{"USERID=sys/********@ORCL", "SCHEMAS=scott"}, false, "SCOTT", ""},
        {{"USERID=\"Scott\"/********@ORCL", "FILE=x.dmp", "DIRECT=Y "}, false, "Scott", ""},
        {{"USERID=sys/********@ORCL", "FILE=x.dmp", "FULL=Y"}, true, "", ""},
        {{"FROMUSER=(a,b)", "TOUSER=(c,d)"},
         true,
         "",
         "The parameter file names several users (C, D): one run acts on one user."},
    };
    for (const Case& c : cases) {
        std::string user = "left over";
        const Status st = OracleParameterUser(c.lines, c.import, user);
        EXPECT_EQ(st.ok() ? "" : st.message(), c.refusal) << c.lines.back();
        if (c.refusal.empty()) {
            EXPECT_EQ(user, c.user) << c.lines.back();
        }
    }
}

// An export of several schemas runs (it ends and drops nothing); an import acts on one user.
TEST(DumpStatement, RunUserOfSeveralSchemas) {
    struct Case {
        Lines lines;
        bool import;
        std::string box, user, refusal;
    };
    const std::vector<Case> cases = {
        {{"USERID=system/********@ORCL", "FILE=/e/x.dmp", "OWNER=(scott,hr)"}, false, "", "SCOTT", ""},
        {{"USERID=system/********@ORCL", "DUMPFILE=x.dmp", "SCHEMAS=scott,hr"}, false, "hr", "HR", ""},
        {{"USERID=system/********@ORCL", "DUMPFILE=x.dmp", "SCHEMAS=scott,hr"}, false, "BI", "SCOTT", ""},
        {{"USERID=system/********@ORCL", "FILE=x.dmp", "FULL=Y"}, false, "SYSTEM", "SYSTEM", ""},
        {{"USERID=system/********@ORCL", "FILE=x.dmp", "FROMUSER=(scott,hr)", "TOUSER=(scott,hr)"},
         true,
         "SCOTT",
         "",
         "The parameter file names several users (SCOTT, HR): one run acts on one user."},
        {{"USERID=system/********@ORCL", "DUMPFILE=x.dmp", "SCHEMAS=scott,hr"},
         true,
         "",
         "",
         "The parameter file names several users (SCOTT, HR): one run acts on one user."},
        {{"USERID=system/********@ORCL", "FILE=x.dmp", "TOUSER=hr"}, true, "HR", "HR", ""},
    };
    for (const Case& c : cases) {
        std::string user = "left over";
        const Status st = RunOracleUser(c.lines, c.import, c.box, user);
        EXPECT_EQ(st.ok() ? "" : st.message(), c.refusal) << c.lines.back();
        if (c.refusal.empty()) {
            EXPECT_EQ(user, c.user) << c.lines.back();
        }
    }
}

// A table already there is left as it is only where the parameter file says so itself: the tools'
// defaults are no request.
TEST(DumpStatement, ExistingTablesKeptOnlyWhereTheFileAsks) {
    const std::pair<Lines, bool> cases[] = {
        {{"USERID=system/********@ORCL", "DUMPFILE=x.dmp", "TABLE_EXISTS_ACTION=skip"}, true},
        {{"USERID=system/********@ORCL", "DUMPFILE=x.dmp TABLE_EXISTS_ACTION='SKIP'"}, true},
        {{"USERID=system/********@ORCL", "FILE=x.dmp", "FROMUSER=scott", "IGNORE=N"}, true},
        {{"USERID=system/********@ORCL", "DUMPFILE=x.dmp"}, false},
        {{"USERID=system/********@ORCL", "DUMPFILE=x.dmp", "TABLE_EXISTS_ACTION=REPLACE"}, false},
        {{"USERID=system/********@ORCL", "FILE=x.dmp", "IGNORE=Y"}, false},
        {{"USERID=system/********@ORCL", "# TABLE_EXISTS_ACTION=SKIP", "DUMPFILE=x.dmp"}, false},
        // The last of two is what the tool reads.
        {{"TABLE_EXISTS_ACTION=SKIP", "TABLE_EXISTS_ACTION=APPEND"}, false},
    };
    for (const auto& [lines, kept] : cases) EXPECT_EQ(KeepsExistingTables(lines), kept) << lines.back();
    EXPECT_EQ(OracleParameterValue({"userid=a/b@c", "job_name=\"Nightly 1\""}, "JOB_NAME"), "\"Nightly 1\"");
    EXPECT_FALSE(OracleParameterValue({"userid=a/b@c"}, "JOB_NAME").has_value());
}

// Options are the words of the WITH clause: a name or file holding "nolog" is none.
TEST(DumpStatement, OptionOnlyLoadsByTheirWithClause) {
    struct Case {
        Lines lines;
        bool optionOnly;
    };
    const std::vector<Case> cases = {
        {{"Load Database technology", " From '/d/technology.dmp'"}, false},
        {{"Load Database sales", " From '/dumps/nologging/sales.dmp'"}, false},
        {{"Load Database [listonly]", " From '/d/headeronly.dmp'"}, false},
        {{"Load Database sales", " From '/d/a.dmp' WITH listonly"}, true},
        {{"load database sales from '/d/a.dmp'", "with listonly = full"}, true},
        {{"load database sales from '/d/a.dmp' with notify = client, HEADERONLY"}, true},
        {{"load database sales from '/d/a.dmp' -- with headeronly"}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(OptionOnlyLoad(c.lines), c.optionOnly) << c.lines.back();
    EXPECT_EQ(WithOptions({"restore database s from disk='/with recovery.bak' WITH norecovery, stats = 5"}),
              (Lines{"norecovery", "stats"}));
}

TEST(DumpStatement, CompressionLevelInTheWithClause) {
    struct Case {
        Lines lines;
        std::string type, level;
        Lines expect;
        bool refused;
    };
    const std::vector<Case> cases = {
        {{"Dump Database s", "TO '/d/s.dmp'"},
         "L",
         "7",
         {"Dump Database s", "TO '/d/s.dmp' with compression = 7"},
         false},
        {{"Dump Tran s TO '/d/t' WITH no_truncate"},
         "L",
         "7",
         {"Dump Tran s TO '/d/t' WITH no_truncate, compression = 7"},
         false},
        // Each dump to a file gets it in its own clause; a log truncation writes no file.
        {{"dump tran sales with truncate_only", "dump database sales to '/d/s.dmp' -- nightly", "go"},
         "L",
         "5",
         {"dump tran sales with truncate_only",
          "dump database sales to '/d/s.dmp' with compression = 5 -- nightly", "go"},
         false},
        {{"dump database sales to '/d/s.dmp'", "  stripe on '/d/t.dmp'", "  with passwd = 'Dump9pw',",
          "  notify = client", "exec sp_helpdb sales"},
         "L",
         "5",
         {"dump database sales to '/d/s.dmp'", "  stripe on '/d/t.dmp'", "  with passwd = 'Dump9pw',",
          "  notify = client, compression = 5", "exec sp_helpdb sales"},
         false},
        {{"Dump Database s TO '/d/s.dmp'", "with compression = 7"},
         "L",
         "7",
         {"Dump Database s TO '/d/s.dmp'", "with compression = 7"},
         false},
        {{"Dump Database s TO 'compress::5::/d/s'"},
         "C",
         "5",
         {"Dump Database s TO 'compress::5::/d/s'"},
         false},
        {{"Dump Database s TO '/d/s'"}, "R", "", {"Dump Database s TO '/d/s'"}, false},
        {{"Dump Database s TO '/d/s'"}, "L", "5; shutdown", {}, true},
    };
    for (const Case& c : cases) {
        Lines out;
        const Status st = WithCompressionLevel(c.lines, c.type, c.level, out);
        EXPECT_EQ(!st.ok(), c.refused) << c.lines[0];
        if (!c.refused) {
            EXPECT_EQ(out, c.expect) << c.lines[0];
        }
    }
}

// The header check reads the load alone, headeronly in the load's own WITH clause.
TEST(DumpStatement, HeaderOnlyInTheLoadsOwnClause) {
    struct Case {
        Lines lines, expect;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {{"Load Database sales", " From '/d/s.dmp'"},
         {"Load Database sales", " From '/d/s.dmp' with headeronly"},
         ""},
        {{"load database sales from '/d/s.dmp'", "stripe on '/d/t.dmp'",
          "with passwd = 'Dump9pw' -- nightly"},
         {"load database sales from '/d/s.dmp'", "stripe on '/d/t.dmp'",
          "with passwd = 'Dump9pw', headeronly"},
         ""},
        // What else the definition runs is no part of the check.
        {{"dump tran sales with truncate_only", "  load database sales from '/d/s.dmp' go"},
         {"load database sales from '/d/s.dmp' with headeronly"},
         ""},
        {{"dump database sales to '/d/s.dmp'"},
         {},
         "The statement holds no load from a file or device to read the header of."},
    };
    for (const Case& c : cases) {
        Lines out;
        const Status st = HeaderOnlyStatement(c.lines, out);
        EXPECT_EQ(st.ok() ? "" : st.message(), c.refusal) << c.lines[0];
        EXPECT_EQ(out, c.expect) << c.lines[0];
    }
}

// Options taken out of a statement's WITH clause, each with its value and one comma, the clause whole
// when none is left; the same word inside a literal or another statement stays.
TEST(DumpStatement, OptionsTakenOutOfTheWithClause) {
    const std::vector<std::string> out = {"recovery", "norecovery", "standby"};
    struct Case {
        Lines lines, expected;
    };
    const Case cases[] = {
        {{"restore log s from disk='/b/l' with norecovery"}, {"restore log s from disk='/b/l'"}},
        {{"restore log s from disk='/b/l' with stats = 5, standby = '/u/undo,1.dat', checksum"},
         {"restore log s from disk='/b/l' with stats = 5, checksum"}},
        {{"restore log s from disk='/b/recovery' with recovery, standby = 'x', stopat = 'Dec 18 2026 "
          "10:00AM'"},
         {"restore log s from disk='/b/recovery' with stopat = 'Dec 18 2026 10:00AM'"}},
        {{"restore log s from disk='/b/l'", "with stats = 5,", "  norecovery"},
         {"restore log s from disk='/b/l'", "with stats = 5", ""}},
        {{"restore log s from disk='/b/l'"}, {"restore log s from disk='/b/l'"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithoutStatementOptions(c.lines, "RESTORE", out), c.expected) << c.lines[0];
}
