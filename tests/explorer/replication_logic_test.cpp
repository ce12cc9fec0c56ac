// The Replication Server folders' pure parts: the folder table's queries and items, the reading of
// client output into grid rows and pairs, the RCL generators (grid row plus RSSD rows to lines) and
// the object actions' commands.
#include <gtest/gtest.h>

#include <map>

#include "explorer/context.h"
#include "explorer/menus.h"
#include "explorer/repactions.h"
#include "explorer/repfolders.h"
#include "explorer/repgen.h"
#include "schema/rsdefinition.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/passwordtable.h"

namespace {

using Lines = std::vector<std::string>;

RsFolderInput Input(const std::string& folder, const std::string& sub = "") {
    RsFolderInput in;
    in.folder = folder;
    in.rssd = " rssd1 ";
    in.server = "RS1";
    in.subItem = sub;
    in.version = "157";
    return in;
}

// ---------------------------------------------------------------- folder table

TEST(RsFolderTable, ListsTwentyOneFoldersAndTheirPasswordColumns) {
    EXPECT_EQ(RsFolderNames().size(), 21u);
    EXPECT_EQ(RsPasswordColumns("Maintenance Users"), (std::vector<int>{2, 3}));
    EXPECT_EQ(RsPasswordColumns("Routes"), (std::vector<int>{3}));
    EXPECT_EQ(RsPasswordColumns("Users"), (std::vector<int>{2, 3}));
    EXPECT_FALSE(RsFolderHasGenerator("Latency"));
    EXPECT_TRUE(RsFolderHasGenerator("Users"));
    EXPECT_TRUE(PlanRsFolder(Input("Nothing")).sql.empty());
}

TEST(RsFolderTable, QueriesNameTheRssdAndQuoteTheServer) {
    RsFolderInput in = Input("Classes");
    in.server = "RS'1";
    EXPECT_EQ(PlanRsFolder(in).sql,
              (Lines{"select classname,'classtype'=", "case", "when classtype='D' then 'Datatype'",
                     "when classtype='E' then 'Error'", "when classtype='F' then 'Function String'", "end",
                     "from rssd1..rs_classes c, rssd1..rs_sites s", "where c.prsid = s.id ",
                     "and s.name = 'RS''1' ", "order by 1"}));
    in.rssd = "rssd1;drop";
    const RsFolderPlan refused = PlanRsFolder(in);
    EXPECT_TRUE(refused.sql.empty());
    EXPECT_NE(refused.error.find("rssd1;drop"), std::string::npos);
}

TEST(RsFolderTable, ItemsAndRoutesFollowTheFolderAndItsView) {
    struct Case {
        std::string folder, sub;
        std::string item1;
        RsAction action1;
        bool enabled1;
        std::string item2;  // empty: hidden
        RsRoute route;
    };
    const std::vector<Case> cases = {
        {"Articles", "", "Drop", RsAction::Drop, true, "", RsRoute::Odbc},
        {"Configuration", "", "Modify", RsAction::Modify, true, "", RsRoute::RssdClient},
        {"Database Subscriptions", "", "Drop without purge", RsAction::DropWithoutPurge, true,
         "Drop with purge", RsRoute::Odbc},
        {"Exception Log", "", "Detail", RsAction::Detail, true, "Delete", RsRoute::Odbc},
        {"Latency", "", "Drop", RsAction::None, false, "", RsRoute::Odbc},
        {"Latency", "DS1.db1", "Drop", RsAction::None, false, "", RsRoute::DataServer},
        {"ObjectSummary", "", "Drop", RsAction::None, false, "", RsRoute::RepServer},
        {"Queues", "", "View Dump_Queue", RsAction::ViewDump, true, "", RsRoute::Odbc},
        {"Replication Definitions", "", "Drop", RsAction::Drop, true, "ShowDetail", RsRoute::Odbc},
        {"Subscriptions", "", "Drop without purge", RsAction::DropWithoutPurge, true, "Drop with purge",
         RsRoute::Odbc},
    };
    for (const Case& c : cases) {
        const RsFolderPlan p = PlanRsFolder(Input(c.folder, c.sub));
        EXPECT_EQ(p.item1.caption, c.item1) << c.folder;
        EXPECT_EQ(p.item1.action, c.action1) << c.folder;
        EXPECT_EQ(p.item1.enabled, c.enabled1) << c.folder;
        EXPECT_EQ(p.item2.visible ? p.item2.caption : "", c.item2) << c.folder;
        EXPECT_EQ(p.route, c.route) << c.folder;
    }
    EXPECT_EQ(PlanRsFolder(Input("Configuration")).folderCode, "RConfiguration");
}

TEST(RsFolderTable, DetailsTakeTheSelectedRow) {
    RsFolderInput in = Input("Queues", "x");
    in.selected1 = "103";
    in.selected2 = "outbound";
    RsFolderPlan p = PlanRsFolder(in);
    // The dump is the Replication Server's command, whatever row mark is left.
    // A segment at a time, up to its end: the first active one where none is named.
    EXPECT_EQ(p.sql, (Lines{"sysadmin dump_queue,103,0,-1,1,-1,client"}));
    EXPECT_EQ(p.item2.caption, "Next Segment");
    in.segment = "12";
    EXPECT_EQ(PlanRsFolder(in).sql, (Lines{"sysadmin dump_queue,103,0,12,1,-1,client"}));
    in.segment = "12,1,-2";
    EXPECT_TRUE(PlanRsFolder(in).sql.empty());
    in.segment.clear();
    EXPECT_EQ(p.route, RsRoute::RepServerTitled);
    EXPECT_EQ(p.subItem, "103");
    in.selected1 = "103;shutdown";
    EXPECT_TRUE(PlanRsFolder(in).sql.empty());

    in = Input("Replication Definitions", "aa");
    in.selected1 = "rd_titles";
    p = PlanRsFolder(in);
    EXPECT_EQ(p.sql, (Lines{"use rssd1", "go", "rs_helprep rd_titles"}));
    EXPECT_EQ(p.item2.caption, "ShowAll");

    in = Input("Exception Log", "aa");
    in.selected1 = "42";
    p = PlanRsFolder(in);
    EXPECT_EQ(p.sql.back(), "and convert(int,(substring(hdr.sys_trans_id, 5, 8))) = 42");
    EXPECT_EQ(p.subItem, "42");
    EXPECT_EQ(p.item1.caption, "ShowAll");
}

TEST(RsFolderTable, FiltersSplitAtTheFirstDot) {
    std::string x, y;
    SplitRsFilter("SRV1.db1", x, y);
    EXPECT_EQ(x + "|" + y, "SRV1|db1");
    SplitRsFilter("a.b.c", x, y);
    EXPECT_EQ(x + "|" + y, "a|b.c");
    SplitRsFilter("plain", x, y);
    EXPECT_EQ(x + "|" + y, "|plain");

    RsFolderPlan p = PlanRsFolder(Input("Replication Definitions", "DS1.db1"));
    EXPECT_EQ(p.savedItem, "DS1.db1");
    // Another server whose name starts with this one's is not listed with it.
    EXPECT_EQ(p.sql[5], "and s.name = 'RS1'");
    EXPECT_EQ(p.sql[7], "and d.dsname = 'DS1'");
    EXPECT_EQ(p.sql[8], "and d.dbname = 'db1'");

    RsFolderInput in = Input("Exception Log");
    in.savedItem = "SRV1.db1";
    p = PlanRsFolder(in);
    EXPECT_EQ(p.sql[6], "and hdr.error_site = 'SRV1'");
    EXPECT_EQ(p.sql[7], "and hdr.error_db   = 'db1'");
}

TEST(RsFolderTable, MendedListQueries) {
    // Objects replicated with owner_on are listed once.
    RsFolderPlan p = PlanRsFolder(Input("Replicated Objects", "DS1.pubs2"));
    EXPECT_EQ(p.sql[6], "where (sysstat & -32768) = -32768 and (sysstat2 & 4096) = 0");
    EXPECT_EQ(p.sql[1], "from pubs2..sysobjects");
    EXPECT_EQ(p.lookupServer, "DS1");
    EXPECT_TRUE(PlanRsFolder(Input("Latency", "DS1.x..y")).sql.empty());
    // An empty partition counts as free.
    p = PlanRsFolder(Input("Stable Devices"));
    EXPECT_EQ(p.sql[0],
              "select d.name,d.logical_name,'sizeMB'=d.num_segs,'freeMB'=d.num_segs-count(s.partition_id)");
    RsFolderInput old = Input("Stable Devices");
    old.version = "126";
    EXPECT_EQ(PlanRsFolder(old).sql[1], "from rssd1..rs_diskpartitions where status=1");
    // Configuration's comment column by version text.
    RsFolderInput v = Input("Configuration");
    v.version = "12";
    EXPECT_NE(PlanRsFolder(v).sql[0].find(",comment into #xx "), std::string::npos);
    v.version = "126";
    EXPECT_NE(PlanRsFolder(v).sql[0].find(",comments into #xx "), std::string::npos);
}

// ---------------------------------------------------------------- output into the grid

TEST(RsGridRows, ClientLinesLoseFramesSeparatorsAndTheirOwnCountLines) {
    const auto rows = RsClientRows({"^ dsname ^ dbname ^", "^--------^--------^", "^SRV1  ^db1   ^",
                                    "^trigger^3 rows affected by it^", "", "(2 rows affected)"});
    EXPECT_EQ(rows, (std::vector<Lines>{
                        {"dsname", "dbname"}, {"SRV1", "db1"}, {"trigger", "3 rows affected by it"}}));
}

// A queue dump's command holding "^" stays one cell: only the columns the headings name are split.
TEST(RsGridRows, UnderHeadingsTheLastColumnKeepsItsSeparators) {
    const std::vector<std::string> lines = {"^ q ^ n ^ command ^", "^---^---^---------^",
                                            "^101^1^insert t values ('x^y', 2)^", "^101^2^commit^"};
    EXPECT_EQ(RsClientRows(lines, true), (std::vector<Lines>{{"q", "n", "command"},
                                                             {"101", "1", "insert t values ('x^y', 2)"},
                                                             {"101", "2", "commit"}}));
    EXPECT_EQ(RsClientRows(lines)[1].size(), 4u);
}

TEST(RsGridRows, ObjectSummaryNamesTheAnswers) {
    const auto rows = RsClientRows({"^SRV1^rssd1^", "^/opt/rs/log^", "^Dec 14^",
                                    "^Replication Server/15.7^", "^4711^", "^1571^", "^more^"});
    const RsGridRows g = RsGridFill(rows, PlanRsFolder(Input("ObjectSummary")), "ObjectSummary");
    ASSERT_EQ(g.rows.size(), 8u);
    EXPECT_EQ(g.rows[1], (Lines{"rssd_name", "SRV1.rssd1"}));
    EXPECT_EQ(g.rows[6], (Lines{"site_version", "1571"}));
    EXPECT_EQ(g.rows[7], (Lines{"site_version", "more"}));
}

TEST(RsGridRows, PairsComeOncePerServerAndDatabase) {
    const std::vector<Lines> rows = {{"subname", "username", "repdef", "table", "RDS", "RDB"},
                                     {"s1", "u", "r", "t", "DS1", "db1"},
                                     {"s2", "u", "r", "t", "ds1", "DB1"},
                                     {"s3", "u", "r", "t", "NULL", "NULL"},
                                     {"short"},
                                     {"s4", "u", "rs_lastcommit", "t", "DS2", "db2"}};
    const RsGridRows g = RsGridFill(rows, PlanRsFolder(Input("Subscriptions")), "Subscriptions");
    EXPECT_EQ(g.pairs, (Lines{"DS1.db1"}));
    EXPECT_EQ(g.rows.size(), rows.size());
    // A data-server detail answered with error text instead of rows.
    const RsGridRows failed =
        RsGridFill({{"name", "type", ""}, {"Login failed."}},
                   PlanRsFolder(Input("Replicated Objects", "DS1.db1")), "Replicated Objects");
    EXPECT_TRUE(failed.unableToConnect);
}

// ---------------------------------------------------------------- generators

// A canned row written as the client printed it ("^a^NULL^"): its cells, "NULL" the driver's NULL.
std::vector<std::optional<std::string>> CannedRow(std::string line) {
    if (!line.empty() && line[0] == '^') line = line.size() >= 2 ? line.substr(1, line.size() - 2) : "";
    std::vector<std::optional<std::string>> cells;
    for (size_t start = 0;;) {
        const size_t sep = line.find('^', start);
        const std::string cell = line.substr(start, sep == std::string::npos ? sep : sep - start);
        cells.push_back(Trim(cell) == "NULL" ? std::nullopt : std::optional<std::string>(cell));
        if (sep == std::string::npos) return cells;
        start = sep + 1;
    }
}

class CannedQueries : public RsQueries {
  public:
    std::vector<std::vector<std::string>> answers;  // raw client lines per run; "FAIL" fails the run
    std::vector<Lines> scripts;
    std::optional<std::vector<RsResultLine>> Run(const Lines& script, size_t minCells) override {
        scripts.push_back(script);
        const Lines lines = scripts.size() <= answers.size() ? answers[scripts.size() - 1] : Lines{};
        std::vector<RsResultLine> out;
        for (const std::string& l : lines) {
            if (l == "FAIL") return std::nullopt;
            out.push_back(RsLineOf(CannedRow(l)));
            if (out.back().cells.size() < minCells) return std::nullopt;
        }
        return out;
    }
};

struct GenCase {
    std::string name;
    std::string folder;
    std::vector<std::optional<std::string>> row;  // column 0 first; none the driver's NULL
    std::vector<Lines> answers;
    Lines expected;
    bool failed = false;
};

RsScript Generate(const GenCase& c, CannedQueries& q) {
    RsGenInput in;
    in.rssd = "rssd1";
    in.server = "RS1";
    const RsResultLine kept = RsLineOf(c.row);
    in.row = kept.cells;
    in.nulls = kept.nulls;
    in.gridCols = static_cast<int>(c.row.size());
    if (c.folder == "Queues") in.allRows = {Lines(21, "h"), kept.cells};
    RsScript out;
    q.answers = c.answers;
    FindRsGenerator(c.folder)(in, q, out);
    return out;
}

// A maintenance user's password from the RSSD is hidden whole in the script as shown and logged.
TEST(RsGenerators, MaintenanceUserPasswordIsMaskedWhole) {
    ExpectEveryPasswordMaskedWhole("maintenance user", [](const std::string& pw) {
        CannedQueries q;
        std::string text;
        for (const std::string& l : Generate({"", "Maintenance Users", {"1", "maint", pw}, {}, {}}, q).lines)
            text += (text.empty() ? "" : "\n") + l;
        return text;
    });
}

// A password of a user, a connection's maintenance user or a route is one value of its command: a
// password of two words or with quotes is delimited, so the command and the log's mask read it whole;
// one holding a line break is commented out, saying why.
TEST(RsGenerators, PasswordsAreOneDelimitedValue) {
    const auto text = [](const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& l : lines) all += (all.empty() ? "" : "\n") + l;
        return all;
    };
    const auto generated = [&](const std::string& folder, const std::string& pw) {
        CannedQueries q;
        if (folder == "Users") return Generate({"", "Users", {"1", "ru", pw}, {{}}, {}}, q).lines;
        if (folder == "Routes")
            return Generate({"", "Routes", {"1", "RS2"}, {{"^RS2^RS2^ru^" + pw + "^"}}, {}}, q).lines;
        return Generate({"",
                         "Connections",
                         {"1", "DS1", "db1", "fc", "ec", "Active"},
                         {{}, {"^1^1^maint^" + pw + "^DS1^db1^"}},
                         {}},
                        q)
            .lines;
    };
    for (const std::string folder : {"Users", "Routes", "Connections"}) {
        ExpectEveryPasswordMaskedWhole(folder, [&](const std::string& pw) {
            const std::vector<std::string> lines = generated(folder, pw);
            const std::string all = text(lines);
            return all.find("-- the password holds a line break") != std::string::npos ? std::string()
                                                                                       : all;
        });
    }
    EXPECT_EQ(generated("Users", "night shift")[1], "set password \"night shift\"");
    EXPECT_EQ(generated("Users", "Ab\"c")[1], "set password \"Ab\"\"c\"");
    EXPECT_EQ(generated("Users", "1Buiopr89")[1], "set password 1Buiopr89");
    // A bare null is the command's keyword: a password of that text is quoted.
    EXPECT_EQ(generated("Users", "null")[1], "set password \"null\"");
    EXPECT_EQ(generated("Connections", "Null")[4], "set password to \"Null\"");
    EXPECT_EQ(generated("Routes", "night shift").back(), "set password to \"night shift\"");
    EXPECT_EQ(generated("Connections", "night shift")[4], "set password to \"night shift\"");
    const std::vector<std::string> broken = generated("Routes", "x\ngo\nshutdown");
    EXPECT_EQ(broken, (Lines{"-- create route to RS2", "-- set username to ru", "-- set password to ",
                             "-- the password holds a line break, which the client would read as a line of "
                             "its own: set it by hand"}));
}

