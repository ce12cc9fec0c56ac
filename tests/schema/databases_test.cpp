// Database scripts: the ASE fragment walk and the SQL Server file list as pure writers over tables
// of layouts, and the explorer's whole script of one database through the stub driver.
#include "schema/databases.h"

#include <gtest/gtest.h>

#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schematest;

namespace {

const DdlServer kAse119{"SYB", "119", "pubs2"};
const DdlServer kAse125{"SYB", "125", "pubs2"};
const DdlServer kAse150{"SYB", "150", "pubs2"};
const DdlServer kSql2000{"SQL", "20000", "pubs2"};

AseFragment Frag(const std::string& device, long long mb, long long segmap, bool forLoad = false) {
    return {"sales", mb * 1024, device, segmap, forLoad};
}

TEST(AseDatabaseLayout, StatementsOfEachLayout) {
    struct {
        const char* what;
        DdlServer server;
        std::vector<AseFragment> fragments;
        std::string lines;
    } cases[] = {
        {"data and log",
         kAse150,
         {Frag("d1", 100, 3), Frag("l1", 20, 4)},
         "Create Database sales\n\tOn d1 = 100\n\tLog On l1 = 20\ngo\n"},
        {"data, log, data: the last one altered",
         kAse150,
         {Frag("d1", 100, 3), Frag("l1", 20, 4), Frag("d2", 50, 3)},
         "Create Database sales\n\tOn d1 = 100\n\tLog On l1 = 20\ngo\nAlter Database sales\n\tOn d2 = "
         "50\ngo\n"},
        {"two data fragments and two log fragments in the create",
         kAse150,
         {Frag("d1", 100, 3), Frag("d2", 100, 3), Frag("l1", 20, 4), Frag("l2", 20, 4), Frag("l1", 10, 4)},
         "Create Database sales\n\tOn d1 = 100\n\t,d2 = 100\n\tLog On l1 = 20\n\t,l2 = 20\n\t,l1 = "
         "10\ngo\n"},
        {"map 7 alone",
         kAse150,
         {Frag("master", 3, 7)},
         "Create Database sales\n\tOn master = 3\n\tWITH OVERRIDE\ngo\n"},
        {"data and log on one device",
         kAse150,
         {Frag("d1", 10, 3), Frag("d1", 5, 4)},
         "Create Database sales\n\tOn d1 = 10\n\tLog On d1 = 5\n\tWITH OVERRIDE\ngo\n"},
        // Two equal fragments (altered twice on one device by one size) stay two.
        {"two equal fragments",
         kAse150,
         {Frag("d1", 10, 3), Frag("l1", 5, 4), Frag("d1", 10, 3), Frag("d1", 10, 3)},
         "Create Database sales\n\tOn d1 = 10\n\tLog On l1 = 5\ngo\nAlter Database sales\n\tOn d1 = "
         "10\ngo\n"
         "Alter Database sales\n\tOn d1 = 10\ngo\n"},
        {"for load: every statement",
         kAse150,
         {Frag("d1", 10, 3, true), Frag("l1", 5, 4, true), Frag("d2", 2, 3, true)},
         "Create Database sales\n\tOn d1 = 10\n\tLog On l1 = 5\n\tfor load\ngo\nAlter Database sales\n\tOn "
         "d2 = 2\n"
         "\tfor load\ngo\n"},
        {"half a megabyte",
         kAse125,
         {{"sales", 1536, "d1", 3, false}},
         "Create Database sales\n\tOn d1 = '1536K'\ngo\n"},
        {"half a megabyte before 12.5",
         kAse119,
         {{"sales", 1536, "d1", 3, false}},
         "Create Database sales\n\tOn d1 = 1\ngo\n"},
        {"names quoted",
         kAse150,
         {{"my db", 2048, "dev 1", 3, false}},
         "Create Database [my db]\n\tOn [dev 1] = 2\ngo\n"},
        {"nothing read", kAse150, {}, ""},
    };
    for (const auto& c : cases) {
        std::string text;
        for (const std::string& line : AseLayoutLines(c.server, c.fragments)) text += line + "\n";
        EXPECT_EQ(text, c.lines) << c.what;
    }
}

TEST(AseDatabaseLayout, FragmentReadPerVersion) {
    // Sizes from the page size, lstart read and ordered, no "distinct" to merge equal fragments.
    EXPECT_EQ(
        AseFragmentsSql(kAse150, "o'db"),
        (std::vector<std::string>{
            "select b.name, u.lstart, u.size * (@@maxpagesize / 1024), d.name, u.segmap, b.status & 32",
            "from master.dbo.sysusages u, master.dbo.sysdevices d, master.dbo.sysdatabases b",
            "where u.vdevno = d.vdevno", "and d.cntrltype = 0", "and u.dbid = b.dbid",
            "and b.name = 'o''db'", "order by b.name, u.lstart"}));
    std::vector<std::string> old = AseFragmentsSql(kAse119, "ALL");
    EXPECT_EQ(old[0], "select b.name, u.lstart, u.size * 2, d.name, u.segmap, b.status & 32");
    EXPECT_EQ(old[2], "where u.vstart between d.low and d.high");
    EXPECT_EQ(old.size(), 6u);
    EXPECT_EQ(AseDeviceJoin(kAse125, "usg", "v"), "usg.vstart between v.low and v.high");
}

TEST(SqlServerDatabaseLayout, FilegroupsSizesGrowthAndLongPaths) {
    const std::string path(150, 'p');
    std::vector<SqlServerFile> files{
        {"sales_data", "/data/sales.mdf", "PRIMARY", 1280, -1, 10, true},
        {"sales_log", "/data/sales.ldf", "", 64, 32000, 128, false},
        {"hist1", path, "HISTORY", 128, 12800, 64, false},
        {"sales_2", "/data/s'2.ndf", "PRIMARY", 128, 0, 0, false},
        {"arch", "/data/arch.ndf", "ARCHIVE", 640, -1, 10, true},
    };
    std::string text;
    for (const std::string& line : SqlServerLayoutLines(kSql2000, "sales", files)) text += line + "\n";
    EXPECT_EQ(
        text,
        "Create Database sales\nON "
        "PRIMARY\n(\nNAME='sales_data',\nFILENAME='/data/sales.mdf',\nSIZE=10MB,\n"
        "MAXSIZE=UNLIMITED,\nFILEGROWTH=10%)\n,(\nNAME='sales_2',\nFILENAME='/data/s''2.ndf',\nSIZE=1MB,\n"
        "MAXSIZE=1MB,\nFILEGROWTH=0MB)\n,FILEGROUP ARCHIVE\n(\nNAME='arch',\nFILENAME='/data/arch.ndf',\n"
        "SIZE=5MB,\nMAXSIZE=UNLIMITED,\nFILEGROWTH=10%)\n,FILEGROUP HISTORY\n(\nNAME='hist1',\nFILENAME='" +
            path +
            "',\nSIZE=1MB,\nMAXSIZE=100MB,\nFILEGROWTH=512KB)\nLOG ON\n(\nNAME='sales_log',\n"
            "FILENAME='/data/sales.ldf',\nSIZE=512KB,\nMAXSIZE=250MB,\nFILEGROWTH=1MB)\ngo\n");
    EXPECT_EQ(PagesText(64), "512KB");
    EXPECT_EQ(PagesText(0), "0MB");
    EXPECT_TRUE(SqlServerLayoutLines(kSql2000, "sales", {}).empty());
}

TEST(DatabaseOptions, ReadWithAndWithoutTheSecondMask) {
    auto both = DatabaseOptionsSql("SYB", "a'b", 15, 3);
    EXPECT_EQ(both[1],
              "where ((type = 'D' and number&15= number and v.name != 'ALL SETTABLE OPTIONS' and number&15 "
              "!= 15");
    EXPECT_EQ(both[2], "and d.name = 'a''b'");
    EXPECT_EQ(both.size(), 8u);
    // A server without "D2" reads the first half alone: still valid SQL.
    auto one = DatabaseOptionsSql("SYB", "sales", 15, 0);
    EXPECT_EQ(std::vector<std::string>(one.begin() + 3, one.end()),
              (std::vector<std::string>{"and d.status&number =number )", ")", "order by 1"}));
}

std::string AseCatalogue(bool offline, bool withD2) {
    std::vector<std::vector<std::optional<std::string>>> masks{{"D", "15"}};
    if (withD2) masks.push_back({"D2", "3"});
    return StubRule(
               "from master\\.dbo\\.sysusages u",
               {{{"name VARCHAR(30)", "lstart INT", "kb INT", "dev VARCHAR(30)", "segmap INT", "load INT"},
                 {{"sales", "0", "102400", "datadev", "3", "0"},
                  {"sales", "51200", "20480", "logdev", "4", "0"},
                  {"sales", "61440", "10240", "datadev", "3", "0"},
                  {"sales", "66560", "10240", "datadev", "3", "0"}}}}) +
           StubRule("^select type,number", {{{"type VARCHAR(10)", "number INT"}, masks}}) +
           StubRule("convert\\(varchar\\(255\\),v\\.name\\)",
                    {{{"name VARCHAR(60)"}, {{"select into/bulkcopy/pllsort"}, {"trunc log on chkpt"}}}}) +
           StubRule("^select status,status2",
                    {{{"s INT", "s2 INT"},
                      offline ? std::vector<std::vector<std::optional<std::string>>>{{"0", "16"}}
                              : std::vector<std::vector<std::optional<std::string>>>{}}}) +
           StubRule("sysalternates", {{{"n VARCHAR(30)"}, {}}}) +
           StubRule("suser_name\\(d\\.suid\\)", {{{"n VARCHAR(30)"}, {{"joe"}}}}) +
           StubRule("syssegments", {{{"s VARCHAR(30)", "d VARCHAR(30)"},
                                     {{"idxseg", "datadev"}, {"idxseg", "dev2"}, {"my seg", "datadev"}}}}) +
           StubOkRest();
}

TEST(DatabaseScripts, ExplorerAseDatabaseWithOptionsOwnerAndSegments) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(AseCatalogue(false, true));
    TestHost host(ServerOf("SYB150", "master"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ScriptDatabase(host, "sales").ok());
    ExpectGolden("explorer_database_SYB150.sql", Text(host.output));
    ExpectGolden("explorer_database_SYB150.batches", BatchLog(host.batches));
    EXPECT_TRUE(host.notes.empty());

    // Offline: no segments; no "D2" row: the options are read without it, "use" still written.
    stub.WriteScript(AseCatalogue(true, false));
    TestHost offline(ServerOf("SYB125", "master"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ScriptDatabase(offline, "sales").ok());
    std::string text = Text(offline.output);
    EXPECT_EQ(text.find("sp_addsegment"), std::string::npos);
    // The owner before the options: a database an option makes read only takes no owner change.
    EXPECT_NE(
        text.find(
            "use sales\ngo\nExec sp_changedbowner joe\ngo\nuse master\ngo\n"
            "exec sp_dboption 'sales','select into/bulkcopy/pllsort',true\ngo\n"
            "exec sp_dboption 'sales','trunc log on chkpt',true\ngo\nuse sales\ngo\ncheckpoint\ngo\n"),
        std::string::npos)
        << text;
    for (const auto& batch : offline.batches)
        EXPECT_EQ(batch.first.find("sysalternates"), std::string::npos);
}

TEST(DatabaseScripts, ExplorerAseDatabaseGoneIsNoDropWithoutCreate) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        StubRule("from master\\.dbo\\.sysusages u", {{{"name VARCHAR(30)", "lstart INT", "kb INT",
                                                       "dev VARCHAR(30)", "segmap INT", "load INT"},
                                                      {}}}) +
        StubRule("^select type,number", {{{"type VARCHAR(10)", "number INT"}, {}}}) +
        StubRule("^select status,status2", {{{"s INT", "s2 INT"}, {}}}) +
        StubRule("sysalternates|suser_name", {{{"n VARCHAR(30)"}, {}}}) + StubOkRest());
    TestHost host(ServerOf("SYB150", "master"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ScriptDatabase(host, "gone").ok());
    EXPECT_EQ(
        Text(host.output),
        "use master\ngo\n-- Create Database gone\n-- go\n-- database gone: layout not read\nuse gone\ngo\n"
        "-- Exec sp_changedbowner\n-- go\n-- owner of gone: not read\n");
    EXPECT_EQ(host.notes, (std::vector<std::string>{"Error: database gone: layout not read",
                                                    "Error: owner of gone: not read"}));
}

TEST(DatabaseScripts, ExplorerSqlServerDatabaseReadInItsOwnDatabase) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(
        StubRule(
            "from sysfiles f left outer join sysfilegroups g",
            {{{"name VARCHAR(128)", "filename VARCHAR(260)", "grp VARCHAR(128)", "size INT", "maxsize INT",
               "growth INT", "status INT"},
              {{"sales", "C:\\data\\sales.mdf", "PRIMARY", "1280", "-1", "10", "1048578"},
               {"sales_log", "C:\\data\\sales_log.ldf", std::nullopt, "63", "268435456", "128", "66"}}}}) +
        StubRule("suser_sname", {{{"n VARCHAR(128)"}, {{"DOM\\ann"}}}}) + StubOkRest());
    TestHost host(ServerOf("SQL20080", "master"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ScriptDatabase(host, "sales").ok());
    ExpectGolden("explorer_database_SQL20080.sql", Text(host.output));
    ExpectGolden("explorer_database_SQL20080.batches", BatchLog(host.batches));
}

TEST(DatabaseScripts, SchemaModesUnderAHeaderLine) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(StubRule("^select name from master\\.\\.sysdatabases",
                              {{{"name VARCHAR(30)"}, {{"sales"}, {"sales"}}}}) +
                     AseCatalogue(false, true));
    TestHost host(ServerOf("SYB150", "master"), DdlSettings::Schema("t1"));
    host.selection.kind = "DATABASE";
    std::string text;
    for (const char* mode : {"SHOW", "DROP", "CREATE"}) {
        host.selection.mode = mode;
        host.output.clear();
        ASSERT_TRUE(ScriptDatabases(host).ok()) << mode;
        text += std::string("-- ") + mode + "\n";
        for (const std::string& line : host.output)
            text += (line.rfind("--- Created By Velmora On : ", 0) == 0 ? "--- header" : line) + "\n";
    }
    EXPECT_EQ(host.shownNames, (std::vector<std::string>{"sales"}));
    EXPECT_NE(text.find("-- DROP\ndrop database sales\ngo\n-- CREATE\n--- header\nuse master\ngo\n"),
              std::string::npos)
        << text;
    ExpectGolden("schema_database_SYB150.sql", text);
    EXPECT_EQ(DatabaseNamesSql("o'k"), (std::vector<std::string>{"select name from master..sysdatabases",
                                                                 "where name = 'o''k'", "order by 1"}));
}

