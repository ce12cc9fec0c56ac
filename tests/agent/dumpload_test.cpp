// Dump and load jobs' plans from their saved definitions: the plan the window walks, the statement as
// the server reads it, the Oracle tool of the server's version, the parameter file's passwords.
#include "agent/scheduler/dumpload.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/session/bnrpassword.h"
#include "common/session/password.h"

using Lines = std::vector<std::string>;

namespace {

const DateTime kNow{2012, 5, 24, 7, 5, 0, 0};
const std::string kAlpha = kDefaultPwdAlphabet;

CurrentJob Job(const std::string& server, const std::string& kind, const std::string& version = "") {
    CurrentJob j;
    j.jobId = "7";
    j.serverType = server;
    j.version = !version.empty() ? version : server == "SYB" ? "125" : server == "ORA" ? "92" : "20000";
    j.dumpLoadKind = kind;
    j.param2 = "/var/log/imp7.log";
    return j;
}

DumpLoadDefinition Def(const Lines& lines, const std::string& db, const std::string& a,
                       const std::string& b, const std::string& suffix = "") {
    DumpLoadDefinition d;
    d.name = "nightly";
    d.dbname = db;
    d.devtype = "F";
    d.onlinedb = a;
    d.agu = b;
    d.suffix = suffix;
    d.lines = lines;
    return d;
}

bool Has(const DumpLoadPlan& p, PlanStep step) {
    return std::find(p.run.steps.begin(), p.run.steps.end(), step) != p.run.steps.end();
}

}  // namespace

// Every file the statement names is dated, whatever follows its literal on the line, as the window's
// Run dates it: a scheduled dump never overwrites the last one.
TEST(AgentDumpLoad, DatedFilesInEveryLineForm) {
    struct Case {
        const char* tokens;
        const char* kind;
        Lines lines, expected;
    };
    const Case cases[] = {
        {"YYMMDD", "DD", {"dump database pubs to '/d/pubs.$YYMMDD'"}, {"dump database pubs to '/d/pubs.120524'"}},
        {"YYMMDD",
         "DD",
         {"Dump Database pubs", "TO '/d/p1.dmp' AT BS2", "Stripe on '/d/p2.dmp' AT BS2"},
         {"Dump Database pubs", "TO '/d/p1.dmp.120524' AT BS2", "Stripe on '/d/p2.dmp.120524' AT BS2"}},
        {"YYMMDD",
         "DT",
         {"Dump Tran pubs TO '/d/t.trn' WITH no_truncate"},
         {"Dump Tran pubs TO '/d/t.trn.120524' WITH no_truncate"}},
        {"HHMI", "DD", {"dump database pubs to '/d/p.$hhmi'"}, {"dump database pubs to '/d/p.0705'"}},
        // Only "$" and the tokens are the date's place; a "$" of anything else is path.
        {"HHMI", "DD", {"dump database pubs to '/d/p.$X'"}, {"dump database pubs to '/d/p.$X.0705'"}},
        // ASE reads a file in double quotes as a string.
        {"YYMMDD",
         "DD",
         {"dump database pubs to \"/dumps/pubs.dmp\"", "stripe on \"/dumps/pubs2.dmp\""},
         {"dump database pubs to \"/dumps/pubs.dmp.120524\"", "stripe on \"/dumps/pubs2.dmp.120524\""}},
        {"XXMM",
         "LD",
         {"load database pubs from '/d/p' stripe on '/d/q'"},
         {"load database pubs from '/d/p.05' stripe on '/d/q.05'"}},
        {"", "DD", {"dump database pubs to '/d/p.$YY'"}, {"dump database pubs to '/d/p.$YY'"}},
    };
    for (const Case& c : cases) {
        const DumpLoadPlan p =
            PlanDumpLoad(Job("SYB", c.kind), Def(c.lines, "pubs", "N", "N", c.tokens), kNow, kAlpha);
        ASSERT_EQ(p.failure, "") << c.lines[0];
        EXPECT_EQ(p.run.statement, c.expected) << c.lines[0];
    }
}

// ASE before 15.0 reads a delimited database only in double quotes, under quoted_identifier: the job
// sends the definition's brackets so, as Run does, its files single-quoted.
TEST(AgentDumpLoad, AseBefore15DelimitsInDoubleQuotes) {
    struct Case {
        std::string version;
        Lines lines, statement;
        bool quotedIdentifier;
    };
    const Case cases[] = {
        {"125", {"Dump Database [sales-2024] TO \"/d/s.dmp\""}, {"Dump Database \"sales-2024\" TO '/d/s.dmp'"}, true},
        {"157", {"Dump Database [sales-2024] TO '/d/s.dmp'"}, {"Dump Database [sales-2024] TO '/d/s.dmp'"}, false},
    };
    for (const Case& c : cases) {
        const DumpLoadPlan p = PlanDumpLoad(Job("SYB", "DD", c.version), Def(c.lines, "", "N", "N"), kNow, kAlpha);
        ASSERT_EQ(p.failure, "");
        EXPECT_EQ(p.run.statement, c.statement) << c.version;
        EXPECT_EQ(p.run.quotedIdentifier, c.quotedIdentifier) << c.version;
        EXPECT_EQ(p.command, "sales-2024");
    }
}