// Extract writes a name from the RSSD that holds a "go" line (which would end isql's batch and run
// the rest on its own) nowhere as a line of its own: that row's statements are commented out, saying
// why.
TEST(RsGenerators, ANameHoldingABatchEndIsLeftOutSaid) {
    const std::string name = "ru\ngo\nshutdown\ngo\n--";
    const struct {
        std::string folder;
        std::vector<std::optional<std::string>> row;
        std::vector<Lines> answers;
    } cases[] = {
        {"Users", {"1", name, "pw"}, {{}}},
        {"Routes", {"1", name}, {{"^" + name + "^RS2^ru^pw^"}}},
    };
    for (const auto& c : cases) {
        CannedQueries q;
        const Lines lines = Generate({"", c.folder, c.row, c.answers, {}}, q).lines;
        ASSERT_FALSE(lines.empty()) << c.folder;
        for (const std::string& l : lines) {
            EXPECT_EQ(l.rfind("-- ", 0), 0u) << c.folder << ": " << l;
            EXPECT_EQ(l.find('\n'), std::string::npos) << c.folder << ": " << l;
        }
        EXPECT_EQ(lines.back().rfind("-- left out: ", 0), 0u) << c.folder;
    }
    // The plain name as a control.
    CannedQueries q;
    EXPECT_EQ(Generate({"", "Users", {"1", "ru", "pw"}, {{}}, {}}, q).lines[0], "create user ru");
}

