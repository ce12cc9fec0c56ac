// The worker's client invocations: one table, every server type and kind, in each of the three
// slots; the password only on standard input; a client writes the job's own work file, never the
// file the job names.
#include "agent/worker/workercommand.h"

#include <gtest/gtest.h>

#include <algorithm>

using Lines = std::vector<std::string>;

namespace {

struct CommandCase {
    std::string type, jobType, kind;
    int header;
    std::string param1, param2, outFormat, command;
    std::string program;
    Lines args;
    std::string stdinText;
};

CurrentJob JobOf(const CommandCase& c, int slot) {
    CurrentJob job;
    job.slot = slot;
    job.jobId = "12";
    job.server = "select";  // a reserved word as a server name
    job.login = "sa";
    job.password = "p w,\"^";
    job.serverType = c.type;
    job.jobType = c.jobType;
    job.dumpLoadKind = c.kind;
    job.param1 = c.param1;
    job.param2 = c.param2;
    job.outFormat = c.outFormat;
    job.command = c.command;
    job.outputFile = c.jobType == "SQL_SCRIPT" || !c.kind.empty() ? c.param2 : "12.out8";
    return job;
}

ClientLocations Clients() {
    ClientLocations l;
    l.isql = "/syb/bin/isql";
    l.osql = "/mss/osql";
    l.sqlPlus = "/ora/bin/sqlplus";
    return l;
}

}  // namespace

TEST(WorkerCommandTest, EveryRuleInEverySlot) {
    const std::string pw = "p w,\"^\n";
    // sqlplus gets its session settings ahead of every script.
    const std::string connect =
        "connect sa/\"p w,\"^\"@select\nset define off\nset sqlblanklines on\nset long 2000000000\n"
        "set longchunksize 2000000000\n";
    const std::vector<CommandCase> cases = {
        {"SYB", "EXTERNAL_EXE", "EE", 0, "", "", "", "/bin/prog \"a b\" c", "/bin/prog", {"a b", "c"}, ""},
        {"ORA", "EXTERNAL_EXE", "EE", 0, "", "", "", "run.sh", "run.sh", {}, ""},
        {"SYB",
         "SQL_SCRIPT",
         "SS",
         0,
         "/s/q.sql",
         "/r/rep.htm",
         ".htm",
         "",
         "/syb/bin/isql",
         {"-Usa", "-Sselect", "-X", "-w2000", "-s~", "-i/s/q.sql", "-o12.out8"},
         pw},
        {"SYB",
         "BCP",
         "",
         0,
         "pubs..titles",
         "/dump dir",
         "out",
         "",
         "/syb/bin/bcp",
         {"pubs..titles", "out", "/dump dir/select_pubs..titles.bcp", "-Usa", "-Sselect", "-X", "-c"},
         pw},
        {"SQL",
         "BCP",
         "",
         0,
         "db.[o w].[a/../b]",
         "/f",
         "in",
         "",
         "/mss/bcp",
         {"db.[o w].[a/../b]", "in", "/f/select_db.[o w].[a_.._b].bcp", "-Usa", "-Sselect", "-c"},
         pw},
        {"SYB",
         "AUDITING",
         "",
         1,
         "",
         "",
         "",
         "",
         "/syb/bin/isql",
         {"-Usa", "-Sselect", "-X", "-s~", "-w2000", "-i12.sql8", "-o12.out8"},
         pw},
        {"SYB",
         "DATABASE_GROWTH",
         "",
         0,
         "",
         "",
         "",
         "",
         "/syb/bin/isql",
         {"-Usa", "-Sselect", "-X", "-b", "-w2000", "-s~", "-i12.sql8", "-o12.out8"},
         pw},
        {"SQL",
         "SQL_SCRIPT",
         "SS",
         0,
         "/s/q.sql",
         "/r/a.dlm",
         ".dlm",
         "",
         "/mss/osql",
         {"-Usa", "-Sselect", "-s~", "-n", "-w8000", "-i/s/q.sql", "-o12.out8"},
         pw},
        {"SQL",
         "BCP",
         "",
         0,
         "db..t",
         "/f",
         "out",
         "",
         "/mss/bcp",
         {"db..t", "out", "/f/select_db..t.bcp", "-Usa", "-Sselect", "-c"},
         pw},
        {"SQL",
         "BLOCKED_PROCESSES",
         "",
         1,
         "",
         "",
         "",
         "",
         "/mss/osql",
         {"-Usa", "-Sselect", "-s~", "-n", "-w2000", "-i12.sql8", "-o12.out8"},
         pw},
        {"SQL",
         "MAX_CONNECTIONS",
         "",
         0,
         "",
         "",
         "",
         "",
         "/mss/osql",
         {"-Usa", "-Sselect", "-h-1", "-n", "-w2000", "-s~", "-i12.sql8", "-o12.out8"},
         pw},
        {"ORA",
         "SQL_SCRIPT",
         "SS",
         0,
         "/s/q.sql",
         "/r/a.tab",
         ".tab",
         "",
         "/ora/bin/sqlplus",
         {"/nolog"},
         connect + "@/s/q.sql12.sql\n"},
        {"ORA", "AUDITING", "", 0, "", "", "", "", "/ora/bin/sqlplus", {"/nolog"}, connect + "@12.sql8\n"},
    };
    for (const CommandCase& c : cases)
        for (int slot = 1; slot <= 3; ++slot) {
            const CurrentJob current = JobOf(c, slot);
            JobHandOff handOff;
            handOff.parameters = JobParameterLines(current);
            handOff.headerSwitch = c.header;
            const std::optional<WorkerCommand> command =
                BuildWorkerCommand(WorkerJobFrom(current, handOff), Clients());
            SCOPED_TRACE(c.type + " " + c.jobType + " " + c.kind + " slot " + std::to_string(slot));
            ASSERT_TRUE(command);
            EXPECT_EQ(command->invocation.program, c.program);
            EXPECT_EQ(command->invocation.args, c.args);
            EXPECT_EQ(command->invocation.stdinText, c.stdinText);
            EXPECT_EQ(command->display.find("p w"), std::string::npos);
            std::string shown = c.program;
            for (const std::string& a : c.args) shown += " " + a;
            if (c.kind != "EE") {
                EXPECT_EQ(command->display, shown);
            }
        }
}

