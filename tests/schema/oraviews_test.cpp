// Oracle views, triggers, check constraints and comments through the stub driver registered as the
// Oracle driver, in the explorer's form (one object, no "/") and the schema window's (modes, "/"
// after each statement, one file per object).
#include "schema/oraviews.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/files/files.h"
#include "tests/schema/testhost.h"
#include "tests/support/hostile/injection.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

using namespace schematest;

namespace {

using Row = std::vector<std::optional<std::string>>;

DdlSelection Select(const std::string& kind, const std::string& mode, const std::string& name = "ALL") {
    DdlSelection selection;
    selection.kind = kind;
    selection.mode = mode;
    selection.owner = "SCOTT";
    selection.name = name;
    selection.grantee = "clerk";
    return selection;
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.insert(entry.path().filename().string());
    return files;
}

// A view text past 8000 characters holding "^=": the text arrives whole.
std::string LongViewText() {
    std::string text = "select a, b, \"Mixed\"\nfrom t\nwhere a ^= 1";
    while (text.size() < 8200) text += "\n  and b ^= 'x'";
    return text + "\n";
}

std::string ViewScript() {
    return StubRule(Literal("and VIEW_NAME = 'V_EMP'"),
                    {{{"view_name VARCHAR(30)", "text VARCHAR(9000)"}, {{"V_EMP", LongViewText()}}}}) +
           StubRule(Literal("select view_name,text\nfrom all_views\nwhere OWNER = 'SCOTT'"),
                    {{{"view_name VARCHAR(30)", "text VARCHAR(9000)"},
                      {{"V_EMP", LongViewText()}, {"VMixed", "select 1 x from dual"}}}}) +
           // Columns come back shuffled unless their order is asked for.
           StubRule(
               Literal("from all_tab_columns\nwhere OWNER = 'SCOTT'\nand TABLE_NAME = 'V_EMP'\norder by "
                       "column_id"),
               {{{"column_name VARCHAR(30)"}, {{"A"}, {"B"}, {"Mixed"}}}}) +
           StubRule(Literal("and TABLE_NAME = 'VMixed'"), {{{"column_name VARCHAR(30)"}, {{"X"}}}}) +
           StubOkRest();
}

}  // namespace

TEST(OracleViewText, LinesAndTriggerNames) {
    EXPECT_EQ(OraTextLines("  select 1\r\nfrom dual \n\n"),
              (std::vector<std::string>{"select 1", "from dual"}));
    EXPECT_EQ(OraTextLines(""), (std::vector<std::string>{""}));
    struct Case {
        std::string description, rest;
    } cases[] = {
        {"audit_emp", ""},
        {"\"Audit Emp\" after insert on emp", " after insert on emp"},
        {"scott.trg before update on emp for each row", " before update on emp for each row"},
        {"SCOTT.\"t\" instead of insert on v", " instead of insert on v"},
    };
    for (const Case& c : cases) EXPECT_EQ(OraStripTriggerName(c.description), c.rest) << c.description;
}

TEST(OracleViewSql, NamesAreLiteralsAndColumnsOrdered) {
    EXPECT_EQ(OraViewsSql("O'B", "V'1", "CREATE"),
              (std::vector<std::string>{"select view_name,text", "from all_views", "where OWNER = 'O''B'",
                                        "and VIEW_NAME = 'V''1'", "order by 1"}));
    EXPECT_EQ(OraViewsSql("SCOTT", "V1", "SHOW"),
              (std::vector<std::string>{"select view_name", "from all_views", "where OWNER = 'SCOTT'",
                                        "order by 1"}));
    EXPECT_EQ(OraTriggersSql("SCOTT", "T", "CREATE"),
              (std::vector<std::string>{"select trigger_name,status,description,trigger_body",
                                        "from all_triggers", "where OWNER = 'SCOTT'",
                                        "and TRIGGER_NAME = 'T'", "order by 1"}));
    EXPECT_EQ(OraMViewsSql("O'B", "Mv", "DROP"),
              (std::vector<std::string>{"select mview_name", "from all_mviews", "where OWNER = 'O''B'",
                                        "and MVIEW_NAME = 'Mv'", "order by 1"}));
    EXPECT_EQ(
        OraMViewIndexSql("O'B", "Mv"),
        (std::vector<std::string>{
            "select index_name,tablespace_name,pct_free,ini_trans,max_trans,initial_extent,next_extent,",
            "min_extents,max_extents,freelists,freelist_groups", "from all_indexes",
            "where TABLE_OWNER = 'O''B'", "and TABLE_NAME = 'Mv'", "order by 1"}));
    EXPECT_EQ(OraTableCommentsSql("O'B", "T'1", "CREATE"),
              (std::vector<std::string>{"select table_name,comments", "from all_tab_comments",
                                        "where OWNER = 'O''B'", "and TABLE_TYPE = 'TABLE'",
                                        "and TABLE_NAME = 'T''1'", "order by 1"}));
    EXPECT_EQ(OraCheckConstraintsSql("SCOTT", "ALL", "CREATE"),
              (std::vector<std::string>{"select constraint_name,table_name,search_condition",
                                        "from all_constraints", "where OWNER = 'SCOTT'",
                                        "and CONSTRAINT_TYPE = 'C'", "order by 2,1"}));
}

