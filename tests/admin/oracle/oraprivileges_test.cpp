#include "admin/oracle/oraprivileges.h"

#include <gtest/gtest.h>

#include "admin/oracle/oracompare.h"

namespace {

using Lines = std::vector<std::string>;

TEST(OraPrivilegeReads, PrefixFollowsTheWindowRoleAndValuesAreLiterals) {
    EXPECT_EQ(OraCatalogPrefix(" CONNECT DBA"), "dba");
    EXPECT_EQ(OraCatalogPrefix(" DBA_READ"), "all");
    EXPECT_EQ(OraObjectNamesSql("dba", "SCOTT", "Table"),
              (Lines{"Select object_name from dba_objects", "where OWNER = 'SCOTT'",
                     "and  OBJECT_TYPE = 'TABLE'", "order by 1 ;"}));
    EXPECT_TRUE(OraObjectNamesSql("all", "", "Table").empty());
    // Held privileges of SCOTT's EMP, whoever granted them; the all views name the owner
    // table_schema, the dba views owner.
    EXPECT_EQ(OraHeldObjectPrivilegesSql("all", "SCOTT", "O'BRIEN", "EMP"),
              (Lines{"select table_name,privilege,null,grantable from all_tab_privs",
                     "where grantee = 'O''BRIEN'", "and table_schema = 'SCOTT' ", "and table_name = 'EMP' ",
                     "union", "select table_name,privilege,column_name,grantable from all_col_privs",
                     "where grantee = 'O''BRIEN'", "and table_schema = 'SCOTT' ", "and table_name = 'EMP' ",
                     "order by 1,2,3 ;"}));
    EXPECT_EQ(OraHeldObjectPrivilegesSql("dba", "SCOTT", "CLERK", "EMP")[2], "and owner = 'SCOTT' ");
    // "ALL" reads every object of the owner, a pattern those it matches.
    EXPECT_EQ(OraHeldObjectPrivilegesSql("dba", "SCOTT", "CLERK", "ALL")[3], "union");
    EXPECT_EQ(OraHeldObjectPrivilegesSql("dba", "SCOTT", "CLERK", "EMP%")[3],
              "and table_name like 'EMP%' ");
    const std::string head =
        "select o.object_type,o.owner,o.object_name,t.grantee,t.grantor,t.privilege,t.grantable from "
        "dba_objects "
        "o,dba";
    EXPECT_EQ(OraObjectReportSql("dba", "scott", "", "table", ""),
              (Lines{head + "_tab_privs t", "where t.table_name = o.object_name and t.owner = o.owner",
                     "and o.owner = 'SCOTT'", "and o.object_type ='TABLE'", "union ", head + "_col_privs t",
                     "where t.table_name = o.object_name and t.owner = o.owner", "and o.owner = 'SCOTT'",
                     "and o.object_type ='TABLE'", "order by 1 ;"}));
    EXPECT_EQ(OraObjectReportSql("all", "", "", "", "")[1],
              "where t.table_name = o.object_name and t.table_schema = o.owner");
    EXPECT_EQ(OraObjectPrivileges("table"),
              (Lines{"ALTER", "DELETE", "INSERT", "REFERENCES", "SELECT", "UPDATE"}));
    EXPECT_EQ(OraObjectPrivileges("LIBRARY"), (Lines{"EXECUTE"}));
    EXPECT_TRUE(OraObjectPrivileges("Queue").empty());
}

TEST(OraObjectGrants, AllPatternAndOneObject) {
    const Lines objects = {"ALL", "DEPT", "EMP", "EMP1", "XEMP1", "EMPTY_VIEW"};
    struct Case {
        const char* what;
        bool grant;
        Lines privileges;
        std::string name;
        Lines statements;
    };
    const std::vector<Case> cases = {
        {"one object", true, {"SELECT", ""}, "EMP", {"GRANT SELECT ON SCOTT.EMP TO CLERK;"}},
        {"ALL skips the ALL entry",
         true,
         {"SELECT"},
         "ALL",
         {"GRANT SELECT ON SCOTT.DEPT TO CLERK;", "GRANT SELECT ON SCOTT.EMP TO CLERK;",
          "GRANT SELECT ON SCOTT.EMP1 TO CLERK;", "GRANT SELECT ON SCOTT.XEMP1 TO CLERK;",
          "GRANT SELECT ON SCOTT.EMPTY_VIEW TO CLERK;"}},
        // As LIKE matches: EMP% is not found inside XEMP1, and "_" is one character.
        {"pattern",
         true,
         {"SELECT"},
         "EMP_%",
         {"GRANT SELECT ON SCOTT.EMP1 TO CLERK;", "GRANT SELECT ON SCOTT.EMPTY_VIEW TO CLERK;"}},
        {"pattern EMP%",
         true,
         {"UPDATE"},
         "EMP%",
         {"GRANT UPDATE ON SCOTT.EMP TO CLERK;", "GRANT UPDATE ON SCOTT.EMP1 TO CLERK;",
          "GRANT UPDATE ON SCOTT.EMPTY_VIEW TO CLERK;"}},
        {"revoke ALL: one statement per object",
         false,
         {"", "DELETE"},
         "ALL",
         {"REVOKE DELETE ON SCOTT.DEPT FROM CLERK;", "REVOKE DELETE ON SCOTT.EMP FROM CLERK;",
          "REVOKE DELETE ON SCOTT.EMP1 FROM CLERK;", "REVOKE DELETE ON SCOTT.XEMP1 FROM CLERK;",
          "REVOKE DELETE ON SCOTT.EMPTY_VIEW FROM CLERK;"}},
        // A name with "%" names no object: the revoke goes to each listed object it matches.
        {"revoke pattern: one statement per match",
         false,
         {"DELETE"},
         "EMP%",
         {"REVOKE DELETE ON SCOTT.EMP FROM CLERK;", "REVOKE DELETE ON SCOTT.EMP1 FROM CLERK;",
          "REVOKE DELETE ON SCOTT.EMPTY_VIEW FROM CLERK;"}},
        {"a quoted object name",
         true,
         {"SELECT"},
         "Mixed Case",
         {"GRANT SELECT ON SCOTT.\"Mixed Case\" TO CLERK;"}},
    };
    const auto rowsOf = [](const Lines& privileges) {
        std::vector<GrantListRow> rows;
        for (const std::string& p : privileges) rows.push_back({p, "", ""});
        return rows;
    };
    for (const Case& c : cases) {
        // A revoke goes where the privilege is held: here on every listed object.
        std::vector<HeldGrant> held;
        if (!c.grant)
            for (const std::string& p : c.privileges)
                for (const std::string& o : objects)
                    if (!p.empty()) held.push_back({{p, "", "NO"}, o});
        const auto run = OraObjectPrivilegeStatements(c.grant, rowsOf(c.privileges), held, "SCOTT", c.name,
                                                      objects, "CLERK");
        std::vector<Lines> expected;
        for (const std::string& line : c.statements) expected.push_back({line.substr(0, line.size() - 1)});
        EXPECT_EQ(run.statements, expected) << c.what;
    }
    EXPECT_TRUE(
        OraObjectPrivilegeStatements(true, rowsOf({"SELECT"}), {}, "SCOTT", "%ALL", {"ALL"}, "CLERK")
            .statements.empty());
    // A directory belongs to no schema: ON DIRECTORY, never ON SYS.DATA_PUMP_DIR.
    EXPECT_EQ(OraObjectPrivilegeStatements(true, rowsOf({"READ", "WRITE"}), {}, "SYS", "DATA_PUMP_DIR", {},
                                           "CLERK", "Directory")
                  .statements,
              (std::vector<Lines>{{"GRANT READ ON DIRECTORY DATA_PUMP_DIR TO CLERK"},
                                  {"GRANT WRITE ON DIRECTORY DATA_PUMP_DIR TO CLERK"}}));
    EXPECT_EQ(OraObjectPrivilegeStatements(false, rowsOf({"READ"}), {{{"READ", "", "NO"}, "DATA_PUMP_DIR"}},
                                           "SYS", "DATA_PUMP_DIR", {}, "CLERK", "Directory")
                  .statements,
              (std::vector<Lines>{{"REVOKE READ ON DIRECTORY DATA_PUMP_DIR FROM CLERK"}}));
    EXPECT_TRUE(OraLikeMatch("%", ""));
    EXPECT_FALSE(OraLikeMatch("emp%", "EMP"));
}

// JOE holds UPDATE on SAL of EMP alone, and SELECT on EMP with the grant option. The Get shows the
// column privilege on its column; the table-wide UPDATE is still offered and, added, is granted; a
// revoke names the table (Oracle revokes no single column) and carries no CASCADE.
TEST(OraObjectGrants, AColumnPrivilegeIsNoTablePrivilege) {
    auto value = [](const char* v) { return v ? OdbcValue(v) : OdbcValue(); };
    const std::vector<HeldGrant> held =
        OraHeldObjectPrivileges({{value("EMP"), value("SELECT"), value(nullptr), value("YES")},
                                 {value("EMP"), value("UPDATE"), value("SAL"), value("NO")},
                                 {value("EMP"), value("UPDATE"), value("COMM"), value("NO")}});
    EXPECT_EQ(DistinctGrantRows(held),
              (std::vector<GrantListRow>{
                  {"SELECT", "", "YES"}, {"UPDATE", "SAL", "NO"}, {"UPDATE", "COMM", "NO"}}));
    EXPECT_EQ(OfferedPermissions(OraObjectPrivileges("Table"), held, {"EMP"}),
              (Lines{"ALTER", "DELETE", "INSERT", "REFERENCES", "UPDATE"}));
    struct Case {
        const char* what;
        bool grant;
        std::vector<GrantListRow> rows;
        std::vector<Lines> want;
    };
    std::vector<GrantListRow> shown = DistinctGrantRows(held);
    std::vector<GrantListRow> withUpdate = shown;
    withUpdate.push_back({"UPDATE", "", ""});
    const std::vector<Case> cases = {
        {"nothing added", true, shown, {}},
        {"UPDATE added for the table", true, withUpdate, {{"GRANT UPDATE ON SCOTT.EMP TO JOE"}}},
        {"the column rows revoked: one revoke of the table",
         false,
         {{"UPDATE", "SAL", "NO"}, {"UPDATE", "COMM", "NO"}},
         {{"REVOKE UPDATE ON SCOTT.EMP FROM JOE"}}},
        {"a grant held with its option",
         false,
         {{"SELECT", "", "YES"}},
         {{"REVOKE SELECT ON SCOTT.EMP FROM JOE"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OraObjectPrivilegeStatements(c.grant, c.rows, held, "SCOTT", "EMP", {}, "JOE").statements,
                  c.want)
            << c.what;
}

// JOE holds UPDATE(SAL) with the grant option and passed it on to BOB. Revoking UPDATE(COMM) revokes
// UPDATE on the whole table: UPDATE(SAL) is granted back to JOE, but Oracle takes BOB's with it and
// nothing gives it back. The change names that cascade; a column held without the option, or a
// revoke of the held-with-option row itself, takes nothing beyond what was named.
TEST(OraObjectGrants, ARevokeNamesTheGrantsItsCascadeTakes) {
    auto value = [](const char* v) { return v ? OdbcValue(v) : OdbcValue(); };
    const std::vector<HeldGrant> held =
        OraHeldObjectPrivileges({{value("EMP"), value("UPDATE"), value("SAL"), value("YES")},
                                 {value("EMP"), value("UPDATE"), value("COMM"), value("NO")},
                                 {value("EMP"), value("SELECT"), value(nullptr), value("NO")},
                                 {value("EMP"), value("SELECT"), value("ENAME"), value("NO")}});
    const GrantChange comm =
        OraObjectPrivilegeStatements(false, {{"UPDATE", "COMM", "NO"}}, held, "SCOTT", "EMP", {}, "JOE");
    EXPECT_EQ(comm.statements,
              (std::vector<Lines>{{"REVOKE UPDATE ON SCOTT.EMP FROM JOE"},
                                  {"GRANT UPDATE (SAL) ON SCOTT.EMP TO JOE", "WITH GRANT OPTION"}}));
    EXPECT_EQ(
        comm.cascades,
        (Lines{
            "UPDATE(SAL) on SCOTT.EMP: held by JOE with its grant option; the grants JOE passed on of it "
            "are revoked and not given back"}));
    EXPECT_TRUE(
        OraObjectPrivilegeStatements(false, {{"UPDATE", "SAL", "YES"}}, held, "SCOTT", "EMP", {}, "JOE")
            .cascades.empty());
    EXPECT_TRUE(OraObjectPrivilegeStatements(false, {{"SELECT", "", "NO"}}, held, "SCOTT", "EMP", {}, "JOE")
                    .cascades.empty());
}

TEST(OraSysPrivileges, ListsBasicAndStatements) {
    EXPECT_EQ(OraGranteeSysPrivilegesSql("SCOTT"),
              (Lines{"select distinct privilege from dba_sys_privs ", "where GRANTEE = 'SCOTT'", "union",
                     "select distinct granted_role from dba_role_privs ", "where GRANTEE = 'SCOTT'",
                     "order by 1; "}));
    const Lines twice = OraWithBasicPrivileges(OraWithBasicPrivileges({"create session", "DBA"}));
    EXPECT_EQ(twice.size(), 11u);
    EXPECT_EQ(twice[0], "create session");
    EXPECT_EQ(twice[2], "CREATE LIBRARY");
    EXPECT_EQ(OraSysPrivilegeStatements(true, {"CREATE SESSION", "DBA"}, "SCOTT"),
              (Lines{"GRANT CREATE SESSION TO SCOTT;", "GRANT DBA TO SCOTT;"}));
    EXPECT_EQ(OraSysPrivilegeStatements(false, {"CREATE TABLE"}, "app role"),
              (Lines{"REVOKE CREATE TABLE FROM \"app role\";"}));
    // A grantee picked from the list is named as the dictionary holds it: App_User is not APP_USER.
    EXPECT_EQ(OraSysPrivilegeStatements(true, {"CREATE SESSION"}, "App_User"),
              (Lines{"GRANT CREATE SESSION TO \"App_User\";"}));
    EXPECT_EQ(OraSysPrivilegeStatements(true, {"CREATE SESSION"}, "PUBLIC"), (Lines{"GRANT CREATE SESSION TO PUBLIC;"}));
}

TEST(OraCompare, QueriesPerKind) {
    EXPECT_EQ(OraCompareSql("TABLE", "SCOTT", 92),
              (Lines{"select table_name,num_rows from all_tables", "where OWNER='SCOTT'", "order by 1;"}));
    // From 10g the recycle bin's tables and indexes are left out.
    EXPECT_EQ(OraCompareSql("TABLE", "SCOTT", 190),
              (Lines{"select table_name,num_rows from all_tables", "where OWNER='SCOTT' and dropped = 'NO'",
                     "order by 1;"}));
    EXPECT_EQ(OraCompareSql("VIEW", "SC'OTT", 190),
              (Lines{"select object_name from all_objects ", "where OWNER='SC''OTT'",
                     "and OBJECT_TYPE='VIEW'", "order by 1;"}));
    // The index a primary or unique key brings with it is the key's, whatever its name.
    const Lines index = OraCompareSql("INDEX", "SCOTT", 190);
    EXPECT_EQ(index[2], "and i.owner = 'SCOTT' and i.dropped = 'NO'");
    EXPECT_NE(index[3].find("select c.index_name from all_constraints c"), std::string::npos) << index[3];
    EXPECT_EQ(index.back(), "order by 1;");
}

TEST(OraCompare, MatchedByNameTargetOnlyAppended) {
    const auto g = OraCompareObjects("TABLE", "ORA1", "ORA2", {"DEPT^4", "EMP^14", "LOG^NULL"},
                                     {"dept^4", "BONUS^0", "EMP^15"});
    using Row = std::vector<std::string>;
    EXPECT_EQ(g.rows[0], (Row{"Sr#", "ORA1", "Rows", "ORA2", "Rows"}));
    // Names pair as the dictionary holds them: "dept" is another table than DEPT.
    ASSERT_EQ(g.rows.size(), 6u);
    EXPECT_EQ(g.rows[1], (Row{"1", "DEPT", "4", "", ""}));
    EXPECT_EQ(g.rows[2], (Row{"2", "EMP", "14", "EMP", "15"}));
    EXPECT_EQ(g.rows[3], (Row{"3", "LOG", "NULL", "", ""}));
    EXPECT_EQ(g.rows[4], (Row{"4", "", "", "dept", "4"}));
    EXPECT_EQ(g.rows[5], (Row{"5", "", "", "BONUS", "0"}));
    EXPECT_EQ(g.colWidths, (std::vector<int>{200, 96, 200, 60}));
    const auto v = OraCompareObjects("VIEW", "ORA1", "ORA2", {"V1"}, {"V2"});
    EXPECT_EQ(v.rows[2], (Row{"2", "", "V2"}));
}

}  // namespace
