// The walk of a plan over a runner that answers as a server would: a failed or stopped step ends it,
// nothing after it runs; 'allow updates' goes back once set; the question comes before the first step
// that changes anything. The Oracle tools' runs on the client stand-ins.
#include "common/client/dumploadwalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "common/client/clientrunner.h"
#include "platform/files/files.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/rescue.h"
#include "tests/support/unreachedentry.h"
#include "tests/support/waitfor.h"

using Lines = std::vector<std::string>;

namespace {

class FakeRunner : public DumpLoadRunner {
  public:
    // Answers a run of `step` whose script holds `text` (empty: any of the step).
    struct Answer {
        PlanStep step;
        std::string text;
        StepAnswer answer;
    };
    std::vector<Answer> answers;
    std::vector<std::pair<PlanStep, Lines>> ran;
    Lines said, asked;
    bool confirm = true;

    StepAnswer Run(PlanStep step, const Lines& sql, bool) override {
        ran.push_back({step, sql});
        std::string text;
        for (const std::string& l : sql) text += l + "\n";
        for (const Answer& a : answers)
            if (a.step == step && (a.text.empty() || text.find(a.text) != std::string::npos)) return a.answer;
        return {};
    }
    StepAnswer ReadDumpWithTool(const DumpLoadRunPlan& plan) override {
        return Run(PlanStep::ReadDump, ReadDumpParameters(plan, "r.out", "r.chk"), false);
    }
    bool Confirm(const std::string& question) override {
        asked.push_back(question);
        return confirm;
    }
    std::vector<LocalFile> LocalFiles(const std::string&) override { return {}; }
    bool AsksDumpDate() const override { return false; }
    std::string DumpDate(const std::string&, const std::string& proposed) override { return proposed; }
    void Say(PlanStep, const std::string& text) override { said.push_back(text); }

    // Every statement run after the run of `step` holding `failed`, as one text.
    std::string After(PlanStep step, const std::string& failed) const {
        std::string text;
        bool past = false;
        for (const auto& [s, sql] : ran) {
            std::string script;
            for (const std::string& l : sql) script += l + "\n";
            if (past) text += script;
            past = past || (s == step && script.find(failed) != std::string::npos);
        }
        return text;
    }
};

StepAnswer Rows(const Lines& lines) {
    StepAnswer a;
    a.lines = lines;
    return a;
}

StepAnswer Error(const std::string& message) {
    StepAnswer a;
    a.errors = {message};
    return a;
}

DumpLoadRunPlan AseLoad() {
    DumpLoadRequest r;
    r.kind = "SYB";
    r.version = 157;
    r.op = "LD";
    r.lines = {"Load Database sales From '/d/s.dmp'"};
    r.box = "sales";
    r.online = r.keepUsers = true;
    DumpLoadRunPlan plan;
    EXPECT_TRUE(PlanDumpLoadRun(r, plan).ok());
    return plan;
}

// A server where every read answers: the database, its size, a dump that fits, two sessions.
void Answering(FakeRunner& runner) {
    runner.answers.push_back({PlanStep::CheckDatabase, "", Rows({"1"})});
    runner.answers.push_back({PlanStep::SizeQuery, "", Rows({"102400~2"})});
    runner.answers.push_back({PlanStep::ReadDump, "", Rows({"name 'sales', from lsize=20000 x"})});
    runner.answers.push_back({PlanStep::ListSessions, "", Rows({"17~joe~h1~3342", "18~ann~h2~3343"})});
    runner.answers.push_back({PlanStep::RestoreUsers, "select value", Rows({"0"})});
}

}  // namespace

