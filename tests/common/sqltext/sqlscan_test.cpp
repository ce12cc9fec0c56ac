// The shared reading of scripts: what is code and what lies in a literal, a quoted identifier or a
// comment, per dialect, and the batches at "go [N]" lines.
#include "common/sqltext/sqlscan.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(SqlScan, CodeOfEachLineByDialect) {
    struct Case {
        std::string name;
        SqlDialect dialect;
        Lines in;
        Lines code;
        std::vector<bool> starts, ends;
    };
    const std::vector<Case> cases = {
        {"a literal across lines, its quote doubled",
         SqlDialect::TransactSql,
         {"select 'it''s", "go", "x' -- c", "go"},
         {"select ______", "__", "__     ", "go"},
         {true, false, false, true},
         {false, false, true, true}},
        {"brackets and double quotes are identifiers in Transact-SQL",
         SqlDialect::TransactSql,
         {"select [a]]b] from \"t\"\"x\" /* c", "go */ x"},
         {"select ______ from ______     ", "      x"},
         {true, false},
         {false, true}},
        {"nested comments end at their last close",
         SqlDialect::TransactSql,
         {"/* a /* b */ go", "*/ go"},
         {"               ", "   go"},
         {true, false},
         {false, true}},
        {"Oracle q-quotes with a bracket pair and comments that do not nest",
         SqlDialect::Oracle,
         {"select q'[it's;", "x]' from dual; /* /* */ y"},
         {"select q_______", "___ from dual;          y"},
         {true, false},
         {false, true}},
        {"a bracket is code in Oracle",
         SqlDialect::Oracle,
         {"select a[1] from t;"},
         {"select a[1] from t;"},
         {true},
         {true}},
        {"dollar bodies and E-strings of the standard dialect",
         SqlDialect::Standard,
         {"as $f$ it's", "go", "$f$; select E'a\\'b', $$x$$;"},
         {"as ________", "__", "___; select E______, _____;"},
         {true, false, false},
         {false, false, true}},
    };
    for (const Case& c : cases) {
        const std::vector<ScannedLine> scanned = ScanScript(c.in, c.dialect);
        ASSERT_EQ(scanned.size(), c.in.size()) << c.name;
        for (size_t i = 0; i < scanned.size(); ++i) {
            EXPECT_EQ(scanned[i].text, c.in[i]) << c.name;
            EXPECT_EQ(scanned[i].code, c.code[i]) << c.name << " line " << i;
            EXPECT_EQ(scanned[i].startsInCode, c.starts[i]) << c.name << " line " << i;
            EXPECT_EQ(scanned[i].endsInCode, c.ends[i]) << c.name << " line " << i;
        }
    }
}

// A go line as isql, osql and sqlcmd read it: a comment may follow the count, nothing else may.
TEST(SqlScan, GoLinesTakeACountAndAComment) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"go", 1},          {" GO ", 1},       {"go 3", 3},           {"Go\t12 ", 12},
        {"go 0", 0},        {"go x", 0},       {"go3", 0},            {"gone", 0},
        {"go -1", 0},       {"go 99999999999", 0}, {"", 0},           {"go;", 0},
        {"go 2147483647", 2147483647},
        {"go -- done", 1},  {"GO /* x */", 1}, {"go 3 -- x", 3},      {"go--x", 1},
        {"go 2 /* a */ -- b", 2},
        {"go /* open", 0},  {"go 'x'", 0},     {"go -- x", 1},        {"-- go", 0},
    };
    for (const auto& [text, count] : cases) EXPECT_EQ(GoTextCount(text), count) << text;
}