TEST(RsGenerators, WriteTheRclOfEachFolder) {
    const std::vector<GenCase> cases = {
        {"article with two clauses and a date bound",
         "Articles",
         {"1", "art1", "pub1", "DS1", "pdb", "rd1"},
         {{"^art1^pub1^DS1^pdb^rd1^price^money^8^>=^<^10^20^1^",
           "^art1^pub1^DS1^pdb^rd1^title^varchar^80^=^NULL^a'b^NULL^1^",
           "^art1^pub1^DS1^pdb^rd1^pubdate^datetime^8^>^NULL^Jan 1 2020^NULL^2^",
           "^art1^pub1^DS1^pdb^rd1^qty^int^4^>^NULL^NULL^NULL^2^"}},
         {"create article art1", "for pub1", "with primary at DS1.pdb", "with replication definition rd1",
          "where price >= 10", "and price < 20", "and title = 'a''b'", "or where pubdate > 'Jan 1 2020'",
          "-- qty > ?: the bound is not stored as text and cannot be written"}},
        {"article without condition",
         "Articles",
         {"1", "a", "p", "DS1", "db"},
         {{"^a^p^DS1^db^rd^NULL^NULL^NULL^NULL^NULL^NULL^NULL^NULL^"}},
         {"create article a", "for p", "with primary at DS1.db", "with replication definition rd"}},
        {"error class", "Classes", {"1", "ec1", "Error"}, {}, {"create error class ec1"}},
        {"datatype class", "Classes", {"1", "dt", "Datatype"}, {}, {}},
        {"connection",
         "Connections",
         {"1", "DS1", "db1", "rs_sqlserver_function_class", "rs_error", "Active"},
         {{"^batch^on^", "^dsi_num_threads^5^", "^x^it's^"}, {"^1^1^maint^secret^DS1^db1^"}},
         {"create connection to DS1.db1", "set error class to rs_error",
          "set function string class to rs_sqlserver_function_class", "set username to maint",
          "set password to secret", "set batch to 'on'", "set dsi_num_threads to '5'", "set x to 'it''s'",
          "with log transfer on"}},
        {"warm standby connection with its DSI suspended and an unreadable password",
         "Connections",
         {"1", "DS2", "db1", "fc", "ec", "Standby"},
         {{}, {"^0^2^m2^NULL^LDS^ldb^"}},
         {"create connection to DS2.db1", "set error class to ec", "set function string class to fc",
          "-- set username to m2", "-- set password to NULL",
          "-- the password is kept encrypted in the RSSD and cannot be read", "with dsi_suspended",
          "as standby for LDS.ldb"}},
        {"active warm standby connection with log transfer",
         "Connections",
         {"1", "DS1", "db1", "fc", "ec", "Active"},
         {{}, {"^2^2^m1^pw^LDS^ldb^"}},
         {"create connection to DS1.db1", "set error class to ec", "set function string class to fc",
          "set username to m1", "set password to pw", "with log transfer on, dsi_suspended",
          "as active for LDS.ldb"}},
        {"connection whose option query fails",
         "Connections",
         {"1", "DS1", "db1", "fc", "ec", "Standby"},
         {{"FAIL"}},
         {"create connection to DS1.db1", "set error class to ec", "set function string class to fc"},
         true},
        {"database repdef with subsets keeps its settings",
         "Database Replication Definitions",
         {"1", "drd", "DS1"},
         {{"^drd^DS1^db1^t1^0^2^0^2^1^T^", "^drd^DS1^db1^t2^0^2^0^2^1^T^"}},
         {"create database replication definition drd", "with primary at DS1.db1", "replicate DDL",
          "not replicate functions ", "not replicate system procedures ", "replicate tables in (t1,t2)"}},
        // Each subset in the list of its kind: functions are no tables.
        {"database repdef with subsets of several kinds",
         "Database Replication Definitions",
         {"1", "drd", "DS1"},
         {{"^drd^DS1^db1^f1^0^1^1^2^1^F^", "^drd^DS1^db1^t1^0^1^1^2^1^T^", "^drd^DS1^db1^x1^0^1^1^2^1^X^",
           "^drd^DS1^db1^f2^0^1^1^2^1^F^"}},
         {"create database replication definition drd", "with primary at DS1.db1", "replicate DDL",
          "replicate functions in (f1,f2)", "replicate transactions in (x1)",
          "not replicate system procedures ", "replicate tables in (t1)"}},
        {"database repdef without subsets",
         "Database Replication Definitions",
         {"1", "drd", "DS1"},
         {{"^drd^DS1^db1^zzzz^256^2^2^2^2^^"}},
         {"create database replication definition drd", "with primary at DS1.db1",
          "not replicate functions ", "not replicate transactions ", "not replicate system procedures ",
          "not replicate tables "}},
        {"database subscription",
         "Database Subscriptions",
         {"1", "dsub", "RDS1", "rdb"},
         {{"^dsub^RDS1^rdb^RRS^drd^PDS^pdb^Yes^Bulk Create^"}},
         {"create subscription dsub", "for database replication definition drd", "with primary at PDS.pdb",
          "with replicate at RDS1.rdb", "without materialization", "subscribe to truncate table "}},
        {"exception log keeps users_audit",
         "Exception Log",
         {"1", "42", "a", "b", "c"},
         {{"^begin transaction^", "^insert users_audit values (1)^", "^exec dbo.rs_update_lastcommit 1^",
           "^  Commit tran^", "^Rollback^", "^update t set c = 'error: x'^", "^xx: note^"}},
         {"insert users_audit values (1)", "update t set c = 'error: x'"}},
        {"function string in order, equal pieces kept",
         "Function Strings",
         {"1", "rs_insert", "cls"},
         {{"^rs_insert^cls^1^insert t values (?a!new?)^", "^rs_insert^cls^2^select 1^",
           "^rs_insert^cls^3^select 1^"}},
         {"create function string rs_insert", "for cls", "output language", "'insert t values (?a!new?)",
          "select 1", "select 1", "'"}},
        // A stored "go" line of the template would end isql's batch inside the literal.
        {"function string whose template holds a go line",
         "Function Strings",
         {"1", "rs_insert", "cls"},
         {{"^rs_insert^cls^1^insert t values (?a!new?)^", "^rs_insert^cls^2^go^", "^rs_insert^cls^3^go^"}},
         {"-- create function string rs_insert", "-- for cls", "-- output language",
          "-- 'insert t values (?a!new?)", "-- go", "-- go", "-- '",
          "-- left out: stored line 5 (\"go\") is one isql reads as a command of its own, which would end "
          "the batch and run the rest apart"}},
        {"function repdef without parameters",
         "Function Replication Definitions",
         {"1", "frd", "", "", "", "DS1", "db1"},
         {{}},
         {"-- function replication definition frd: its parameters were not read from the RSSD"}},
        {"function repdef",
         "Function Replication Definitions",
         {"1", "frd", "", "", "", "DS1", "db1"},
         {{"^DS1^db1^frd^dbo^p1^dbo^p2^a ^0^varchar^30^0^128^0^0^0^1^a^",
           "^DS1^db1^frd^dbo^p1^dbo^p2^b^0^int^4^0^128^0^0^0^0^b^"}},
         {"create function replication definition frd", "with primary at DS1.db1", "deliver as 'p2'",
          "( @a  varchar(30)", ",@b int", ")", "searchable parameters (@a)",
          "send standby all parameters"}},
        {"logical connection",
         "Logical Connections",
         {"1", " LDS ", "ldb "},
         {},
         {"create logical connection to LDS.ldb"}},
        {"maintenance user",
         "Maintenance Users",
         {"1", "maint", "pw'1"},
         {},
         {"sp_addlogin 'maint','pw''1'"}},
        {"maintenance user with unreadable password",
         "Maintenance Users",
         {"1", "maint", std::nullopt},
         {},
         {"-- sp_addlogin 'maint','NULL'",
          "-- the password is kept encrypted in the RSSD and cannot be read"}},
        {"maintenance user whose password is the text NULL",
         "Maintenance Users",
         {"1", "maint", "NULL"},
         {},
         {"sp_addlogin 'maint','NULL'"}},
        {"publication",
         "Publications",
         {"1", "pub", "DS1", "db1"},
         {},
         {"create publication pub", "with primary at DS1.db1"}},
        {"indirect route",
         "Routes",
         {"1", "RS2"},
         {{"^RS2^RS3^NULL^NULL^", "^RS2^RS2^ru^NULL^"}},
         {"create route to RS2", "set next site to RS3", "-- create route to RS2", "-- set username to ru",
          "-- set password to NULL", "-- the password is kept encrypted in the RSSD and cannot be read"}},
        {"subscription with rules",
         "Subscriptions",
         {"1", "sub1", "", "", "", "RDS", "rdb"},
         {{"^sub1^rd^t^t^RDS^rdb^2^title^varchar^80^>=^<^a^m^1^Yes^",
           "^sub1^rd^t^t^RDS^rdb^2^price^money^8^>^NULL^5^NULL^1^Yes^"}},
         {"define subscription sub1", "for rd", "with replicate at RDS.rdb", "where title >= 'a'",
          "and title < 'm'", "and price > 5", "subscribe to truncate table"}},
        {"stable device",
         "Stable Devices",
         {"1", "/dev/p1", "p1", "100"},
         {},
         {"add partition p1 on '/dev/p1'", "with size 100"}},
        {"user with two permissions",
         "Users",
         {"1", "ru", "pw"},
         {{"^sa^", "^create object^"}},
         {"create user ru", "set password pw", "go", "grant sa to ru", "go", "grant create object to ru",
          "go"}},
        {"user with unreadable password",
         "Users",
         {"1", "ru", std::nullopt},
         {{}},
         {"-- create user ru", "-- set password NULL",
          "-- the password is kept encrypted in the RSSD and cannot be read", "go"}},
        {"user whose password is the text NULL",
         "Users",
         {"1", "ru", "NULL"},
         {{}},
         {"create user ru", "set password \"NULL\"", "go"}},
        {"a short result line fails the run",
         "Subscriptions",
         {"1", "s", "", "", "", "R", "d"},
         {{"^Msg 208^"}},
         {},
         true},
    };
    for (const GenCase& c : cases) {
        CannedQueries q;
        const RsScript out = Generate(c, q);
        EXPECT_EQ(out.lines, c.expected) << c.name;
        EXPECT_EQ(out.failed, c.failed) << c.name;
    }
}