TEST(OracleView, BothFormsSideBySide) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(ViewScript());
    TestHost schema(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    schema.selection = Select("VIEW", "CREATE");
    ASSERT_TRUE(ScriptOraView(schema).ok());
    TestHost explorer(ServerOf("ORA92", ""), DdlSettings::Explorer(""));
    explorer.selection = Select("VIEW", "CREATE", "V_EMP");
    ASSERT_TRUE(ScriptOraView(explorer).ok());

    std::vector<std::string> text = OraTextLines(LongViewText());
    std::vector<std::string> view = {
        "CREATE OR REPLACE VIEW SCOTT.V_EMP", "(", "A,", "B,", "\"Mixed\"", ")", "AS"};
    view.insert(view.end(), text.begin(), text.end());
    EXPECT_EQ(explorer.output, view);
    view.push_back("/");
    for (const char* line :
         {"CREATE OR REPLACE VIEW SCOTT.\"VMixed\"", "(", "X", ")", "AS", "select 1 x from dual", "/"})
        view.push_back(line);
    EXPECT_EQ(schema.output, view);
    EXPECT_GT(text.size(), 500u);
    EXPECT_EQ(text.back(), "  and b ^= 'x'");
}

TEST(OracleView, DropGrantRevokeAndFiles) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(StubRule(Literal("select view_name\nfrom all_views"),
                              {{{"view_name VARCHAR(30)"}, {{"V1"}, {"A/B"}, {".."}}}}) +
                     ViewScript());
    TestHost drop(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    drop.selection = Select("VIEW", "DROP");
    ASSERT_TRUE(ScriptOraView(drop).ok());
    EXPECT_EQ(Text(drop.output),
              "DROP VIEW SCOTT.V1 CASCADE CONSTRAINTS;\nDROP VIEW SCOTT.\"A/B\" CASCADE "
              "CONSTRAINTS;\nDROP VIEW SCOTT.\"..\" CASCADE CONSTRAINTS;\n");

    TestHost grant(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    grant.selection = Select("VIEW", "GRANT");
    ASSERT_TRUE(ScriptOraView(grant).ok());
    EXPECT_EQ(Text(grant.output),
              "GRANT SELECT ON SCOTT.V_EMP TO \"clerk\"\n/\nGRANT SELECT ON "
              "SCOTT.\"VMixed\" TO \"clerk\"\n/\n");
    TestHost revoke(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    revoke.selection = Select("VIEW", "REVOKE", "VMixed");
    ASSERT_TRUE(ScriptOraView(revoke).ok());
    EXPECT_EQ(stub.Statements().back().find("and VIEW_NAME = 'VMixed'") != std::string::npos, true);

    // One file per view; names that are no plain file name are refused and end the run.
    TempDir dir("velmora-oraview-");
    TestHost save(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    save.selection = Select("VIEW", "DROP");
    save.saveFolder = dir.path();
    save.saveExtension = ".sql";
    ASSERT_TRUE(ScriptOraView(save).ok());
    EXPECT_TRUE(save.output.empty());
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"V1.sql", "A_B.sql", "...sql"}));
}