TEST(DatabaseScripts, SchemaModesOnSqlServer) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(
        StubRule("^select name from master\\.\\.sysdatabases", {{{"name VARCHAR(30)"}, {{"sales"}}}}) +
        StubRule(
            "from sysfiles f left outer join sysfilegroups g",
            {{{"name VARCHAR(128)", "filename VARCHAR(260)", "grp VARCHAR(128)", "size INT", "maxsize INT",
               "growth INT", "status INT"},
              {{"sales", "C:\\data\\sales.mdf", "PRIMARY", "1280", "-1", "10", "1048578"},
               {"sales_log", "C:\\data\\sales_log.ldf", std::nullopt, "64", "268435456", "128", "66"}}}}) +
        StubRule("suser_sname", {{{"n VARCHAR(128)"}, {{"ann"}}}}) +
        StubRule("^select type,number", {{{"type VARCHAR(10)", "number INT"}, {{"D", "1024"}}}}) +
        StubRule("convert\\(nvarchar\\(128\\),v\\.name\\)", {{{"name VARCHAR(60)"}, {{"read only"}}}}) +
        StubOkRest());
    TestHost host(ServerOf("SQL20080", "master"), DdlSettings::Schema("t1"));
    host.selection.kind = "DATABASE";
    std::string text;
    for (const char* mode : {"SHOW", "DROP", "CREATE"}) {
        host.selection.mode = mode;
        host.output.clear();
        ASSERT_TRUE(ScriptDatabases(host).ok()) << mode;
        text += std::string("-- ") + mode + "\n" + Text(host.output);
    }
    EXPECT_EQ(host.shownNames, (std::vector<std::string>{"sales"}));
    ExpectGolden("schema_database_SQL20080.sql", text);
}