TEST(RsGenerators, TableReplicationDefinitions) {
    const std::vector<GenCase> cases = {
        {"same tables",
         "Replication Definitions",
         {"1", "rd1", "", "", "", "DS1", "db1"},
         {{"^DS1^db1^rd1^dbo^titles^dbo^titles^title_id ^1^varchar^6^4^128^256^8^0^1^title_id^0^",
           "^DS1^db1^rd1^dbo^titles^dbo^titles^notes^0^text^16^4^128^256^0^0^0^notes^16^",
           "^DS1^db1^rd1^dbo^titles^dbo^titles^id^1^identity^4^4^128^256^0^0^NULL^id^0^"}},
         {"create replication definition rd1", "with primary at DS1.db1",
          "with all tables named dbo.'titles'", "( title_id varchar(6)", ",notes text null ",
          ",id identity", ")", "primary key (title_id,id)", "searchable columns (title_id,id)",
          "send standby replication definition columns", "replicate minimal columns",
          "replicate_if_changed (title_id)"}},
        {"two tables",
         "Replication Definitions",
         {"1", "rd2", "", "", "", "DS1", "db1"},
         {{"^DS1^db1^rd2^^t1^^t2^a^0^int^4^0^0^0^0^0^0^a^0^",
           "^DS1^db1^rd2^^t1^^t2^b ^0^int^4^0^0^0^0^0^0^bb^0^"}},
         {"create replication definition rd2", "with primary at DS1.db1", "with primary table named 't1'",
          "with replicate table named 't2'", "( a", ",b as bb", ")"}},
        {"one table, columns delivered under other names",
         "Replication Definitions",
         {"1", "rd4", "", "", "", "DS1", "db1"},
         {{"^DS1^db1^rd4^dbo^cust^dbo^cust^id^1^int^4^0^0^0^0^0^1^cust_id^0^",
           "^DS1^db1^rd4^dbo^cust^dbo^cust^name^0^varchar^30^0^0^0^0^0^0^cust_name^0^",
           "^DS1^db1^rd4^dbo^cust^dbo^cust^city^0^varchar^20^0^0^0^0^0^0^city^0^"}},
         {"create replication definition rd4", "with primary at DS1.db1",
          "with all tables named dbo.'cust'", "( id as cust_id int", ",name as cust_name varchar(30)",
          ",city varchar(20)", ")", "primary key (id)", "searchable columns (id)"}},
        {"not found",
         "Replication Definitions",
         {"1", "rd3", "", "", "", "DS1", "db1"},
         {{}},
         {"-- replication definition rd3 was not found in the RSSD"}},
    };
    for (const GenCase& c : cases) {
        CannedQueries q;
        EXPECT_EQ(Generate(c, q).lines, c.expected) << c.name;
    }
}