TEST(OracleTrigger, BothFormsAndDisabledTriggers) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    const std::vector<std::string> defs = {"trigger_name VARCHAR(30)", "status VARCHAR(8)",
                                            "description VARCHAR(4000)", "trigger_body VARCHAR(9000)"};
    stub.WriteScript(
        StubRule(Literal("from all_triggers\nwhere OWNER = 'SCOTT'\nand TRIGGER_NAME = 'AUDIT_EMP'"),
                 {{defs,
                   {{"AUDIT_EMP", "DISABLED", "audit_emp\nAFTER INSERT ON audit_emp_log\nFOR EACH ROW\n",
                     "BEGIN\n  INSERT INTO log VALUES (1);\nEND;\n"}}}}) +
        StubRule(
            Literal("from all_triggers\nwhere OWNER = 'SCOTT'\norder by 1"),
            {{defs,
              {{"AUDIT_EMP", "DISABLED", "audit_emp\nAFTER INSERT ON audit_emp_log\nFOR EACH ROW\n",
                "BEGIN\n  INSERT INTO log VALUES (1);\nEND;\n"},
               {"trg", "ENABLED", "\"trg\" before update on emp for each row", "BEGIN NULL; END;"}}}}) +
        StubOkRest());
    TestHost explorer(ServerOf("ORA92", ""), DdlSettings::Explorer(""));
    explorer.selection = Select("TRIGGER", "CREATE", "AUDIT_EMP");
    ASSERT_TRUE(ScriptOraTrigger(explorer).ok());
    EXPECT_EQ(Text(explorer.output),
              "CREATE OR REPLACE TRIGGER audit_emp\nAFTER INSERT ON audit_emp_log\n"
              "FOR EACH ROW\nBEGIN\n  INSERT INTO log VALUES (1);\nEND;\n/\n"
              "ALTER TRIGGER SCOTT.AUDIT_EMP DISABLE\n");

    // The schema window puts owner.name in place of the name and keeps every other description line,
    // a table named like the trigger too; a description on one line keeps its timing and event.
    TestHost schema(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    schema.selection = Select("TRIGGER", "CREATE");
    ASSERT_TRUE(ScriptOraTrigger(schema).ok());
    EXPECT_EQ(
        Text(schema.output),
        "CREATE OR REPLACE TRIGGER SCOTT.AUDIT_EMP\nAFTER INSERT ON audit_emp_log\nFOR EACH ROW\n"
        "BEGIN\n  INSERT INTO log VALUES (1);\nEND;\n/\nALTER TRIGGER SCOTT.AUDIT_EMP DISABLE\n/\n"
        "CREATE OR REPLACE TRIGGER SCOTT.\"trg\" before update on emp for each row\nBEGIN NULL; END;\n/\n");

    TestHost drop(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    drop.selection = Select("TRIGGER", "DROP");
    ASSERT_TRUE(ScriptOraTrigger(drop).ok());
    EXPECT_EQ(Text(drop.output), "DROP TRIGGER SCOTT.AUDIT_EMP;\nDROP TRIGGER SCOTT.\"trg\";\n");
}

TEST(OracleCheckConstraint, EveryCheckAsAlterTable) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(StubRule(Literal("from all_constraints\nwhere OWNER = 'SCOTT'"),
                              {{{"constraint_name VARCHAR(30)", "table_name VARCHAR(30)",
                                 "search_condition VARCHAR(4000)"},
                                {{"CK_PAY", "EMP", "SAL IS NOT NULL OR COMM IS NOT NULL"},
                                 {"ck_code", "Dept", "code in ('A',\n'B')"}}}}) +
                     StubOkRest());
    TestHost schema(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    schema.selection = Select("CHECK CONSTRAINT", "CREATE");
    ASSERT_TRUE(ScriptOraCheckConstraints(schema).ok());
    EXPECT_EQ(
        Text(schema.output),
        "ALTER TABLE SCOTT.EMP\nADD CONSTRAINT CK_PAY\nCHECK (SAL IS NOT NULL OR COMM IS NOT NULL)\n/\n"
        "ALTER TABLE SCOTT.\"Dept\"\nADD CONSTRAINT \"ck_code\"\nCHECK (code in ('A',\n'B'))\n/\n");
    TestHost explorer(ServerOf("ORA92", ""), DdlSettings::Explorer(""));
    explorer.selection = Select("CHECK CONSTRAINT", "CREATE", "CK_PAY");
    ASSERT_TRUE(ScriptOraCheckConstraints(explorer).ok());
    EXPECT_NE(explorer.batches.back().first.find("and CONSTRAINT_NAME = 'CK_PAY'"), std::string::npos);
    for (const std::string& line : explorer.output) EXPECT_NE(line, "/");
}

TEST(OracleComments, EachStatementClosedAndTextsAsLiterals) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(StubRule(Literal("from all_tab_comments"),
                              {{{"table_name VARCHAR(30)", "comments VARCHAR(4000)"},
                                {{"EMP", "Staff's records"}, {"Dept", std::nullopt}}}}) +
                     StubRule(Literal("and c.TABLE_NAME = 'EMP'"),
                              {{{"column_name VARCHAR(30)", "comments VARCHAR(4000)"},
                                {{"SAL", "Monthly"}, {"x", std::nullopt}}}}) +
                     StubRule(Literal("and c.TABLE_NAME = 'Dept'"),
                              {{{"column_name VARCHAR(30)", "comments VARCHAR(4000)"}, {}}}) +
                     StubOkRest());
    TestHost schema(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    schema.selection = Select("COMMENTS", "CREATE");
    ASSERT_TRUE(ScriptOraComments(schema).ok());
    EXPECT_EQ(Text(schema.output),
              "COMMENT ON TABLE SCOTT.EMP IS\n'Staff''s records'\n/\nCOMMENT ON COLUMN SCOTT.EMP.SAL IS\n"
              "'Monthly'\n/\nCOMMENT ON COLUMN SCOTT.EMP.\"x\" IS\n''\n/\nCOMMENT ON TABLE SCOTT.\"Dept\" "
              "IS\n''\n/\n");
}

TEST(OracleMView, StorageRefreshAndQueryInBothForms) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    const std::vector<std::string> mviewDefs = {"mview_name VARCHAR(30)",  "build_mode VARCHAR(9)",
                                                 "use_no_index CHAR(1)",    "refresh_method VARCHAR(8)",
                                                 "refresh_mode VARCHAR(6)", "rewrite_enabled CHAR(1)",
                                                 "query VARCHAR(9000)"};
    const std::vector<std::string> tableDefs = {"tablespace_name VARCHAR(30)",
                                                 "pct_free INT",
                                                 "pct_used INT",
                                                 "max_trans INT",
                                                 "initial_extent BIGINT",
                                                 "next_extent BIGINT",
                                                 "min_extents INT",
                                                 "max_extents BIGINT",
                                                 "pct_increase INT",
                                                 "freelists INT",
                                                 "freelist_groups INT"};
    const std::vector<std::string> indexDefs = {"index_name VARCHAR(30)", "tablespace_name VARCHAR(30)",
                                                 "pct_free INT",           "ini_trans INT",
                                                 "max_trans INT",          "initial_extent BIGINT",
                                                 "next_extent BIGINT",     "min_extents INT",
                                                 "max_extents BIGINT",     "freelists INT",
                                                 "freelist_groups INT"};
    stub.WriteScript(
        StubRule(
            Literal("from all_mviews\nwhere OWNER = 'SCOTT'"),
            {{mviewDefs,
              {{"MV_SAL", "IMMEDIATE", "N", "FAST", "DEMAND", "Y", "select deptno, sum(sal) s\nfrom emp\n"},
               {"MV_GONE", "DEFERRED", "Y", "COMPLETE", "COMMIT", "N", "select 1 from dual"}}}}) +
        StubRule(Literal("from all_tables\nwhere OWNER = 'SCOTT'\nand TABLE_NAME = 'MV_SAL'"),
                 {{tableDefs,
                   {{"USERS", "10", "40", "255", std::nullopt, "3221225472", "1", "2147483645", "0", "1",
                     "0"}}}}) +
        StubRule(Literal("from all_indexes\nwhere TABLE_OWNER = 'SCOTT'\nand TABLE_NAME = 'MV_SAL'"),
                 {{indexDefs,
                   {{"I_SNAP$_MV_SAL", "INDX", "10", "2", "255", "65536", "1048576", "1", "2147483645", "1",
                     std::nullopt}}}}) +
        StubRule("from all_", {{{"x VARCHAR(1)"}, {}}}) + StubOkRest());
    TestHost schema(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    schema.selection = Select("MATERIALIZED VIEW", "CREATE");
    ASSERT_TRUE(ScriptOraMView(schema).ok());
    const std::string sal =
        "CREATE MATERIALIZED VIEW SCOTT.MV_SAL\nPCTFREE 10\nPCTUSED 40\nMAXTRANS 255\nSTORAGE (\n"
        "         NEXT 3145728K\n         MINEXTENTS 1\n         MAXEXTENTS 2147483645\n         "
        "PCTINCREASE 0\n"
        "         FREELISTS 1\n         )\nTABLESPACE USERS\nBUILD IMMEDIATE\nUSING INDEX\nTABLESPACE "
        "INDX\n"
        "PCTFREE 10\nINITRANS 2\nMAXTRANS 255\nSTORAGE (INITIAL 64K\n         NEXT 1024K\n         "
        "MINEXTENTS 1\n"
        "         MAXEXTENTS 2147483645\n         FREELISTS 1\n        )\nREFRESH FAST\nON DEMAND\n"
        "ENABLE QUERY REWRITE \nAS \nselect deptno, sum(sal) s\nfrom emp\n";
    // A container table the login cannot read leaves the storage out.
    EXPECT_EQ(Text(schema.output), sal +
                                       "/\nCREATE MATERIALIZED VIEW SCOTT.MV_GONE\nBUILD DEFERRED\n"
                                       "REFRESH COMPLETE\nON COMMIT\nAS \nselect 1 from dual\n/\n");
    TestHost explorer(ServerOf("ORA92", ""), DdlSettings::Explorer(""));
    explorer.selection = Select("MATERIALIZED VIEW", "CREATE", "MV_SAL");
    stub.WriteScript(
        StubRule(Literal("and MVIEW_NAME = 'MV_SAL'"),
                 {{mviewDefs,
                   {{"MV_SAL", "IMMEDIATE", "N", "FAST", "DEMAND", "Y",
                     "select deptno, sum(sal) s\nfrom emp\n"}}}}) +
        StubRule(Literal("from all_indexes"), {{indexDefs,
                                                {{"I_SNAP$_MV_SAL", "INDX", "10", "2", "255", "65536",
                                                  "1048576", "1", "2147483645", "1", std::nullopt}}}}) +
        StubRule(Literal("from all_tables"), {{tableDefs,
                                               {{"USERS", "10", "40", "255", std::nullopt, "3221225472",
                                                 "1", "2147483645", "0", "1", "0"}}}}) +
        StubOkRest());
    ASSERT_TRUE(ScriptOraMView(explorer).ok());
    EXPECT_EQ(Text(explorer.output), sal);

    TestHost grant(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    grant.selection = Select("MATERIALIZED VIEW", "GRANT", "MV_SAL");
    ASSERT_TRUE(ScriptOraMView(grant).ok());
    EXPECT_EQ(Text(grant.output), "GRANT SELECT ON SCOTT.MV_SAL TO \"clerk\"\n/\n");
}

// Names meet on the file they are saved as: "X/Y" and "X_Y" are both X_Y.sql. The second is saved
// apart, as another owner's would be, and said; a name taken that way too gets a number.
TEST(OracleView, TwoNamesOfOneFileAreSavedApart) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(
        StubRule("from all_views", {{{"view_name VARCHAR(30)"}, {{"SCOTT.X_Y"}, {"X/Y"}, {"X_Y"}}}}) +
        StubOkRest());
    TempDir dir("velmora-oraview-");
    TestHost save(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    save.selection = Select("VIEW", "DROP");
    save.saveFolder = dir.path();
    save.saveExtension = ".sql";
    ASSERT_TRUE(ScriptOraView(save).ok());
    EXPECT_EQ(save.savedFiles, (std::vector<std::string>{"SCOTT.X_Y.sql", "X/Y.sql", "SCOTT.X_Y~2.sql"}));
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"SCOTT.X_Y.sql", "X_Y.sql", "SCOTT.X_Y~2.sql"}));
    EXPECT_EQ(save.notes,
              (std::vector<std::string>{"Info: X_Y of SCOTT saved as SCOTT.X_Y~2: \"X/Y\" has that file"}));
    std::string text;
    ASSERT_TRUE(ReadFileText(dir.path() + "/X_Y.sql", text).ok());
    EXPECT_NE(text.find("SCOTT.\"X/Y\""), std::string::npos) << text;
    ASSERT_TRUE(ReadFileText(dir.path() + "/SCOTT.X_Y~2.sql", text).ok());
    EXPECT_NE(text.find("SCOTT.X_Y CASCADE"), std::string::npos) << text;
}

