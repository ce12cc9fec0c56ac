// The configuration statements, the requests a listing row becomes, the change statements of the
// dialog and the row comparison: exact texts from a table of cases.
#include "configuration/configsql.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "configuration/configrun.h"
#include "platform/ui/stringgrid.h"

namespace {

using Lines = std::vector<std::string>;

TEST(ConfigSql, EachListingReadsItsOwnRowsInOneBatch) {
    struct Case {
        ConfigPurpose purpose;
        std::string kind;
        int version;
        size_t count;
        std::string first, last;
    };
    const Case cases[] = {
        {ConfigPurpose::Listing, "SYB", 124, 7,
         "select 'Parameter'=convert(varchar(255),b.name),'DefValue'=convert(char(10),c.defvalue),"
         "'Memory_Used'=convert(char(10),c.memory_used),",
         "order by 1"},
        {ConfigPurpose::Listing, "SYB", 125, 6,
         "select 'Parameter'=convert(varchar(255),b.name),'DefValue'=convert(char(10),c.defvalue),"
         "'Memory_Used'=convert(char(10),c.memory_used),",
         "order by 1"},
        {ConfigPurpose::Listing, "SQL", 20000, 10,
         "select 'parameter'=convert(nvarchar(128),dv.name),'minimum'=dv.low,'maximum'=dv.high,",
         "order by 1"},
        {ConfigPurpose::Listing, "SQL", 20050, 8,
         "select 'parameter'=convert(nvarchar(128),name),minimum,maximum,", "order by 1"},
        {ConfigPurpose::Listing, "ORA", 0, 5, "select name Parameter,substr(value,1,90) Value,",
         "order by 1;"},
        {ConfigPurpose::Listing, "REP", 125, 14,
         "select 'ConfigName'=optionname,'DefaultValue'=rv.dv,'ConfigValue'=charvalue,'RunValue'=charvalue,"
         "comment into #xx ",
         "order by 1"},
        {ConfigPurpose::Listing, "REP", 126, 14,
         "select 'ConfigName'=optionname,'DefaultValue'=rv.dv,'ConfigValue'=charvalue,'RunValue'=charvalue,"
         "comments into #xx ",
         "order by 1"},
        {ConfigPurpose::Cache, "SYB", 125, 8,
         "select 'Parameter'=convert(varchar(255),b.name),'DefValue'=convert(char(10),c.defvalue),"
         "'Memory_Used'=convert(char(10),c.memory_used),",
         "order by Parameter asc"},
        {ConfigPurpose::Extract, "SYB", 124, 6,
         "select "
         "'Parameter'=convert(varchar(255),b.name),'Run_Value'=isnull(convert(char(90),c.value2),'0')",
         "order by 1"},
        {ConfigPurpose::Comparison, "SYB", 124, 4,
         "select 'Parameter'=convert(varchar(255),b.name),'DefValue'=convert(varchar(255),c.defvalue),",
         "where b.config = c.config and b.config not in (19,20) order by 1"},
        {ConfigPurpose::Comparison, "SYB", 125, 5,
         "select 'Parameter'=convert(varchar(255),b.name),'DefValue'=convert(varchar(255),c.defvalue),",
         "and c.type is not NULL order by 1"},
        {ConfigPurpose::Comparison, "SQL", 20000, 7,
         "select 'parameter'=convert(nvarchar(128),v.name),'minimum'=v.low,'maximum'=v.high,",
         "order by 1 "},
        {ConfigPurpose::Comparison, "SQL", 20001, 4,
         "select 'parameter'=convert(nvarchar(128),name),minimum,maximum,", "order by 1"},
        // Whole values: no cut at 70 characters.
        {ConfigPurpose::Comparison, "ORA", 92, 5, "select name Parameter,value Value,", "order by 1 ;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + std::to_string(c.version) + " " + std::to_string(int(c.purpose)));
        const ConfigStatements s = ConfigSql(c.purpose, c.kind, c.version);
        ASSERT_EQ(s.error, "");
        ASSERT_EQ(s.lines.size(), c.count);
        EXPECT_EQ(s.lines.front(), c.first);
        EXPECT_EQ(s.lines.back(), c.last);
        // No shared work table in tempdb and nothing to drop first.
        for (const std::string& l : s.lines) {
            EXPECT_EQ(l.find("tempdb"), std::string::npos) << l;
            EXPECT_EQ(l.find("drop"), std::string::npos) << l;
        }
    }
    EXPECT_EQ(ConfigSql(ConfigPurpose::Listing, "SQL", 20000).lines[8],
              "select parameter,minimum,maximum,config_value,run_value,dynamic from #temp_config");
    EXPECT_EQ(ConfigSql(ConfigPurpose::Listing, "SYB", 124).lines[4],
              "update #temp_config set Dynamic='Yes' where status = 393");
}

TEST(ConfigSql, AnUnreadableVersionOrAnUnsafeRssdNameSendsNothing) {
    for (const std::string kind : {"SYB", "SQL", "REP"}) {
        const ConfigStatements s = ConfigSql(ConfigPurpose::Listing, kind, 0);
        EXPECT_TRUE(s.lines.empty());
        EXPECT_EQ(s.error, UnreadableVersionMessage());
    }
    EXPECT_FALSE(ConfigSql(ConfigPurpose::Listing, "ORA", 0).lines.empty());
    EXPECT_NE(ConfigSql(ConfigPurpose::Extract, "SQL", 20050).error, "");
    const ConfigStatements rep = ConfigSql(ConfigPurpose::Comparison, "REP", 126, "rssd1");
    ASSERT_EQ(rep.lines.size(), 19u);
    EXPECT_EQ(rep.lines[3], "from rssd1..rs_config rc, rssd1..rs_tvalues rv ");
    EXPECT_EQ(rep.lines[10], "from rssd1..rs_tvalues rv ");
    for (const std::string bad : {"", "rs;drop", "a b", "x]"})
        EXPECT_TRUE(ConfigSql(ConfigPurpose::Comparison, "REP", 126, bad).lines.empty()) << bad;
}

TEST(ConfigRequest, ARowBecomesTheRequestOfItsKind) {
    RssdLogin rssd;
    rssd.server = "RSSD_DS";
    rssd.login = "rssd_sa";
    rssd.password = "p^w";
    rssd.database = "rssd1";
    struct Case {
        std::string kind;
        int version;
        Lines cells;
        Lines request;
    };
    const Case cases[] = {
        {"SYB",
         125,
         {"max memory ", "  33792", "0", "40000", "40000", "dynamic"},
         {"max memory", "33792", "40000", "dynamic", "40000", "SYB", "SYB1", "Config", "", "", ""}},
        // A character parameter: its default and run value are text.
        {"SYB",
         157,
         {"lock scheme", "allpages", "0", "0", "datarows", "dynamic"},
         {"lock scheme", "allpages", "datarows", "dynamic", "0", "SYB", "SYB1", "Config", "", "", ""}},
        {"SQL",
         20000,
         {"max degree", "0", "32", "4", "4", "Yes"},
         {"max degree", "0", "4", "Yes", "4", "SQL", "SYB1", "Config", "", "", ""}},
        {"SQL",
         20050,
         {"max degree", "0", "32", "4", "4", "Yes", "Yes", "desc"},
         {"max degree", "0", "4", "Yes", "4", "SQL", "SYB1", "Config", "", "", "Yes"}},
        {"ORA",
         102,
         {"processes", "150", "FALSE", "FALSE", "DEFERRED", "x"},
         {"processes", "150", "FALSE", "DEFERRED", "", "ORA", "SYB1", "Config", "", ""}},
        {"REP",
         126,
         {"batch_sz", "256", "512", "1024", "note"},
         {"batch_sz", "256", "512", "unknown", "1024", "REP", "RSSD_DS", "Config", "rssd_sa", "p^w",
          "rssd1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ConfigRowRequest r = ConfigRequestFromRow(c.kind, c.version, c.cells, "SYB1", rssd);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.lines, c.request);
        // Read back by the dialog: the session kinds carry no login.
        const ConfRequest back = ReadConfRequest(r.lines);
        EXPECT_EQ(back.password, c.kind == "REP" ? "p^w" : "");
    }
    // A static parameter is asked too: the dialog changes it in the server parameter file.
    EXPECT_EQ(ConfigRequestFromRow("ORA", 102, {"x", "1", "1", "FALSE", "FALSE"}, "O", rssd).lines,
              (Lines{"x", "1", "FALSE", "FALSE", "", "ORA", "O", "Config", "", ""}));
    const ConfigRowRequest bad =
        ConfigRequestFromRow("SYB", 125, {"p", "1", "0", "abc", "1", "x"}, "S", rssd);
    EXPECT_TRUE(bad.lines.empty());
    EXPECT_EQ(bad.error, "'abc' is not a valid integer value");
    const ConfigRowRequest broken =
        ConfigRequestFromRow("ORA", 102, {"p", "a\nREP", "TRUE", "IMMEDIATE"}, "O", rssd);
    EXPECT_TRUE(broken.lines.empty());
    EXPECT_EQ(broken.error,
              "A value of this row holds a line break; it cannot be handed to the change dialog.");
}

ConfRequest Request(const std::string& kind, const std::string& sessionFlag, const std::string& systemFlag,
                    const std::string& advanced = "") {
    ConfRequest r;
    r.parameter = kind == "ORA" ? "open_cursors" : "max o'memory";
    r.kind = kind;
    r.origin = "Config";
    r.runValue = sessionFlag;
    r.dynamic = systemFlag;
    r.database = advanced;
    return r;
}

TEST(ConfChange, TheStatementsOfEachKindAndTheRefusals) {
    const std::string kUnsafeValue = "The new value must not hold \";\", \"/\" alone or a line break.";
    struct Case {
        ConfRequest request;
        std::string value;
        Lines statements;
        std::string error;
    };
    const Case cases[] = {
        {Request("SYB", "", "Yes"),
         "4096",
         {"use master ", "go", "exec sp_configure 'max o''memory',4096"},
         ""},
        {Request("SQL", "", "Yes", "Yes"),
         " 8 ",
         {"use master ", "go", "declare @shown int",
          "select @shown = convert(int,value_in_use) from sys.configurations where name = 'show advanced "
          "options'",
          "if @shown = 0", "begin", "exec sp_configure 'show advanced options',1",
          "reconfigure with override ", "end", "exec sp_configure 'max o''memory',8",
          "reconfigure with override", "if @shown = 0", "begin",
          "exec sp_configure 'show advanced options',0", "reconfigure with override ", "end"},
         ""},
        {Request("SQL", "", "Yes", "No"),
         "8",
         {"use master ", "go", "exec sp_configure 'max o''memory',8", "reconfigure with override"},
         ""},
        {Request("REP", "", "unknown"), "it's", {"rs_configure 'max o''memory','it''s'"}, ""},
        {Request("ORA", "TRUE", "IMMEDIATE"), "500", {"alter system set open_cursors=500 ;"}, ""},
        {Request("ORA", "FALSE", "DEFERRED"), "500", {"alter system set open_cursors=500 deferred ;"}, ""},
        // Static: the system value goes to the server parameter file, for the next start.
        {Request("ORA", "TRUE", "FALSE"), "500", {"alter system set open_cursors=500 scope=spfile ;"}, ""},
        {Request("ORA", "FALSE", "FALSE"), "500", {"alter system set open_cursors=500 scope=spfile ;"}, ""},
        {Request("ORA", "TRUE", "IMMEDIATE"), "1; drop user x", {}, kUnsafeValue},
        {Request("ORA", "TRUE", "IMMEDIATE"), "1\ngrant dba to x", {}, kUnsafeValue},
        {Request("ORA", "TRUE", "IMMEDIATE"), " / ", {}, kUnsafeValue},
        // ASE takes a character value, as a literal behind a 0; SQL Server takes numbers only.
        {Request("SYB", "", "Yes"),
         " datarows ",
         {"use master ", "go", "exec sp_configure 'max o''memory',0,'datarows'"},
         ""},
        {Request("SYB", "", "Yes"),
         "1; shutdown",
         {"use master ", "go", "exec sp_configure 'max o''memory',0,'1; shutdown'"},
         ""},
        {Request("SYB", "", "Yes"),
         "it's",
         {"use master ", "go", "exec sp_configure 'max o''memory',0,'it''s'"},
         ""},
        {Request("SYB", "", "Yes"),
         "1\ngo\nshutdown",
         {},
         "The new value of max o'memory must not hold a line break."},
        {Request("SQL", "", "Yes"),
         "datarows",
         {},
         "The new value of max o'memory must be a whole number."},
        {Request("SQL", "", "Yes"), "", {}, "you must enter value "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.kind + " " + c.value);
        const ConfChange change = ConfChangeStatements(c.request, c.value);
        EXPECT_EQ(change.statements, c.statements);
        EXPECT_EQ(change.error, c.error);
    }
    EXPECT_EQ(ConfChangeStatements(Request("ORA", "FALSE", "FALSE"), "500").note,
              "The new value of open_cursors is written to the server parameter file: it takes effect when "
              "the instance next starts.");
    EXPECT_EQ(ConfChangeStatements(Request("ORA", "TRUE", "IMMEDIATE"), "500").note, "");
    ConfRequest hidden = Request("ORA", "TRUE", "IMMEDIATE");
    hidden.parameter = "_hidden\" x";
    EXPECT_TRUE(ConfChangeStatements(hidden, "1").statements.empty());
    ConfRequest cache = Request("SYB", "", "");
    cache.origin = "Cache";
    EXPECT_EQ(ConfChangeStatements(cache, "64").statements,
              (Lines{"sp_cacheconfig 'max o''memory' , '64M'"}));
}

TEST(ConfigExtract, EveryModifiedRowIsOneCallWithItsNameQuoted) {
    EXPECT_EQ(ExtractScript({{"max memory", "40000"},
                             {"it's", " 1 "},
                             {"lock scheme", "datarows "},
                             {"ssl name", "o'brien x"}}),
              (Lines{"sp_configure 'max memory',40000", "sp_configure 'it''s',1",
                     "sp_configure 'lock scheme',0,'datarows'", "sp_configure 'ssl name',0,'o''brien x'"}));
    EXPECT_TRUE(ExtractScript({}).empty());
}

// Values compare as the servers hold them, blanks at their ends aside: a path in another letter
// case, or one that differs only past its 70th character, is a difference.
TEST(ConfigDiff, RowsDifferByAnyValueExactlyButForEdgeBlanks) {
    const std::string files = "/u01/oradata/ORCL/control01.ctl, /u02/oradata/ORCL/control02.ctl, /u03/ora";
    const std::vector<Lines> current = {{"a", "1", "x"},
                                        {"b", "2", "dynamic"},
                                        {"c", "3", "y"},
                                        {"d", "4", "z"},
                                        {"audit_file_dest", "/u01/Audit"},
                                        {"control_files", files + "data/c3.ctl"}};
    const std::vector<Lines> target = {{"a ", " 1", "x"},
                                       {"b", "2", "static"},
                                       {"d", "4", "z"},
                                       {"d", "4", "z"},
                                       {"audit_file_dest", "/u01/audit"},
                                       {"control_files", files + "data/c4.ctl"}};
    const RowDifference d = DiffConfigRows(current, target);
    EXPECT_EQ(d.onlyCurrent, (std::vector<Lines>{{"b", "2", "dynamic"},
                                                 {"c", "3", "y"},
                                                 {"audit_file_dest", "/u01/Audit"},
                                                 {"control_files", files + "data/c3.ctl"}}));
    EXPECT_EQ(d.onlyTarget, (std::vector<Lines>{{"b", "2", "static"},
                                                {"audit_file_dest", "/u01/audit"},
                                                {"control_files", files + "data/c4.ctl"}}));
}

// Two versions of one layout: a setting whose range or default is all that differs is no
// difference; one whose value differs is listed on both sides, and a setting one side lacks is listed
// and named, as between two layouts.
TEST(ConfigDiff, OneLayoutIsComparedBySettingOnItsValues) {
    const Lines sql = {"parameter", "minimum", "maximum", "config_value", "run_value"};
    const ConfigTable sql2008{sql,
                              {{"max degree of parallelism", "0", "64", "4", "4"},
                               {"cost threshold for parallelism", "0", "32767", "5", "5"},
                               {"awe enabled", "0", "1", "0", "0"}}};
    const ConfigTable sql2019{sql,
                              {{"max degree of parallelism", "0", "32767", "4", "4"},
                               {"cost threshold for parallelism", "0", "32767", "50", "50"},
                               {"backup compression default", "0", "1", "1", "1"}}};
    ConfigDifference d = DiffConfigTables(sql2008, sql2019);
    EXPECT_EQ(d.rows.onlyCurrent, (std::vector<Lines>{sql2008.rows[1], sql2008.rows[2]}));
    EXPECT_EQ(d.rows.onlyTarget, (std::vector<Lines>{sql2019.rows[1], sql2019.rows[2]}));
    EXPECT_EQ(d.onlyCurrentNames, Lines{"awe enabled"});
    EXPECT_EQ(d.onlyTargetNames, Lines{"backup compression default"});

    // ASE: a default another version ships is no difference either; the type still is.
    const Lines ase = {"Parameter", "DefValue", "Config_Value", "Run_Value", "type"};
    d = DiffConfigTables({ase, {{"number of locks", "5000", "20000", "20000", "dynamic"}}},
                         {ase, {{"number of locks", "10000", "20000", "20000", "dynamic"}}});
    EXPECT_TRUE(d.rows.onlyCurrent.empty() && d.rows.onlyTarget.empty() && d.onlyCurrentNames.empty());
}

// SQL Server 2000's status is a bit map: a dynamic advanced option (3) reads "Yes" too.
TEST(ConfigSql, SqlServer2000ReadsDynamicFromItsStatusBit) {
    const ConfigStatements listing = ConfigSql(ConfigPurpose::Listing, "SQL", 20000);
    ASSERT_TRUE(listing.error.empty());
    EXPECT_NE(std::find(listing.lines.begin(), listing.lines.end(),
                        "update #temp_config set dynamic='Yes' where status & 1 = 1"),
              listing.lines.end())
        << ::testing::PrintToString(listing.lines);
    for (const std::string& line : listing.lines)
        EXPECT_EQ(line.find("status = 1"), std::string::npos) << line;
}

TEST(ConfigGrid, TitlesNumbersAndWidths) {
    StringGrid grid;
    ConfigTable t{{"Parameter", "Run_Value"}, {{"max memory", "0"}, {"a^b", "NULL"}}};
    FillConfigGrid(grid, {t});
    EXPECT_EQ(grid.Rows(0), (Lines{"Sr#", "Parameter", "Run_Value"}));
    EXPECT_EQ(grid.Rows(2), (Lines{"2", "a^b", "NULL"}));
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColWidths(1), 10 * 8 + 5);
    EXPECT_EQ(grid.ColWidths(2), 9 * 8 + 5);
    FillConfigGrid(grid, {});
    EXPECT_EQ(grid.Cells(0, 0), "Sr#");
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(1, 1), "");
}

}  // namespace