// Every name Extract writes into a command goes in double quotes ('"' doubled) where it is no plain
// identifier or is a word of the commands or of the data server; a plain name, however long, stays
// bare and whole.
TEST(RsGenerators, NamesAreDelimitedInEveryFolder) {
    const std::string quote = "o\"neil", blank = "night shift", keyword = "route", reserved = "order";
    const std::string q = "\"o\"\"neil\"", b = "\"night shift\"", k = "\"route\"", r = "\"order\"";
    const std::string longPlain = hostile::kTable255, longBlank = "a " + std::string(253, 'b');
    const std::vector<GenCase> cases = {
        {"user",
         "Users",
         {"1", quote, "pw"},
         {{"^sa^"}},
         {"create user " + q, "set password pw", "go", "grant sa to " + q, "go"}},
        {"user of 255 characters",
         "Users",
         {"1", longPlain, "pw"},
         {{}},
         {"create user " + longPlain, "set password pw", "go"}},
        {"route",
         "Routes",
         {"1", blank},
         {{"^" + blank + "^" + keyword + "^" + reserved + "^pw^"}},
         {"create route to " + b, "set next site to " + k, "set username to " + r, "set password to pw"}},
        {"connection",
         "Connections",
         {"1", keyword, blank, quote, reserved, "Active"},
         {{"^dsi_serialization_method^wait_for_commit^"},
          {"^1^1^" + longPlain + "^pw^" + keyword + "^" + blank + "^"}},
         {"create connection to " + k + "." + b, "set error class to " + r,
          "set function string class to " + q, "set username to " + longPlain, "set password to pw",
          "set dsi_serialization_method to 'wait_for_commit'", "with log transfer on"}},
        {"connection of a logical one",
         "Connections",
         {"1", "DS1", "db1", "fc", "ec", "Standby"},
         {{}, {"^1^2^maint^pw^" + blank + "^" + reserved + "^"}},
         {"create connection to DS1.db1", "set error class to ec", "set function string class to fc",
          "set username to maint", "set password to pw", "with log transfer on, dsi_suspended",
          "as standby for " + b + "." + r}},
        {"logical connection",
         "Logical Connections",
         {"1", reserved, blank},
         {},
         {"create logical connection to " + r + "." + b}},
        {"publication",
         "Publications",
         {"1", longBlank, "DS1", keyword},
         {},
         {"create publication \"" + longBlank + "\"", "with primary at DS1." + k}},
        {"article",
         "Articles",
         {"1", "art 1", "", "DS1", "db1"},
         {{"^art 1^" + quote + "^DS1^db1^" + keyword + "^" + reserved + "^varchar^10^=^NULL^x^NULL^1^"}},
         {"create article \"art 1\"", "for " + q, "with primary at DS1.db1",
          "with replication definition " + k, "where " + r + " = 'x'"}},
        {"subscription",
         "Subscriptions",
         {"1", "sub 1", "", "", "", "RDS", quote},
         {{"^sub 1^" + reserved + "^t^t^RDS^" + quote + "^0^" + keyword + "^int^4^>^NULL^5^NULL^1^No^"}},
         {"create subscription \"sub 1\"", "for " + r, "with replicate at RDS." + q,
          "where " + k + " > 5"}},
        {"database subscription",
         "Database Subscriptions",
         {"1", blank, "RDS1", reserved},
         {{"^" + blank + "^RDS1^" + reserved + "^RRS^" + keyword + "^PDS^pdb^No^Bulk^"}},
         {"create subscription " + b, "for database replication definition " + k, "with primary at PDS.pdb",
          "with replicate at RDS1." + r}},
        {"database replication definition",
         "Database Replication Definitions",
         {"1", quote, "DS1"},
         {{"^" + quote + "^DS1^db1^" + reserved + "^256^2^2^2^1^T^"}},
         {"create database replication definition " + q, "with primary at DS1.db1",
          "not replicate functions ", "not replicate transactions ", "not replicate system procedures ",
          "replicate tables in (" + r + ")"}},
        {"replication definition",
         "Replication Definitions",
         {"1", blank, "", "", "", "DS1", "db1"},
         {{"^DS1^db1^" + blank + "^" + keyword + "^titles^" + keyword + "^titles^" + quote +
           "^1^int^4^0^0^0^0^0^1^" + reserved + "^0^"}},
         {"create replication definition " + b, "with primary at DS1.db1",
          "with all tables named " + k + ".'titles'", "( " + q + " as " + r + " int", ")",
          "primary key (" + q + ")", "searchable columns (" + q + ")"}},
        {"replication definition of two tables",
         "Replication Definitions",
         {"1", "rd2", "", "", "", "DS1", "db1"},
         {{"^DS1^db1^rd2^" + blank + "^t1^" + reserved + "^t2^" + keyword + "^0^int^4^0^0^0^0^0^0^" +
           quote + "^0^"}},
         {"create replication definition rd2", "with primary at DS1.db1",
          "with primary table named " + b + ".'t1'", "with replicate table named " + r + ".'t2'",
          "( " + k + " as " + q, ")"}},
        {"function replication definition",
         "Function Replication Definitions",
         {"1", blank, "", "", "", "DS1", reserved},
         {{"^DS1^" + reserved + "^" + blank + "^dbo^p1^dbo^p1^a^0^int^4^0^0^0^0^0^0^a^"}},
         {"create function replication definition " + b, "with primary at DS1." + r, "( @a int", ")"}},
        {"error class", "Classes", {"1", blank, "Error"}, {}, {"create error class " + b}},
        {"function string class",
         "Classes",
         {"1", keyword, "Function String"},
         {},
         {"create function string class " + k}},
        {"function string",
         "Function Strings",
         {"1", "rs_insert", blank},
         {{"^rd 1.rs_update;" + keyword + "^" + blank + "^1^insert t values (?a!new?)^"}},
         {"create function string \"rd 1\".rs_update;" + k, "for " + b, "output language",
          "'insert t values (?a!new?)", "'"}},
        {"stable device",
         "Stable Devices",
         {"1", "/dev/p 1", keyword, "100"},
         {},
         {"add partition " + k + " on '/dev/p 1'", "with size 100"}},
    };
    for (const GenCase& c : cases) {
        CannedQueries queries;
        const RsScript out = Generate(c, queries);
        EXPECT_EQ(out.lines, c.expected) << c.name;
        EXPECT_FALSE(out.failed) << c.name;
    }
}