// The schema window's For Load, and a database created for load: every statement "for load"; the
// loaded database's owner and segments come with its dump.
TEST(DatabaseScripts, SchemaForLoad) {
    struct Case {
        const char* what;
        const char* loadFlag;
        bool forLoad;
        std::string text;
    };
    const std::string layout =
        "Create Database sales\n\tOn datadev = 100\n\tLog On logdev = 20\n\tfor load\ngo\n"
        "Alter Database sales\n\tOn datadev = 10\n\tfor load\ngo\n";
    // The options last, from master.
    const std::string options =
        "use master\ngo\nexec sp_dboption 'sales','trunc log on chkpt',true\ngo\nuse sales\ngo\n"
        "checkpoint\ngo\n";
    const std::vector<Case> cases = {
        {"For Load checked", "0", true,
         layout +
             "use sales\ngo\nExec sp_changedbowner joe\ngo\nExec sp_addsegment idxseg,sales,datadev\ngo\n" +
             options},
        {"created for load", "1", false, layout + options},
    };
    for (const Case& c : cases) {
        odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
        stub.WriteScript(
            StubRule("^select name from master\\.\\.sysdatabases", {{{"name VARCHAR(30)"}, {{"sales"}}}}) +
            StubRule(
                "from master\\.dbo\\.sysusages u",
                {{{"name VARCHAR(30)", "lstart INT", "kb INT", "dev VARCHAR(30)", "segmap INT", "load INT"},
                  {{"sales", "0", "102400", "datadev", "3", c.loadFlag},
                   {"sales", "51200", "20480", "logdev", "4", c.loadFlag},
                   {"sales", "61440", "10240", "datadev", "3", c.loadFlag}}}}) +
            StubRule("^select type,number", {{{"type VARCHAR(10)", "number INT"}, {{"D", "15"}}}}) +
            StubRule("convert\\(varchar\\(255\\),v\\.name\\)",
                     {{{"name VARCHAR(60)"}, {{"trunc log on chkpt"}}}}) +
            StubRule("^select status,status2", {{{"s INT", "s2 INT"}, {}}}) +
            StubRule("sysalternates", {{{"n VARCHAR(30)"}, {}}}) +
            StubRule("suser_name\\(d\\.suid\\)", {{{"n VARCHAR(30)"}, {{"joe"}}}}) +
            StubRule("syssegments", {{{"s VARCHAR(30)", "d VARCHAR(30)"}, {{"idxseg", "datadev"}}}}) +
            StubOkRest());
        TestHost host(ServerOf("SYB150", "master"), DdlSettings::Schema("t1"));
        host.selection.kind = "DATABASE";
        host.selection.mode = "CREATE";
        host.selection.forLoad = c.forLoad;
        ASSERT_TRUE(ScriptDatabases(host).ok()) << c.what;
        std::string text;
        for (size_t i = 3; i < host.output.size(); ++i) text += host.output[i] + "\n";
        EXPECT_EQ(text, c.text) << c.what;
    }
    // The explorer's script of a database is left as it was: no For Load of its own.
    EXPECT_EQ(AseLayoutLines(kAse150, {Frag("d", 10, 3)}),
              (std::vector<std::string>{"Create Database sales", "\tOn d = 10", "go"}));
}