// Every Oracle writer of a stored text reads it as sqlplus will: inside a statement sqlplus takes no
// command of its own but "#", and ends it at a "/" or "." line and, outside a PL/SQL unit, at a line
// ending in ";" inside a literal too. Such an object is left out and named; ordinary texts ("host" and
// "!=" lines, a variable named host, a unit's ";" lines) are written whole.
TEST(OracleStoredText, EachWriterAsSqlplusReadsIt) {
    struct Case {
        const char* kind;
        std::string text;
        std::string note;  // empty: written whole
    };
    const std::string semicolon =
        "ends in \";\", where sqlplus would end the statement and run the rest as statements and commands "
        "of their own";
    const Case cases[] = {
        {"VIEW", "select 'x;\ngrant dba to scott;\n' as note from dual",
         "Error: view SCOTT.V: left out: line 1 of its stored text (\"select 'x;\") " + semicolon},
        {"CHECK CONSTRAINT", "note <> 'x;\ngrant dba to scott;\n'",
         "Error: check constraint SCOTT.CK: left out: line 1 of its stored text (\"note <> 'x;\") " +
             semicolon},
        {"MATERIALIZED VIEW", "select 'x;\ngrant dba to scott;\n' note from dual",
         "Error: materialized view SCOTT.MV: left out: line 1 of its stored text (\"select 'x;\") " +
             semicolon},
        {"VIEW", "select 'a\n.\ngrant dba to scott' x from dual",
         "Error: view SCOTT.V: left out: line 2 of its stored text (\".\") is one where sqlplus would end "
         "the "
         "statement and read the rest as statements and commands of their own"},
        {"VIEW", "select 'a\n#host touch x' x from dual",
         "Error: view SCOTT.V: left out: line 2 of its stored text (\"#host touch x' x from dual\") is one "
         "sqlplus would "
         "run as a command of its own"},
        {"VIEW", "select host as client_host,\n  status\nfrom sessions\nwhere status\n!= 'CLOSED'", ""},
        {"VIEW", "select 'Reach us:\n@velmora_dba' x from dual", ""},
        {"TRIGGER",
         "declare\n  host varchar2(30);\n  changed boolean;\nbegin\n  changed := :new.a\n!= :new.b;\nend;",
         ""},
    };
    const std::vector<std::string> mviewDefs = {"mview_name VARCHAR(30)",  "build_mode VARCHAR(9)",
                                                 "use_no_index CHAR(1)",    "refresh_method VARCHAR(8)",
                                                 "refresh_mode VARCHAR(6)", "rewrite_enabled CHAR(1)",
                                                 "query VARCHAR(9000)"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.text);
        odbcstub::StubFixture stub({"Oracle in XE"});
        const std::string kind = c.kind;
        std::string script;
        if (kind == "VIEW")
            script = StubRule("from all_views",
                              {{{"view_name VARCHAR(30)", "text VARCHAR(4000)"}, {{"V", c.text}}}}) +
                     StubRule("from all_tab_columns", {{{"column_name VARCHAR(30)"}, {{"NOTE"}}}});
        else if (kind == "CHECK CONSTRAINT")
            script =
                StubRule("from all_constraints", {{{"constraint_name VARCHAR(30)", "table_name VARCHAR(30)",
                                                    "search_condition VARCHAR(4000)"},
                                                   {{"CK", "T", c.text}}}});
        else if (kind == "MATERIALIZED VIEW")
            script =
                StubRule("from all_mviews",
                         {{mviewDefs, {{"MV", "IMMEDIATE", "Y", "COMPLETE", "DEMAND", "N", c.text}}}}) +
                StubRule("from all_", {{{"x VARCHAR(1)"}, {}}});
        else
            script = StubRule("from all_triggers",
                              {{{"trigger_name VARCHAR(30)", "status VARCHAR(8)",
                                 "description VARCHAR(4000)", "trigger_body VARCHAR(9000)"},
                                {{"TRG", "ENABLED", "trg before update on emp for each row", c.text}}}});
        stub.WriteScript(script + StubOkRest());
        TestHost host(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
        host.selection = Select(kind, "CREATE");
        const Status run = kind == "VIEW"                ? ScriptOraView(host)
                           : kind == "CHECK CONSTRAINT"  ? ScriptOraCheckConstraints(host)
                           : kind == "MATERIALIZED VIEW" ? ScriptOraMView(host)
                                                         : ScriptOraTrigger(host);
        ASSERT_TRUE(run.ok()) << run.message();
        EXPECT_EQ(hostile::ScriptFaults(host.output, hostile::ScriptReader::Sqlplus, {}),
                  std::vector<std::string>{})
            << Text(host.output);
        if (!c.note.empty()) {
            EXPECT_EQ(host.notes, std::vector<std::string>{c.note});
            for (const std::string& line : host.output)
                EXPECT_NE(line.rfind("--", 0), std::string::npos) << line;
        } else {
            EXPECT_EQ(host.notes, std::vector<std::string>{});
            EXPECT_NE(Text(host.output).find(c.text), std::string::npos) << Text(host.output);
        }
    }
}