// The shared name writer on its own: plain names bare, whatever their length; every other name in
// double quotes with its quotes doubled, never cut.
TEST(RsNames, DelimitedOnlyWhereTheGrammarNeedsIt) {
    const std::string longBlank = "a " + std::string(253, 'b');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"RS2", "RS2"},
        {"sales_db", "sales_db"},
        {hostile::kTable255, hostile::kTable255},
        {"", ""},
        {"o\"neil", "\"o\"\"neil\""},
        {"\"", "\"\"\"\""},
        {"night shift", "\"night shift\""},
        {"route", "\"route\""},
        {"Subscription", "\"Subscription\""},
        {"order", "\"order\""},
        {"1st", "\"1st\""},
        {"a.b", "\"a.b\""},
        {longBlank, "\"" + longBlank + "\""},
    };
    for (const auto& [name, written] : cases) EXPECT_EQ(RsName(name), written) << name;
    EXPECT_EQ(RsAt("DS 1", "db1"), "\"DS 1\".db1");
    EXPECT_EQ(RsFunctionStringName("rs_insert"), "rs_insert");
    EXPECT_EQ(RsFunctionStringName("rd.rs_update;upd 2"), "rd.rs_update;\"upd 2\"");
    EXPECT_EQ(RsFunctionStringName("o\"rd.user"), "\"o\"\"rd\".\"user\"");
    EXPECT_EQ(RsTableNamedClause("primary table", " o\"wner ", "t'1"),
              "with primary table named \"o\"\"wner\".'t''1'");
}

// Stored lines that isql reads as commands of their own ("go" ends the batch) leave their unit out,
// commented and named: a queue's transaction (the others stay) and a logged transaction.
TEST(RsGenerators, StoredLinesReadAsCommandsLeaveTheirUnitOut) {
    RsGenInput in;
    auto row = [](const std::string& text) {
        Lines r(21, "");
        r[19] = text;
        return r;
    };
    in.allRows = {Lines(21, "h"),
                  row("begin transaction"),
                  row("insert t values (1)"),
                  row("commit tran"),
                  row("begin transaction"),
                  row("sqlddl 'create procedure p as"),
                  row("select 1"),
                  row("go"),
                  row("drop database prod'"),
                  row("commit tran"),
                  row("begin transaction"),
                  row("update t set a = 2"),
                  row("  reset"),
                  row("commit tran"),
                  row("begin transaction"),
                  row("exec users_proc 1"),
                  row("commit tran")};
    CannedQueries q;
    RsScript out;
    FindRsGenerator("Queues")(in, q, out);
    EXPECT_EQ(out.lines,
              (Lines{"insert t values (1)", "-- create procedure p as", "-- select 1", "-- go",
                     "-- drop database prod'",
                     "-- left out: stored line 3 (\"go\") is one isql reads as a command of its own, which "
                     "would end the batch and run the rest apart",
                     "-- update t set a = 2", "--   reset",
                     "-- left out: stored line 2 (\"reset\") is one isql reads as a command of its own, "
                     "which would end the batch and run the rest apart",
                     "exec users_proc 1"}));

    for (const std::string& command : {"go", "GO 2", "!! rm -rf /tmp/x", "quit"}) {
        CannedQueries log;
        const RsScript logged = Generate({"",
                                          "Exception Log",
                                          {"1", "42", "a", "b", "c"},
                                          {{"^begin transaction^", "^insert t values (1)^",
                                            "^" + command + "^", "^shutdown^", "^commit tran^"}},
                                          {}},
                                         log);
        EXPECT_EQ(logged.lines,
                  (Lines{"-- insert t values (1)", "-- " + command, "-- shutdown",
                         "-- left out: stored line 2 (\"" + command +
                             "\") is one isql reads as a command of its own, which would end the batch and "
                             "run the rest apart"}))
            << command;
    }
}

TEST(RsGenerators, QueueDumpKeepsTheDataCommands) {
    RsGenInput in;
    Lines head(21, "h");
    auto row = [](const std::string& text) {
        Lines r(21, "");
        r[19] = text;
        return r;
    };
    in.allRows = {head,
                  row("begin transaction"),
                  row("insert t values (1)"),
                  row("exec rs_marker 'x'"),
                  row("sqlddl 'create table t2 (a int)'"),
                  row("sqlddl 'alter table t2 add b char(3) default ''x''' "),
                  row("sqlddl none"),
                  row("purge x"),
                  row("commit tran"),
                  row("  "),
                  row("exec users_proc 1")};
    CannedQueries q;
    RsScript out;
    FindRsGenerator("Queues")(in, q, out);
    // A DDL command is the text between its quotes, its doubled quotes one.
    EXPECT_EQ(out.lines, (Lines{"insert t values (1)", "create table t2 (a int)",
                                "alter table t2 add b char(3) default 'x'", "exec users_proc 1"}));
}

TEST(RsGenerators, QueriesAreExactAndQuoted) {
    CannedQueries q;
    GenCase c{"", "Users", {"1", "o'neil", "pw"}, {{}}, {}};
    Generate(c, q);
    ASSERT_EQ(q.scripts.size(), 1u);
    EXPECT_EQ(
        q.scripts[0],
        (Lines{"set nocount on", "select v.name ", "from rssd1..rs_users u,rssd1..rs_tvalues v",
               "where u.username='o''neil'", "and (u.permissions & v.value) = v.value and v.value > 0",
               "and v.type = 'USR'", "go"}));
    CannedQueries r;
    Generate({"", "Database Subscriptions", {"1", "dsub", "RDS1", "rdb"}, {{}}, {}}, r);
    const Lines& s = r.scripts[0];
    EXPECT_EQ(s.front(), "set nocount on");
    EXPECT_EQ(s[1], "go");
    EXPECT_EQ(Lines(s.end() - 4, s.end()), (Lines{"and A.subname  = 'dsub'", "and DR.dsname  = 'RDS1'",
                                                  "and DR.dbname  = 'rdb'", "go"}));
    CannedQueries t;
    Generate({"", "Routes", {"1", "RS2"}, {{}}, {}}, t);
    EXPECT_EQ(t.scripts[0][2],
              "select distinct 'dest_dsn'=s2.name,'thru_dsn'=s3.name,m.username,m.password");
    EXPECT_EQ(t.scripts[0][3],
              "from rssd1..rs_routes r,rssd1..rs_sites s1,rssd1..rs_sites s2,rssd1..rs_sites s3,"
              "rssd1..rs_maintusers m  ");
}

