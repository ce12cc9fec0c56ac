// The backup window's logic over plain values: composer, stripes, suffix, history lines and progress;
// names real servers hold (30 and 255 characters, reserved words).
#include "backup/bnrlogic.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/sqltext/dumpstatement.h"
#include "common/sqltext/retainedusers.h"
#include "platform/files/files.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/tempdir.h"

using Lines = std::vector<std::string>;

namespace {

TEST(AseComposer, LocationLines) {
    struct Case {
        AseLocation in;
        int existing;
        Lines expect;
    };
    const std::vector<Case> cases = {
        {{"LD", "pubs2", true, "/d/a.dmp", "listonly", Compression::None, ""},
         0,
         {"Load Database pubs2", " From '/d/a.dmp' WITH listonly"}},
        {{"DD", "pubs2", true, "/d/b.dmp", "", Compression::None, ""}, 2, {"Stripe on '/d/b.dmp'"}},
        {{"DT", "pubs2", false, "dumpdev1", "truncate_only", Compression::None, ""},
         0,
         {"Dump Tran pubs2 TO dumpdev1 WITH truncate_only"}},
        {{"DD", "pubs2", true, "/d/c.dmp", "", Compression::Compress, ""},
         0,
         {"Dump Database pubs2", " TO 'compress::/d/c.dmp'"}},
        {{"DD", "pubs2", true, "/d/c.dmp", "", Compression::Level, "5"},
         0,
         {"Dump Database pubs2", " TO '/d/c.dmp'"}},
        {{"DD", "pubs2", false, "dev2", "", Compression::None, ""}, 1, {"Stripe on dev2"}},
        {{"LT", "pubs2", true, "/d/t.trn", "", Compression::None, ""},
         0,
         {"Load Tran pubs2 From '/d/t.trn'"}},
    };
    for (const Case& c : cases) EXPECT_EQ(AseLocationLines(c.in, c.existing), c.expect) << c.expect[0];
}

TEST(AseComposer, StripeCountsHoldTheWholeDatabase) {
    struct Case {
        long long estimate;
        int count;
        bool noStripe;
    };
    // 1850, 1000, 5000 and 1900 MB used, plus a tenth.
    for (const Case& c : std::vector<Case>{
             {2035, 1, true}, {1100, 1, true}, {5500, 3, false}, {2090, 2, false}, {2048, 1, false}}) {
        bool noStripe = false;
        EXPECT_EQ(AseStripeCount(c.estimate, 2, &noStripe), c.count) << c.estimate;
        EXPECT_EQ(noStripe, c.noStripe) << c.estimate;
    }
    EXPECT_EQ(AseStripeLines("DD", "pubs2", "/dump/pubs?.dmp", 3, Compression::Compress, "5", "BK1", 0),
              (Lines{"Dump Database pubs2", " TO 'compress::5::/dump/pubs1.dmp' AT BK1",
                     "Stripe on 'compress::5::/dump/pubs2.dmp' AT BK1",
                     "Stripe on 'compress::5::/dump/pubs3.dmp' AT BK1"}));
    EXPECT_EQ(StripeLocation("/dump/pubs.dmp", 2), "/dump/pubs.dmp2");
    EXPECT_EQ(StripeLocation("/d/?x?.dmp", 1), "/d/1x?.dmp");
    EXPECT_TRUE(AseStripeLines("DT", "pubs2", "/d/x", 2, Compression::None, "", "", 0).empty());
}

TEST(AseComposer, SizesAndNames) {
    EXPECT_EQ(SizeEstimateOf("102400", true), 112640);
    EXPECT_EQ(SizeEstimateOf(" 1850 ", true), 2035);
    EXPECT_EQ(SizeEstimateOf("Msg", true), std::nullopt);
    EXPECT_EQ(
        HeaderSourcePages({"x", "This is a database dump of database ID 5, name 'a', from lsize=70000 y"}),
        70000);
    EXPECT_EQ(HeaderSourcePages({"Database contains 4096 pages"}), 4096);
    EXPECT_FALSE(CheckBackupDevice("device", "a b").ok());
    EXPECT_FALSE(CheckBackupDevice("device", "x;drop").ok());
    EXPECT_TRUE(CheckBackupDevice("device", "dumpdev_2").ok());
    EXPECT_TRUE(CheckBackupName("database", "sales_2", "SYB").ok());
    EXPECT_FALSE(CheckBackupLocation("/d/it's.dmp").ok());
}

TEST(Suffix, PerStatementShape) {
    struct Case {
        std::string line, expect;
    };
    const std::vector<Case> cases = {
        {" TO '/dumps/db1.dmp'", " TO '/dumps/db1.dmp.0412'"},
        {" TO '/dumps/db1.dmp' AT BS2", " TO '/dumps/db1.dmp.0412' AT BS2"},
        {"Dump Tran db1 TO '/d/t.trn'", "Dump Tran db1 TO '/d/t.trn.0412'"},
        {"Stripe on 'compress::5::/d/2.dmp'", "Stripe on 'compress::5::/d/2.dmp.0412'"},
        {"Backup Log s TO DISK='/b/s.bak' WITH norecovery",
         "Backup Log s TO DISK='/b/s.bak.0412' WITH norecovery"},
        {"from disk = '/b/s.bak' with replace,", "from disk = '/b/s.bak.0412' with replace,"},
        {"move 'data' to '/mssql/s.mdf',", "move 'data' to '/mssql/s.mdf',"},
        {"Dump Database db1 TO dumpdev1", "Dump Database db1 TO dumpdev1"},
        {"with compression = 5", "with compression = 5"},
        {"load database x from  '/a' ", "load database x from  '/a.0412' "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceFileSuffix({c.line}, {"HHMI", "0412"}, "SYB"), Lines{c.expect}) << c.line;
    EXPECT_EQ(PlaceFileSuffix({"FILE=/exp/scott.dmp", "USERID=a/b@c", "DUMPFILE='x.dmp'"},
                              {"YYMMDD", "240131"}, "ORA"),
              (Lines{"FILE=/exp/scott.dmp.240131", "USERID=a/b@c", "DUMPFILE='x.dmp.240131'"}));
    EXPECT_EQ(PlaceFileSuffix({" TO '/a'"}, {"", ""}, "SYB"), Lines{" TO '/a'"});
}

// Sizes in the server's own pages: a 16 KB-page server is not read as 2 KB pages.
TEST(AseComposer, SizesInTheServersPages) {
    EXPECT_EQ(AseUsedSizeMbQuery("pubs", 157)[0],
              "select 'size'=convert(int,sum(b.size)*(@@maxpagesize/1024.)/1024) - "
              "convert(int,sum(curunreservedpgs(b.dbid,b.lstart,b.unreservedpgs))*(@@maxpagesize/1024.)/1024),"
              "'totsize'=convert(int,sum(b.size)*(@@maxpagesize/1024.)/1024)");
}

TEST(RunOutput, ErrorsAndProgress) {
    const std::vector<ErrorRule> rules = DumpLoadErrorRules(ClientKind::Sybase);
    EXPECT_TRUE(IsErrorLine("Msg 911, Level 11, State 2:", rules));
    EXPECT_FALSE(IsErrorLine("Msg 5701, Level 10, State 1:", rules));
    EXPECT_TRUE(IsErrorLine("CT-LIBRARY error:", rules));
    // The Oracle tools' lines are theirs to judge: exp's everyday warning fails no export, an import
    // that ends unsuccessfully fails by its IMP- line.
    EXPECT_FALSE(IsErrorLine("EXP-00091: Exporting questionable statistics.", DumpLoadErrorRules(ClientKind::Oracle)));
    const ToolVerdict imported = JudgeToolRun(
        BulkTool::Import, {"IMP-00003: ORACLE error 1017 encountered", "Import terminated unsuccessfully"}, 1, 0);
    EXPECT_TRUE(imported.failed);
    EXPECT_EQ(imported.reason, "IMP-00003: ORACLE error 1017 encountered");
    EXPECT_EQ(AseProgressKb("Backup Server: 4.58.1.1: Database sales: 20480 kilobytes DUMPED.", "sales"),
              20480);
    EXPECT_EQ(AseProgressKb("Backup Server: 3.43.1.1: Dump phase number 1 completed.", "sales"),
              std::nullopt);
    EXPECT_TRUE(OracleTableLine(". . exporting table  EMP  14 rows exported"));
}

// A run's line keeps its outcome: the last good run and the last failure are read apart, and a
// line written before outcomes were kept reads as a good run.
TEST(History, TheOutcomeIsKeptAndTheLastGoodRunReadApart) {
    HistoryEntry good{
        "DD", "SYBPROD", "night", "sales", "0:12:7", "01/02/2024 02:00:00", "Process Complete"};
    HistoryEntry failed = good;
    failed.when = "02/02/2024 02:00:00";
    failed.outcome = "Process Failed";
    HistoryEntry epilogue = good;
    epilogue.op = "LD";
    epilogue.outcome = "Epilogue failed at online database";
    EXPECT_EQ(HistoryLine(failed),
              "DD,SYBPROD,\"night\",\"sales\",0:12:7,\"02/02/2024 02:00:00\",\"Process Failed\"");
    EXPECT_EQ(ParseHistoryLine(HistoryLine(epilogue))->outcome, "Epilogue failed at online database");
    const std::string old = "DD,SYBPROD,\"night\",\"sales\",0:1:0,\"31/01/2024 02:00:00\"";
    struct Case {
        const char* name;
        Lines file;
        std::string good, failed;
    };
    const std::vector<Case> cases = {
        {"a failure after a good run", {HistoryLine(good), HistoryLine(failed)}, good.when, failed.when},
        {"a good run after a failure", {HistoryLine(failed), HistoryLine(good)}, good.when, failed.when},
        {"only failures", {HistoryLine(failed)}, "", failed.when},
        {"an older line", {old}, "31/01/2024 02:00:00", ""},
        {"another operation's failure", {old, HistoryLine(epilogue)}, "31/01/2024 02:00:00", ""},
    };
    for (const Case& c : cases) {
        const LastRuns last = LastRunsOf(c.file, "DD", "SYBPROD", "night");
        EXPECT_EQ(last.good ? last.good->when : "", c.good) << c.name;
        EXPECT_EQ(last.failed ? last.failed->when : "", c.failed) << c.name;
    }
}

TEST(History, LinesReadBackAndSplit) {
    const HistoryEntry e{"LD", "SYBPROD", "my night", "sales", "0:12:7", "31/01/2024 14:05:00"};
    EXPECT_EQ(HistoryLine(e), "LD,SYBPROD,\"my night\",\"sales\",0:12:7,\"31/01/2024 14:05:00\"");
    const std::optional<HistoryEntry> back = ParseHistoryLine(HistoryLine(e));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "my night");
    EXPECT_EQ(back->when, "31/01/2024 14:05:00");
    // An old line, names unquoted, still reads.
    const Lines file = {HistoryLine(e), "DD,SYBPROD,my,sales,0:0:1,\"01/02/2024\"",
                        "LD,SYBPROD,\"my night\",\"sales\",1:2:5,\"01/03/2024 10:00:00\""};
    EXPECT_EQ(LastRunsOf(file, "LD", "SYBPROD", "my night").good->duration, "1:2:5");
    std::vector<HistoryEntry> mine;
    Lines others;
    // Clear compares the operation too: the dump of another definition stays.
    SplitHistory(file, e, &mine, &others);
    EXPECT_EQ(mine.size(), 2u);
    EXPECT_EQ(others, Lines{file[1]});

    TempDir dir("bnrhist");
    const std::string path = dir / "dlhist.dat";
    Lines read;
    EXPECT_TRUE(ReadHistoryFile(path, read).ok());
    EXPECT_TRUE(read.empty());
    ASSERT_TRUE(AppendHistoryLine(path, e).ok());
    ASSERT_TRUE(AppendHistoryLine(path, e).ok());
    ASSERT_TRUE(ReadHistoryFile(path, read).ok());
    EXPECT_EQ(read, (Lines{HistoryLine(e), HistoryLine(e)}));
}

// A run's line cut short (a full disk, a kill while it was appended): the next run's line starts on a
// line of its own, and a failed run is the definition's Last Failure whatever the point of the cut.
TEST(BnrHistory, ALineCutShortHidesNoFailure) {
    const HistoryEntry good{
        "DD", "SYB1", "nightly", "pubs2", "0:0:1", "12/30/2026 23:00:00", "Process Complete"};
    const HistoryEntry failed{
        "DD", "SYB1", "nightly", "pubs2", "0:0:4", "12/31/2026 23:00:00", "Process Failed"};
    const std::string whole = HistoryLine(good) + "\r\n";
    TempDir dir("bnrcut");
    const std::string path = dir / "dlhist.dat";
    for (const size_t cut : {size_t{9}, size_t{17}, size_t{34}, size_t{68}, size_t{69}, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(WriteFileAtomic(path, HistoryLine(good) + "\r\n" + whole.substr(0, cut), 0600).ok());
        ASSERT_TRUE(AppendHistoryLine(path, failed).ok());
        Lines read;
        ASSERT_TRUE(ReadHistoryFile(path, read).ok());
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read.back(), HistoryLine(failed));
        const LastRuns last = LastRunsOf(read, "DD", "SYB1", "nightly");
        ASSERT_TRUE(last.failed.has_value());
        EXPECT_EQ(last.failed->when, failed.when);
        EXPECT_EQ(last.failed->outcome, "Process Failed");
        ASSERT_TRUE(last.good.has_value());
        EXPECT_EQ(last.good->when, good.when);
    }
}

}  // namespace