TEST(SqlScan, BatchesEndAtGoLinesInCodeOnly) {
    struct Case {
        std::string name;
        Lines in;
        std::vector<ScriptBatch> out;
    };
    const std::vector<Case> cases = {
        {"a go between a procedure and its call",
         {"create procedure p1 as select 1", "go", "exec p1", "go"},
         {{{"create procedure p1 as select 1"}, 1, 0}, {{"exec p1"}, 1, 2}}},
        {"go N repeats its batch; lines after the last go are a batch",
         {"insert t values (1)", " go 3 ", "select 1"},
         {{{"insert t values (1)"}, 3, 0}, {{"select 1"}, 1, 2}}},
        {"a go inside a literal or a comment is text",
         {"insert t values ('a", "go", "b')", "/*", "go", "*/", "go"},
         {{{"insert t values ('a", "go", "b')", "/*", "go", "*/"}, 1, 0}}},
        {"blank batches are left out; a batch starts at its first line, blank or not",
         {"", "go", "  ", "GO 2", "", "select 1"},
         {{{"", "select 1"}, 1, 4}}},
        {"a go line followed by a comment ends the procedure's batch",
         {"create view v as select 1 as a", "go -- done", "create procedure p as", "  select a from v",
          "go /* x */", "exec p", "go 3 -- x"},
         {{{"create view v as select 1 as a"}, 1, 0},
          {{"create procedure p as", "  select a from v"}, 1, 2},
          {{"exec p"}, 3, 5}}},
        {"a comment left open on the go line runs on into the batch",
         {"select 1", "go /* not", "yet */", "select 2"},
         {{{"select 1", "go /* not", "yet */", "select 2"}, 1, 0}}},
        {"nothing at all", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitBatches(c.in, SqlDialect::TransactSql), c.out) << c.name;
}

// A PL/SQL unit by the first words of its statement, read in code across lines and comments, as the
// headers Oracle's own DDL extraction writes them.
TEST(SqlScan, PlsqlUnitsByTheirFirstWordsAcrossLines) {
    struct Case {
        Lines in;
        bool unit;
    };
    const std::vector<Case> cases = {
        {{"declare"}, true},
        {{"  BEGIN"}, true},
        {{"Begin\tnull; end;"}, true},
        {{"create or replace procedure p is"}, true},
        {{"CREATE FUNCTION f return number is"}, true},
        {{"create or replace package body pk as"}, true},
        {{"create trigger t before insert on x"}, true},
        {{"create or  replace type tp as object (a number);"}, true},
        {{"CREATE OR REPLACE EDITIONABLE PROCEDURE \"SCOTT\".\"P\" IS"}, true},
        {{"create or replace noneditionable package body pk as"}, true},
        {{"create editionable trigger t before insert on x"}, true},
        {{"CREATE OR REPLACE", "  PROCEDURE p IS"}, true},
        {{"create or replace -- the unit", "/* kept */ noneditionable", "", "function f return number"},
         true},
        {{"create or replace library lib as '/u01/lib.so';"}, true},
        {{"create or replace and compile java source named \"Hello\" as"}, true},
        {{"create or replace noforce java source named x as"}, true},
        {{"create type body tp as"}, true},
        {{"<<purge>>", "begin"}, true},
        {{"<<outer>> <<inner>> declare"}, true},
        {{"<< purge >>", "-- guarded", "begin"}, true},
        {{"WITH FUNCTION twice(n number) return number is"}, true},
        {{"with", "  procedure p is"}, true},
        {{"with function_names as (select 1 from dual)", "select * from function_names;"}, false},
        {{"with t as (select 1 a from dual) select a from t;"}, false},
        {{"<<x>> select 1 from dual;"}, false},
        {{"create table procedure (a int);"}, false},
        {{"create or replace view v as select 1 from dual;"}, false},
        {{"create or replace editionable view v as select 1 from dual;"}, false},
        {{"create or replace and compile view v as"}, false},
        {{"create or replace"}, false},
        {{"create or replace", "/"}, false},
        {{"beginning_balance := 0;"}, false},
        {{"select 'begin' from dual;"}, false},
        {{"-- begin", "select 1 from dual;"}, false},
        {{""}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlsqlUnitAt(ScanScript(c.in, SqlDialect::Oracle), 0), c.unit) << c.in.front();
    }
}

TEST(SqlScan, DialectOfTheServerType) {
    EXPECT_EQ(SqlDialectOf("SYB125"), SqlDialect::TransactSql);
    EXPECT_EQ(SqlDialectOf("sql20050"), SqlDialect::TransactSql);
    EXPECT_EQ(SqlDialectOf("REP"), SqlDialect::TransactSql);
    EXPECT_EQ(SqlDialectOf("ORA92"), SqlDialect::Oracle);
    EXPECT_EQ(SqlDialectOf("PGS"), SqlDialect::Standard);
}

}  // namespace