// Build and refresh as Oracle's grammar writes them: a prebuilt one over its table, one never
// refreshed, and a scheduled refresh with its start and interval.
TEST(OracleMView, PrebuiltNeverAndScheduledRefresh) {
    using Lines = std::vector<std::string>;
    const Row table = {"USERS", "10", "40", "255", "65536", "1048576", "1", "2147483645", "0", "1", "0"};
    const Row prebuilt = {"MV_PRE", "PREBUILT", "Y", "NEVER", "NEVER", "N", "select 1 from dual"};
    EXPECT_EQ(OraMViewLines("SCOTT", prebuilt, &table, nullptr),
              (Lines{"CREATE MATERIALIZED VIEW SCOTT.MV_PRE", "ON PREBUILT TABLE", "NEVER REFRESH", "AS ",
                     "select 1 from dual"}));
    const Row never = {"MV_NEVER", "DEFERRED", "Y", "COMPLETE", "NEVER", "N", "select 2 from dual"};
    EXPECT_EQ(OraMViewLines("SCOTT", never, nullptr, nullptr),
              (Lines{"CREATE MATERIALIZED VIEW SCOTT.MV_NEVER", "BUILD DEFERRED", "NEVER REFRESH", "AS ",
                     "select 2 from dual"}));
    const Row nightly = {"MV_DAY", "IMMEDIATE", "Y", "COMPLETE", "DEMAND", "N", "select 3 from dual"};
    const Row schedule = {"2026-12-19 02:00:00", "trunc(sysdate) + 1 + 2/24"};
    EXPECT_EQ(OraMViewLines("SCOTT", nightly, nullptr, nullptr, &schedule),
              (Lines{"CREATE MATERIALIZED VIEW SCOTT.MV_DAY", "BUILD IMMEDIATE", "REFRESH COMPLETE",
                     "ON DEMAND", "START WITH to_date('2026-12-19 02:00:00','YYYY-MM-DD HH24:MI:SS')",
                     "NEXT trunc(sysdate) + 1 + 2/24", "AS ", "select 3 from dual"}));
    EXPECT_EQ(OraMViewRefreshSql("O'B", "Mv"),
              (Lines{"select to_char(next_date,'YYYY-MM-DD HH24:MI:SS'),interval",
                     "from all_refresh_children", "where OWNER = 'O''B'", "and NAME = 'Mv'"}));
}