TEST(DatabaseScripts, HeaderTakesTheProgramsDateFormat) {
    const std::string saved = ShortDateFormat();
    SetShortDateFormat("DD/MM/YYYY");
    EXPECT_EQ(ScriptHeader({2026, 3, 4, 17, 5, 9}), "--- Created By Velmora On : 04/03/2026 17:05:09");
    SetShortDateFormat("MM/DD/YYYY");
    EXPECT_EQ(ScriptHeader({2026, 3, 4, 0, 0, 0}), "--- Created By Velmora On : 03/04/2026");
    SetShortDateFormat(saved);
}

}  // namespace

namespace {

// An option is written in the form of the server the script runs on: sp_dboption up to SQL Server
// 2008 and on ASE, the database's own setting from 2012 on, where sp_dboption is gone.
TEST(DatabaseOptionForms, PerServerVersion) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(DatabaseOptionLines("SQL", "sales", "select into/bulkcopy", true, 20080),
              (Lines{"exec sp_dboption N'sales',N'select into/bulkcopy',true"}));
    EXPECT_EQ(DatabaseOptionLines("SQL", "sales", "select into/bulkcopy", true, 20120),
              (Lines{"alter database sales set RECOVERY BULK_LOGGED"}));
    EXPECT_EQ(DatabaseOptionLines("SQL", "sales", "published", true, 20190),
              (Lines{"exec sp_replicationdboption N'sales','publish','true'"}));
    EXPECT_TRUE(DatabaseOptionLines("SQL", "sales", "no such option", true, 20120).empty());
    EXPECT_EQ(DatabaseOptionLines("SYB", "sales", "select into/bulkcopy", true, 20120),
              (Lines{"exec sp_dboption 'sales','select into/bulkcopy',true"}));
}