namespace {

TEST(MssComposer, LinesAndReplacingRestore) {
    EXPECT_EQ(MssStatementLine("LD", "sales", true, "/bak/sales.bak", "norecovery"),
              "Restore Database sales From DISK='/bak/sales.bak' WITH norecovery");
    EXPECT_EQ(MssStatementLine("DT", "sales", false, "logdev", "no_truncate"),
              "Backup Log sales TO logdev WITH no_truncate");
    EXPECT_EQ(MssStatementLine("LT", "sales", true, "/b/l.trn", ""),
              "Restore Log sales From DISK='/b/l.trn'");
    Lines lines;
    ASSERT_TRUE(MssReplacingRestore("sales", "/bak/s.bak", {"sales_data", "sales_log"},
                                    {"/m/s.mdf", "/m/s.ldf"}, lines)
                    .ok());
    EXPECT_EQ(lines, (Lines{"restore database sales", "from disk = '/bak/s.bak' with replace,",
                            "move 'sales_data' to '/m/s.mdf',", "move 'sales_log' to '/m/s.ldf'"}));
    // Two files onto three: refused, nothing composed.
    const Status st = MssReplacingRestore("sales", "/bak/s.bak", {"d", "l"}, {"/a", "/b", "/c"}, lines);
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.message().find("holds 2 files"), std::string::npos);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(MssReplacingRestore("sales", "/b", {}, {}, lines).ok());
    EXPECT_EQ(MssRetainedUsersProblem(20000), "");
    EXPECT_NE(MssRetainedUsersProblem(20050).find("read-only"), std::string::npos);
}

}  // namespace