// A load keeping its users reads the dump, copies the users by database, then ends the sessions; SQL
// Server 2000 keeps users and permissions with the same steps, 2005 and later refuse before anything.
TEST(AgentDumpLoad, LoadsKeepingUsersWalkTheWindowsSteps) {
    const DumpLoadPlan ase =
        PlanDumpLoad(Job("SYB", "LD"), Def({"load database pubs from '/d/pubs.dmp'"}, "pubs", "Y", "Y"), kNow, kAlpha);
    ASSERT_EQ(ase.failure, "");
    EXPECT_EQ(ase.run.steps,
              (std::vector<PlanStep>{PlanStep::SizeQuery, PlanStep::ReadDump,
                                     PlanStep::ListSessions, PlanStep::CopyUsers, PlanStep::EndSessions,
                                     PlanStep::Load, PlanStep::Online, PlanStep::RestoreUsers,
                                     PlanStep::DropCopies}));
    EXPECT_EQ(ase.run.retained.size(), 4u);
    EXPECT_EQ(ase.log.back(), "-- Load Database , killing processes");
    const DumpLoadPlan mss = PlanDumpLoad(
        Job("SQL", "LD"), Def({"restore database [x'y] from disk='c:\\b.bak'"}, "x'y", "Y", "Y"), kNow, kAlpha);
    ASSERT_EQ(mss.failure, "");
    // The users, their grants and their role memberships.
    ASSERT_EQ(mss.run.retained.size(), 3u);
    EXPECT_EQ(mss.run.retained[1].source, "sysmembers");
    EXPECT_EQ(mss.run.retained[2].source, "syspermissions");
    EXPECT_FALSE(Has(mss, PlanStep::Online));
    for (const char* version : {"20050", "20190"}) {
        const DumpLoadPlan refused = PlanDumpLoad(
            Job("SQL", "LD", version), Def({"restore database a from disk='c:\\b.bak'"}, "a", "Y", "Y"), kNow, kAlpha);
        EXPECT_NE(refused.failure.find("read-only"), std::string::npos) << version;
        EXPECT_TRUE(refused.run.steps.empty());
    }
    // A listing load ends no session and keeps nothing.
    const DumpLoadPlan listing = PlanDumpLoad(
        Job("SYB", "LD"), Def({"Load Database t From '/d/t.dmp' WITH listonly"}, "t", "Y", "Y"), kNow, kAlpha);
    EXPECT_EQ(listing.run.steps, std::vector<PlanStep>{PlanStep::Load});
}

// An import's tool follows the dump's form: imp for exp's keys on any release, impdp for Data Pump's
// from 10g (refused before); each with its own log key. An export keeps the release's tool.
TEST(AgentDumpLoad, OracleToolOfTheServersVersion) {
    DumpLoadDefinition classic = Def({"USERID=SCOTT/********@ORCL", "FILE=/exp/x.dmp", "FROMUSER=SCOTT"}, "", "", "");
    classic.orauser = "SCOTT";
    classic.orapass = "tiger";
    classic.devtype = "A";
    DumpLoadDefinition pump = classic;
    pump.lines = {"USERID=system/********@ORCL", "DUMPFILE=x.dmp", "DIRECTORY=DATA_PUMP_DIR", "SCHEMAS=SCOTT"};
    CurrentJob job = Job("ORA", "I", "92");
    job.login = "system";
    job.password = "pw";
    DumpLoadPlan p = PlanDumpLoad(job, classic, kNow, kAlpha);
    EXPECT_EQ(p.run.tool, "imp");
    EXPECT_EQ(p.kind, "IA");
    EXPECT_EQ(LoadParameters(p.run, "7.out8").back(), "LOG=7.out8");
    EXPECT_EQ(PlanDumpLoad(job, pump, kNow, kAlpha).failure.rfind("The parameter file holds DUMPFILE=", 0), 0u);
    job.version = "102";
    p = PlanDumpLoad(job, pump, kNow, kAlpha);
    ASSERT_EQ(p.failure, "");
    EXPECT_EQ(p.run.tool, "impdp");
    EXPECT_EQ(LoadParameters(p.run, "7.out8").back(), "LOGFILE=7.out8");
    // An exp dump after an upgrade to 10g and later is still imported by imp.
    const DumpLoadPlan upgraded = PlanDumpLoad(job, classic, kNow, kAlpha);
    EXPECT_EQ(upgraded.failure, "");
    EXPECT_EQ(upgraded.run.tool, "imp");
    job.dumpLoadKind = "E";
    pump.lines = {"USERID=system/********@ORCL", "DUMPFILE=x.dmp", "DIRECTORY=DATA_PUMP_DIR", "SCHEMAS=SCOTT"};
    EXPECT_EQ(PlanDumpLoad(job, pump, kNow, kAlpha).run.tool, "expdp");
}

