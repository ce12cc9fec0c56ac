// The user dropped for a whole-schema import comes back as it was: identified as before, its quotas
// exact, its account state, its default roles, the privileges others granted it; anything that cannot
// be written again refuses the rebuild before the drop.
#include "common/sqltext/oracleuser.h"

#include <gtest/gtest.h>

#include <algorithm>

using Lines = std::vector<std::string>;
using Rows = std::vector<Lines>;

namespace {

// Verifiers as 11g to 19c write them: the SHA-1 one (S:, 60 hex digits) with the 10g hash, and the
// 12c set of S:, H: (32) and T: (160).
const std::string kS = "S:" + std::string("8F2D65FB5547B71C8DA3760F10960428CD307B1C6271691FC55C1F56554A");
const std::string kS12 = kS + ";F894844C34402B67";
const std::string kT = "T:" + std::string("4FDA1DE6E5FDA3D14B7B3D1E2B7D5F2C91A0E6D2C3B4A5968778695A4B3C2D1E")
                           + "0A1B2C3D4E5F60718293A4B5C6D7E8F90A1B2C3D4E5F60718293A4B5C6D7E8F9"
                           + "0123456789ABCDEF0123456789ABCDEF";
const std::string kSHT = kS + ";H:DE52ABCB9BC34E16C6FA7E3D1A4F9E02;" + kT;

Rows User(const std::string& status, const std::string& hash, const Rows& quotas = {{"USERS", "-1"}},
          const std::string& name = "SCOTT") {
    Rows rows;
    for (const Lines& q : quotas) rows.push_back({name, status, "USERS", "TEMP", "DEFAULT", q[0], q[1], hash});
    return rows;
}

OracleUserRows Of(const Rows& user, const Lines& serverDdl = {}) {
    OracleUserRows rows;
    rows.user = user;
    rows.serverDdl = serverDdl;
    return rows;
}

}  // namespace