TEST(RsDefinitionQuery, TableAndFunctionForms) {
    const Lines table =
        ReplicationDefinitionQuery(RsDefinitionKind::Table, "rssd1", "RS1", "rd1", "DS1", "db1");
    EXPECT_EQ(
        table,
        (Lines{"select distinct d.dsname,d.dbname,o.objname,o.phys_objowner,o.phys_tablename,"
               "o.repl_objowner,o.deliver_as_name,c.colname,c.primary_col,",
               "case when c.status & 1 = 1 then 'identity' else v.name end,c.length,",
               "'mincol'=(o.attributes &4), 'asstandby'=(o.attributes &128),'standbycol'=(o.attributes "
               "&256),'replicate_if_changed'=(c.status &8),",
               "'column_defined_as_UDD'=(o.attributes &32768),c.searchable,c.repl_colname,c.status & 16",
               "from rssd1..rs_columns c,rssd1..rs_objects o,rssd1..rs_databases d,rssd1..rs_tvalues v,"
               "rssd1..rs_sites s",
               "where 1=1 --o.prsid = c.prsid ", "and o.objid = c.objid ", "and o.dbid = d.dbid ",
               "and c.coltype = v.value", "and v.type='DT'", "and o.objtype ='R'", "and d.prsid = s.id ",
               "and s.name = 'RS1'", "and o.objname ='rd1'", "and d.dsname ='DS1'",
               "and d.dbname ='db1' order by c.colnum"}));
    const Lines function =
        ReplicationDefinitionQuery(RsDefinitionKind::Function, "rssd1", "RS1", "f'1", "DS1", "db1");
    EXPECT_EQ(function[4], "where o.prsid = c.prsid ");
    EXPECT_EQ(function[6], "and  o.dbid = d.dbid ");
    EXPECT_EQ(function[9], "and o.objtype ='F'");
    EXPECT_EQ(function[12], "and o.objname ='f''1'");
}

TEST(RsGenerators, LineFilterAndNumbers) {
    EXPECT_TRUE(IsTransactionControlLine("BEGIN TRAN", false));
    EXPECT_TRUE(IsTransactionControlLine("  commit", false));
    EXPECT_TRUE(IsTransactionControlLine("update RS_LASTCOMMIT set x=1", false));
    EXPECT_TRUE(IsTransactionControlLine("update dbo.rs_x set x=1", false));
    EXPECT_FALSE(IsTransactionControlLine("insert users_audit values (1)", false));
    EXPECT_FALSE(IsTransactionControlLine("beginning t", false));
    EXPECT_FALSE(IsTransactionControlLine("purge x", false));
    EXPECT_TRUE(IsTransactionControlLine("purge x", true));
    for (const char* yes : {"10", "-1", "+5", "2147483647", "-2147483648"})
        EXPECT_TRUE(explorer::IsWholeNumber(yes)) << yes;
    for (const char* no : {"on", "2.5", "NULL", "", "2147483648", "-"})
        EXPECT_FALSE(explorer::IsWholeNumber(no)) << no;
    EXPECT_TRUE(IsNumber("2.5"));
    EXPECT_FALSE(IsNumber("Jan 1"));
}

// ---------------------------------------------------------------- row menu states

struct RowMenuCase {
    std::string folder;
    Lines earlier;  // a row selected before, empty for none
    Lines row;
    bool visible;
    std::string caption;  // of rDropObj2 when visible
};

TEST(RsRowMenus, SuspendOrResumeFollowsTheRowsState) {
    // Connections: dsname, dbname, funcclass, errorclass, conntype, dist_status, src_status.
    // Routes: dest_dsn, username, password, src_version, status, type.
    const Lines validActive = {
        "1",      "DS1",   "db1",  "rs_sqlserver_function_class", "rs_sqlserver_error_class",
        "Active", "Valid", "Valid"};
    const RowMenuCase cases[] = {
        {"Connections", {}, validActive, true, "Suspend"},
        {"Connections",
         {},
         {"1", "DS1", "db1", "fc", "ec", "Active", "Suspended", "Valid"},
         true,
         "Resume"},
        {"Connections",
         {},
         {"1", "DS1", "db1", "fc", "ec", "Standby", "Suspended ", "Valid"},
         true,
         "Resume"},
        {"Connections", {}, {"1", "DS1", "db1", "fc", "ec", "Standby", "Valid", "Valid"}, true, "Suspend"},
        {"Connections",
         validActive,
         {"1", "DS1", "db1", "fc", "ec", "Active", "waiting for marker", ""},
         false,
         ""},
        {"Connections", validActive, {"1", "DS1", "db1"}, false, ""},
        {"Routes", {}, {"1", "RS2", "RS2_ru", "********", "1571", "Active", "Direct"}, true, "Suspend"},
        {"Routes", {}, {"1", "RS2", "RS2_ru", "********", "1571", "Suspended", "Direct"}, true, "Resume"},
        {"Routes",
         {"1", "RS2", "u", "p", "1571", "Active", "Direct"},
         {"1", "RS3", "u", "p", "1571", "Being Rebuilt", "Indirect"},
         false,
         ""},
    };
    for (const RowMenuCase& c : cases) {
        ExplorerContext ctx;
        ctx.TypePrefix = "REP";
        ctx.NodeText = c.folder;
        ExplorerMarks marks;
        MenuModel menus;
        menus.SetVisible("rDropObj2", false);  // as the folder view leaves it
        if (!c.earlier.empty()) ApplySelectedRowMenuRules(menus, marks, ctx, c.earlier);
        ApplySelectedRowMenuRules(menus, marks, ctx, c.row);
        const std::string where = c.folder + " " + c.row.back();
        EXPECT_EQ(marks.RsRowMark, 1) << where;
        EXPECT_EQ(menus.Item("rDropObj2").visible, c.visible) << where;
        if (c.visible) {
            EXPECT_EQ(menus.Caption("rDropObj2"), c.caption) << where;
            // The caption names the action the item then runs.
            EXPECT_EQ(RsActionOf(2, menus.Caption("rDropObj2")),
                      c.caption == "Suspend" ? RsAction::Suspend : RsAction::Resume)
                << where;
        }
    }
}

// ---------------------------------------------------------------- object actions

TEST(RsActions, CaptionsGiveTheActionKind) {
    EXPECT_EQ(RsActionOf(1, "Drop without purge"), RsAction::DropWithoutPurge);
    EXPECT_EQ(RsActionOf(2, "purge_first_open"), RsAction::PurgeFirstOpen);
    EXPECT_EQ(RsActionOf(2, "Resume"), RsAction::Resume);
    EXPECT_EQ(RsActionOf(3, "purge Queue"), RsAction::PurgeQueue);
    EXPECT_EQ(RsActionOf(2, "Drop"), RsAction::None);
}