// Each option keeps its setting from 2012 on under either name the servers list it by.
TEST(DatabaseOptionForms, BothSpellingsOfAnAutoOptionHaveTheirSetting) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* option;
        bool on;
        const char* set;
    } cases[] = {
        {"autoclose", true, "AUTO_CLOSE ON"},      {"autoclose", false, "AUTO_CLOSE OFF"},
        {"auto close", true, "AUTO_CLOSE ON"},     {"autoshrink", true, "AUTO_SHRINK ON"},
        {"auto shrink", false, "AUTO_SHRINK OFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseOptionLines("SQL", "sales", c.option, c.on, 20190),
                  (Lines{std::string("alter database sales set ") + c.set}))
            << c.option;
    // The agent's and the schema window's script: a setting, not a comment.
    EXPECT_EQ(
        DatabaseOptionsScript("SQL", "sales", "sales", {"autoclose"}, 20120).lines,
        (Lines{"alter database sales set AUTO_CLOSE ON", "go", "use sales", "go", "checkpoint", "go"}));
}

// The options in an order the server takes them: read only, then the access limits, offline last, the
// rest as read before them; on 2008 as sp_dboption, on 2019 as ALTER DATABASE.
TEST(DatabaseScripts, OptionsComeInAnOrderTheServerTakes) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(OptionsInSettableOrder({"dbo use only", "offline", "read only", "select into/bulkcopy",
                                      "single user", "trunc. log on chkpt."}),
              (Lines{"select into/bulkcopy", "trunc. log on chkpt.", "read only", "dbo use only", "single user",
                     "offline"}));
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(
        StubRule("^select name from master\\.\\.sysdatabases", {{{"name VARCHAR(30)"}, {{"sales"}}}}) +
        StubRule("^select type,number", {{{"type VARCHAR(10)", "number INT"}, {{"D", "1024"}}}}) +
        StubRule("convert\\(nvarchar\\(128\\),v\\.name\\)",
                 {{{"name VARCHAR(60)"}, {{"offline"}, {"read only"}, {"single user"}, {"trunc. log on chkpt."}}}}) +
        StubOkRest());
    for (const char* profile : {"SQL20080", "SQL20190"}) {
        TestHost host(ServerOf(profile, "master"), DdlSettings::Schema("t1"));
        host.selection.kind = "DATABASE";
        host.selection.mode = "CREATE";
        ASSERT_TRUE(ScriptDatabases(host).ok()) << profile;
        const std::string text = Text(host.output);
        const bool alter = std::string(profile) == "SQL20190";
        const size_t trunc = text.find(alter ? "set RECOVERY SIMPLE" : "'trunc. log on chkpt.'");
        const size_t readOnly = text.find(alter ? "set READ_ONLY" : "'read only'");
        const size_t single = text.find(alter ? "set SINGLE_USER" : "'single user'");
        const size_t offline = text.find(alter ? "set OFFLINE" : "'offline'");
        ASSERT_NE(trunc, std::string::npos) << text;
        ASSERT_NE(offline, std::string::npos) << text;
        EXPECT_LT(trunc, readOnly) << text;
        EXPECT_LT(readOnly, single) << text;
        EXPECT_LT(single, offline) << text;
    }
}

}  // namespace