TEST(OracleUserRebuild, AsItWas) {
    struct Case {
        const char* name;
        int version;
        OracleUserRows rows;
        Lines expected;  // the lines from the CREATE to the ";" closing it
    };
    const std::string hash = "F894844C34402B67";
    const Case cases[] = {
        {"an OS login",
         92,
         Of(User("OPEN", "EXTERNAL", {{"USERS", "0"}}, "OPS$JOE")),
         {"CREATE USER OPS$JOE IDENTIFIED EXTERNALLY", "DEFAULT TABLESPACE USERS",
          "TEMPORARY TABLESPACE TEMP", "QUOTA 0M ON USERS", "PROFILE DEFAULT", "ACCOUNT UNLOCK", ";"}},
        {"a password in its grace period, a quota of 512 KB",
         102,
         Of(User("EXPIRED(GRACE)", hash, {{"USERS", "524288"}, {"TOOLS", "52428800"}})),
         {"CREATE USER SCOTT IDENTIFIED BY VALUES '" + hash + "'", "DEFAULT TABLESPACE USERS",
          "TEMPORARY TABLESPACE TEMP", "QUOTA 512K ON USERS", "QUOTA 50M ON TOOLS", "PROFILE DEFAULT",
          "ACCOUNT UNLOCK", ";"}},
        {"expired and locked",
         92,
         Of(User("EXPIRED & LOCKED", hash)),
         {"CREATE USER SCOTT IDENTIFIED BY VALUES '" + hash + "'", "DEFAULT TABLESPACE USERS",
          "TEMPORARY TABLESPACE TEMP", "QUOTA UNLIMITED ON USERS", "PROFILE DEFAULT", "ACCOUNT LOCK",
          "PASSWORD EXPIRE", ";"}},
        {"names as Oracle reads them",
         92,
         Of({{"SCOTT", "LOCKED", "users", "TEMP", "app", "data", "0", "H"}}),
         {"CREATE USER SCOTT IDENTIFIED BY VALUES 'H'", "DEFAULT TABLESPACE \"users\"",
          "TEMPORARY TABLESPACE TEMP", "QUOTA 0M ON \"data\"", "PROFILE \"app\"", "ACCOUNT LOCK", ";"}},
        {"11g and later: the hash from the server's DDL",
         190,
         Of(User("OPEN", ""), {"", "   CREATE USER \"SCOTT\" IDENTIFIED BY VALUES '" + kS12 + "'",
                               "      DEFAULT TABLESPACE \"USERS\""}),
         {"CREATE USER SCOTT IDENTIFIED BY VALUES '" + kS12 + "'", "DEFAULT TABLESPACE USERS",
          "TEMPORARY TABLESPACE TEMP", "QUOTA UNLIMITED ON USERS", "PROFILE DEFAULT", "ACCOUNT UNLOCK",
          ";"}},
        {"11g and later: an OS login",
         112,
         Of(User("OPEN", "", {{"USERS", "0"}}, "OPS$JOE"),
            {"  CREATE USER \"OPS$JOE\" IDENTIFIED EXTERNALLY"}),
         {"CREATE USER OPS$JOE IDENTIFIED EXTERNALLY", "DEFAULT TABLESPACE USERS",
          "TEMPORARY TABLESPACE TEMP", "QUOTA 0M ON USERS", "PROFILE DEFAULT", "ACCOUNT UNLOCK", ";"}},
        // The principal or certificate a Kerberos or SSL user logs in as stays its own.
        {"11g and later: a Kerberos principal",
         190,
         Of(User("OPEN", "", {{"USERS", "0"}}, "KUSER"),
            {"", "   CREATE USER \"KUSER\" IDENTIFIED EXTERNALLY AS 'kuser@EXAMPLE.COM'",
             "      DEFAULT TABLESPACE \"USERS\""}),
         {"CREATE USER KUSER IDENTIFIED EXTERNALLY AS 'kuser@EXAMPLE.COM'", "DEFAULT TABLESPACE USERS",
          "TEMPORARY TABLESPACE TEMP", "QUOTA 0M ON USERS", "PROFILE DEFAULT", "ACCOUNT UNLOCK", ";"}},
        {"11g and later: a certificate's name with a quote",
         122,
         Of(User("OPEN", "", {{"USERS", "0"}}, "APP"),
            {"  CREATE USER \"APP\" IDENTIFIED EXTERNALLY AS 'CN=app,O=O''Neil Ltd,C=IE'",
             "  DEFAULT TABLESPACE \"USERS\""}),
         {"CREATE USER APP IDENTIFIED EXTERNALLY AS 'CN=app,O=O''Neil Ltd,C=IE'",
          "DEFAULT TABLESPACE USERS", "TEMPORARY TABLESPACE TEMP", "QUOTA 0M ON USERS", "PROFILE DEFAULT",
          "ACCOUNT UNLOCK", ";"}},
        // Before 11g the name is dba_users' external name, the read's last column: a "~" in it split
        // it into the fields after the hash.
        {"10.2: a certificate's name with a quote",
         102,
         Of({{"APP", "OPEN", "USERS", "TEMP", "DEFAULT", "USERS", "0", "EXTERNAL",
              "CN=app,O=O'Neil Ltd,C=IE"}}),
         {"CREATE USER APP IDENTIFIED EXTERNALLY AS 'CN=app,O=O''Neil Ltd,C=IE'",
          "DEFAULT TABLESPACE USERS", "TEMPORARY TABLESPACE TEMP", "QUOTA 0M ON USERS", "PROFILE DEFAULT",
          "ACCOUNT UNLOCK", ";"}},
        {"9.2: a global user's directory name",
         92,
         Of({{"GUSER", "OPEN", "USERS", "TEMP", "DEFAULT", "USERS", "0", "GLOBAL", "cn=g~1",
              "ou=people,dc=example"}}),
         {"CREATE USER GUSER IDENTIFIED GLOBALLY AS 'cn=g~1~ou=people,dc=example'",
          "DEFAULT TABLESPACE USERS", "TEMPORARY TABLESPACE TEMP", "QUOTA 0M ON USERS", "PROFILE DEFAULT",
          "ACCOUNT UNLOCK", ";"}},
        {"10.2: an OS login without a name",
         102,
         Of({{"OPS$JOE", "OPEN", "USERS", "TEMP", "DEFAULT", "USERS", "0", "EXTERNAL", ""}}),
         {"CREATE USER OPS$JOE IDENTIFIED EXTERNALLY", "DEFAULT TABLESPACE USERS",
          "TEMPORARY TABLESPACE TEMP", "QUOTA 0M ON USERS", "PROFILE DEFAULT", "ACCOUNT UNLOCK", ";"}},
    };
    for (const Case& c : cases) {
        Lines ddl, grants;
        const std::string user = c.rows.user[0][0];
        const Status st = OracleUserRebuild(user, c.version, c.rows, ddl, grants);
        ASSERT_TRUE(st.ok()) << c.name << ": " << st.message();
        EXPECT_EQ(ddl[0], "drop user " + user + " cascade ;") << c.name;
        // A user already gone lets the CREATE run; any error after the drop ends the script.
        EXPECT_EQ(ddl[1], "whenever sqlerror exit failure") << c.name;
        EXPECT_EQ(Lines(ddl.begin() + 2, ddl.end()), c.expected) << c.name;
    }
}

