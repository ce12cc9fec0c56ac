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

}  // namespace
