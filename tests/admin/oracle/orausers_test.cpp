#include "admin/oracle/orausers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "admin/common/adminlist.h"
#include "admin/oracle/oralines.h"
#include "admin/oracle/oralinks.h"
#include "admin/oracle/oraroles.h"
#include "tests/support/passwordtable.h"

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
    EXPECT_EQ(OraUserQuotasSql("O'NEIL", 92)[2], "where q.USERNAME ='O''NEIL' ;");
    // A quota on a tablespace since dropped is none the page shows or sends again.
    EXPECT_EQ(OraUserQuotasSql("O'NEIL", 190)[2], "where q.USERNAME ='O''NEIL' and q.dropped = 'NO' ;");
    EXPECT_TRUE(OraQuotaChooserKeeps(92, "PERMANENT"));
    EXPECT_FALSE(OraQuotaChooserKeeps(92, "TEMPORARY"));
    EXPECT_TRUE(OraQuotaChooserKeeps(81, "TEMPORARY"));
}

TEST(OraUserLoad, QuotaCellsAreKilobytesAndStatusSetsTheControls) {
    // max_bytes are bytes; the column and Add/Alter speak kilobytes.
    const std::vector<std::pair<std::string, std::string>> quotas = {
        {"", ""}, {"-1", "UNLIMITED"}, {"10485760", "10240"}, {"1000", "1"}, {"0", "0"}, {"abc", "abc"}};
    for (const auto& [bytes, shown] : quotas) EXPECT_EQ(OraLoadedQuotaText(bytes), shown) << bytes;

    // Every status sets both controls, so nothing of the user picked before stays in them.
    const struct {
        const char* status;
        bool lock, expire;
    } statuses[] = {{"OPEN", false, false},
                    {"LOCKED", true, false},
                    {"LOCKED(TIMED)", false, false},
                    {"EXPIRED", false, true},
                    {"EXPIRED(GRACE)", false, false},
                    {"EXPIRED & LOCKED", true, true},
                    {"EXPIRED(GRACE) & LOCKED(TIMED)", false, false}};
    for (const auto& c : statuses) {
        EXPECT_EQ(OraAccountFromStatus(c.status).lock, c.lock) << c.status;
        EXPECT_EQ(OraAccountFromStatus(c.status).expire, c.expire) << c.status;
    }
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
    EXPECT_EQ(a.statements, (Lines{"CREATE USER SCOTT2 IDENTIFIED BY tiger", "DEFAULT TABLESPACE USERS",
                                   "TEMPORARY TABLESPACE TEMP", "QUOTA UNLIMITED ON USERS",
                                   "QUOTA 2048K ON TOOLS", "QUOTA UNLIMITED ON DATA", "QUOTA 5K ON IDX",
                                   "PROFILE DEFAULT", "ACCOUNT UNLOCK", ";"}));

    // A profile picked from the list is named as the dictionary holds it.
    OraUserForm mixed = NewUser();
    mixed.profile = "App_Prof";
    const Lines withMixed = OraAddUserAction(mixed).statements;
    EXPECT_NE(std::find(withMixed.begin(), withMixed.end(), "PROFILE \"App_Prof\""), withMixed.end());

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

// Tablespaces are picked from dba_tablespaces: written as the dictionary holds them, so a mixed-case
// one ("Data_TS", made quoted) is reached, never DATA_TS or ORA-00959.
TEST(OraUserActions, PickedTablespacesKeepTheirCase) {
    OraUserForm f = NewUser();
    f.defaultTablespace = "Data_TS";
    f.tempTablespace = "temp 2";
    f.quotas = {{"Data_TS", "UNLIMITED"}, {"USERS", "10"}};
    EXPECT_EQ(OraAddUserAction(f).statements,
              (Lines{"CREATE USER SCOTT2 IDENTIFIED BY tiger", "DEFAULT TABLESPACE \"Data_TS\"",
                     "TEMPORARY TABLESPACE \"temp 2\"", "QUOTA UNLIMITED ON \"Data_TS\"",
                     "QUOTA 10K ON USERS", "PROFILE DEFAULT", "ACCOUNT UNLOCK", ";"}));
    const OraUserSnapshot was = OraLoadedUser("SCOTT2", {"USERS", "TEMP", "OPEN", "DEFAULT", std::nullopt});
    f.quotas.clear();
    f.password.clear();
    const Lines altered = OraAlterUserAction(f, was).statements;
    ASSERT_GE(altered.size(), 3u);
    EXPECT_EQ(altered[1], "DEFAULT TABLESPACE \"Data_TS\"");
    EXPECT_EQ(altered[2], "TEMPORARY TABLESPACE \"temp 2\"");
}

// SCOTT2 as its look-up row reads: USERS, TEMP, the status, DEFAULT and the hash column, which later
// versions leave NULL; one quota of 10240 KB on USERS.
OraUserSnapshot Loaded(const std::string& status, const OdbcValue& hash) {
    OraUserSnapshot s = OraLoadedUser("SCOTT2", {"USERS", "TEMP", status, "DEFAULT", hash});
    s.boxes.Set(OraQuotaBox("USERS"), "10240");
    s.boxes.AddHeld("quotas", "USERS");
    return s;
}

// The controls as loading the status left them.
OraUserForm AsLoaded(const std::string& status) {
    OraUserForm f;
    f.user = "SCOTT2";
    f.defaultTablespace = "users";
    f.tempTablespace = "TEMP";
    f.profile = "DEFAULT";
    f.quotas = {{"USERS", "10240"}};
    f.lock = OraAccountFromStatus(status).lock;
    f.expire = OraAccountFromStatus(status).expire;
    return f;
}

// Alter sends what the DBA changed and nothing else: no password clause (the loaded hash, or the
// text "NULL" a later version's empty column read as, would replace the password) and no account
// clause for a status left as loaded, on a version with the hash (10g) and without it (11g on).
TEST(OraUserActions, AlterSendsOnlyWhatChanged) {
    const std::vector<std::string> statuses = {"OPEN",          "LOCKED",         "LOCKED(TIMED)",
                                               "EXPIRED",       "EXPIRED(GRACE)", "EXPIRED & LOCKED",
                                               "EXPIRED(GRACE)"};
    for (const OdbcValue& hash : {OdbcValue("ABCDEF0123456789"), OdbcValue()})
        for (const std::string& status : statuses) {
            const std::string what = status + (hash ? " with a hash" : " without one");
            EXPECT_EQ(OraAlterUserAction(AsLoaded(status), Loaded(status, hash)).statements, Lines{})
                << what;
            OraUserForm moved = AsLoaded(status);
            moved.defaultTablespace = "TOOLS";
            EXPECT_EQ(OraAlterUserAction(moved, Loaded(status, hash)).statements,
                      (Lines{"Alter USER SCOTT2", "DEFAULT TABLESPACE TOOLS", ";"}))
                << what;
        }
}

TEST(OraUserActions, AlterPerChangedBox) {
    struct Case {
        const char* what;
        std::string status;
        OraUserForm form;
        Lines expected;
    };
    OraUserForm typed = AsLoaded("OPEN");
    typed.password = "newpw";
    OraUserForm quota = AsLoaded("OPEN");
    quota.quotas[0].quota = "2048";
    quota.quotas.push_back({"TOOLS", "UNLIMITED"});
    OraUserForm emptied = AsLoaded("OPEN");
    emptied.defaultTablespace = emptied.tempTablespace = emptied.profile = "";
    OraUserForm locked = AsLoaded("OPEN");
    locked.lock = locked.expire = true;
    OraUserForm unlocked = AsLoaded("EXPIRED & LOCKED");
    unlocked.lock = false;
    // The default tablespace takes the temporary one's name: still a change of the default.
    OraUserForm swapped = AsLoaded("OPEN");
    swapped.defaultTablespace = "TEMP";
    // The loaded quota row cleared, whole or its quota alone: the quota goes.
    OraUserForm cleared = AsLoaded("OPEN");
    cleared.quotas = {{"", ""}};
    OraUserForm quotaCleared = AsLoaded("OPEN");
    quotaCleared.quotas[0].quota = "";
    const std::vector<Case> cases = {
        {"a typed password", "OPEN", typed, {"Alter USER SCOTT2", "IDENTIFIED BY newpw", ";"}},
        {"open to locked and expired",
         "OPEN",
         locked,
         {"Alter USER SCOTT2", "ACCOUNT LOCK", "PASSWORD EXPIRE", ";"}},
        {"unlocked, still expired",
         "EXPIRED & LOCKED",
         unlocked,
         {"Alter USER SCOTT2", "ACCOUNT UNLOCK", ";"}},
        // "DEFAULT TABLESPACE" alone would be refused; an emptied box changes nothing.
        {"emptied tablespace and profile boxes: no line", "OPEN", emptied, {}},
        {"changed quota in kilobytes",
         "OPEN",
         quota,
         {"Alter USER SCOTT2", "QUOTA 2048K ON USERS", "QUOTA UNLIMITED ON TOOLS", ";"}},
        {"default takes the temporary's name",
         "OPEN",
         swapped,
         {"Alter USER SCOTT2", "DEFAULT TABLESPACE TEMP", ";"}},
        {"a cleared quota row", "OPEN", cleared, {"Alter USER SCOTT2", "QUOTA 0 ON USERS", ";"}},
        {"a cleared quota", "OPEN", quotaCleared, {"Alter USER SCOTT2", "QUOTA 0 ON USERS", ";"}},
    };
    for (const Case& c : cases) {
        const AdminAction a = OraAlterUserAction(c.form, Loaded(c.status, OdbcValue()));
        EXPECT_EQ(a.statements, c.expected) << c.what;
        EXPECT_EQ(a.caption, "Alter User");
    }
    // The snapshot of another user, or none, is no ground for an Alter.
    OraUserForm other = AsLoaded("OPEN");
    other.user = "ADAMS";
    EXPECT_EQ(OraAlterUserAction(other, Loaded("OPEN", OdbcValue())).stop,
              "User ADAMS is not loaded: pick it from the list first");
    EXPECT_FALSE(OraAlterUserAction(AsLoaded("OPEN"), {}).stop.empty());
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
    // A new user (nothing held): only grants.
    EXPECT_EQ(OraRoleStepStatements("NEWU", ticks, {}).statements.size(), 3u);
}

// After the grants, the user's roles as read then: under DEFAULT ROLE ALL the new roles are default
// ones already and nothing is sent, so the setting stays ALL; under a list (or NONE) the new roles join
// the default ones.
TEST(OraUserRoleStep, DefaultRolesAfterTheGrants) {
    struct Case {
        const char* what;
        Lines read;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"ALL", {"ROLE^CONNECT^NO^YES", "ROLE^RESOURCE^NO^YES", "ROLE^DBA^NO^YES"}, ""},
        {"ALL EXCEPT DBA", {"ROLE^CONNECT^NO^YES", "ROLE^RESOURCE^NO^YES", "ROLE^DBA^NO^NO"}, ""},
        {"a list",
         {"ROLE^CONNECT^NO^NO", "ROLE^RESOURCE^NO^NO", "ROLE^DBA^NO^YES", "ROLE^app role^NO^YES"},
         "ALTER USER SCOTT2 DEFAULT ROLE CONNECT,RESOURCE,DBA,\"app role\";"},
        {"NONE",
         {"ROLE^CONNECT^NO^NO", "ROLE^RESOURCE^NO^NO"},
         "ALTER USER SCOTT2 DEFAULT ROLE CONNECT,RESOURCE;"},
    };
    for (const Case& c : cases) {
        std::vector<OdbcRow> rows;
        for (const std::string& line : c.read) {
            OdbcRow row;
            for (const std::string& f : SplitAdminFields(line)) row.push_back(OdbcValue(f));
            rows.push_back(row);
        }
        EXPECT_EQ(OraDefaultRoleAfterGrants("SCOTT2", {"CONNECT", "RESOURCE"}, OraGranteeGrants(rows)),
                  c.want)
            << c.what;
    }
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
    // A role identified externally or globally is shown and copied as such, never as a password role.
    EXPECT_EQ(OraRoleIdentification("EXTERNAL"), "EXTERNALLY");
    EXPECT_EQ(OraRoleIdentification("GLOBAL"), "GLOBALLY");
    EXPECT_EQ(OraRoleCopyScript({"OPS_ROLE", "PASSWORD", ""}, {"EXTERNAL", "", "", ""}, {}).statements,
              (Lines{"CREATE ROLE OPS_ROLE", "IDENTIFIED EXTERNALLY", ";"}));
    // A kind no clause gives is not made into another.
    EXPECT_EQ(OraRoleCopyScript({"APP_ROLE", "", ""}, {"APPLICATION", "", "", ""}, {}).stop,
              "Role APP_ROLE is identified APPLICATION: it is not copied from here");
}