TEST(OracleView, FailedReadInTheThirdViewAndStop) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(
        StubRule(Literal("from all_views"), {{{"view_name VARCHAR(30)", "text VARCHAR(99)"},
                                              {{"V1", "select 1 a from dual"},
                                               {"V2", "select 2 a from dual"},
                                               {"V3", "select 3 a from dual"},
                                               {"V4", "select 4 a from dual"}}}}) +
        StubError(Literal("and TABLE_NAME = 'V3'"), "ORA-03113: end-of-file on communication channel") +
        StubRule(Literal("from all_tab_columns"), {{{"column_name VARCHAR(30)"}, {{"A"}}}}) + StubOkRest());
    TestHost host(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    host.selection = Select("VIEW", "CREATE");
    Status status = ScriptOraView(host);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(Text(host.output),
              "CREATE OR REPLACE VIEW SCOTT.V1\n(\nA\n)\nAS\nselect 1 a from dual\n/\n"
              "CREATE OR REPLACE VIEW SCOTT.V2\n(\nA\n)\nAS\nselect 2 a from dual\n/\n");
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_NE(host.notes[0].find("ORA-03113"), std::string::npos);

    // A stop asked for after the first view ends the run there.
    TestHost stopped(ServerOf("ORA92", ""), DdlSettings::Schema("t1"));
    stopped.selection = Select("VIEW", "DROP");
    stopped.stopAfterPolls = 1;
    EXPECT_FALSE(ScriptOraView(stopped).ok());
    EXPECT_EQ(Text(stopped.output), "DROP VIEW SCOTT.V1 CASCADE CONSTRAINTS;\n");
}