TEST(WorkerCommandTest, NoCommandWithoutAClient) {
    for (const std::string type : {"REP", "XYZ"}) {
        CommandCase c{type, "AUDITING", "", 0, "", "", "", "", "", {}, ""};
        const CurrentJob current = JobOf(c, 2);
        JobHandOff handOff;
        handOff.parameters = JobParameterLines(current);
        EXPECT_FALSE(BuildWorkerCommand(WorkerJobFrom(current, handOff), Clients())) << type;
    }
    CommandCase c{"SQL", "AUDITING", "", 0, "", "", "", "", "", {}, ""};
    const CurrentJob current = JobOf(c, 1);
    JobHandOff handOff;
    handOff.parameters = JobParameterLines(current);
    EXPECT_FALSE(BuildWorkerCommand(WorkerJobFrom(current, handOff), ClientLocations{}));
}

TEST(WorkerCommandTest, FlagsAndOracleScripts) {
    JobHandOff handOff;
    handOff.parameters = Lines(15);
    handOff.parameters[12] = "YN";
    WorkerJob job = WorkerJobFrom(CurrentJob{}, handOff);
    EXPECT_EQ(job.flagA, "Y");
    EXPECT_EQ(job.flagB, "N");
    handOff.parameters[12] = "";
    job = WorkerJobFrom(CurrentJob{}, handOff);
    EXPECT_EQ(job.flagA, "");
    EXPECT_EQ(job.flagB, "");

    // The worker's sqlplus scripts are framed as every other: the whole date formats, the spool and
    // set lines, "set head off" for a preparation's script, one "/" only for an open last statement.
    const Lines head = {"set feed off",
                        "alter session set nls_date_format = 'DD-MON-RRRR HH24:MI:SS';",
                        "alter session set nls_timestamp_format = 'DD-MON-RRRR HH.MI.SSXFF AM';",
                        "alter session set nls_timestamp_tz_format = 'DD-MON-RRRR HH.MI.SSXFF AM TZR';"};
    auto framed = [&](const std::string& spool, Lines sets, Lines tail) {
        Lines l = head;
        l.push_back("spool " + spool);
        l.insert(l.end(),
                 {"set trimspool on", "set term off", "set trims on", "set feed on", "set linesize 32767",
                  "set wrap on", "set recsep off", "set pagesize 50000", "set headsep ~", "set colsep ~"});
        l.insert(l.end(), sets.begin(), sets.end());
        l.insert(l.end(), tail.begin(), tail.end());
        return l;
    };
    EXPECT_EQ(OracleScriptLines({"select 1 from dual;"}, false, "12.out8"),
              framed("12.out8", {"set head off"}, {"select 1 from dual;", "exit"}));
    EXPECT_EQ(OracleScriptLines({}, true, "/r/a.htm"), framed("/r/a.htm", {}, {"exit"}));
    // A SQL script job's block without its "/" runs, once; a closed one is not run again.
    EXPECT_EQ(OracleScriptLines({"begin", "  purge_jobs;", "end;"}, true, "/r/a.htm"),
              framed("/r/a.htm", {}, {"begin", "  purge_jobs;", "end;", "/", "exit"}));
    EXPECT_EQ(OracleScriptLines({"insert into runs values (sysdate);", ""}, true, "/r/a.htm"),
              framed("/r/a.htm", {}, {"insert into runs values (sysdate);", "", "exit"}));
    EXPECT_EQ(SplitProgramLine("  a  \"b c\"\"\" d "), (Lines{"a", "b c", "d"}));
    // A program in a folder whose name holds a blank stays one word.
    EXPECT_EQ(SplitProgramLine(ProgramCommandLine("/home/u/my velmora/run.sh", "-v  x")),
              (Lines{"/home/u/my velmora/run.sh", "-v", "x"}));
    EXPECT_EQ(SplitProgramLine(ProgramCommandLine("/bin/run.sh", " ")), (Lines{"/bin/run.sh"}));
}