// Every writer of a password: a user added, altered and given a new password, a password role, a
// database link. A password Oracle cannot take (a double quote, a line break) is refused; any other
// is hidden whole.
TEST(OraPasswords, EveryPasswordIsMaskedWholeInEveryForm) {
    const auto text = [](const AdminAction& a) {
        std::string out;
        if (!a.stop.empty()) return out;
        for (const std::string& l : a.statements) out += (out.empty() ? "" : "\n") + l;
        return out;
    };
    ExpectEveryPasswordMaskedWhole("add user", [&](const std::string& pw) {
        OraUserForm f = NewUser();
        f.password = pw;
        return text(OraAddUserAction(f));
    });
    ExpectEveryPasswordMaskedWhole("alter user", [&](const std::string& pw) {
        OraUserForm f = AsLoaded("OPEN");
        f.password = pw;
        return text(OraAlterUserAction(f, Loaded("OPEN", OdbcValue())));
    });
    ExpectEveryPasswordMaskedWhole("change password", [&](const std::string& pw) {
        return text(OraChangePasswordAction("SCOTT", pw));
    });
    ExpectEveryPasswordMaskedWhole("role", [&](const std::string& pw) {
        const std::string add = text(OraAddRoleAction({"APP", "PASSWORD", pw}));
        const std::string alter = text(OraAlterRoleAction({"APP", "PASSWORD", pw}));
        return add.empty() || alter.empty() ? std::string() : add + "\n" + alter;
    });
    ExpectEveryPasswordMaskedWhole("database link", [&](const std::string& pw) {
        std::string problem, out;
        for (const std::string& l : OraLinkCreate({"REMOTE", "SCOTT", pw, "orcl"}, problem))
            out += (out.empty() ? "" : "\n") + l;
        return out;
    });
}

TEST(OraRoleCopy, CreateThenOneGrantPerPrivilege) {
    const AdminAction a =
        OraRoleCopyScript({"APP", "NOT IDENTIFIED", ""}, {"NO", "", "", ""},
                          {{false, "CREATE SESSION", false, false}, {false, "CREATE TABLE", true, false}});
    EXPECT_EQ(a.caption, "Replicate Role");
    EXPECT_EQ(a.statements, (Lines{"CREATE ROLE APP", "NOT IDENTIFIED", ";", "GRANT CREATE SESSION TO APP;",
                                   "GRANT CREATE TABLE TO APP WITH ADMIN OPTION;"}));
    // A picked password role carries no password: stop before anything is sent.
    const AdminAction stop = OraRoleCopyScript({"SECRET", "PASSWORD", ""}, {"YES", "", "", ""}, {});
    EXPECT_EQ(stop.stop, "Enter the password of role SECRET to replicate it");
    EXPECT_TRUE(stop.statements.empty());
}

}  // namespace
