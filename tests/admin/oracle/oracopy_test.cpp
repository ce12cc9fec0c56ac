#include "admin/oracle/oracopy.h"

#include <gtest/gtest.h>

#include "common/session/datasourceentry.h"

namespace {

using Lines = std::vector<std::string>;

// Rows as the server returns them: "^" between values, "<NULL>" for a NULL.
std::vector<OdbcRow> Rows(const Lines& lines) {
    std::vector<OdbcRow> rows;
    for (const std::string& line : lines) {
        OdbcRow row;
        size_t start = 0;
        while (true) {
            const size_t end = line.find('^', start);
            const std::string v =
                line.substr(start, end == std::string::npos ? std::string::npos : end - start);
            row.push_back(v == "<NULL>" ? OdbcValue() : OdbcValue(v));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// A grantee's grants as OraGranteeGrantsSql returns them: kind, name, admin option, default flag.
std::vector<OraHeldGrant> Grants(const Lines& lines) { return OraGranteeGrants(Rows(lines)); }

TEST(OraUserCopy, ScriptWithQuotasRolesAndPrivileges) {
    const std::vector<OdbcRow> source = Rows({
        "SCOTT2^OPEN^USERS^TEMP^DEFAULT^USERS^10485760^F894844C34402B67",
        "SCOTT2^OPEN^USERS^TEMP^DEFAULT^TOOLS^-1^F894844C34402B67",
        // Not whole megabytes: kilobytes, not "0M" or "1M".
        "SCOTT2^OPEN^USERS^TEMP^DEFAULT^DATA^524288^F894844C34402B67",
        "SCOTT2^OPEN^USERS^TEMP^DEFAULT^IDX^1572864^F894844C34402B67",
    });
    const AdminAction a = OraUserCopyScript(
        "SCOTT2", source,
        Grants({"ROLE^CONNECT^NO^YES", "ROLE^DBA^YES^NO", "PRIVILEGE^CREATE SESSION^NO^NO"}));
    EXPECT_EQ(a.caption, "Replicate User ");
    EXPECT_EQ(a.runner, AdminRunner::Own);
    EXPECT_EQ(
        a.statements,
        (Lines{"CREATE USER SCOTT2", "IDENTIFIED BY VALUES 'F894844C34402B67'", "DEFAULT TABLESPACE USERS",
               "TEMPORARY TABLESPACE TEMP", "QUOTA 10M ON USERS", "QUOTA UNLIMITED ON TOOLS",
               "QUOTA 512K ON DATA", "QUOTA 1536K ON IDX", "PROFILE DEFAULT", "ACCOUNT UNLOCK", ";",
               "GRANT CONNECT TO SCOTT2;", "GRANT DBA TO SCOTT2 WITH ADMIN OPTION;",
               "ALTER USER SCOTT2 DEFAULT ROLE CONNECT;", "GRANT CREATE SESSION TO SCOTT2;"}));

    // The copy carries the source's account as it is: locked only when locked, an expired password
    // expired, every status the dictionary shows.
    const struct {
        const char* status;
        Lines account;
    } statuses[] = {
        {"OPEN", {"ACCOUNT UNLOCK"}},           {"LOCKED", {"ACCOUNT LOCK"}},
        {"LOCKED(TIMED)", {"ACCOUNT UNLOCK"}},  {"EXPIRED", {"ACCOUNT UNLOCK", "PASSWORD EXPIRE"}},
        {"EXPIRED(GRACE)", {"ACCOUNT UNLOCK"}}, {"EXPIRED & LOCKED", {"ACCOUNT LOCK", "PASSWORD EXPIRE"}}};
    for (const auto& c : statuses) {
        const AdminAction plain = OraUserCopyScript(
            "LOCKY", Rows({std::string("LOCKY^") + c.status + "^USERS^TEMP^APP_PROF^SYSTEM^0^ABC"}), {});
        Lines want = {"CREATE USER LOCKY",         "IDENTIFIED BY VALUES 'ABC'", "DEFAULT TABLESPACE USERS",
                      "TEMPORARY TABLESPACE TEMP", "QUOTA 0M ON SYSTEM",         "PROFILE APP_PROF"};
        want.insert(want.end(), c.account.begin(), c.account.end());
        want.push_back(";");
        EXPECT_EQ(plain.statements, want) << c.status;
    }
}

// What a user copy and a role copy grant, from one read of the source's grants: every role and system
// privilege with its admin option, the roles granted to a role too, and a user's default roles as it
// holds them: nothing under the setting ALL (a list would keep later grants from being default roles),
// NONE when no role is a default one.
TEST(OraGrantCopy, EveryGrantWithItsOptionAndTheDefaultRoles) {
    struct Case {
        const char* what;
        bool user;
        Lines grants, want;
    };
    const std::vector<Case> cases = {
        {"user: privileges keep their admin option",
         true,
         {"ROLE^CONNECT^NO^YES", "PRIVILEGE^CREATE SESSION^NO^NO", "PRIVILEGE^CREATE TABLE^YES^NO"},
         {"GRANT CONNECT TO SCOTT2;", "GRANT CREATE SESSION TO SCOTT2;",
          "GRANT CREATE TABLE TO SCOTT2 WITH ADMIN OPTION;"}},
        {"user: every role a default one (ALL): no default-role statement",
         true,
         {"ROLE^CONNECT^NO^YES", "ROLE^RESOURCE^NO^YES"},
         {"GRANT CONNECT TO SCOTT2;", "GRANT RESOURCE TO SCOTT2;"}},
        {"user: some default roles: the list",
         true,
         {"ROLE^CONNECT^NO^YES", "ROLE^DBA^YES^NO", "ROLE^app role^NO^YES"},
         {"GRANT CONNECT TO SCOTT2;", "GRANT DBA TO SCOTT2 WITH ADMIN OPTION;",
          "GRANT \"app role\" TO SCOTT2;", "ALTER USER SCOTT2 DEFAULT ROLE CONNECT,\"app role\";"}},
        {"user: no default role",
         true,
         {"ROLE^CONNECT^NO^NO"},
         {"GRANT CONNECT TO SCOTT2;", "ALTER USER SCOTT2 DEFAULT ROLE NONE;"}},
        {"user without roles",
         true,
         {"PRIVILEGE^CREATE SESSION^NO^NO"},
         {"GRANT CREATE SESSION TO SCOTT2;"}},
        {"role: the roles granted to it as well as its privileges",
         false,
         {"ROLE^CONNECT^YES^NO", "ROLE^RESOURCE^NO^NO", "PRIVILEGE^CREATE TABLE^YES^NO"},
         {"GRANT CONNECT TO SCOTT2 WITH ADMIN OPTION;", "GRANT RESOURCE TO SCOTT2;",
          "GRANT CREATE TABLE TO SCOTT2 WITH ADMIN OPTION;"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OraGrantCopyLines(Grants(c.grants), "SCOTT2", c.user), c.want) << c.what;
    // The one read, both kinds, the role granted first; short column names before 9i.
    EXPECT_EQ(
        OraGranteeGrantsSql("SCOTT2", 92),
        (Lines{"select 'ROLE',granted_role,admin_option,default_role", "from dba_role_privs",
               "where grantee = 'SCOTT2'", "union all", "select 'PRIVILEGE',privilege,admin_option,'NO'",
               "from dba_sys_privs", "where grantee = 'SCOTT2'", "order by 1 desc,2"}));
    EXPECT_EQ(OraGranteeGrantsSql("O'X", 81)[0], "select 'ROLE',granted_role,admin_option,default_role");
    EXPECT_EQ(OraGranteeGrantsSql("O'X", 81)[2], "where grantee = 'O''X'");
}

TEST(OraUserCopy, VanishedUserEmptyHashAndBadQuotaStop) {
    EXPECT_EQ(OraUserCopyScript("GONE", std::vector<OdbcRow>{}, {}).stop,
              "User GONE not found: nothing was sent");
    // An empty hash, and the NULL a later version's dictionary gives, are no hash: never the text.
    for (const char* row :
         {"NEW19^OPEN^USERS^TEMP^DEFAULT^SYSTEM^0^", "NEW19^OPEN^USERS^TEMP^DEFAULT^SYSTEM^0^<NULL>"}) {
        const AdminAction noHash = OraUserCopyScript("NEW19", Rows({row}), {});
        EXPECT_EQ(noHash.stop, "User NEW19 has no password hash on this server: it cannot be copied")
            << row;
        EXPECT_TRUE(noHash.statements.empty()) << row;
    }
    EXPECT_EQ(OraUserCopyScript("A", Rows({"A^OPEN^U^T^P^USERS^x1^H"}), {}).stop,
              "'x1' is not a valid integer value");
}

TEST(OraResets, OneStatementPerUser) {
    EXPECT_EQ(OraResetUsersSql(OraReset::Temp, "TEMP", 190),
              (Lines{"select username from dba_users where TEMPORARY_TABLESPACE='TEMP';"}));
    EXPECT_EQ(OraResetUsersSql(OraReset::Quota, "US'ERS", 92),
              (Lines{"select username,max_bytes from dba_ts_quotas where TABLESPACE_NAME='US''ERS';"}));
    // The quotas a dropped tablespace of that name left are not moved to the target.
    EXPECT_EQ(OraResetUsersSql(OraReset::Quota, "US'ERS", 102),
              (Lines{"select username,max_bytes from dba_ts_quotas where TABLESPACE_NAME='US''ERS' and "
                     "dropped = 'NO';"}));
    EXPECT_EQ(
        OraResetAction(OraReset::Quota, {"SCOTT2^-1", "ADAMS^1048576"}, "DATA").statements,
        (Lines{"Alter user SCOTT2 QUOTA UNLIMITED ON DATA;", "Alter user ADAMS QUOTA 1048576 ON DATA;"}));
    EXPECT_EQ(OraResetAction(OraReset::Default, {"SCOTT2"}, "data2").statements,
              (Lines{"Alter user SCOTT2 DEFAULT TABLESPACE \"data2\";"}));
    EXPECT_EQ(OraResetAction(OraReset::Temp, {"SCOTT2"}, "TEMP2").statements,
              (Lines{"Alter user SCOTT2 TEMPORARY TABLESPACE TEMP2;"}));
    EXPECT_EQ(OraResetAction(OraReset::Quota, {"A^big"}, "DATA").stop,
              "'big' is not a valid integer value");
}

StringList Registered() {
    StringList dsns;
    const std::vector<DataSourceEntry> entries = {
        {"ORA1", "ora1_DSN", "system", "pw1", "DEV", "Y", "N", "NN", "ORACLE", "19", "h1", "1521"},
        {"ORA3", "ora3_DSN", "system", "pw3", "DEV", "Y", "N", "NY", "ORACLE", "19", "h3", "1523"},
        {"SYB1", "syb1_DSN", "sa", "pw", "DEV", "Y", "N", "NN", "SYBASE", "15.7", "h", "5000"},
        {"ORA2", "ora2_DSN", "system", "pw2", "DEV", "N", "N", "NN", "ORACLE", "19", "h2", "1522"},
        {"ORA3", "ORA3_DSN", "system", "pw3", "DEV", "Y", "N", "NN", "ORACLE", "19", "h3", "1523"},
    };
    for (const auto& e : entries)
        for (const std::string& l : e.Lines()) dsns.Add(l);
    return dsns;
}

TEST(OraTargets, OwnServerLeftOutAllFirst) {
    EXPECT_EQ(OraTargetNames(Registered(), "ora1", false, true), (Lines{"ALL", "ora3", "ora2"}));
    // A target is looked up without regard to case, so the session's server in other letters is
    // still its own, and names that differ only in case are one target.
    EXPECT_EQ(OraTargetNames(Registered(), "ORA1", false, true), (Lines{"ALL", "ora3", "ora2"}));
    EXPECT_EQ(OraTargetNames(Registered(), "ORA9", true, false), (Lines{"ora1", "ora2", "ora3"}));
    EXPECT_TRUE(OraTargetNames(StringList{}, "ORA1", true, true).empty());
}

TEST(OraReplay, AllSkipsUnregisteredAndCountsFailuresPerTarget) {
    const Lines script = {"CREATE ROLE APP", "IDENTIFIED BY pw", ";", "GRANT CREATE SESSION TO APP;",
                          "GRANT CREATE TABLE TO APP;"};
    std::vector<std::pair<std::string, Lines>> sent;
    const OraTargetRun run = [&](const AdminTarget& t, const Lines& statement) {
        sent.push_back({t.host, statement});
        return t.host == "h3" && statement[0] == "GRANT CREATE TABLE TO APP;" ? OraStepResult::Failed
                                                                              : OraStepResult::Ok;
    };
    Lines outbox;
    const auto outcome = ReplayOnTargets(script, {"ora3", "ora2", "nosuch", "ora1"}, true, Registered(),
                                         "Replicating Role to -> ", outbox, run);
    EXPECT_EQ(outbox, (Lines{"Replicating Role to -> ora3", "Replicating Role to -> ora2",
                             "Replicating Role to -> nosuch", "Replicating Role to -> ora1"}));
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].second, (Lines{"CREATE ROLE APP", "IDENTIFIED BY pw", ";"}));
    EXPECT_EQ(sent[3].first, "h1");
    EXPECT_EQ(outcome.Failed(), 3);
    EXPECT_EQ(OraReplayNote(outcome),
              ":\n"
              "ora3: 1 of 3 statements failed\n"
              "ora2: not reached (You Must Register DataSource with AutoConnect Mode)\n"
              "nosuch: not reached (Invalid server nosuch)\n"
              "ora1: 0 of 3 statements failed");
}

TEST(OraReplay, OneUnregisteredTargetEndsAndACancelStops) {
    Lines outbox;
    int runs = 0;
    const OraTargetRun count = [&](const AdminTarget&, const Lines&) {
        ++runs;
        return OraStepResult::Cancelled;
    };
    const auto one =
        ReplayOnTargets({"X;"}, {"nosuch"}, false, Registered(), "Replicating user to -> ", outbox, count);
    EXPECT_EQ(one.stop, "Invalid server nosuch");
    EXPECT_EQ(runs, 0);
    const auto cancelled =
        ReplayOnTargets({"A;", "B;"}, {"ora1", "ora3"}, true, Registered(), "", outbox, count);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(runs, 1);
    // The copy stopped by a close still says, per target, how far it got.
    EXPECT_EQ(OraReplayNote(cancelled),
              ":\n"
              "ora1: cut short at statement 1 of 2, 0 failed before\n"
              "ora3: not reached (cancelled before it was reached)");
}

TEST(OraReplay, ACancelReportsEveryTarget) {
    Lines outbox;
    int runs = 0;
    // The first target takes both statements (one fails); the second is cut at its second.
    const OraTargetRun run = [&](const AdminTarget&, const Lines&) {
        ++runs;
        if (runs == 2) return OraStepResult::Failed;
        return runs == 4 ? OraStepResult::Cancelled : OraStepResult::Ok;
    };
    const auto outcome = ReplayOnTargets({"A;", "B;"}, {"ora1", "ora3", "nosuch", "ora1x"}, true,
                                         Registered(), "", outbox, run);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(OraReplayNote(outcome),
              ":\n"
              "ora1: 1 of 2 statements failed\n"
              "ora3: cut short at statement 2 of 2, 0 failed before\n"
              "nosuch: not reached (cancelled before it was reached)\n"
              "ora1x: not reached (cancelled before it was reached)");
}

}  // namespace