namespace {

// Job 81 of login sa on the ASE server S1.
WorkerJob Job81() {
    WorkerJob job;
    job.jobId = "81";
    job.server = "S1";
    job.login = "sa";
    job.password = "pw";
    job.serverType = "SYB";
    return job;
}

}  // namespace

TEST(WorkerCommandTest, StepRunsAndBulkCopies) {
    WorkerJob job = Job81();
    EXPECT_EQ(StepCommand(job, Clients(), "81.kill", "81.kill.out").args,
              (Lines{"-Usa", "-SS1", "-X", "-b", "-w2000", "-s~", "-i81.kill", "-o81.kill.out"}));
    job.serverType = "SQL";
    const ClientInvocation mss = StepCommand(job, Clients(), "81.sql8", "/d/out");
    EXPECT_EQ(mss.program, "/mss/osql");
    EXPECT_EQ(mss.args, (Lines{"-Usa", "-SS1", "-h-1", "-n", "-w2000", "-s~", "-i81.sql8", "-o/d/out"}));
    EXPECT_EQ(mss.stdinText, "pw\n");
    job.serverType = "ORA";
    const ClientInvocation ora = StepCommand(job, Clients(), "81.sql82", "");
    EXPECT_EQ(ora.args, Lines{"/nolog"});
    EXPECT_EQ(ora.stdinText, "connect sa/\"pw\"@S1\n"
         "set define off\nset sqlblanklines on\nset long 2000000000\nset longchunksize 2000000000\n@81.sql82\n");
    // A table bcp reads as one word, a database with a blank under -q, the password on stdin.
    job.serverType = "SQL";
    const ClientInvocation out = BcpCommand(job, Clients(), {"a b", "", "sysusers"}, "in", "81.bcp8");
    EXPECT_EQ(out.program, "/mss/bcp");
    EXPECT_EQ(out.args, (Lines{"a b..sysusers", "in", "81.bcp8", "-Usa", "-SS1", "-q", "-c"}));
    EXPECT_EQ(out.stdinText, "pw\n");
    EXPECT_TRUE(BcpCommand(job, ClientLocations{}, {"", "", "t"}, "out", "81.bcp8").program.empty());
}

TEST(WorkerCommandTest, OptionsTheClientDoesNotTakeAreLeftOut) {
    // FreeTDS's fisql prints its usage and runs nothing when given -b; its headings go in the scan.
    ClientLocations freeTds = Clients();
    freeTds.isql = "/usr/bin/fisql";
    struct Case {
        ClientLocations clients;
        std::string kind;
        int header;
        Lines args;
        bool headingsLeftIn;
    } cases[] = {
        {Clients(), "", 0, {"-Usa", "-SS1", "-X", "-b", "-w2000", "-s~", "-i81.sql8", "-o81.out8"}, false},
        {freeTds, "", 0, {"-Usa", "-SS1", "-w2000", "-s~", "-i81.sql8", "-o81.out8"}, true},
        {freeTds, "", 1, {"-Usa", "-SS1", "-s~", "-w2000", "-i81.sql8", "-o81.out8"}, false},
    };
    for (const Case& c : cases) {
        WorkerJob job = Job81();
        job.jobType = c.kind.empty() ? "AUDITING" : "LOAD_DATABASE";
        job.kind = c.kind;
        job.headerSwitch = c.header;
        job.outputFile = "81.out8";
        const std::optional<WorkerCommand> command = BuildWorkerCommand(job, c.clients);
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->invocation.args, c.args) << c.clients.isql << " " << c.kind;
        EXPECT_EQ(WorkerHeadingsLeftIn(job, c.clients), c.headingsLeftIn)
            << c.clients.isql << " " << c.kind;
    }
    const WorkerJob step = Job81();
    EXPECT_EQ(StepCommand(step, freeTds, "81.kill", "81.kill.out").args,
              (Lines{"-Usa", "-SS1", "-w2000", "-s~", "-i81.kill", "-o81.kill.out"}));
    EXPECT_TRUE(WorkerHeadingsLeftIn(step, freeTds, true));
    EXPECT_FALSE(WorkerHeadingsLeftIn(step, Clients(), true));
}