namespace {

TEST(OracleComposer, LinesPerVersion) {
    OracleCompose c;
    c.user = "SCOTT";
    c.file = "/exp/scott.dmp";
    c.server = "ORCL";
    c.login = "system";
    c.version = 81;
    // The password is never part of the composed lines: the run puts it in.
    EXPECT_EQ(OracleParameterLines(c),
              (Lines{"USERID=SCOTT/********@ORCL", "FILE=/exp/scott.dmp", "DIRECT=Y "}));
    // Data Pump came with Oracle 10g: 9.2 exports and imports with exp and imp.
    EXPECT_EQ(OracleTool(true, 90), "exp");
    EXPECT_EQ(OracleTool(false, 92), "imp");
    EXPECT_EQ(OracleTool(false, 100), "impdp");
    c.version = 92;
    EXPECT_EQ(OracleParameterLines(c)[1], "FILE=/exp/scott.dmp");
    c.version = 102;
    c.exportOp = false;
    c.singleTable = true;
    c.table = "EMP";
    c.fromUser = "SCOTT";
    // An exp dump on this machine stays imp's after the upgrade.
    EXPECT_FALSE(ComposesDataPump(c));
    EXPECT_EQ(OracleParameterLines(c), (Lines{"USERID=SCOTT/********@ORCL", "FILE=/exp/scott.dmp",
                                              "FROMUSER=SCOTT", "TOUSER=SCOTT", "TABLES=EMP"}));
    // A dump in Data Pump's directory is impdp's.
    c.file = "scott.dmp";
    EXPECT_TRUE(ComposesDataPump(c));
    EXPECT_EQ(OracleParameterLines(c), (Lines{"USERID=system/********@ORCL", "DUMPFILE=scott.dmp",
                                              "DIRECTORY=DATA_PUMP_DIR", "TABLES=SCOTT.EMP"}));
    // From another user: the import is remapped onto the user the run re-creates.
    c.singleTable = false;
    c.user = "HR2";
    EXPECT_EQ(OracleParameterLines(c),
              (Lines{"USERID=system/********@ORCL", "DUMPFILE=scott.dmp", "DIRECTORY=DATA_PUMP_DIR",
                     "SCHEMAS=SCOTT", "REMAP_SCHEMA=SCOTT:HR2"}));
    // An export follows the release.
    c.exportOp = true;
    c.file = "/exp/scott.dmp";
    EXPECT_TRUE(ComposesDataPump(c));
    EXPECT_EQ(DumpDirectoryOf({"#DIRECTORY_LOCATION=/u01/dp", "x", "#DIRECTORY_LOCATION=/u02/dp"}),
              "/u02/dp");
}

TEST(RunGrid, HeaderReleaseTogglesTheFixedCells) {
    struct Case {
        int rows, fixedBefore, releasedOn, fixedAfter;
    };
    const std::vector<Case> cases = {
        {5, 1, 0, 0},   // over the title row: nothing fixed
        {5, 0, 3, 1},   // over a data row: fixed again
        {5, 0, -1, 1},  // outside the cells: fixed again
        {5, 1, 1, 1},
    };
    for (const Case& c : cases) {
        StringGrid g;
        g.SetColCount(2);
        g.SetRowCount(c.rows);
        g.SetFixedRows(c.fixedBefore);
        g.SetFixedCols(c.fixedBefore);
        RunGridHeaderMouseUp(g, c.releasedOn);
        EXPECT_EQ(g.FixedRows(), c.fixedAfter) << c.releasedOn;
        EXPECT_EQ(g.FixedCols(), c.fixedAfter) << c.releasedOn;
    }
}

TEST(MssLoading, WithChoiceOfTheStoredLines) {
    const Lines restore = {"recovery", "norecovery", "replace"};
    const Lines log = {"no_log", "truncate_only", "no_truncate"};
    struct Case {
        Lines lines;
        Lines captions;
        int expect;
    };
    const std::vector<Case> cases = {
        {{"Restore Database sales From DISK='/b/s.bak' WITH norecovery"}, restore, 1},
        {{"restore database sales", "from disk = '/b/s.bak' with replace,", "move 'd' to '/d/s.mdf'"},
         restore,
         2},
        {{"Backup Log sales TO DISK='/b/l.trn'  with   NO_TRUNCATE"}, log, 2},
        {{"Restore Database sales From DISK='/b/s.bak'"}, restore, -1},
        // A file named like an option is no choice.
        {{"Restore Database sales From DISK='/b/with recovery.bak'"}, restore, -1},
        {{"Restore Database sales From dev1 WITH stats"}, restore, -1},
        {{"Restore Log sales From DISK='/b/l.trn' WITH recovery"}, {"recovery", "norecovery", ""}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MssWithChoice(c.lines, c.captions), c.expect) << c.lines[0];
}

const std::string kDb30 = hostile::Padded("sales_", 30);
const std::string kDb255 = hostile::Padded("sales_", 255);
const std::string kDev30 = hostile::Padded("dumpdev_", 30);
const std::string kDev255 = hostile::Padded("dumpdev_", 255);

// Long names go in as they are; a reserved word is delimited, on either server kind.
TEST(HostileBackupNames, StatementsNameTheDatabaseSoTheServerReadsIt) {
    struct Case {
        std::string database;
        bool file;
        std::string location;
        Lines ase;
        std::string mss;
    };
    const Case cases[] = {
        {kDb30,
         true,
         "/d/a^b.dmp",
         {"Dump Database " + kDb30, " TO '/d/a^b.dmp'"},
         "Backup database " + kDb30 + " TO DISK='/d/a^b.dmp'"},
        {kDb255,
         false,
         kDev255,
         {"Dump Database " + kDb255 + " TO " + kDev255},
         "Backup database " + kDb255 + " TO " + kDev255},
        {"order",
         true,
         "/d/o.dmp",
         {"Dump Database [order]", " TO '/d/o.dmp'"},
         "Backup database [order] TO DISK='/d/o.dmp'"},
        {"user",
         false,
         kDev30,
         {"Dump Database [user] TO " + kDev30},
         "Backup database [user] TO " + kDev30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database.substr(0, 40));
        EXPECT_TRUE(CheckBackupName("database", c.database, "SYB").ok());
        EXPECT_TRUE(
            (c.file ? CheckBackupLocation(c.location) : CheckBackupDevice("device", c.location)).ok());
        EXPECT_EQ(AseLocationLines({"DD", c.database, c.file, c.location, "", Compression::None, ""}, 0),
                  c.ase);
        EXPECT_EQ(MssStatementLine("DD", c.database, c.file, c.location, ""), c.mss);
    }
    EXPECT_EQ(AseStripeLines("LD", "user", "/d/u?.dmp", 2, Compression::None, "", "", 0),
              (Lines{"Load Database [user]", " From '/d/u1.dmp'", "Stripe on '/d/u2.dmp'"}));
    EXPECT_EQ(MssTargetFilesQuery("order")[0], "select filename from [order]..sysfiles order by fileid");
    Lines restore;
    ASSERT_TRUE(MssReplacingRestore("order", "/b/o.bak", {"d"}, {"/m/o.mdf"}, restore).ok());
    EXPECT_EQ(restore[0], "restore database [order]");
}

// A device name that cannot go into a statement is refused with a message, and so is a database or
// user name holding a line break (or on Oracle a double quote); a location may hold "^" but neither a
// quote nor a line break.
TEST(HostileBackupNames, RefusedNamesAndLocationsSayWhy) {
    for (const std::string& name : {std::string("sa^les"), std::string("it's"), std::string("a\nb")}) {
        const Status st = CheckBackupDevice("device", name);
        EXPECT_FALSE(st.ok()) << name;
        EXPECT_NE(st.message().find("use letters, digits and _ only"), std::string::npos) << name;
    }
    struct Case {
        std::string name, kind;
        bool ok;
    };
    const Case names[] = {
        {"sa^les", "SYB", true},     {"it's", "SQL", true},        {"sales-2024", "ORA", true},
        {"a\nb", "SYB", false},      {"a\rb", "SQL", false},       {"a\tb", "ORA", false},
        {"say \"hi\"", "SQL", true}, {"say \"hi\"", "ORA", false}, {" ", "SYB", false}};
    for (const Case& c : names) {
        const Status st = CheckBackupName("database", c.name, c.kind);
        EXPECT_EQ(st.ok(), c.ok) << c.kind << " " << c.name << ": " << st.message();
    }
    EXPECT_TRUE(CheckBackupLocation("/d/^x/a.dmp").ok());
    for (const std::string& path : {std::string("/d/it's.dmp"), std::string("/d/a\n.dmp")})
        EXPECT_EQ(CheckBackupLocation(path).message(),
                  "The location may not hold a quote or a line break.");
}

// A database or user named like "sales-2024" goes into every statement delimited as its server kind
// reads it: brackets on SQL Server and ASE 15 and later, double quotes on ASE before 15.0 (which then
// needs quoted_identifier), double quotes on Oracle; literals and the copies' names in tempdb stay
// plain.
TEST(HostileBackupNames, ANameLikeSales2024IsQuotedPerKind) {
    const std::string db = "sales-2024";
    struct Case {
        std::string kind;
        int version;
        std::string delimited;
        bool quotedIdentifier;
    };
    const Case cases[] = {{"SQL", 20000, "[sales-2024]", false},
                          {"SYB", 157, "[sales-2024]", false},
                          {"SYB", 0, "[sales-2024]", false},
                          {"SYB", 125, "\"sales-2024\"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + std::to_string(c.version));
        EXPECT_TRUE(CheckBackupName("database", db, c.kind).ok());
        EXPECT_EQ(BackupDatabaseName(c.kind, c.version, db), c.delimited);
        EXPECT_EQ(NeedsQuotedIdentifier(c.kind, c.version, db), c.quotedIdentifier);
        // The composer writes brackets (a saved definition holds no double quote); the run sends the
        // database as the server reads it.
        const Lines composed = c.kind == "SYB" ? AseLocationLines({"LD", db, true, "/d/s.dmp", "", Compression::None, ""}, 0)
                                               : Lines{MssStatementLine("LD", db, true, "/b/s.bak", "replace")};
        EXPECT_EQ(composed[0], c.kind == "SYB" ? "Load Database [sales-2024]"
                                               : "Restore Database [sales-2024] From DISK='/b/s.bak' WITH replace");
        DumpLoadRequest r;
        r.kind = c.kind;
        r.version = c.version;
        r.op = "LD";
        r.lines = composed;
        r.box = db;
        r.keepUsers = true;
        DumpLoadRunPlan plan;
        ASSERT_TRUE(PlanDumpLoadRun(r, plan).ok());
        EXPECT_EQ(plan.statement[0], c.kind == "SYB" ? "Load Database " + c.delimited : composed[0]);
        const RetainedTable users = c.kind == "SYB" ? AseRetainedTables()[1] : MssRetainedTables()[0];
        const std::string copy = RetainedCopyName(db, users);
        EXPECT_EQ(copy.rfind("sales_2024_", 0), 0u) << copy;
        const Lines copies = CopyUsersSql(plan);
        EXPECT_NE(std::find(copies.begin(), copies.end(),
                            "select * into tempdb.." + RetainedNewCopyName(db, users) + " from " + c.delimited +
                                "..sysusers"),
                  copies.end());
        // Catalogue reads take the name as a literal.
        EXPECT_EQ(ListSessionsSql(plan)[1], "from master..sysprocesses where db_name(dbid) = 'sales-2024'");
        if (c.kind == "SYB") {
            EXPECT_EQ(OnlineSql(plan)[0], "online database " + c.delimited);
        }
    }
    // Oracle: the user and the table in double quotes in the parameter lines, plain upper case as it is.
    OracleCompose o;
    o.version = 102;
    o.login = "system";
    o.server = "ORCL";
    o.file = "s.dmp";
    o.user = db;
    EXPECT_EQ(OracleParameterLines(o).back(), "SCHEMAS=\"sales-2024\"");
    o.exportOp = false;
    o.fromUser = "SALES";
    o.singleTable = true;
    o.table = "Emp";
    const Lines import = OracleParameterLines(o);
    EXPECT_EQ(import[3], "TABLES=SALES.\"Emp\"");
    EXPECT_EQ(import[4], "REMAP_SCHEMA=SALES:\"sales-2024\"");
}

}  // namespace