// One rule for the account of every copy of a user, the rebuild before an import and the copies that
// go by OraAccountLines alike: a password in its grace period still logs in (open, not expired), only
// EXPIRED expires it, and a timed lock, which ends by itself, is never made lasting.
TEST(OracleUserRebuild, AccountStateByOneRule) {
    const struct {
        std::string status;
        Lines expected;
    } cases[] = {
        {"OPEN", {"ACCOUNT UNLOCK"}},
        {"EXPIRED(GRACE)", {"ACCOUNT UNLOCK"}},
        {"EXPIRED", {"ACCOUNT UNLOCK", "PASSWORD EXPIRE"}},
        {"LOCKED", {"ACCOUNT LOCK"}},
        {"LOCKED(TIMED)", {"ACCOUNT UNLOCK"}},
        {"EXPIRED & LOCKED(TIMED)", {"ACCOUNT UNLOCK", "PASSWORD EXPIRE"}},
        {"EXPIRED(GRACE) & LOCKED(TIMED)", {"ACCOUNT UNLOCK"}},
        {"EXPIRED(GRACE) & LOCKED", {"ACCOUNT LOCK"}},
        {"EXPIRED & LOCKED", {"ACCOUNT LOCK", "PASSWORD EXPIRE"}},
        {"expired & locked", {"ACCOUNT LOCK", "PASSWORD EXPIRE"}},
        {"OPEN & IN ROLLOVER", {"ACCOUNT UNLOCK"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OraAccountLines(c.status, "F894844C34402B67"), c.expected) << c.status;
        const OraAccountControls controls = OraAccountFromStatus(c.status);
        EXPECT_EQ(controls.lock, c.expected.front() == "ACCOUNT LOCK") << c.status;
        EXPECT_EQ(controls.expire, c.expected.size() > 1) << c.status;
        Lines ddl, grants;
        ASSERT_TRUE(
            OracleUserRebuild("SCOTT", 102, Of(User(c.status, "F894844C34402B67")), ddl, grants).ok());
        const auto unlock = std::find_if(ddl.begin(), ddl.end(),
                                         [](const std::string& l) { return l.rfind("ACCOUNT ", 0) == 0; });
        const auto end = std::find(ddl.begin(), ddl.end(), ";");
        ASSERT_LT(unlock, end) << c.status;
        EXPECT_EQ(Lines(unlock, end), c.expected) << c.status;
        // A user identified externally has no password to expire.
        EXPECT_EQ(OraAccountLines(c.status, "EXTERNAL"), Lines{c.expected.front()}) << c.status;
    }
}

// The roles keep their admin option and only the user's own defaults are on at its logins; the
// privileges other users granted it come back with their grant option, a 12c grant on a user ON USER.
// They are given in a script of their own after the CREATE: one Oracle refuses costs that grant alone.
TEST(OracleUserRebuild, RolesAndWhatOthersGranted) {
    OracleUserRows rows;
    rows.user = User("OPEN", "H1");
    rows.roles = {{"CONNECT", "NO", "YES"}, {"DBA", "YES", "NO"}, {"secret role", "NO", "NO"}};
    rows.systemPrivileges = {{"CREATE TABLE", "NO"}, {"UNLIMITED TABLESPACE", "YES"}};
    rows.objectPrivileges = {{"HR", "EMPLOYEES", "SELECT", "NO", "NO", "-"},
                             {"HR", "Emp Hist", "UPDATE", "YES", "NO", "-"},
                             {"SYS", "DATA_PUMP_DIR", "READ", "NO", "NO", "DIRECTORY"},
                             {"HR", "EMP_V", "SELECT", "NO", "YES", "-"},
                             {"APPOWNER", "APPOWNER", "INHERIT PRIVILEGES", "NO", "NO", "USER"},
                             {"SYS", "DBMS_LOCK", "EXECUTE", "NO", "NO", "-"}};
    rows.columnPrivileges = {{"HR", "EMPLOYEES", "SALARY", "UPDATE", "YES"}};
    rows.serverDdl = {"CREATE USER \"SCOTT\" IDENTIFIED BY VALUES 'F894844C34402B67'"};
    Lines ddl, grants;
    ASSERT_TRUE(OracleUserRebuild("SCOTT", 190, rows, ddl, grants).ok());
    EXPECT_EQ(ddl.back(), ";");
    EXPECT_EQ(grants,
              (Lines{"GRANT CONNECT TO SCOTT;", "GRANT DBA TO SCOTT WITH ADMIN OPTION ;",
                     "GRANT \"secret role\" TO SCOTT;", "ALTER USER SCOTT DEFAULT ROLE CONNECT;",
                     "GRANT CREATE TABLE TO SCOTT ;", "GRANT UNLIMITED TABLESPACE TO SCOTT WITH ADMIN OPTION ;",
                     "GRANT SELECT ON HR.EMPLOYEES TO SCOTT;",
                     "GRANT UPDATE ON HR.\"Emp Hist\" TO SCOTT WITH GRANT OPTION;",
                     "GRANT READ ON DIRECTORY DATA_PUMP_DIR TO SCOTT;",
                     "GRANT SELECT ON HR.EMP_V TO SCOTT WITH HIERARCHY OPTION;",
                     "GRANT INHERIT PRIVILEGES ON USER APPOWNER TO SCOTT;",
                     "GRANT EXECUTE ON SYS.DBMS_LOCK TO SCOTT;",
                     "GRANT UPDATE (SALARY) ON HR.EMPLOYEES TO SCOTT WITH GRANT OPTION;"}));
    // Roles granted, none of them a default: none is on at a login.
    rows.roles = {{"DBA", "NO", "NO"}};
    ASSERT_TRUE(OracleUserRebuild("SCOTT", 92, rows, ddl, grants).ok());
    EXPECT_NE(std::find(grants.begin(), grants.end(), "ALTER USER SCOTT DEFAULT ROLE NONE;"), grants.end());
    // Every role a default one (DEFAULT ROLE ALL): the rebuilt user keeps ALL, no list is written.
    rows.roles = {{"CONNECT", "NO", "YES"}, {"DBA", "YES", "YES"}};
    ASSERT_TRUE(OracleUserRebuild("SCOTT", 92, rows, ddl, grants).ok());
    for (const std::string& line : grants) EXPECT_EQ(line.find("DEFAULT ROLE"), std::string::npos) << line;
}

// What cannot be written again refuses the rebuild, the user left as it is.
TEST(OracleUserRebuild, RefusedBeforeTheDrop) {
    struct Case {
        const char* name;
        int version;
        OracleUserRows rows;
        std::string refusal;
    };
    OracleUserRows role;
    role.user = User("OPEN", "H1");
    role.roles = {{"R1;\nhost rm x", "NO", "YES"}};
    OracleUserRows privilege;
    privilege.user = User("OPEN", "H1");
    privilege.systemPrivileges = {{"DBA TO PUBLIC; host rm x", "NO"}};
    OracleUserRows object;
    object.user = User("OPEN", "H1");
    object.objectPrivileges = {{"HR", "E\"MP", "SELECT", "NO", "NO", "-"}};
    const Case cases[] = {
        {"no row", 92, {}, "The definition of user SCOTT could not be read: the user is not dropped."},
        {"no hash before 11g", 102, Of(User("OPEN", "")), "User SCOTT cannot be identified again"},
        {"no DDL from 11g", 112, Of(User("OPEN", "")), "User SCOTT cannot be identified again"},
        {"a global user without its name", 92, Of(User("OPEN", "GLOBAL")), "User SCOTT cannot be identified again"},
        {"a line break in a role", 92, role, "The role \"R1;\nhost rm x\" of user SCOTT cannot go into a statement"},
        {"a privilege that is no words", 92, privilege, "The privilege \"DBA TO PUBLIC; host rm x\" of user SCOTT"},
        {"a double quote in an object", 92, object, "The object \"HR.E\"MP\" of user SCOTT"},
        {"a quota that is no number", 92, Of(User("OPEN", "H1", {{"USERS", "1e9"}})), "The quota \"1e9\" of user SCOTT"},
    };
    for (const Case& c : cases) {
        Lines ddl = {"left over"}, grants = {"left over"};
        const Status st = OracleUserRebuild("SCOTT", c.version, c.rows, ddl, grants);
        EXPECT_EQ(st.message().rfind(c.refusal, 0), 0u) << c.name << ": " << st.message();
        EXPECT_TRUE(ddl.empty()) << c.name;
        EXPECT_TRUE(grants.empty()) << c.name;
    }
}

// The reads by version: the short flag names before 9i; from 8i to 10g the user's external name; from
// 10g no quota on a dropped tablespace and no grant on an object in the recycle bin, neither of which
// Oracle takes again; from 12c a grant on a user by its type; the server's DDL from 11g.
TEST(OracleUserRebuild, ReadsByVersion) {
    EXPECT_EQ(OracleUserReads("O'X", 92).size(), 5u);
    EXPECT_EQ(OracleUserReads("O'X", 92)[1][0], "select granted_role,admin_option,default_role");
    EXPECT_EQ(OracleUserReads("O'X", 81)[1][0], "select granted_role,admin_option,default_role");
    EXPECT_EQ(OracleUserReads("O'X", 92)[0][4], "and u.username ='O''X'");
    EXPECT_EQ(OracleUserReads("O'X", 190).back(),
              Lines{"select dbms_metadata.get_ddl('USER','O''X') from dual;"});
    const std::string recycled = "and not exists (select 1 from dba_recyclebin r where r.owner = ";
    const struct Case {
        int version;
        bool dropped;       // quotas of dropped tablespaces and recycled objects left out
        bool userGrant;     // a grant's type read
        bool externalName;  // the external name read with the user (8i to 10g; 11g on has the DDL)
    } cases[] = {{80, false, false, false}, {81, false, false, true},  {92, false, false, true},
                 {102, true, false, true},  {112, true, false, false}, {121, true, true, false},
                 {190, true, true, false},  {0, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::vector<Lines> reads = OracleUserReads("SCOTT", c.version);
        const Lines& user = reads[0];
        EXPECT_EQ(user[1],
                  "u.temporary_tablespace,u.profile,nvl(q.tablespace_name,'SYSTEM'),nvl(q.max_bytes,0),"
                  "u.password" +
                      std::string(c.externalName ? ",u.external_name" : ""));
        EXPECT_EQ(std::count(user.begin(), user.end(), "and q.dropped (+) = 'NO' "), c.dropped ? 1 : 0);
        EXPECT_EQ(
            reads[3][0].find(",decode(p.type,'USER','USER',nvl(o.object_type,'-'))") != std::string::npos,
            c.userGrant)
            << reads[3][0];
        EXPECT_EQ(std::count(reads[3].begin(), reads[3].end(),
                             recycled + "p.owner and r.object_name = p.table_name)"),
                  c.dropped ? 1 : 0);
        EXPECT_EQ(std::count(reads[4].begin(), reads[4].end(),
                             recycled + "c.owner and r.object_name = c.table_name)"),
                  c.dropped ? 1 : 0);
        EXPECT_EQ(reads[3].back(), "order by 1,2,3;");
        EXPECT_EQ(reads[4].back(), "order by 1,2,3,4;");
    }
}

// The verifier of 11g and later comes from the server's DDL as sqlplus prints it under the settings
// sent: whole, it is written back as it was; read in pieces (80 characters each, sqlplus's default
// without "set longchunksize"), joined or cut, it refuses the rebuild before the drop.
TEST(OracleUserRebuild, TheVerifierWholeOrRefusedBeforeTheDrop) {
    const auto ddlOf = [](const std::string& verifier) {
        return "CREATE USER \"SCOTT\" IDENTIFIED BY VALUES '" + verifier + "'";
    };
    // Cut into pieces of 80 as sqlplus prints a LONG by default.
    const auto pieces = [](const std::string& line) {
        Lines out;
        for (size_t at = 0; at < line.size(); at += 80) out.push_back(line.substr(at, 80));
        return out;
    };
    ASSERT_EQ(kT.size(), 162u);
    ASSERT_EQ(kSHT.size(), 62u + 1 + 34 + 1 + 162);
    const struct Case {
        const char* name;
        Lines serverDdl;
        std::string verifier;  // written back; empty: refused
    } cases[] = {
        {"11g: S and the 10g hash", {"", "   " + ddlOf(kS12), "      DEFAULT TABLESPACE \"USERS\""}, kS12},
        {"12c to 19c: S, H and T", {"   " + ddlOf(kSHT), "      DEFAULT TABLESPACE \"USERS\""}, kSHT},
        {"19c: T alone", {"   " + ddlOf(kT)}, kT},
        {"10g's hash alone", {ddlOf("F894844C34402B67")}, "F894844C34402B67"},
        {"in pieces of 80", pieces("   " + ddlOf(kSHT) + "      DEFAULT TABLESPACE \"USERS\""), ""},
        {"in pieces, 11g", pieces("   " + ddlOf(kS12)), ""},
        {"a part cut short", {ddlOf(kS + ";H:DE52ABCB9BC34E16C6FA7E3D1A4F9E02;" + kT.substr(0, 80))}, ""},
        {"not hex", {ddlOf("S:" + std::string(60, 'Z'))}, ""},
        {"empty part", {ddlOf(kS + ";")}, ""},
    };
    for (const Case& c : cases) {
        Lines ddl = {"left over"}, grants;
        const Status st = OracleUserRebuild("SCOTT", 190, Of(User("OPEN", ""), c.serverDdl), ddl, grants);
        if (c.verifier.empty()) {
            EXPECT_EQ(st.message(),
                      "The password verifier of user SCOTT did not read back as one whole value: the user is not "
                      "dropped.")
                << c.name;
            EXPECT_TRUE(ddl.empty()) << c.name;
        } else {
            ASSERT_TRUE(st.ok()) << c.name << ": " << st.message();
            ASSERT_GT(ddl.size(), 2u);
            EXPECT_EQ(ddl[2], "CREATE USER SCOTT IDENTIFIED BY VALUES '" + c.verifier + "'") << c.name;
        }
    }
}