// Strings in double quotes become strings in single quotes; comments, single-quoted literals and
// bracketed names keep their double quotes; a string may run across lines.
TEST(SqlScan, DoubleQuotedStringsBecomeSingleQuoted) {
    struct Case {
        std::vector<std::string> text, rewritten;
    };
    const Case cases[] = {
        {{"DEFAULT \"N\""}, {"DEFAULT 'N'"}},
        {{"check (s in (\"it's\", \"say \"\"hi\"\"\", \"\"))"},
         {"check (s in ('it''s', 'say \"hi\"', ''))"}},
        {{"DEFAULT 'say \"hi\"' -- \"kept\""}, {"DEFAULT 'say \"hi\"' -- \"kept\""}},
        {{"@v in (\"A\" /* \"B\" */, [a\"b])"}, {"@v in ('A' /* \"B\" */, [a\"b])"}},
        {{"DEFAULT \"two", "lines\" /* open", "\"x\" */ + \"y\""},
         {"DEFAULT 'two", "lines' /* open", "\"x\" */ + 'y'"}},
        {{"DEFAULT getdate()"}, {"DEFAULT getdate()"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoubleQuotedStringsAsSingle(c.text), c.rewritten) << c.text.front();
}

// A check names its own column in double quotes only when it was created under quoted_identifier on,
// and then every double-quoted span in it is a name: the spans of one text are judged together.
// When each is exactly one of the names they all stay; one that names no column (a string, or a name
// in another case) makes them all strings, even one spelt like a column.
TEST(SqlScan, DoubleQuotedColumnNamesStayNames) {
    struct Case {
        std::vector<std::string> text, rewritten;
    };
    const std::vector<std::string> names{"order", "kind", "say \"hi\"", "o'k", "my col", "shipped"};
    const Case cases[] = {
        {{"check (\"order\" > 0)"}, {"check (\"order\" > 0)"}},
        {{"check (\"order\" > 0 and \"kind\" <> \"o'k\")"},
         {"check (\"order\" > 0 and \"kind\" <> \"o'k\")"}},
        {{"check (status in (\"new\",\"shipped\"))"}, {"check (status in ('new','shipped'))"}},
        {{"check (\"ORDER\" > 0 and \"Kind\" = \"A\")"}, {"check ('ORDER' > 0 and 'Kind' = 'A')"}},
        {{"check (\"kind\" in (\"A\",\"B\",\"orde\",\"order \"))"},
         {"check ('kind' in ('A','B','orde','order '))"}},
        {{"check (\"say \"\"hi\"\"\" <> \"say \"\"ho\"\"\")"}, {"check ('say \"hi\"' <> 'say \"ho\"')"}},
        {{"check (\"o'k\" = \"it's\")"}, {"check ('o''k' = 'it''s')"}},
        {{"check (\"order\" = 'A \"kind\"' /* \"B\" */) -- \"C\""},
         {"check (\"order\" = 'A \"kind\"' /* \"B\" */) -- \"C\""}},
        {{"check (\"my", "col\" = \"my col\")"}, {"check ('my", "col' = 'my col')"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoubleQuotedStringsAsSingle(c.text, names), c.rewritten) << c.text.front();
    // Without names every span is a string.
    EXPECT_EQ(DoubleQuotedStringsAsSingle({"check (\"order\" > 0)"}), Lines{"check ('order' > 0)"});
}

// Every part of a name after a line break, the last too, is read as a line of its own. sqlplus reads a
// name inside a statement: it ends it at a "/" or "." line, a blank line or a line ending in ";", and
// runs a "#" line at once; "host", "@" and "!" lines there are the statement's text.
TEST(SqlScan, ANameAClientWouldReadAsACommandIsRefused) {
    struct Case {
        const char* type;
        std::string name;
        bool refused;
    };
    const Case cases[] = {
        {"SYB", "orders\n!! touch x #", true},  // the last line, which the closing "]" follows
        {"SQL", "r\n!! cmd #", true},
        {"SYB", "t\ngo\ndrop database prod\ngo\n--", true},
        {"SYB", "orders\ngo", true},
        {"REP", "q\r\n:r /etc/passwd", true},
        {"ORA", "X\nA;\n!cmd\nB", true},  // sqlplus ends the statement at "A;"
        {"ORA", "X\nA;", false},          // the last line goes on with the statement's rest
        {"ORA", "X;\nB", true},
        {"ORA", "X;\n", true},
        {"ORA", "A\n/\nDROP USER SYS", true},
        {"ORA", "A\n.\nDROP USER SYS", true},
        {"ORA", "A\n\nDROP USER SYS", true},
        {"ORA", "A\n#host rm x", true},
        {"ORA", "A\n@/tmp/evil.sql", false},
        {"ORA", "A\nhost rm -rf x", false},
        {"ORA", "A\n!= 'CLOSED'", false},
        {"ORA", "A\nhostname", false},
        {"SYB", "line\nbreak", false},
        {"SYB", "trailing\n", false},
        {"SYB", "p' drop table important --", false},  // no line break: a quote is the literal's to double
        {"SQL", "\xe6\x8a\xa5\xe8\xa1\xa8", false},
        {"POS", "t\ngo\nx", false},  // no client of ours reads it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.name);
        EXPECT_EQ(!CheckClientScriptName(c.type, c.name).ok(), c.refused);
    }
    EXPECT_EQ(CheckClientScriptName("ORA", "X\n#cmd\nB").message(),
              "\"X\n#cmd\nB\" holds a line that isql, osql or sqlplus reads as a command of its own "
              "(\"#cmd\"), which would run the rest as a statement of its own: refused.");
    EXPECT_EQ(CheckClientScriptName("ORA", "X;\nB").message(),
              "\"X;\nB\" holds a line ending in \";\" (\"X;\"), where sqlplus would end the statement and "
              "run the "
              "rest as statements and commands of their own: refused.");
}

// Where sqlplus stops reading a text as the statement it stands in: the one reading every writer asks.
TEST(SqlScan, WhereSqlplusEndsAText) {
    struct Case {
        const char* what;
        Lines text;
        SqlPlusText how;
        size_t line;  // npos: read whole
        SqlPlusLine read;
    };
    const size_t none = std::string::npos;
    const SqlPlusText plain, unit{true}, name{false, true, false, false}, noBlankLines{false, true};
    const Case cases[] = {
        {"a literal's line ending in ;",
         {"select 'x;", "grant dba to scott;", "' as note from dual"},
         plain,
         0,
         SqlPlusLine::EndsAtSemicolon},
        {"; in one value's breaks",
         {"select 'x;\r\ngrant dba to scott;\n' x from dual"},
         plain,
         0,
         SqlPlusLine::EndsAtSemicolon},
        {"; in a unit", {"begin", "  x := 'a;", "';", "end;"}, unit, none, SqlPlusLine::Text},
        {"; on the last filled line", {"select 1 x from dual;", ""}, plain, none, SqlPlusLine::Text},
        {"host, ! and @ inside",
         {"select host as client_host,", "!= 'CLOSED'", "@x", "ho"},
         plain,
         none,
         SqlPlusLine::Text},
        {"a / line", {"begin", "null;", "end;", "/", "!rm x"}, unit, 3, SqlPlusLine::EndsStatement},
        {"a . line", {"select 'a", " . ", "' x from dual"}, plain, 1, SqlPlusLine::EndsStatement},
        {"a # line in a unit", {"begin", "  #host rm x", "end;"}, unit, 1, SqlPlusLine::Command},
        {"a blank line with sqlblanklines", {"select 1", "", "from dual"}, plain, none, SqlPlusLine::Text},
        {"a blank line without",
         {"select 1", "", "from dual"},
         noBlankLines,
         1,
         SqlPlusLine::EndsStatement},
        {"a blank line in a unit without",
         {"begin", "", "null; end;"},
         {true, true},
         none,
         SqlPlusLine::Text},
        {"a name's first part follows text", {"/\nx"}, name, none, SqlPlusLine::Text},
        {"a name's last part goes on", {"x\ny;"}, name, none, SqlPlusLine::Text},
        {"a name's ; before a break", {"x;\ny"}, name, 0, SqlPlusLine::EndsAtSemicolon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SqlPlusTextStop stop = SqlPlusTextEnd(c.text, c.how);
        EXPECT_EQ(stop.line, c.line);
        EXPECT_EQ(stop.read, c.read);
    }
}

// The runner's guard reads a whole script as the client does: a command line that starts inside a
// literal, a quoted name or a comment is refused; the script's own go and "/" lines are not.
TEST(SqlScan, AScriptWhoseLiteralHoldsAClientCommandIsRefused) {
    struct Case {
        const char* what;
        SqlDialect dialect;
        Lines script;
        std::string refusal;  // empty: passes
    };
    const Case cases[] = {
        {"go lines of its own", SqlDialect::TransactSql, {"use pubs2", "go", "select 1", "go 2"}, ""},
        {"a go line in a literal",
         SqlDialect::TransactSql,
         {"select * from sysobjects where name = 't", "go", "drop database prod", "go", "--'", "go"},
         "line 2 of the script (\"go\") starts inside a literal, a quoted name or a comment, and isql and "
         "osql "
         "would read it as a command of its own: refused, nothing was run."},
        {"a shell escape in a bracketed name",
         SqlDialect::TransactSql,
         {"drop table dbo.[orders", "!! touch x #]", "go"},
         "line 2 of the script (\"!! touch x #]\") starts inside a literal, a quoted name or a comment, "
         "and "
         "isql and osql would read it as a command of its own: refused, nothing was run."},
        {"a go line in a block comment",
         SqlDialect::TransactSql,
         {"/*", "go", "*/", "select 1"},
         "line 2 of the script (\"go\") starts inside a literal, a quoted name or a comment, and isql and "
         "osql "
         "would read it as a command of its own: refused, nothing was run."},
        {"a line break in a literal, no command",
         SqlDialect::TransactSql,
         {"insert t values ('two", "lines')", "go"},
         ""},
        {"sqlplus: a value ending in ; inside a literal",
         SqlDialect::Oracle,
         {"insert into t values ('note;", "!touch x", "');"},
         "line 1 of the script (\"insert into t values ('note;\") ends in \";\" inside a literal, a quoted "
         "name "
         "or a comment, where sqlplus would end the statement and read the rest as statements and commands "
         "of their own: refused, nothing was run."},
        {"sqlplus: a / line in a literal",
         SqlDialect::Oracle,
         {"select 'a", "/", "b' from dual;"},
         "line 2 of the script (\"/\") starts inside a literal, a quoted name or a comment, and sqlplus "
         "would "
         "read it as a command of its own: refused, nothing was run."},
        {"sqlplus: a host line in a quoted name is the name's",
         SqlDialect::Oracle,
         {"drop table \"X", "host rm x\";"},
         ""},
        {"sqlplus: a # line in a quoted name",
         SqlDialect::Oracle,
         {"drop table \"X", "#host rm x\";"},
         "line 2 of the script (\"#host rm x\";\") starts inside a literal, a quoted name or a comment, "
         "and "
         "sqlplus would read it as a command of its own: refused, nothing was run."},
        {"sqlplus: a blank line and ; inside a unit's literal",
         SqlDialect::Oracle,
         {"begin", "  dbms_output.put_line('a;", "", "b');", "end;", "/"},
         ""},
        {"sqlplus: statements of its own", SqlDialect::Oracle, {"select 1 from dual;", "/", "exit"}, ""},
        {"another dialect", SqlDialect::Standard, {"select 'a", "go", "'"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Status checked = CheckClientScript(c.dialect, c.script);
        EXPECT_EQ(checked.ok() ? std::string() : checked.message(), c.refusal);
    }
}

// sqlplus's own line rules, read once by the scanner for every splitter, framing and guard: a line
// ending in ";" ends a statement, in a comment too; a ";" with a comment after it ends nothing, and
// the guard refuses it; a prompt or remark at a statement's boundary opens no literal, inside a
// statement it is SQL.
TEST(SqlScan, SqlPlusLineRules) {
    struct Statement {
        size_t first, end;
        std::string command;
        bool open;
        bool operator==(const Statement&) const = default;
    };
    struct Case {
        const char* what;
        Lines script;
        std::vector<Statement> statements;
        std::string refusal;  // empty: passes
    };
    const std::string rest = ": refused, nothing was run.";
    const Case cases[] = {
        {"a comment ending in ;",
         {"update emp set sal = sal * 1.1 -- and job = 'CLERK';", "select 1 from dual;"},
         {{0, 1, "", false}, {1, 2, "", false}},
         ""},
        {"a ; then a comment",
         {"delete from audit_log where id = 7; -- done"},
         {{0, 1, "", true}},
         "line 1 of the script (\"delete from audit_log where id = 7; -- done\") ends its statement's \";\" "
         "with a comment after it, where sqlplus does not end the statement (put the comment on a line of "
         "its own)" + rest},
        {"a ; then a comment, then more",
         {"delete from audit_log where id = 7; /* done */", "commit;"},
         {{0, 2, "", false}},
         "line 1 of the script (\"delete from audit_log where id = 7; /* done */\") ends its statement's "
         "\";\" with a comment after it, where sqlplus does not end the statement (put the comment on a "
         "line of its own)" + rest},
        {"prompt, create, insert, commit",
         {"prompt Creating the user's tables", "create table t (a int);", "insert into t values (1);",
          "commit;"},
         {{0, 1, "prompt", false}, {1, 2, "", false}, {2, 3, "", false}, {3, 4, "", false}},
         ""},
        {"pro and rem",
         {"pro It's starting", "rem don't forget", "REMARK it's", "select 'a' from dual;", "rem it's done"},
         {{0, 1, "prompt", false},
          {1, 2, "remark", false},
          {2, 3, "remark", false},
          {3, 4, "", false},
          {4, 5, "remark", false}},
         ""},
        {"a prompt inside a statement is SQL", {"select 'a'", "prompt", "from dual;"}, {{0, 3, "", false}}, ""},
        {"a prompt carried on by '-'",
         {"prompt it's -", "  two lines", "select 1 from dual;"},
         {{0, 2, "prompt", false}, {2, 3, "", false}},
         ""},
        {"a unit after a prompt",
         {"prompt it's a unit", "begin", "  null; -- x;", "end;", "/"},
         {{0, 1, "prompt", false}, {1, 5, "", false}},
         ""},
        {"control: a literal line ending in ; before a host call",
         {"prompt it's", "insert into t values ('note;", "!touch x", "');"},
         {{0, 1, "prompt", false}, {1, 4, "", false}},
         "line 2 of the script (\"insert into t values ('note;\") ends in \";\" inside a literal, a quoted "
         "name or a comment, where sqlplus would end the statement and read the rest as statements and "
         "commands of their own" + rest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Statement> found;
        for (const OracleStatement& s : OracleStatements(ScanScript(c.script, SqlDialect::Oracle)))
            found.push_back({s.first, s.end, s.command, s.open});
        EXPECT_EQ(found, c.statements);
        const Status checked = CheckClientScript(SqlDialect::Oracle, c.script);
        EXPECT_EQ(checked.ok() ? std::string() : checked.message(), c.refusal);
    }
}