TEST(RsActions, CommandsPerFolderAndTarget) {
    const std::vector<Lines> subs = {{"1", "s1", "u", "rd1", "t", "RDS", "rdb"},
                                     {"2", "s2", "u", "rd2", "t", "RDS", "rdb"},
                                     {"3", "s3", "u", "rd3", "t", "RDS2", "rdb"}};
    RsActionPlan p = PlanRsAction("Subscriptions", RsAction::DropWithoutPurge, subs);
    ASSERT_EQ(p.runs.size(), 1u);
    EXPECT_EQ(p.runs[0].lines,
              (Lines{"drop subscription s1 for rd1", "with replicate at RDS.rdb", "without purge",
                     "drop subscription s2 for rd2", "with replicate at RDS.rdb", "without purge",
                     "drop subscription s3 for rd3", "with replicate at RDS2.rdb", "without purge", "go"}));
    p = PlanRsAction("Subscriptions", RsAction::DropWithPurge, {subs[0]});
    EXPECT_EQ(p.runs[0].lines,
              (Lines{"drop subscription s1 for rd1", "with replicate at RDS.rdb", "with purge", "go"}));

    p = PlanRsAction("Queues", RsAction::PurgeQueue, {{"1", "101", "inbound"}, {"2", "102", "inbound"}});
    ASSERT_EQ(p.runs.size(), 2u);
    EXPECT_EQ(p.runs[0].lines, (Lines{"sysadmin hibernate_on", "sysadmin sqm_purge_queue,101,1",
                                      "sysadmin sqm_purge_queue,102,1", "go"}));
    EXPECT_EQ(p.runs[1].lines, (Lines{"sysadmin hibernate_off", "go"}));

    // purge_first_open acts on inbound queues: an outbound 101 selected beside inbound 101 and 102
    // is skipped and said, never a second purge of inbound 101.
    p = PlanRsAction("Queues", RsAction::PurgeFirstOpen,
                     {{"1", "101", "inbound"}, {"2", "101", "outbound"}, {"3", "102", "inbound"}});
    ASSERT_EQ(p.runs.size(), 1u);
    EXPECT_EQ(p.runs[0].lines,
              (Lines{"sysadmin purge_first_open,101,1", "go", "sysadmin purge_first_open,102,1", "go"}));
    EXPECT_EQ(p.notes,
              (Lines{"Queue 101 (outbound) skipped: purge_first_open acts on inbound queues only"}));
    p = PlanRsAction("Queues", RsAction::PurgeFirstOpen, {{"2", "101", "outbound"}});
    EXPECT_TRUE(p.runs.empty());
    EXPECT_EQ(p.notes.size(), 1u);

    p = PlanRsAction("Maintenance Users", RsAction::Drop,
                     {{"1", "m1", "*", "*", "DS1", "db1"},
                      {"2", "m2", "*", "*", "DS2", "db2"},
                      {"3", "m3", "*", "*", "DS1", "db1"}});
    ASSERT_EQ(p.runs.size(), 2u);
    EXPECT_EQ(p.runs[0].target, RsTarget::DataServer);
    EXPECT_EQ(p.runs[0].dataServer + "." + p.runs[0].database, "DS1.db1");
    EXPECT_EQ(p.runs[0].lines, (Lines{"sp_droplogin m1", "sp_droplogin m3", "go"}));
    EXPECT_EQ(p.runs[1].lines, (Lines{"sp_droplogin m2", "go"}));

    p = PlanRsAction("Routes", RsAction::Suspend, {{"1", "RS2"}, {"2", "RS3"}});
    EXPECT_EQ(p.runs[0].lines, (Lines{"suspend route to RS2", "go", "suspend route to RS3", "go"}));
    p = PlanRsAction("Exception Log", RsAction::Delete, {{"1", "42"}});
    EXPECT_EQ(p.runs[0].target, RsTarget::Rssd);
    EXPECT_EQ(p.runs[0].lines, (Lines{"rs_delexception 42", "go"}));
    EXPECT_TRUE(PlanRsAction("Classes", RsAction::Drop, {{"1", "dt", "Datatype"}}).runs.empty());

    p = PlanRsAction("Users", RsAction::Drop, {{"1", "bob\ngo\nshutdown"}});
    EXPECT_TRUE(p.runs.empty());
    EXPECT_FALSE(p.error.empty());
}

// A plain name that is a word of the commands or of the data server is delimited in every command of
// the actions; the data server a maintenance user is dropped on is a connection's name, kept as it is.
TEST(RsActions, KeywordNamesAreDelimited) {
    struct Case {
        std::string folder;
        RsAction action;
        Lines row, lines;
    };
    const std::vector<Case> cases = {
        {"Users", RsAction::Drop, {"1", "user"}, {"drop user \"user\"", "go"}},
        {"Routes", RsAction::Drop, {"1", "route"}, {"drop route to \"route\"", "go"}},
        {"Routes", RsAction::Resume, {"1", "order"}, {"resume route to \"order\"", "go"}},
        {"Connections",
         RsAction::Suspend,
         {"1", "DS1", "key"},
         {"suspend connection to DS1.\"key\"", "go"}},
        {"Articles",
         RsAction::Drop,
         {"1", "article", "pub", "DS1", "table"},
         {"drop article \"article\"", "for pub", "with primary at DS1.\"table\"", "go"}},
        {"Subscriptions",
         RsAction::DropWithPurge,
         {"1", "subscription", "u", "rd1", "t", "RDS", "desc"},
         {"drop subscription \"subscription\" for rd1", "with replicate at RDS.\"desc\"", "with purge",
          "go"}},
        {"Function Strings",
         RsAction::Drop,
         {"1", "rd.rs_update;user", "fc1"},
         {"drop function string rd.rs_update;\"user\"", "for fc1", "go"}},
        {"Stable Devices",
         RsAction::Drop,
         {"1", "/dev/p1", "partition"},
         {"drop partition \"partition\"", "go"}},
    };
    for (const Case& c : cases) {
        const RsActionPlan p = PlanRsAction(c.folder, c.action, {c.row});
        ASSERT_EQ(p.runs.size(), 1u) << c.folder;
        EXPECT_EQ(p.runs[0].lines, c.lines) << c.folder;
    }
    const RsActionPlan p =
        PlanRsAction("Maintenance Users", RsAction::Drop, {{"1", "m1", "*", "*", "DS1", "order"}});
    ASSERT_EQ(p.runs.size(), 1u);
    EXPECT_EQ(p.runs[0].database, "order");
}

TEST(RsActions, FunctionStringNamesMayNameTheirDefinition) {
    struct Case {
        std::string name;
        bool runs;
    };
    for (const Case& c : std::vector<Case>{{"rs_insert", true},
                                           {"authors_rd.rs_insert", true},
                                           {"authors_rd.rs_update;upd2", true},
                                           {"authors_rd.", false},
                                           {".rs_insert", false},
                                           {"rd.rs_insert go", false},
                                           {"rd.rs_insert\ngo", false}}) {
        RsActionPlan p = PlanRsAction("Function Strings", RsAction::Drop, {{"1", c.name, "fc1"}});
        EXPECT_EQ(!p.runs.empty(), c.runs) << c.name;
        if (c.runs)
            EXPECT_EQ(p.runs[0].lines, (Lines{"drop function string " + c.name, "for fc1", "go"}))
                << c.name;
        else
            EXPECT_FALSE(p.error.empty()) << c.name;
    }
}

TEST(RsActions, ConfigurationRequestKeepsItsElevenLines) {
    EXPECT_EQ(RsConfigRequest({"1", "batch_sz", "256", "512", "512"}, "SRV1_SRV", "sa", "pw", "rssd1"),
              (Lines{"batch_sz", "256", "512", "unknown", "512", "REP", "SRV1_SRV", "Config", "sa", "pw",
                     "rssd1"}));
}

}  // namespace