// USERID's masked password goes into the parameter file in double quotes, the form the tools read a
// password of "@", "/" or blanks in: the job's own for its login, else the one kept with the
// definition; one the tools cannot read, or none known, fails the job saying so. The log keeps the
// mask.
TEST(AgentDumpLoad, ParameterFilePasswordsQuoted) {
    struct Case {
        std::string line, kept, orapass, sent, failure;
    };
    const Case cases[] = {
        {"USERID=sa/********@ORCL", "", "", "USERID=sa/\"p@ss w/rd\"@ORCL", ""},
        {"USERID=SCOTT/********@ORCL", "Spring 2026", "", "USERID=SCOTT/\"Spring 2026\"@ORCL", ""},
        {"USERID=SCOTT/********@ORCL", "p@ssw0rd", "old", "USERID=SCOTT/\"p@ssw0rd\"@ORCL", ""},
        {"USERID=SCOTT/********@ORCL", "", "tiger", "USERID=SCOTT/\"tiger\"@ORCL", ""},
        {"USERID=SCOTT/********@ORCL", "", "ti\"ger", "", "holds a double quote"},
        {"USERID=SCOTT/********@ORCL", "", "", "", "password_not_stored..SCOTT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " " + c.kept + " " + c.orapass);
        DumpLoadDefinition e = Def({c.line, "FILE=/exp/x.dmp"}, "", "", "");
        e.orauser = "SCOTT";
        e.orapass = c.orapass;
        if (!c.kept.empty()) {
            ASSERT_TRUE(ScrambleDefinitionPassword(c.kept, kAlpha, e.storedPassword).ok());
        }
        CurrentJob job = Job("ORA", "E");
        job.login = "sa";
        job.password = "p@ss w/rd";
        const DumpLoadPlan plan = PlanDumpLoad(job, e, kNow, kAlpha);
        if (!c.failure.empty()) {
            EXPECT_NE(plan.failure.find(c.failure), std::string::npos) << plan.failure;
            continue;
        }
        ASSERT_EQ(plan.failure, "");
        EXPECT_EQ(plan.run.statement[0], c.sent);
        EXPECT_EQ(plan.flagB, c.orapass);
        for (const std::string& line : plan.log) {
            EXPECT_EQ(line.find("p@ss"), std::string::npos) << line;
            EXPECT_EQ(line.find("Spring"), std::string::npos) << line;
            EXPECT_EQ(line.find("tiger"), std::string::npos) << line;
        }
    }
}

// A Data Pump definition's dump password, bare or quoted, stays out of the job's log, which shows the
// definition line by line.
TEST(AgentDumpLoad, TheDumpsEncryptionPasswordStaysOutOfTheLog) {
    DumpLoadDefinition pump =
        Def({"USERID=system/********@ORCL", "DIRECTORY=DATA_PUMP_DIR", "DUMPFILE=x.dmp", "SCHEMAS=SCOTT",
             "ENCRYPTION=ALL", "ENCRYPTION_PASSWORD=Enc1secret"},
            "", "", "");
    pump.orauser = "SCOTT";
    CurrentJob job = Job("ORA", "E", "112");
    job.login = "system";
    job.password = "pw";
    const std::pair<std::string, std::string> passwords[] = {{"Enc1secret", "********"},
                                                             {"\"Enc 2 secret\"", "\"********\""}};
    for (const auto& [password, shown] : passwords) {
        pump.lines.back() = "ENCRYPTION_PASSWORD=" + password;
        const DumpLoadPlan plan = PlanDumpLoad(job, pump, kNow, kAlpha);
        ASSERT_EQ(plan.failure, "") << password;
        EXPECT_NE(std::find(plan.log.begin(), plan.log.end(), "ENCRYPTION_PASSWORD=" + shown),
                  plan.log.end())
            << password;
        for (const std::string& line : plan.log) {
            EXPECT_EQ(line.find("Enc1secret"), std::string::npos) << line;
            EXPECT_EQ(line.find("Enc 2 secret"), std::string::npos) << line;
        }
    }
}

// The sessions ended and the users kept are the database or user the statement loads; a definition
// whose database box names another is refused, not run against the box's.
TEST(AgentDumpLoad, ActsOnWhatTheStatementNames) {
    DumpLoadPlan p = PlanDumpLoad(Job("SYB", "LD"), Def({"Load Database sales", "From '/d/s.dmp'"}, "hr", "Y", "Y"),
                                  kNow, kAlpha);
    EXPECT_EQ(p.failure,
              "The statement acts on database sales, but the definition's database is hr: correct one of them, the "
              "run is refused.");
    EXPECT_TRUE(p.run.steps.empty());
    // SQL Server reads names without regard to case.
    p = PlanDumpLoad(Job("SQL", "LD"), Def({"restore database [Sales] from disk='/b/s.bak'"}, "SALES", "N", "N"),
                     kNow, kAlpha);
    EXPECT_EQ(p.failure, "");
    EXPECT_EQ(p.command, "Sales");
    DumpLoadDefinition d =
        Def({"USERID=sys/********@ORCL", "FILE=/exp/x.dmp", "FROMUSER=SCOTT", "TOUSER=SCOTT"}, "", "", "");
    d.devtype = "A";
    d.orauser = "HR";
    CurrentJob job = Job("ORA", "I");
    job.login = "sys";
    job.password = "pw";
    EXPECT_EQ(PlanDumpLoad(job, d, kNow, kAlpha).failure,
              "The parameter file acts on user SCOTT, but the definition's user is HR: correct one of them, the "
              "run is refused.");
    d.lines.back() = "TOUSER=HR";
    p = PlanDumpLoad(job, d, kNow, kAlpha);
    EXPECT_EQ(p.failure, "");
    EXPECT_EQ(p.importUser, "HR");
    EXPECT_EQ(p.log.back(), "-- Import All , killing processes");
}

// A definition saved with a compression level is dumped compressed, as the window runs it.
TEST(AgentDumpLoad, CompressionLevelOfTheDefinition) {
    DumpLoadDefinition d = Def({"Dump Database pubs", "TO '/d/p.dmp'"}, "pubs", "N", "N", "YY");
    d.cmptype = "L";
    d.cmplevel = "7";
    EXPECT_EQ(PlanDumpLoad(Job("SYB", "DD"), d, kNow, kAlpha).run.statement,
              (Lines{"Dump Database pubs", "TO '/d/p.dmp.12' with compression = 7"}));
    d.cmplevel = "7 with init";
    EXPECT_EQ(PlanDumpLoad(Job("SYB", "DD"), d, kNow, kAlpha).failure,
              "The compression level \"7 with init\" is not a number.");
}

// A dated load job whose suffix names an hour or minute, saved before the jobs window refused it, is
// refused by the agent where the dump's folder cannot be listed: the ASE load and the Data Pump
// import fail before any step, saying why; the day's suffix and a listed folder's load run.
TEST(AgentDumpLoad, ADatedLoadNamingATimeIsRefusedWhereNothingListsItsDump) {
    struct Case {
        std::string server, kind, version, tokens;
        Lines lines;
        bool refused;
    };
    const Case cases[] = {
        {"SYB", "LD", "157", "HHMI", {"Load Database pubs2 From '/d/pubs2.dmp'"}, true},
        {"SYB", "LT", "157", "YYMMDDHH", {"Load Tran pubs2 From '/d/pubs2.trn'"}, true},
        {"ORA", "I", "190", "YYMMDDHHMI", {"USERID=system/pw@orcl", "DIRECTORY=dp", "DUMPFILE=s.dmp", "SCHEMAS=SCOTT"}, true},
        {"SYB", "LD", "157", "YYMMDD", {"Load Database pubs2 From '/d/pubs2.dmp'"}, false},
        {"SQL", "LD", "20080", "HHMI", {"Restore Database pubs2 From DISK='/b/p.bak'"}, false},
    };
    for (const Case& c : cases) {
        DumpLoadDefinition def = Def(c.lines, "pubs2", "N", "N", c.tokens);
        if (c.server == "ORA") {
            def.table = BnrTable::Ora;
            def.orauser = "SCOTT";
            def.dbname = "";
            def.devtype = "T";
        }
        const DumpLoadPlan p = PlanDumpLoad(Job(c.server, c.kind, c.version), def, kNow, kAlpha);
        if (c.refused) {
            EXPECT_NE(p.failure.find("names the hour or minute"), std::string::npos) << c.tokens << ": " << p.failure;
        } else {
            EXPECT_EQ(p.failure, "") << c.tokens;
        }
    }
}
