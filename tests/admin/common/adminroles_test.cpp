// Role differences and grant statements shared by the administration windows' role and permission
// steps.
#include "admin/common/adminroles.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;
using Statements = std::vector<Lines>;

TEST(DiffCheckedRoles, GrantsTickedMissingAndRevokesHeldUnticked) {
    struct Case {
        std::vector<CheckedRole> items;
        Lines held;
        std::vector<RoleChange> want;
    };
    const std::vector<Case> cases = {
        {{}, {"sa_role"}, {}},
        {{{"sa_role", true}, {"sso_role", false}}, {}, {{"sa_role", true}}},
        {{{"sa_role", true}, {"sso_role", false}}, {"sa_role", "sso_role"}, {{"sso_role", false}}},
        // Item order, grants and revokes mixed; held looked up without regard to case.
        {{{"oper_role", false}, {"sa_role", true}, {"sso_role", true}},
         {"OPER_ROLE"},
         {{"oper_role", false}, {"sa_role", true}, {"sso_role", true}}},
        // A held role no item shows is left alone.
        {{{"sa_role", false}}, {"replication_role"}, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(DiffCheckedRoles(cases[i].items, cases[i].held), cases[i].want) << i;
}

TEST(BuildGrantStatements, RowsObjectsOptionsAndQuoting) {
    struct Case {
        std::vector<GrantListRow> rows;
        Lines objects;
        std::string owner, grantee;
        GrantMode mode;
        std::string typeCode;
        Statements want;
    };
    const std::vector<Case> cases = {
        {{{"select", "", ""}},
         {"t1"},
         "dbo",
         "public",
         GrantMode::Grant,
         "SYB",
         {{"GRANT select ON dbo.t1 TO public"}}},
        {{{"select", "c1", "YES"}},
         {"t1"},
         "dbo",
         "public",
         GrantMode::Grant,
         "SYB",
         {{"GRANT select ON dbo.t1(c1) TO public", "WITH GRANT OPTION"}}},
        {{{"update", "", "YES"}},
         {"t1"},
         "dbo",
         "joe",
         GrantMode::Revoke,
         "SYB",
         {{"REVOKE update ON dbo.t1 FROM joe", "CASCADE"}}},
        {{{"update", "price", "NO"}},
         {"t1"},
         "dbo",
         "joe",
         GrantMode::Revoke,
         "SYB",
         {{"REVOKE update ON dbo.t1(price) FROM joe"}}},
        // Over several objects (the "ALL" choice): each row's objects before the next row's; a
        // row's column is named for each object.
        {{{"select", "", ""}, {"ALL", "id", ""}},
         {"a", "b", "c"},
         "dbo",
         "public",
         GrantMode::Grant,
         "SYB",
         {{"GRANT select ON dbo.a TO public"},
          {"GRANT select ON dbo.b TO public"},
          {"GRANT select ON dbo.c TO public"},
          {"GRANT ALL ON dbo.a(id) TO public"},
          {"GRANT ALL ON dbo.b(id) TO public"},
          {"GRANT ALL ON dbo.c(id) TO public"}}},
        // A kept place (empty permission) gives nothing.
        {{{"", "", ""}, {" ", "c", "YES"}, {"delete", "", ""}},
         {"t1"},
         "dbo",
         "joe",
         GrantMode::Revoke,
         "SYB",
         {{"REVOKE delete ON dbo.t1 FROM joe"}}},
        // Names that are no identifiers are delimited; a quote in a name stays inside the brackets.
        {{{"select", "unit price", ""}},
         {"order details"},
         "o'brien",
         "sales team",
         GrantMode::Grant,
         "SYB",
         {{"GRANT select ON [o'brien].[order details]([unit price]) TO [sales team]"}}},
        {{{"Select", "", ""}},
         {"x]y"},
         "dbo",
         "guest",
         GrantMode::Grant,
         "SQL",
         {{"GRANT Select ON dbo.[x]]y] TO guest"}}},
        {{{"SELECT", "", ""}},
         {"Emp"},
         "SCOTT",
         "HR",
         GrantMode::Grant,
         "ORA",
         {{"GRANT SELECT ON SCOTT.\"Emp\" TO HR"}}},
        {{{"select", "", ""}}, {}, "dbo", "joe", GrantMode::Grant, "SYB", {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(BuildGrantStatements(c.rows, c.objects, c.owner, c.grantee, c.mode, c.typeCode), c.want)
            << i;
    }
}

// What OK sends, judged object by object: joe holds select on t1 with its option, update on t1's
// price and qty alone, and is denied delete on t2. A row is held only on its object, its column (a grant
// on the whole object holds each column) and its state.
TEST(GrantChangeStatements, HeldOnlyWhereTheStatementActs) {
    const std::vector<HeldGrant> held = {{{"select", "", "YES"}, "t1"},
                                         {{"update", "price", "NO"}, "t1"},
                                         {{"update", "qty", "NO"}, "t1"},
                                         {{"delete", "", "DENY"}, "t2"}};
    // The grant list as Get shows it; what the DBA adds comes after.
    std::vector<GrantListRow> shown;
    for (const GrantListRow& r : DistinctGrantRows(held)) shown.push_back(r);
    const auto with = [&shown](std::vector<GrantListRow> added) {
        std::vector<GrantListRow> rows = shown;
        rows.insert(rows.end(), added.begin(), added.end());
        return rows;
    };
    struct Case {
        const char* what;
        std::vector<GrantListRow> rows;
        GrantMode mode;
        std::string typeCode;
        Statements want;
        Lines skipped;
    };
    const std::vector<Case> cases = {
        {"nothing added", shown, GrantMode::Grant, "SYB", {}, {}},
        {"select added: where it lacks",
         with({{"select", "", ""}}),
         GrantMode::Grant,
         "SYB",
         {{"GRANT select ON dbo.t2 TO joe"}, {"GRANT select ON dbo.t3 TO joe"}},
         {}},
        {"a column held by the grant on the whole object",
         with({{"select", "qty", ""}}),
         GrantMode::Grant,
         "SYB",
         {{"GRANT select ON dbo.t2(qty) TO joe"}, {"GRANT select ON dbo.t3(qty) TO joe"}},
         {}},
        {"a column grant is no grant of the object",
         with({{"update", "", ""}}),
         GrantMode::Grant,
         "SYB",
         {{"GRANT update ON dbo.t1 TO joe"},
          {"GRANT update ON dbo.t2 TO joe"},
          {"GRANT update ON dbo.t3 TO joe"}},
         {}},
        {"the grant option asked where it is not held",
         with({{"update", "price", "YES"}}),
         GrantMode::Grant,
         "SQL",
         {{"GRANT update ON dbo.t1(price) TO joe", "WITH GRANT OPTION"},
          {"GRANT update ON dbo.t2(price) TO joe", "WITH GRANT OPTION"},
          {"GRANT update ON dbo.t3(price) TO joe", "WITH GRANT OPTION"}},
         {}},
        {"a DENY is not lifted by a grant",
         with({{"delete", "", ""}}),
         GrantMode::Grant,
         "SQL",
         {{"GRANT delete ON dbo.t1 TO joe"}, {"GRANT delete ON dbo.t3 TO joe"}},
         {"delete on dbo.t2: denied to joe, not granted"}},
        {"revokes where held, CASCADE where held with the option",
         {{"select", "", ""}, {"update", "price", ""}},
         GrantMode::Revoke,
         "SQL",
         {{"REVOKE select ON dbo.t1 FROM joe", "CASCADE"}, {"REVOKE update ON dbo.t1(price) FROM joe"}},
         {}},
        {"revoking the DENY lifts it",
         {{"delete", "", "DENY"}},
         GrantMode::Revoke,
         "SQL",
         {{"REVOKE delete ON dbo.t2 FROM joe"}},
         {}},
        {"Oracle revokes the whole object, without CASCADE, once",
         {{"select", "", "YES"}, {"update", "price", ""}, {"update", "qty", ""}},
         GrantMode::Revoke,
         "ORA",
         {{"REVOKE select ON DBO.\"t1\" FROM JOE"}, {"REVOKE update ON DBO.\"t1\" FROM JOE"}},
         {}},
    };
    for (const Case& c : cases) {
        const bool ora = c.typeCode == "ORA";
        const GrantChange change = GrantChangeStatements(
            c.rows, held, {"t1", "t2", "t3"}, ora ? "DBO" : "dbo", ora ? "JOE" : "joe", c.mode, c.typeCode);
        EXPECT_EQ(change.statements, c.want) << c.what;
        EXPECT_EQ(change.skipped, c.skipped) << c.what;
    }
    // The words offered: those every object holds on the whole object (or is denied) are not.
    EXPECT_EQ(OfferedPermissions({"delete", "select", "update"}, held, {"t1"}),
              (Lines{"delete", "update"}));
    EXPECT_EQ(OfferedPermissions({"delete", "select", "update"}, held, {"t2"}),
              (Lines{"select", "update"}));
    EXPECT_EQ(OfferedPermissions({"delete", "select", "update"}, held, {"t1", "t2"}),
              (Lines{"delete", "select", "update"}));
    EXPECT_EQ(OfferedPermissions({"select"}, held, {}), (Lines{"select"}));
}

// joe holds SELECT on accounts and is denied it on salaries: the list shows two rows, and a revoke of
// either lifts only its own state (a revoke of the grant would otherwise lift the DENY, unsaid).
TEST(GrantChangeStatements, ARevokeLiftsOnlyTheStateItsRowShows) {
    const std::vector<HeldGrant> held = {{{"SELECT", "", "NO"}, "accounts"}, {{"SELECT", "", "DENY"}, "salaries"}};
    const std::vector<GrantListRow> shown = DistinctGrantRows(held);
    ASSERT_EQ(shown, (std::vector<GrantListRow>{{"SELECT", "", "NO"}, {"SELECT", "", "DENY"}}));
    struct Case {
        const char* what;
        GrantListRow row;
        Statements want;
        Lines skipped;
    } cases[] = {
        {"the grant row", shown[0], {{"REVOKE SELECT ON dbo.accounts FROM joe"}},
         {"SELECT on dbo.salaries: denied to joe, not revoked"}},
        {"the DENY row", shown[1], {{"REVOKE SELECT ON dbo.salaries FROM joe"}},
         {"SELECT on dbo.accounts: granted to joe, not revoked"}},
    };
    for (const char* kind : {"SQL", "SYB"})
        for (const Case& c : cases) {
            const GrantChange change = GrantChangeStatements({c.row}, held, {"accounts", "salaries"}, "dbo", "joe",
                                                             GrantMode::Revoke, kind);
            EXPECT_EQ(change.statements, c.want) << kind << ": " << c.what;
            EXPECT_EQ(change.skipped, c.skipped) << kind << ": " << c.what;
        }
    // Nothing of the list added: a grant over the list as shown sends nothing.
    EXPECT_TRUE(GrantChangeStatements(shown, held, {"accounts", "salaries"}, "dbo", "joe", GrantMode::Grant, "SQL")
                    .statements.empty());
}

// Oracle revokes a privilege from the whole table, every column grant of it with it: the rows not named
// are granted again as they were held, the column after the privilege as Oracle reads it.
TEST(GrantChangeStatements, AnOracleColumnRevokeGrantsTheOthersAgain) {
    const std::vector<HeldGrant> held = {{{"UPDATE", "SAL", "NO"}, "EMP"},
                                         {{"UPDATE", "COMM", "YES"}, "EMP"},
                                         {{"UPDATE", "", "NO"}, "DEPT"},
                                         {{"SELECT", "", "NO"}, "EMP"}};
    struct Case {
        const char* what;
        std::vector<GrantListRow> rows;
        Statements want;
    } cases[] = {
        {"one column of two",
         {{"UPDATE", "SAL", ""}},
         {{"REVOKE UPDATE ON SCOTT.EMP FROM JOE"}, {"GRANT UPDATE (COMM) ON SCOTT.EMP TO JOE", "WITH GRANT OPTION"}}},
        {"both columns", {{"UPDATE", "SAL", ""}, {"UPDATE", "COMM", "YES"}}, {{"REVOKE UPDATE ON SCOTT.EMP FROM JOE"}}},
        {"another privilege stays without a statement", {{"SELECT", "", ""}}, {{"REVOKE SELECT ON SCOTT.EMP FROM JOE"}}},
    };
    for (const Case& c : cases) {
        const GrantChange change =
            GrantChangeStatements(c.rows, held, {"EMP", "DEPT"}, "SCOTT", "JOE", GrantMode::Revoke, "ORA");
        EXPECT_EQ(change.statements, c.want) << c.what;
    }
    // A table-wide grant kept beside a column revoked is granted again too.
    const std::vector<HeldGrant> wide = {{{"UPDATE", "", "NO"}, "EMP"}, {{"UPDATE", "SAL", "NO"}, "EMP"}};
    EXPECT_EQ(GrantChangeStatements({{"UPDATE", "SAL", ""}}, wide, {"EMP"}, "SCOTT", "JOE", GrantMode::Revoke, "ORA")
                  .statements,
              (Statements{{"REVOKE UPDATE ON SCOTT.EMP FROM JOE"}, {"GRANT UPDATE ON SCOTT.EMP TO JOE"}}));
    // A column grant is written as Oracle reads it.
    EXPECT_EQ(BuildGrantStatements({{"UPDATE", "Sal Net", ""}}, {"EMP"}, "SCOTT", "JOE", GrantMode::Grant, "ORA"),
              (Statements{{"GRANT UPDATE (\"Sal Net\") ON SCOTT.EMP TO JOE"}}));
}

}  // namespace
