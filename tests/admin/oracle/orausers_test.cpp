#include "admin/oracle/orausers.h"

#include <gtest/gtest.h>

#include "admin/oracle/oralines.h"
#include "admin/oracle/oraroles.h"

namespace {

using Lines = std::vector<std::string>;

TEST(OraLines, NamesPasswordsAndPrivileges) {
    EXPECT_EQ(OraName("SCOTT2"), "SCOTT2");
    // A typed lower-case name stays bare: Oracle folds it, as the DBA expects.
    EXPECT_EQ(OraName("scott"), "scott");
    EXPECT_EQ(OraName("Mixed Case"), "\"Mixed Case\"");
    EXPECT_EQ(OraName("select"), "\"select\"");
    EXPECT_EQ(OraName("A\"B"), "\"A\"\"B\"");
    // Predefined roles and profiles are keywords Oracle takes bare.
    EXPECT_EQ(OraRoleName("CONNECT"), "CONNECT");
    EXPECT_EQ(OraRoleName("DEFAULT"), "DEFAULT");
    EXPECT_EQ(OraRoleName("app role"), "\"app role\"");
    EXPECT_EQ(OraPrivilegeName("CREATE ANY TABLE"), "CREATE ANY TABLE");
    EXPECT_EQ(OraPrivilegeName("RESOURCE"), "RESOURCE");
    EXPECT_EQ(OraPrivilegeName("CREATE  TABLE"), "\"CREATE  TABLE\"");
    EXPECT_EQ(OraPrivilegeName("x; drop user a"), "\"x; drop user a\"");

    const std::vector<std::pair<std::string, std::string>> passwords = {
        {"tiger", "tiger"}, {"Tig3r_$#", "Tig3r_$#"}, {"9lives", "\"9lives\""}, {"a b;c", "\"a b;c\""}};
    std::string problem;
    for (const auto& [typed, written] : passwords) {
        const auto pw = OraPassword(typed, problem);
        ASSERT_TRUE(pw) << typed;
        EXPECT_EQ(*pw, written);
    }
    EXPECT_FALSE(OraPassword("a\"b", problem));
    EXPECT_EQ(problem, "A password may not hold a double quote or a line break");
}

TEST(OraUserReads, LookupsQuoteTheNameAsALiteral) {
    EXPECT_EQ(
        OraUserLookupSql("SCOTT2"),
        (Lines{"select u.default_tablespace,u.temporary_tablespace,u.account_status,u.profile,u.password",
               "from dba_users u ", "where u.USERNAME ='SCOTT2';"}));
    EXPECT_EQ(OraUserQuotasSql("O'NEIL")[2], "where q.USERNAME ='O''NEIL' ;");
    EXPECT_EQ(OraUserRolesSql("SCOTT2"), (Lines{"select granted_role,admin_option", "from dba_role_privs",
                                                "where GRANTEE ='SCOTT2'", "order by 1;"}));
    EXPECT_TRUE(OraQuotaChooserKeeps(92, "PERMANENT"));
    EXPECT_FALSE(OraQuotaChooserKeeps(92, "TEMPORARY"));
    EXPECT_TRUE(OraQuotaChooserKeeps(81, "TEMPORARY"));
}

TEST(OraUserLoad, QuotaCellsAreKilobytesAndStatusSetsTheControls) {
    // max_bytes are bytes; the column and Add/Alter speak kilobytes.
    const std::vector<std::pair<std::string, std::string>> quotas = {
        {"", ""}, {"-1", "UNLIMITED"}, {"10485760", "10240"}, {"1000", "1"}, {"0", "0"}, {"abc", "abc"}};
    for (const auto& [bytes, shown] : quotas) EXPECT_EQ(OraLoadedQuotaText(bytes), shown) << bytes;

    EXPECT_EQ(OraAccountFromStatus("OPEN").lock, false);
    EXPECT_FALSE(OraAccountFromStatus("OPEN").expire);
    EXPECT_EQ(OraAccountFromStatus("LOCKED").lock, true);
    EXPECT_FALSE(OraAccountFromStatus("EXPIRED").lock.has_value());
    EXPECT_TRUE(OraAccountFromStatus("EXPIRED").expire);
    EXPECT_EQ(OraAccountFromStatus("EXPIRED(GRACE)").lock, true);
    EXPECT_TRUE(OraAccountFromStatus("EXPIRED(GRACE)").expire);
}

OraUserForm NewUser() {
    OraUserForm f;
    f.user = "SCOTT2";
    f.password = "tiger";
    f.defaultTablespace = "USERS";
    f.tempTablespace = "TEMP";
    f.profile = "DEFAULT";
    f.quotas = {{"USERS", "UNLIMITED"}, {"TOOLS", "2048"}, {"", ""}, {"DATA", " unlimited "}, {"IDX", "5"}};
    return f;
}

TEST(OraUserActions, AddWritesEveryPartOnce) {
    AdminAction a = OraAddUserAction(NewUser());
    EXPECT_EQ(a.caption, "Add User ");
    EXPECT_EQ(a.statements,
              (Lines{"CREATE USER SCOTT2 IDENTIFIED BY tiger", "DEFAULT TABLESPACE USERS",
                     "TEMPORARY TABLESPACE TEMP", "QUOTA UNLIMITED ON USERS", "QUOTA 2048K ON TOOLS",
                     "QUOTA UNLIMITED ON DATA", "PROFILE DEFAULT", "ACCOUNT UNLOCK", ";"}));

    OraUserForm locked = NewUser();
    locked.lock = locked.expire = true;
    locked.defaultTablespace = locked.tempTablespace = locked.profile = "";
    locked.quotas.clear();
    locked.password = "s3cret pw";
    EXPECT_EQ(OraAddUserAction(locked).statements, (Lines{"CREATE USER SCOTT2 IDENTIFIED BY \"s3cret pw\"",
                                                          "ACCOUNT LOCK", "PASSWORD EXPIRE", ";"}));

    OraUserForm bad = NewUser();
    bad.quotas[1].quota = "2 MB";
    a = OraAddUserAction(bad);
    EXPECT_EQ(a.stop, "'2 MB' is not a valid integer value");
    EXPECT_TRUE(a.statements.empty());
    bad.quotas[1].quota = "-1";
    EXPECT_EQ(OraAddUserAction(bad).stop, "Quota(KB) must be from 0 to 2147483647");
    bad = NewUser();
    bad.password = "x\"y";
    EXPECT_FALSE(OraAddUserAction(bad).stop.empty());
}

OraUserSnapshot Loaded(const std::string& status, const std::string& hash) {
    OraUserSnapshot s;
    s.lines = {"USERS", "TEMP", status, "DEFAULT", "USERS10240"};
    s.hash = hash;
    return s;
}

OraUserForm AsLoaded(bool lock, bool expire) {
    OraUserForm f;
    f.user = "SCOTT2";
    f.defaultTablespace = "users";
    f.tempTablespace = "TEMP";
    f.profile = "DEFAULT";
    f.quotas = {{"USERS", "10240"}};
    f.lock = lock;
    f.expire = expire;
    return f;
}

TEST(OraUserActions, AlterPerStatusPasswordAndHash) {
    struct Case {
        const char* what;
        std::string status, hash;
        OraUserForm form;
        Lines expected;
    };
    OraUserForm typed = AsLoaded(false, false);
    typed.password = "newpw";
    OraUserForm quota = AsLoaded(false, false);
    quota.quotas[0].quota = "2048";
    quota.quotas.push_back({"TOOLS", "UNLIMITED"});
    OraUserForm emptied = AsLoaded(false, false);
    emptied.defaultTablespace = emptied.tempTablespace = emptied.profile = "";
    const std::vector<Case> cases = {
        {"open, unchanged: the hash is set again",
         "OPEN",
         "ABCDEF0123456789",
         AsLoaded(false, false),
         {"Alter USER SCOTT2", "IDENTIFIED BY values 'ABCDEF0123456789'", ";"}},
        {"no hash on later versions: nothing to send", "OPEN", "", AsLoaded(false, false), {}},
        {"a typed password only, no values line",
         "OPEN",
         "ABCDEF0123456789",
         typed,
         {"Alter USER SCOTT2", "IDENTIFIED BY newpw", ";"}},
        {"expired: no values line",
         "EXPIRED",
         "ABCDEF0123456789",
         AsLoaded(false, false),
         {"Alter USER SCOTT2", "ACCOUNT UNLOCK", ";"}},
        {"locked and locking",
         "LOCKED",
         "H",
         AsLoaded(true, false),
         {"Alter USER SCOTT2", "IDENTIFIED BY values 'H'", ";"}},
        {"open to locked and expired",
         "OPEN",
         "H",
         AsLoaded(true, true),
         {"Alter USER SCOTT2", "ACCOUNT LOCK", "PASSWORD EXPIRE", ";"}},
        // "DEFAULT TABLESPACE" alone would be refused; an emptied box changes nothing.
        {"emptied tablespace and profile boxes: no line",
         "OPEN",
         "H",
         emptied,
         {"Alter USER SCOTT2", "IDENTIFIED BY values 'H'", ";"}},
        {"changed quota in kilobytes",
         "OPEN",
         "",
         quota,
         {"Alter USER SCOTT2", "QUOTA 2048K ON USERS", "QUOTA UNLIMITED ON TOOLS", ";"}},
    };
    for (const Case& c : cases) {
        const AdminAction a = OraAlterUserAction(c.form, Loaded(c.status, c.hash));
        EXPECT_EQ(a.statements, c.expected) << c.what;
        EXPECT_EQ(a.caption, "Alter User");
    }
}

TEST(OraUserActions, DropAndChangePassword) {
    EXPECT_EQ(OraDropUserAction("SCOTT2").statements, (Lines{"DROP USER SCOTT2 CASCADE ;"}));
    EXPECT_EQ(OraDropUserAction("SCOTT2").caption, " Drop User ");
    const AdminAction c = OraChangePasswordAction("SCOTT2", "n3w");
    EXPECT_EQ(c.statements, (Lines{"ALTER USER SCOTT2 IDENTIFIED BY n3w", ";"}));
    EXPECT_EQ(c.caption, "Change Password");
}

TEST(OraUserRoleStep, NewRolesWithoutAdminOptionHeldOnesLeftAlone) {
    const std::vector<OraRoleTick> ticks = {{"CONNECT", true},
                                            {"DBA", true},
                                            {"RESOURCE", true},
                                            {"SELECT_CATALOG_ROLE", false},
                                            {"EXP_FULL", false}};
    const OraRoleStep step = OraRoleStepStatements("SCOTT2", ticks, {"dba", "EXP_FULL"});
    EXPECT_EQ(step.statements, (Lines{"GRANT CONNECT TO SCOTT2;", "GRANT RESOURCE TO SCOTT2;",
                                      "REVOKE EXP_FULL FROM SCOTT2;"}));
    EXPECT_EQ(step.newRoles, (Lines{"CONNECT", "RESOURCE"}));
    EXPECT_EQ(OraOtherDefaultRolesSql("SCOTT2", step.newRoles),
              (Lines{"select granted_role", "from dba_role_privs", "where GRANTEE='SCOTT2'",
                     "and granted_role not in ('CONNECT','RESOURCE')", "and DEFAULT_ROLE='YES';"}));
    EXPECT_EQ(OraDefaultRoleLine("SCOTT2", {"CONNECT", "RESOURCE", "app role"}),
              "ALTER USER SCOTT2 DEFAULT ROLE CONNECT,RESOURCE,\"app role\";");
    // A new user (nothing held): only grants.
    EXPECT_EQ(OraRoleStepStatements("NEWU", ticks, {}).statements.size(), 3u);
}

TEST(OraRoleActions, Identifications) {
    struct Case {
        std::string opt, pass;
        Lines add, alter;
    };
    const std::vector<Case> cases = {
        {"", "", {"CREATE ROLE APP", ";"}, {"ALTER ROLE APP", "IDENTIFIED ", ";"}},
        {"EXTERNALLY",
         "",
         {"CREATE ROLE APP", "IDENTIFIED EXTERNALLY", ";"},
         {"ALTER ROLE APP", "IDENTIFIED EXTERNALLY", ";"}},
        {"NOT IDENTIFIED",
         "",
         {"CREATE ROLE APP", "NOT IDENTIFIED", ";"},
         {"ALTER ROLE APP", "NOT IDENTIFIED", ";"}},
        {"PASSWORD",
         "pw 1",
         {"CREATE ROLE APP", "IDENTIFIED BY \"pw 1\"", ";"},
         {"ALTER ROLE APP", "IDENTIFIED BY \"pw 1\"", ";"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OraAddRoleAction({"APP", c.opt, c.pass}).statements, c.add) << c.opt;
        EXPECT_EQ(OraAlterRoleAction({"APP", c.opt, c.pass}).statements, c.alter) << c.opt;
    }
    EXPECT_EQ(OraDropRoleAction("APP").statements, (Lines{"DROP ROLE APP", ";"}));
    EXPECT_EQ(OraDropRoleAction("APP").caption, "Drop Role ");
    EXPECT_EQ(OraRoleLookupSql("APP"),
              (Lines{"select role,password_required from dba_roles", "where ROLE = 'APP';"}));
    EXPECT_EQ(OraRoleIdentification("NO"), "NOT IDENTIFIED");
    EXPECT_EQ(OraRoleIdentification("YES"), "PASSWORD");
}

TEST(OraRoleCopy, CreateThenOneGrantPerPrivilege) {
    const AdminAction a =
        OraRoleCopyScript({"APP", "NOT IDENTIFIED", ""}, {"CREATE SESSION^NO", "CREATE TABLE^YES"});
    EXPECT_EQ(a.caption, "Replicate Role");
    EXPECT_EQ(a.statements, (Lines{"CREATE ROLE APP", "NOT IDENTIFIED", ";", "GRANT CREATE SESSION TO APP;",
                                   "GRANT CREATE TABLE TO APP WITH ADMIN OPTION;"}));
    // A picked password role carries no password: stop before anything is sent.
    const AdminAction stop = OraRoleCopyScript({"SECRET", "PASSWORD", ""}, {});
    EXPECT_EQ(stop.stop, "Enter the password of role SECRET to replicate it");
    EXPECT_TRUE(stop.statements.empty());
}

}  // namespace