// A step that fails ends the walk there: no kill, delete or drop runs after it.
TEST(DumpLoadWalk, AFailedStepStopsEveryLaterOne) {
    struct Case {
        const char* name;
        PlanStep step;
        std::string text;  // which run of the step fails
        bool beforeLoad;
    };
    const Case cases[] = {
        {"an unreadable dump", PlanStep::ReadDump, "", true},
        {"a dump bigger than the database", PlanStep::SizeQuery, "", true},
        {"a refused copy (tempdb full)", PlanStep::CopyUsers, "select * into", true},
        {"a refused kill", PlanStep::EndSessions, "", true},
        {"online", PlanStep::Online, "", false},
        {"the put-back", PlanStep::RestoreUsers, "begin tran", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner runner;
        if (c.step == PlanStep::SizeQuery)
            runner.answers.push_back({PlanStep::SizeQuery, "", Rows({"1024~2"})});
        else
            runner.answers.push_back({c.step, c.text, Error("Msg 1105, Level 17, State 2: Can't allocate space")});
        Answering(runner);
        DumpLoadRunPlan plan = AseLoad();
        WalkState state;
        WalkOutcome out = WalkBeforeLoad(plan, runner, state);
        if (!c.beforeLoad) {
            ASSERT_EQ(out.end, WalkEnd::Done) << out.why;
            out = WalkAfterLoad(plan, runner, state);
        }
        EXPECT_EQ(out.end, WalkEnd::Failed);
        const PlanStep failedAt = c.step == PlanStep::SizeQuery ? PlanStep::ReadDump : c.step;
        EXPECT_EQ(out.step, failedAt);
        const std::string after = runner.After(failedAt, c.step == PlanStep::SizeQuery ? "" : c.text);
        EXPECT_EQ(after.find("kill "), std::string::npos) << after;
        EXPECT_EQ(after.find("delete from"), std::string::npos) << after;
        if (c.step == PlanStep::EndSessions || c.step == PlanStep::CopyUsers) {
            // Nothing loaded: only this run's copies go, those of the users the database still has.
            std::string dropped;
            for (const std::string& l : DropCopiesSql(plan, true)) dropped += l + "\n";
            EXPECT_EQ(after, dropped);
        } else {
            EXPECT_EQ(after.find("drop table tempdb..sales_"), std::string::npos) << after;
        }
        if (c.step == PlanStep::RestoreUsers) {
            // 'allow updates' goes back to what it was in the put-back's own run, whatever failed in it.
            const Lines& putBack = std::find_if(runner.ran.begin(), runner.ran.end(), [](const auto& r) {
                                       return std::find(r.second.begin(), r.second.end(), "begin tran") !=
                                              r.second.end();
                                   })->second;
            EXPECT_EQ(putBack.front(), "exec sp_configure 'allow updates', 1");
            EXPECT_EQ(Lines(putBack.end() - 2, putBack.end()), (Lines{"exec sp_configure 'allow updates', 0", "go"}));
            EXPECT_EQ(after, "");
        }
    }
}

// Each step in its order, the question after the dump was read and the sessions listed.
TEST(DumpLoadWalk, TheWholeWalk) {
    FakeRunner runner;
    Answering(runner);
    runner.answers.push_back({PlanStep::EndSessions, "", Error("Msg 6106, Level 16, State 1: Process id 18 is not an active process id.")});
    runner.answers.push_back({PlanStep::Online, "", Error("Msg 5082, Level 16, State 1: Database 'sales' is already online.")});
    DumpLoadRunPlan plan = AseLoad();
    WalkState state;
    ASSERT_EQ(WalkBeforeLoad(plan, runner, state).end, WalkEnd::Done);
    ASSERT_EQ(WalkAfterLoad(plan, runner, state).end, WalkEnd::Done);
    std::vector<PlanStep> steps;
    for (const auto& [s, sql] : runner.ran)
        if (steps.empty() || steps.back() != s) steps.push_back(s);
    // The copies are put in place after the sessions were ended, just before the load.
    EXPECT_EQ(steps, (std::vector<PlanStep>{PlanStep::SizeQuery, PlanStep::ReadDump, PlanStep::ListSessions,
                                            PlanStep::CopyUsers, PlanStep::EndSessions, PlanStep::CopyUsers,
                                            PlanStep::Online, PlanStep::RestoreUsers, PlanStep::DropCopies}));
    ASSERT_EQ(runner.asked.size(), 1u);
    EXPECT_EQ(runner.asked[0],
              "Start Process ?\nSessions on sales to be killed:\n  17 (joe)\n  18 (ann)\nThe copies of the users and "
              "grants of sales in tempdb are made again.");
    // The walk stops at No: nothing was changed.
    FakeRunner declined;
    Answering(declined);
    declined.confirm = false;
    DumpLoadRunPlan again = AseLoad();
    WalkState s;
    EXPECT_EQ(WalkBeforeLoad(again, declined, s).end, WalkEnd::Declined);
    EXPECT_EQ(declined.ran.back().first, PlanStep::ListSessions);
}

// A stopped step (Cancel, a close, the agent's stop) ends the walk and says nothing more.
TEST(DumpLoadWalk, AStoppedStepEndsTheWalk) {
    FakeRunner runner;
    StepAnswer stopped;
    stopped.stopped = true;
    runner.answers.push_back({PlanStep::ReadDump, "", stopped});
    Answering(runner);
    DumpLoadRunPlan plan = AseLoad();
    WalkState state;
    const WalkOutcome out = WalkBeforeLoad(plan, runner, state);
    EXPECT_EQ(out.end, WalkEnd::Stopped);
    EXPECT_EQ(runner.ran.back().first, PlanStep::ReadDump);
    EXPECT_TRUE(runner.asked.empty());
}

// exp writes its dump for hours on one big table while its log says nothing: the dump growing is its
// work. One that stops writing is ended by the stall bound, and last night's dump stays.
TEST(DumpLoadWalk, AnExportWritingItsDumpRunsOnThoughItsLogIsSilent) {
    for (const bool writing : {true, false}) {
        SCOPED_TRACE(writing ? "writing" : "stuck");
        std::string scenario = "[exp]\n";
        if (writing) {
            scenario += "delay 150\n";
            for (int i = 0; i < 30; ++i) scenario += "> row " + std::to_string(i) + "\n";
            scenario += "| Export terminated successfully without warnings.\n";
        } else {
            scenario += "> row 0\nhang\n";
        }
        clientstandin::StandinFixture fx(scenario);
        ASSERT_TRUE(WriteTextLines(fx.Path("scott.dmp"), {"last night"}).ok());
        ClientRunOptions options;
        options.workDir = fx.Dir();
        options.bound = ClientRunBound{std::chrono::seconds(3), false};
        const ClientRunResult r = RunDumpTool(
            {clientstandin::ToolPath("exp"), {"parfile=exp.par"}, ""},
            {"USERID=scott/pw@orcl", "FILE=" + fx.Path("scott.dmp"), "OWNER=scott", "LOG=exp.log"}, false,
            "exp.par", "exp.log", "exp.dmp", options);
        Lines dump;
        ASSERT_TRUE(ReadTextLines(fx.Path("scott.dmp"), dump).ok());
        if (writing) {
            EXPECT_FALSE(ClientRunFailed(r)) << r.status.message();
            EXPECT_EQ(dump.size(), 30u);
        } else {
            EXPECT_TRUE(r.timedOut);
            EXPECT_EQ(dump, Lines{"last night"});
        }
        // The tool was asked for its own progress too.
        const std::optional<Lines> parfile = fx.Log().back().File("exp.par");
        ASSERT_TRUE(parfile);
        EXPECT_EQ(parfile->back(), "FEEDBACK=1000");
    }
}

// Data Pump prints its job's status every minute, the same lines while the job stands still: a status
// whose figures move is work, one that only repeats is not, and the stall bound ends that run.
TEST(DumpLoadWalk, DataPumpsRepeatedStatusIsNoSignOfWork) {
    for (const bool moving : {true, false}) {
        SCOPED_TRACE(moving ? "moving" : "standing still");
        std::string scenario = "[impdp]\ndelay 150\n";
        for (int i = 0; i < 16; ++i)
            scenario += "| Job: SYS_IMPORT_SCHEMA_01\n|   Percent Done: " +
                        std::to_string(moving ? 40 + i : 40) + "\n";
        scenario += "| Job \"SYSTEM\".\"SYS_IMPORT_SCHEMA_01\" successfully completed at 02:00\n";
        clientstandin::StandinFixture fx(scenario);
        ClientRunOptions options;
        options.workDir = fx.Dir();
        options.bound = ClientRunBound{std::chrono::seconds(3), false};
        const ClientRunResult r =
            RunDumpTool({clientstandin::ToolPath("impdp"), {"parfile=imp.par"}, ""},
                        {"USERID=system/pw@orcl", "DUMPFILE=scott.dmp", "DIRECTORY=DATA_PUMP_DIR"}, true,
                        "imp.par", "imp.log", "imp.dmp", options);
        if (moving) {
            EXPECT_FALSE(ClientRunFailed(r)) << r.status.message();
        } else {
            EXPECT_TRUE(r.timedOut);
        }
        const std::optional<Lines> parfile = fx.Log().front().File("imp.par");
        ASSERT_TRUE(parfile);
        EXPECT_NE(std::find(parfile->begin(), parfile->end(), "STATUS=60"), parfile->end());
    }
}

// A Data Pump job goes on on the server when its client is ended. A Cancel or the bound stops it there
// too, through sqlplus beside the tool logged on as the parameter file's user, by the job's name (the
// file's own, else one of ours given to the tool); where that stop fails, or the client is left running
// at the agent's stop, the run says the job may run on, by name, and how to stop it.
TEST(DumpLoadWalk, EndingADataPumpRunStopsItsJobOrSaysItRunsOn) {
    const struct Case {
        const char* what;
        std::string end;  // "cancel", "bound" or "release"
        std::string stopAnswer;
        std::string jobLine;  // the file's own JOB_NAME line, or none
        bool stopped;
    } cases[] = {
        {"cancel", "cancel", "| PL/SQL procedure successfully completed.\n", "", true},
        {"the bound", "bound", "| PL/SQL procedure successfully completed.\n", "", true},
        {"the file's own name", "cancel", "| PL/SQL procedure successfully completed.\n",
         "JOB_NAME=nightly_imp", true},
        {"a stop the server refuses", "cancel", "ora 31626 job does not exist\n", "", false},
        {"a stop that reaches no server", "cancel", "ora 12541 TNS:no listener\n", "", false},
        {"left running at the agent's stop", "release", "| PL/SQL procedure successfully completed.\n", "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clientstandin::StandinFixture fx("[impdp]\n| Starting \"SYSTEM\".\"IMPORT\"\nhang until gate\n"
                                         "[sqlplus]\nmatch dbms_datapump.stop_job\n" +
                                         c.stopAnswer);
        std::atomic<bool> flag{false};
        const ScopedServerAddresses addresses("orcl", "orahost.example:1521");
        ClientRunOptions options;
        options.workDir = fx.Dir();
        options.server = "orcl";
        options.serverKind = ClientKind::Oracle;
        if (c.end == "bound") options.bound = ClientRunBound{std::chrono::seconds(1), false};
        if (c.end == "cancel") options.cancel = &flag;
        if (c.end == "release") options.release = &flag;
        // The Cancel or the release comes once the tool has recorded what it was given, as a DBA's
        // comes after the start: a tool ended before it read its file would leave no record to check.
        std::thread raiser;
        options.started = [&](pid_t) {
            if (c.end == "bound" || raiser.joinable()) return;
            raiser = std::thread([&] {
                WaitFor(
                    [&] {
                        const std::vector<clientstandin::LogRecord> log = fx.Log();
                        return !log.empty() && log.front().File("imp.par").has_value();
                    },
                    std::chrono::seconds(60));
                flag = true;
            });
        };
        Lines parameters = {"USERID=system/\"pw\"@orcl", "DUMPFILE=scott.dmp", "DIRECTORY=DATA_PUMP_DIR"};
        if (!c.jobLine.empty()) parameters.push_back(c.jobLine);
        // Should the run not end, the gate lets the tool go and the test fails instead of hanging.
        Rescue rescue([&fx] { (void)WriteTextLines(fx.Path("gate"), {}); });
        const ClientRunResult r = RunDumpTool({clientstandin::ToolPath("impdp"), {"parfile=imp.par"}, ""},
                                              parameters, true, "imp.par", "imp.log", "imp.dmp", options);
        if (raiser.joinable()) raiser.join();
        // A client left running goes once the gate opens.
        if (c.end == "release") (void)WriteTextLines(fx.Path("gate"), {});
        EXPECT_TRUE(rescue.Done());
        const std::vector<clientstandin::LogRecord> log = fx.Log();
        ASSERT_FALSE(log.empty());
        const std::optional<Lines> parfile = log.front().File("imp.par");
        ASSERT_TRUE(parfile);
        std::string job;
        for (const std::string& l : *parfile)
            if (l.rfind("JOB_NAME=", 0) == 0) job = l.substr(9);
        if (!c.jobLine.empty()) {
            EXPECT_EQ(job, "nightly_imp");
            job = "NIGHTLY_IMP";
        } else {
            EXPECT_EQ(job.rfind("VELMORA_", 0), 0u) << job;
            EXPECT_LE(job.size(), 30u);
        }
        ASSERT_TRUE(r.leftOnServer);
        EXPECT_EQ(r.leftOnServer->name, "SYSTEM." + job);
        EXPECT_EQ(r.leftOnServer->stopped, c.stopped);
        const auto stop = std::find_if(log.begin(), log.end(),
                                       [](const clientstandin::LogRecord& l) { return l.tool == "sqlplus"; });
        if (c.end == "release") {
            EXPECT_EQ(stop, log.end()) << "a stop was sent for a client still attached";
        } else {
            ASSERT_NE(stop, log.end());
            // Logged on as the file's user, the password on standard input; the job attached by name.
            EXPECT_EQ(stop->args, (Lines{"-S", "/nolog"}));
            EXPECT_EQ(stop->stdinLines.front(), "connect system/\"pw\"@orcl");
            EXPECT_NE(std::find(stop->stdinLines.begin(), stop->stdinLines.end(),
                                "  h := dbms_datapump.attach('" + job + "', 'SYSTEM');"),
                      stop->stdinLines.end());
        }
        if (c.stopped) {
            EXPECT_EQ(r.leftOnServer->said,
                      "The Data Pump job SYSTEM." + job + " was stopped on the server.");
        } else {
            const std::string runsOn = "The Data Pump job SYSTEM." + job +
                                       " may still run on the server: stop it with impdp ATTACH=SYSTEM." +
                                       job + " and KILL_JOB, or with DBMS_DATAPUMP.STOP_JOB.";
            EXPECT_EQ(r.leftOnServer->said.rfind(runsOn, 0), 0u) << r.leftOnServer->said;
            // A stop that never reached the server names it; one the server refused does not.
            const bool unreached = c.stopAnswer.find("12541") != std::string::npos;
            EXPECT_EQ(r.leftOnServer->said.find(
                          " The stop failed: cannot connect to orcl at orahost.example:1521: ") !=
                          std::string::npos,
                      unreached)
                << r.leftOnServer->said;
        }
    }
}

// Data Pump's own verdict: a job it completed with errors (exit code 5) got through, the errors its
// warnings; one stopped by a fatal error, or a 5 without the job's summary, failed.
TEST(DumpLoadWalk, ADataPumpJobCompletedWithErrorsGotThrough) {
    const struct Case {
        const char* name;
        std::string scenario;
        bool failed;
        Lines said;  // the warnings, or the errors of a failed run
    } cases[] = {
        {"completed with errors",
         "| ORA-31684: Object type USER:\"SCOTT\" already exists\n"
         "| Job \"SYSTEM\".\"SYS_IMPORT_SCHEMA_01\" completed with 1 error(s) at 02:00\nexit 5\n",
         false, {"ORA-31684: Object type USER:\"SCOTT\" already exists"}},
        {"fatal", "| ORA-39002: invalid operation\n| Job \"SYSTEM\".\"SYS_IMPORT_SCHEMA_01\" stopped due to fatal error\n"
                  "exit 1\n",
         true, {"ORA-39002: invalid operation"}},
        {"5 without a summary", "| ORA-39002: invalid operation\nexit 5\n", true, {"ORA-39002: invalid operation"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clientstandin::StandinFixture fx("[impdp]\n" + c.scenario);
        ClientRunOptions options;
        options.workDir = fx.Dir();
        const ClientRunResult r =
            RunDumpTool({clientstandin::ToolPath("impdp"), {"parfile=imp.par"}, ""},
                        {"USERID=system/pw@orcl", "DUMPFILE=scott.dmp", "DIRECTORY=DATA_PUMP_DIR"},
                        true, "imp.par", "imp.log", "imp.dmp", options);
        EXPECT_EQ(ClientRunFailed(r), c.failed);
        EXPECT_EQ(c.failed ? r.errorLines : r.warnings, c.said);
    }
}

// An export or import whose tool never reached its server (a TNS error, no server message): the
// server and its address head the run's errors, after the tool's own verdict read them, for every
// reader (the failure's lines, the first message, the walk's step). A logon the server refused is no
// server unreached.
TEST(DumpLoadWalk, AToolThatReachesNoServerNamesItAndItsAddress) {
    const std::string named = "cannot connect to orcl at orahost.example:1521";
    const struct Case {
        const char* name;
        std::string tool, scenario;
        bool dataPump, unreached;
        std::string said;  // the first line of the tool's verdict
    } cases[] = {
        {"exp", "exp",
         "| EXP-00056: ORACLE error 12541 encountered\n| ORA-12541: TNS:no listener\n"
         "| EXP-00000: Export terminated unsuccessfully\nexit 1\n",
         false, true, "ORA-12541: TNS:no listener"},
        {"expdp", "expdp",
         "| UDE-12541: operation generated ORACLE error 12541\n| ORA-12541: TNS:no listener\nexit 1\n",
         true, true, "UDE-12541: operation generated ORACLE error 12541"},
        {"imp, logon refused", "imp",
         "| IMP-00058: ORACLE error 1017 encountered\n| ORA-01017: invalid username/password; logon "
         "denied\n"
         "| IMP-00000: Import terminated unsuccessfully\nexit 1\n",
         false, false, "ORA-01017: invalid username/password; logon denied"},
    };
    const ScopedServerAddresses addresses("orcl", "orahost.example:1521");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clientstandin::StandinFixture fx("[" + c.tool + "]\n" + c.scenario);
        ClientRunOptions options;
        options.workDir = fx.Dir();
        options.server = "orcl";
        options.serverKind = ClientKind::Oracle;
        const Lines parameters = {"USERID=system/pw@orcl",
                                  c.dataPump ? "DUMPFILE=scott.dmp" : "FILE=" + fx.Path("scott.dmp"),
                                  c.dataPump ? "DIRECTORY=DATA_PUMP_DIR" : "OWNER=scott"};
        const ClientRunResult r = RunDumpTool({clientstandin::ToolPath(c.tool), {"parfile=t.par"}, ""},
                                              parameters, c.dataPump, "t.par", "t.log", "t.dmp", options);
        ASSERT_TRUE(ClientRunFailed(r));
        ASSERT_FALSE(r.errorLines.empty());
        const std::string first = FirstErrorMessage(r.errorLines);
        const StepAnswer step = StepAnswerOf(r);
        if (!c.unreached) {
            EXPECT_EQ(r.unreached, "");
            EXPECT_EQ(first, c.said);
            continue;
        }
        EXPECT_EQ(r.unreached, named);
        EXPECT_EQ(r.errorLines.front(), named + ":");
        EXPECT_EQ(ClientFailureLines(r).front(), named + ":");
        EXPECT_EQ(first, named + ": " + c.said);
        EXPECT_EQ(step.failure.rfind(named + ":\n", 0), 0u) << step.failure;
    }
}

// An ASE load onto a server without the database: its size query answers no row, and the walk says
// the database is missing, before any session is ended or anything copied; a size that does not read
// keeps its own text.
TEST(DumpLoadWalk, AnAseLoadWithoutItsDatabaseSaysSo) {
    const struct Case {
        const char* name;
        Lines sizeRows;
        std::string why;
    } cases[] = {
        {"no database", {}, "the server has no database sales: create it (for load) first"},
        {"no number", {"NULL~2"}, "the size of sales did not read as a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner runner;
        runner.answers.push_back({PlanStep::SizeQuery, "", Rows(c.sizeRows)});
        Answering(runner);
        DumpLoadRunPlan plan = AseLoad();
        WalkState state;
        const WalkOutcome out = WalkBeforeLoad(plan, runner, state);
        EXPECT_EQ(out.end, WalkEnd::Failed);
        EXPECT_TRUE(out.refused);
        EXPECT_EQ(out.why, c.why);
        EXPECT_EQ(runner.ran.back().first, PlanStep::SizeQuery);
        EXPECT_TRUE(runner.asked.empty());
    }
}

// The copies of the users to keep take the place of any older ones only just before the load: a run
// stopped or failed before it leaves no copy in place, so the next run is not refused for copies of
// users the database still has. A failure drops the copies it made; a stop, which sends nothing more,
// names them. Copies a later run finds in place were made for a load that was started, and its
// refusal says so.
TEST(DumpLoadWalk, CopiesArePutInPlaceOnlyForALoadThatStarts) {
    const std::string placed = "exec sp_rename 'sales_users_new', 'sales_users'";
    const auto ranText = [](const FakeRunner& runner) {
        std::string text;
        for (const auto& [s, sql] : runner.ran)
            for (const std::string& l : sql) text += l + "\n";
        return text;
    };
    {
        SCOPED_TRACE("stopped while the sessions are ended");
        FakeRunner runner;
        StepAnswer stopped;
        stopped.stopped = true;
        runner.answers.push_back({PlanStep::EndSessions, "", stopped});
        Answering(runner);
        DumpLoadRunPlan plan = AseLoad();
        WalkState state;
        EXPECT_EQ(WalkBeforeLoad(plan, runner, state).end, WalkEnd::Stopped);
        EXPECT_EQ(runner.ran.back().first, PlanStep::EndSessions);
        EXPECT_EQ(ranText(runner).find(placed), std::string::npos);
        ASSERT_FALSE(runner.said.empty());
        EXPECT_NE(runner.said.back().find("nothing was loaded"), std::string::npos) << runner.said.back();
        EXPECT_NE(runner.said.back().find("sales_users_new"), std::string::npos) << runner.said.back();
    }
    {
        SCOPED_TRACE("a kill refused");
        FakeRunner runner;
        runner.answers.push_back(
            {PlanStep::EndSessions, "", Error("Msg 6102, Level 14, State 1: no permission")});
        Answering(runner);
        DumpLoadRunPlan plan = AseLoad();
        WalkState state;
        EXPECT_EQ(WalkBeforeLoad(plan, runner, state).end, WalkEnd::Failed);
        // Only the copies this run made go: the users the database still has.
        const std::string after = runner.After(PlanStep::EndSessions, "");
        EXPECT_NE(after.find("drop table tempdb..sales_users_new"), std::string::npos) << after;
        EXPECT_EQ(after.find("drop table tempdb..sales_users\n"), std::string::npos) << after;
        EXPECT_EQ(ranText(runner).find(placed), std::string::npos);
    }
    {
        SCOPED_TRACE("the load starts");
        FakeRunner runner;
        Answering(runner);
        DumpLoadRunPlan plan = AseLoad();
        WalkState state;
        ASSERT_EQ(WalkBeforeLoad(plan, runner, state).end, WalkEnd::Done);
        // The last run before the load puts the copies in place, after the sessions were ended.
        ASSERT_GE(runner.ran.size(), 2u);
        EXPECT_EQ(runner.ran[runner.ran.size() - 2].first, PlanStep::EndSessions);
        std::string last;
        for (const std::string& l : runner.ran.back().second) last += l + "\n";
        EXPECT_NE(last.find(placed), std::string::npos) << last;
    }
    {
        SCOPED_TRACE("copies in place from an earlier load");
        FakeRunner runner;
        runner.answers.push_back({PlanStep::CopyUsers, "tempdb..sysobjects", Rows({"sales_users"})});
        Answering(runner);
        DumpLoadRunPlan plan = AseLoad();
        WalkState state;
        const WalkOutcome out = WalkBeforeLoad(plan, runner, state);
        EXPECT_EQ(out.end, WalkEnd::Failed);
        EXPECT_EQ(out.why,
                  "An earlier load of sales was started after its users were copied to tempdb and did not "
                  "put them back: sales_users. They may be the only copy of the users it had: put them "
                  "back or drop them, then run again.");
        EXPECT_EQ(runner.ran.back().first, PlanStep::CopyUsers);
    }
}

// A log restore naming no set: the server's restore point read, the chain the database has not had
// restored in order and named in the question; sets after a gap are named as left out, a warning of
// the run.
TEST(DumpLoadWalk, ALogRestoreNamesTheChainAndWhatAGapLeaves) {
    DumpLoadRequest r;
    r.kind = "SQL";
    r.version = 20190;
    r.op = "LT";
    r.lines = {"Restore Log sales From DISK='/b/s.trn' WITH NORECOVERY"};
    r.box = "sales";
    DumpLoadRunPlan plan;
    ASSERT_TRUE(PlanDumpLoadRun(r, plan).ok());
    FakeRunner runner;
    runner.answers.push_back({PlanStep::CheckDatabase, "", Rows({"1"})});
    runner.answers.push_back({PlanStep::ReadDump, "restorehistory", Rows({"1000"})});
    runner.answers.push_back(
        {PlanStep::ReadDump, "headeronly",
         Rows({"BackupType~Position~DatabaseName~BackupFinishDate~FirstLSN~LastLSN",
               "2~1~sales~2026-12-18 10:00:00.000~900~1100", "2~2~sales~2026-12-18 10:15:00.000~1100~1200",
               "2~4~sales~2026-12-18 10:45:00.000~1300~1400"})});
    WalkState state;
    ASSERT_EQ(WalkBeforeLoad(plan, runner, state).end, WalkEnd::Done);
    EXPECT_EQ(plan.statement,
              (Lines{"Restore Log sales From DISK='/b/s.trn' WITH NORECOVERY, FILE = 1", "go",
                     "Restore Log sales From DISK='/b/s.trn' WITH NORECOVERY, FILE = 2"}));
    ASSERT_EQ(runner.asked.size(), 1u);
    EXPECT_EQ(runner.asked[0],
              "Start Process ?\nRestoring log backup sets 1, 2 of sales, the last finished "
              "2026-12-18 10:15:00.000.");
    EXPECT_EQ(state.warnings,
              Lines{"Log backup set 4 of the file follows a gap after LSN 1200: not restored"});
}
