// The agent's board on a prepared install directory: start-up, the three ticks with an injected
// clock, the stop file with jobs running, a second agent, and the start-up refusals.
#include "agent/scheduler/agentform.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "agent/scheduler/clientrecord.h"
#include "agent/worker/slotworker.h"
#include "common/jobs/outputnames.h"
#include "common/jobs/repofiles.h"
#include "common/jobs/reposql.h"
#include "common/session/password.h"
#include "common/text/fields.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripteddialogs.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/freetdsdriver.h"
#include "tests/support/loopbacklistener.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/releasedchild.h"
#include "tests/support/rescue.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

using Lines = std::vector<std::string>;

namespace {

// Each job ends after `delay` on a thread of its own; the stop waits for them at most its bound.
class SleepingRunner : public SlotRunner {
  public:
    struct Shared {
        std::atomic<int> ended{0};
    };
    SleepingRunner(FinishedQueue& queue, std::chrono::milliseconds delay) : queue_(queue), delay_(delay) {}
    ~SleepingRunner() override {
        for (std::thread& t : threads_) t.join();
    }
    void Start(const CurrentJob& job, const JobHandOff&) override {
        ++started;
        threads_.emplace_back([this, job] {
            std::this_thread::sleep_for(delay_);
            queue_.Push(MakeFinishedRecord(job, "Successful", "", "10:00:01"));
            ++shared->ended;
        });
    }
    void ReleaseAndJoin(std::chrono::milliseconds bound) override { joinBound = bound; }
    int started = 0;
    std::chrono::milliseconds joinBound{-1};
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  private:
    FinishedQueue& queue_;
    std::chrono::milliseconds delay_;
    std::vector<std::thread> threads_;
};

class AgentFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The agent asks each job's server its version over ODBC: the process's one ini folder is set
        // before its first driver lookup, so the stub's drivers are found in every later test.
        odbcstub::OdbcIniFolder();
        static int argc = 1;
        static char name[] = "agentform_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        ::chmod(home_.path().c_str(), 0700);
        {
            Registry registry(RootKey::LocalMachine);
            ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0\\Path", true).ok());
            ASSERT_TRUE(registry.WriteString("Path", home_.path()).ok());
        }
        ProcessLaunch launch;
        launch.program = std::string(VELMORA_BIN) + "/velmora-newrepo";
        launch.args = {home_ / "brisajob.sdb", "BRISABASE"};
        const ProcessResult made = RunProcess(launch);
        ASSERT_TRUE(made.status.ok() && made.exitCode == 0);
        JobRepoSettings settings;
        settings.record.type = "BRISABASE";
        settings.installDir = home_.path();
        settings.program = std::string(VELMORA_BIN) + "/kvosql";
        repo_ = std::make_unique<JobRepository>(settings);
        RepoRecord record;
        ASSERT_TRUE(ReadRepoRecord(repo_->Run({"repo"}, true).lines, record).ok());
        ASSERT_TRUE(WriteRepoFile(home_.path(), record).ok());
        ASSERT_TRUE(WriteTextLines(home_ / "velmora.env", {"", "", "", "", "", ""}).ok());
        std::string pass;
        ASSERT_TRUE(ScramblePassword("pw", kDefaultPwdAlphabet, pass).ok());
        ASSERT_TRUE(
            WriteTextLines(home_ / "dsn9.dat", {"ase1~ASE1~sa~" + pass + "~P~N~N~N~SYBASE~15.7~h~5000"})
                .ok());
        ASSERT_TRUE(WriteTextLines(home_ / "a.sql", {"select 1"}).ok());
        for (int id = 1; id <= 4; ++id) {
            const std::string i = std::to_string(id);
            repo_->Run({"insert into qj_procs values (" + i + ",\"SYBASE\",\"ASE1\",\"SQL_SCRIPT\",\"job" +
                        i + "\",\"Y\",\"A\",\"" + (home_ / "a.sql") + "\",\"->\",\"x\",1,\".htm\")"},
                       false);
            repo_->Run({"insert into qj_schs values (" + i +
                        ",\"D\",\"0 1 2 3 4 5 6\",\"08:00:00\",\"20:00:00\",1,\"x\",\"*\",0,\"x\")"},
                       false);
        }
    }
    // The form's options on the test's clock and the built engine; `workers`: real slot workers.
    AgentOptions Options(bool workers = false) {
        AgentOptions options;
        options.clock = [this] { return now_; };
        options.kvosql = std::string(VELMORA_BIN) + "/kvosql";
        if (workers) options.makeRunner = MakeSlotWorkers;
        return options;
    }
    TempDir home_{"agenthome"};
    // Beside the agent's folder, whose files the agent clears, in a folder of its own that goes too.
    TempDir registryHome_{"agentregistry"};
    ScopedEnv registryFile_{"VELMORA_REGISTRY", registryHome_.path() + "/registry.ini"};
    std::unique_ptr<JobRepository> repo_;
    ScriptedDialogs dialogs_;
    ScopedAppDialogs scoped_{&dialogs_};
    DateTime now_{2024, 5, 15, 9, 59, 1, 0};
};

}  // namespace

TEST_F(AgentFormTest, RunsDueJobsOnTheBoardAndStopsOnTheStopFile) {
    AgentOptions options;
    options.clock = [this] { return now_; };
    options.kvosql = std::string(VELMORA_BIN) + "/kvosql";
    FinishedQueue* queue = nullptr;
    SleepingRunner* runner = nullptr;
    // The runner reports into the form's own queue, which exists once the form does.
    struct Forward : SlotRunner {
        std::unique_ptr<SleepingRunner> inner;
        void Start(const CurrentJob& job, const JobHandOff& h) override { inner->Start(job, h); }
        void ReleaseAndJoin(std::chrono::milliseconds bound) override { inner->ReleaseAndJoin(bound); }
    };
    auto forward = std::make_unique<Forward>();
    Forward* fw = forward.get();
    options.runner = std::move(forward);
    auto form = std::make_unique<TFKVOQJAMAIN>(std::move(options));
    queue = &form->Finished();
    fw->inner = std::make_unique<SleepingRunner>(*queue, std::chrono::milliseconds(300));
    runner = fw->inner.get();
    // Files of the user stay, also with an 8 in the name; the agent's own go.
    ASSERT_TRUE(WriteTextLines(home_ / "report8.txt", {"x"}).ok());
    ASSERT_TRUE(WriteTextLines(home_ / "12.csv", {"x"}).ok());
    ASSERT_TRUE(WriteTextLines(home_ / "7.out8", {"x"}).ok());
    ASSERT_TRUE(form->FormCreate());
    EXPECT_FALSE(FileExists(home_ / "7.out8"));
    EXPECT_TRUE(form->Timer2->isSingleShot());

    form->Timer2Timer();  // 9:59:01, the first load: four due, three slots
    EXPECT_EQ(runner->started, 3);
    EXPECT_TRUE(form->Timer2->isActive());
    form->Timer1Timer();
    const StringGrid& g = form->JobGrid->Grid();
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.Rows(1), (Lines{"1", "1", "job1", "09:59:01", "20:00:00", "Running", "95900", "1", "SYBASE",
                                "ASE1", "SQL_SCRIPT"}));
    // Due with no slot free: queued, not "waiting" as if not due.
    EXPECT_EQ(g.Cells(5, 4), "Queued");
    EXPECT_TRUE(FileExists(home_ / "hosts8.log"));

    // A second agent on the same directory is refused.
    {
        dialogs_.Reset();
        AgentOptions boxes;
        boxes.boxes = true;
        TFKVOQJAMAIN second(std::move(boxes));
        EXPECT_FALSE(second.FormCreate());
        ASSERT_EQ(dialogs_.Messages().size(), 1u);
        EXPECT_EQ(dialogs_.Messages()[0], "Another agent runs in " + home_.path());
    }

    // The three end; the fourth goes in the next tick.
    ASSERT_TRUE(PumpUntil([&] { return runner->shared->ended == 3; }));
    form->Timer3Timer();
    now_.second += 3;
    form->Timer2Timer();
    EXPECT_EQ(runner->started, 4);
    Lines hists = DataLines(repo_->Run({"select jobid,runstatus from qj_hists"}, true).lines);
    std::sort(hists.begin(), hists.end());
    EXPECT_EQ(hists, (Lines{"1~Successful", "2~Successful", "3~Successful"}));
    if (const char* shot = getenv("VELMORA_AGENT_SHOT")) {
        form->Timer1Timer();
        form->show();
        PumpUntil([] { return false; }, std::chrono::milliseconds(200));
        form->grab().save(shot);
    }

    // The stop file while a job runs: the agent ends, its files gone, the user's kept.
    ASSERT_TRUE(WriteTextLines(home_ / "qjakill", {"x"}).ok());
    form->Timer1Timer();
    EXPECT_TRUE(form->Stopped());
    EXPECT_EQ(runner->joinBound, std::chrono::milliseconds(3000));
    EXPECT_FALSE(FileExists(home_ / "qjakill"));
    for (const char* gone : {"hosts8.log", "active8.log", "sch8.log", "noti8.log", "dsns8.log", "qja8.sql"})
        EXPECT_FALSE(FileExists(home_ / gone)) << gone;
    EXPECT_TRUE(FileExists(home_ / "report8.txt"));
    EXPECT_TRUE(FileExists(home_ / "12.csv"));
    EXPECT_FALSE(form->Timer2->isActive());

    // F9 keeps the log, 0600, no password in it.
    form->SaveLog();
    struct stat st {};
    ASSERT_EQ(::stat((home_ / "qjs.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string text;
    ASSERT_TRUE(ReadFileText(home_ / "qjs.log", text).ok());
    EXPECT_NE(text.find("================> calling Thread >1,1,ase1,sa,****,SYB"), std::string::npos);
    EXPECT_EQ(text.find(",pw,"), std::string::npos);
    form.reset();
}

TEST_F(AgentFormTest, AStopFileLeftBeforeTheStartDoesNotEndTheAgent) {
    // The workbench's first click on its agent item writes the stop file before any agent runs.
    ASSERT_TRUE(WriteTextLines(home_ / "qjakill", {}).ok());
    AgentOptions options;
    options.clock = [this] { return now_; };
    options.kvosql = std::string(VELMORA_BIN) + "/kvosql";
    TFKVOQJAMAIN form(std::move(options));
    ASSERT_TRUE(form.FormCreate());
    EXPECT_FALSE(FileExists(home_ / "qjakill"));
    form.Timer1Timer();
    EXPECT_FALSE(form.Stopped());
    // One written while it runs still ends it.
    ASSERT_TRUE(WriteTextLines(home_ / "qjakill", {}).ok());
    form.Timer1Timer();
    EXPECT_TRUE(form.Stopped());
}

TEST_F(AgentFormTest, StopSignalsTakeTheWayOfTheStopFile) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        AgentOptions options;
        options.clock = [this] { return now_; };
        options.kvosql = std::string(VELMORA_BIN) + "/kvosql";
        TFKVOQJAMAIN form(std::move(options));
        form.WatchStopSignals();
        ASSERT_TRUE(form.FormCreate());
        form.Timer2Timer();
        ASSERT_TRUE(FileExists(home_ / "hosts8.log"));
        ::raise(signal);
        EXPECT_TRUE(PumpUntil([&] { return form.Stopped(); })) << signal;
        EXPECT_FALSE(FileExists(home_ / "hosts8.log")) << signal;
        EXPECT_NE(std::find(form.Log().begin(), form.Log().end(), "stop signal"), form.Log().end());
    }
}

// A registry line that does not read is said in the agent's log, once in the agent's life.
TEST_F(AgentFormTest, ARegistryLineThatDoesNotReadIsLogged) {
    const std::string file = registryHome_.path() + "/registry.ini";
    ASSERT_TRUE(AppendToFile(file, "[HKEY_CURRENT_USER\\Software\\Velmora2.0\\Find\nItem0=x\n").ok());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(file, lines).ok());
    const std::string said = ">>" + file + ": line " + std::to_string(lines.size() - 1) +
                             " reads as neither a section nor a value; it is kept as it is";
    for (int start = 0; start < 2; ++start) {
        AgentOptions options;
        options.clock = [this] { return now_; };
        options.kvosql = std::string(VELMORA_BIN) + "/kvosql";
        TFKVOQJAMAIN form(std::move(options));
        ASSERT_TRUE(form.FormCreate());
        EXPECT_EQ(std::count(form.Log().begin(), form.Log().end(), said), start == 0 ? 1 : 0) << start;
    }
}

// The board is titled by the program's name, as the DBA finds it among the windows.
TEST_F(AgentFormTest, TheBoardIsTitledByTheProgramsName) {
    TFKVOQJAMAIN form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Velmora Agent");
}

TEST_F(AgentFormTest, TheMailComponentsEventsEachWriteTheirLogLine) {
    TFKVOQJAMAIN form;
    form.NMSMTP1Success();
    form.NMSMTP1Status("250 OK");
    form.NMSMTP1AuthenticationFailed();
    form.NMSMTP1ConnectionFailed();
    form.NMSMTP1Disconnect();
    form.NMSMTP1Failure();
    form.NMSMTP1HostResolved();
    form.NMSMTP1HeaderIncomplete();
    form.NMSMTP1InvalidHost();
    form.NMSMTP1MailListReturn("dba@example.org");
    form.NMSMTP1RecipientNotFound("ops@example.org");
    EXPECT_EQ(form.Log(), (Lines{"Email Sent", "Email Status 250 OK", "Authentication Failed",
                                 "Connection Failed", "Disconnected", "Email Send Failed", "Host Resolved",
                                 "Header incomplete ", "Invalid Host ", "MailListReturn dba@example.org",
                                 "RecipientNotFound ops@example.org"}));
}

TEST_F(AgentFormTest, StartUpRefusals) {
    // Where there is a screen each reason is also shown in a box.
    const auto withBoxes = [] {
        AgentOptions options;
        options.boxes = true;
        options.kvosql = std::string(VELMORA_BIN) + "/kvosql";
        return options;
    };
    {
        // No velmora.env: one log line, one box, no timer.
        DeleteFileIfExists(home_ / "velmora.env");
        TFKVOQJAMAIN form(withBoxes());
        EXPECT_TRUE(form.FormCreate());
        EXPECT_EQ(form.Log(), Lines{"open client error"});
        EXPECT_EQ(dialogs_.Messages(), Lines{"open client error"});
        EXPECT_FALSE(form.Timer2->isActive());
    }
    dialogs_.Reset();
    {
        ::chmod(home_.path().c_str(), 0777);
        TFKVOQJAMAIN form(withBoxes());
        EXPECT_FALSE(form.FormCreate());
        ASSERT_EQ(dialogs_.Messages().size(), 1u);
        ::chmod(home_.path().c_str(), 0700);
    }
    dialogs_.Reset();
    {
        Registry registry(RootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0\\Path", true).ok());
        ASSERT_TRUE(registry.WriteString("Path", "").ok());
        TFKVOQJAMAIN form(withBoxes());
        EXPECT_FALSE(form.FormCreate());
        EXPECT_EQ(dialogs_.Messages(), Lines{"Velmora Source Is Missing"});
    }
    dialogs_.Reset();
    {
        // Without dsn9.dat the agent runs on: the jobs that need no data source run, the board says
        // why the others do not.
        Registry registry(RootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0\\Path", true).ok());
        ASSERT_TRUE(registry.WriteString("Path", home_.path()).ok());
        ASSERT_TRUE(WriteTextLines(home_ / "velmora.env", {""}).ok());
        DeleteFileIfExists(home_ / "dsn9.dat");
        TFKVOQJAMAIN form(withBoxes());
        ASSERT_TRUE(form.FormCreate());
        form.Timer2Timer();
        form.Timer1Timer();
        EXPECT_TRUE(dialogs_.Messages().empty());
        EXPECT_FALSE(form.Stopped());
        EXPECT_FALSE(form.Failed());
        EXPECT_TRUE(FileExists(home_ / "hosts8.log"));
        EXPECT_NE(form.LNote->text().toStdString().find("dsn9.dat could not be read"), std::string::npos);
        form.StopAgent();
    }
    EXPECT_EQ(UpTimeText(90061), "UpTime Days: 1 ,Hours: 1 ,Minutes: 1");
}

// An agent started without a screen shows no box that nobody would close: without its install
// directory the reason goes to its log and standard error, and it ends.
TEST_F(AgentFormTest, AHeadlessAgentWithoutItsInstallDirectorySaysWhyAndEnds) {
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    Registry registry(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0\\Path", true).ok());
    ASSERT_TRUE(registry.WriteString("Path", "").ok());
    AgentOptions options;
    options.kvosql = std::string(VELMORA_BIN) + "/kvosql";
    TFKVOQJAMAIN form(std::move(options));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(form.FormCreate());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dialogs_.Messages().empty());
    EXPECT_NE(said.find("velmoraagent: Velmora Source Is Missing"), std::string::npos) << said;
    EXPECT_NE(std::find(form.Log().begin(), form.Log().end(), "Velmora Source Is Missing"), form.Log().end());
}

// A dsn9.dat gone or rewritten while the agent runs (an older workbench deleted it at its close)
// changes nothing of a run: the worker connects by the data source dispatch found.
TEST_F(AgentFormTest, AWorkerConnectsByTheDataSourceDispatchFound) {
    odbcstub::StubFixture stub;
    stub.AddDataSource("ASE1", "Adaptive Server Enterprise");
    stub.WriteScript("dbms Adaptive Server Enterprise\n");
    clientstandin::StandinFixture standin("[isql]\nresult name id:n\nrow select | 1\n");
    ASSERT_TRUE(
        WriteTextLines(home_ / "velmora.env", {"", clientstandin::ToolPath("isql"), "", "", "", ""}).ok());
    Lines dsn;
    ASSERT_TRUE(ReadTextLines(home_ / "dsn9.dat", dsn).ok());
    FinishedQueue finished;
    std::unique_ptr<SlotRunner> runner = MakeSlotWorkers(home_.path(), finished, [](const std::string&) {});
    DeleteFileIfExists(home_ / "dsn9.dat");
    CurrentJob job;
    job.slot = 1;
    job.jobId = "1";
    job.source = "ASE1";
    job.server = "ase1";
    job.login = "sa";
    job.password = "pw";
    job.serverType = "SYB";
    job.jobType = "SQL_SCRIPT";
    job.dumpLoadKind = "SS";
    job.param1 = home_ / "a.sql";
    job.param2 = job.outputFile = home_ / "r1.dlm";
    job.outFormat = ".dlm";
    job.sourceRow = SplitFields(dsn.at(0), "~", FieldTrim::All);
    JobHandOff handOff;
    handOff.jobLine = JobLine(job);
    handOff.parameters = JobParameterLines(job);
    runner->Start(job, handOff);
    std::vector<FinishedJobRecord> records;
    ASSERT_TRUE(PumpUntil([&] {
        for (const FinishedJobRecord& r : finished.TakeAll()) records.push_back(r);
        return !records.empty();
    }));
    EXPECT_EQ(records[0].status, "Successful") << records[0].message;
    ASSERT_FALSE(stub.Log().empty());
    // ASE named in its protocol, as every connection names it.
    EXPECT_EQ(stub.Log()[0].text,
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=h;Port=5000;Uid=sa;Pwd=pw");
    runner->ReleaseAndJoin(std::chrono::seconds(10));
}

TEST_F(AgentFormTest, SlotWorkersRunJobsAndTheStopEndsTheirClients) {
    // The workers' own sessions reach the data source through the stub driver.
    odbcstub::StubFixture stub;
    stub.AddDataSource("ASE1", "Adaptive Server Enterprise");
    stub.WriteScript("dbms Adaptive Server Enterprise\n");
    // The fourth client's gate opens only should the stop wait for it: the test then fails instead
    // of hanging.
    clientstandin::StandinFixture standin(
        "[isql]\nmatch waitforever\nhang until release\n[isql]\ndelay 100\nresult name id:n\nrow select | 1\nrow O'Brien "
        "^ |\n");
    ASSERT_TRUE(
        WriteTextLines(home_ / "velmora.env", {"", clientstandin::ToolPath("isql"), "", "", "", ""}).ok());
    ASSERT_TRUE(WriteTextLines(home_ / "b.sql", {"select waitforever"}).ok());
    for (int id = 1; id <= 4; ++id)
        repo_->Run(
            {"update qj_procs set param2 = \"->r" + std::to_string(id) + ".dlm\", outfmt = \".dlm\"" +
             (id == 4 ? ", param1 = \"" + (home_ / "b.sql") + "\"" : std::string()) +
             " where jobid = " + std::to_string(id)},
            false);
    AgentOptions options;
    options.clock = [this] { return now_; };
    options.kvosql = std::string(VELMORA_BIN) + "/kvosql";
    options.makeRunner = MakeSlotWorkers;
    // A stop that waited for the client would wait for its gate long before this bound.
    options.stopJoinMs = 600000;
    TFKVOQJAMAIN form(std::move(options));
    ASSERT_TRUE(form.FormCreate());
    form.Timer2Timer();  // three due jobs in three slots, the fourth waits
    // The test ticks by hand: the form's own tick, three seconds on, would start the fourth as soon as
    // a slot frees on a slow machine.
    form.Timer2->stop();
    EXPECT_EQ(form.Scheduler()->RunningCount(), 3u);
    ASSERT_TRUE(PumpUntil([&] {
        form.Timer3Timer();
        return form.Scheduler()->RunningCount() == 0;
    }));
    for (int id = 1; id <= 3; ++id) {
        Lines report;
        ASSERT_TRUE(ReadTextLines(home_ / ("r" + std::to_string(id) + ".dlm"), report).ok());
        EXPECT_EQ(report, (Lines{"name;id;", "select;1;", "O'Brien ^;;"})) << id;
    }
    Lines hists = DataLines(repo_->Run({"select jobid,runstatus from qj_hists"}, true).lines);
    std::sort(hists.begin(), hists.end());
    EXPECT_EQ(hists, (Lines{"1~Successful", "2~Successful", "3~Successful"}));

    now_.second += 3;
    form.Timer2Timer();  // the fourth: its client never ends
    ASSERT_TRUE(PumpUntil([&] { return standin.Log().size() == 4; }));
    {
        Rescue rescue([&] { std::ofstream(standin.Path("release")) << ""; });
        form.StopAgent();
        EXPECT_TRUE(rescue.Done()) << "the stop waited for the client";
    }
    pid_t pid = -1;
    PumpUntil([&] {
        const std::string mark = "client left running at stop, pid ";
        for (const std::string& line : form.Log())
            if (size_t at = line.find(mark); at != std::string::npos)
                pid = std::stoi(line.substr(at + mark.size()));
        return pid > 0;
    });
    ASSERT_GT(pid, 0);
    // The client would go on writing the job's output beside the job's next run.
    EXPECT_TRUE(PumpUntil([&] { return !ProcessGroupRuns(pid); }, std::chrono::seconds(20)));
    if (ProcessGroupRuns(pid)) ::kill(-pid, SIGKILL);
    EXPECT_FALSE(FileExists(home_ / kAgentClientsFile));
    // The run the stop cut has its row too.
    hists = DataLines(
        repo_->Run({"select jobid,runstatus,runmessage from qj_hists where jobid = 4"}, true).lines);
    EXPECT_EQ(hists, Lines{"4~Error~agent_stopped.."});
    for (const std::string& line : form.Log()) EXPECT_EQ(line.find(",pw,"), std::string::npos) << line;
    const std::vector<odbcstub::LogEntry> connects = stub.Log();
    ASSERT_FALSE(connects.empty());
    // The registered server through its kind's driver, as the workbench reaches it.
    EXPECT_EQ(connects[0].text,
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=h;Port=5000;Uid=sa;Pwd=pw");
}

// A job that starts a server which outlives it ("start server"): the run ends, and the agent's
// next start leaves the server running.
TEST_F(AgentFormTest, WhatAnEndedRunLeftRunningOutlivesTheAgentsRestart) {
    ASSERT_TRUE(WriteFileAtomic(home_ / "start.sh",
                                "setsid sleep 600 </dev/null >/dev/null 2>&1 &\necho $! > lasting.pid\n")
                    .ok());
    for (const char* table : {"qj_procs", "qj_schs"})
        repo_->Run({std::string("delete from ") + table}, false);
    repo_->Run({"insert into qj_procs values (6,\"SYBASE\",\"ASE1\",\"EXTERNAL_EXE\",\"start\",\"Y\",\"A\","
                "\"/bin/sh\",\"->start.sh\",\"x\",1,\".htm\")"},
               false);
    repo_->Run(
        {"insert into qj_schs values (6,\"D\",\"0 1 2 3 4 5 6\",\"08:00:00\",\"20:00:00\",1,\"x\",\"*\",0,"
         "\"x\")"},
        false);
    pid_t server = 0;
    ReleasedChild lasting;  // the server, ended with the test however it ends
    {
        TFKVOQJAMAIN form(Options(true));
        ASSERT_TRUE(form.FormCreate());
        form.Timer2Timer();
        form.Timer2->stop();
        ASSERT_TRUE(PumpUntil([&] {
            form.Timer3Timer();
            return form.Scheduler()->RunningCount() == 0;
        }));
        EXPECT_EQ(DataLines(repo_->Run({"select jobid,runstatus from qj_hists"}, true).lines),
                  Lines{"6~Successful"});
        Lines pid;
        ASSERT_TRUE(ReadTextLines(home_ / "lasting.pid", pid).ok());
        ASSERT_EQ(pid.size(), 1u);
        server = static_cast<pid_t>(std::stol(pid[0]));
        lasting.pid = server;
        form.StopAgent();
    }
    ASSERT_TRUE(ProcessGroupRuns(server));
    TFKVOQJAMAIN restarted(Options());
    ASSERT_TRUE(restarted.FormCreate());
    EXPECT_TRUE(ProcessGroupRuns(server));
    for (const std::string& line : restarted.Log())
        EXPECT_EQ(line.find(std::to_string(server)), std::string::npos) << line;
}

TEST_F(AgentFormTest, AStopEndsAPreparationsHangingClient) {
    // The gate opens only should the stop not end the client: the test then fails, not hangs.
    clientstandin::StandinFixture clients("[osql]\nhang stubborn until release\n");
    ASSERT_TRUE(
        WriteTextLines(home_ / "velmora.env", {"", "", "", "", "", clientstandin::ToolPath("osql")}).ok());
    std::string pass;
    ASSERT_TRUE(ScramblePassword("pw", kDefaultPwdAlphabet, pass).ok());
    ASSERT_TRUE(
        WriteTextLines(home_ / "dsn9.dat", {"msq1~MSQ1~sa~" + pass + "~P~N~N~N~SQLSERVER~15.0~h~1433"})
            .ok());
    for (const char* table : {"qj_procs", "qj_schs"})
        repo_->Run({std::string("delete from ") + table}, false);
    repo_->Run(
        {"insert into qj_procs values (5,\"SQLSERVER\",\"MSQ1\",\"DBSPACE_FULL\",\"space\",\"Y\",\"A\","
         "\"ALL\",\"80\",\"x\",1,\".htm\")"},
        false);
    repo_->Run(
        {"insert into qj_schs values (5,\"D\",\"0 1 2 3 4 5 6\",\"08:00:00\",\"20:00:00\",1,\"x\",\"*\",0,"
         "\"x\")"},
        false);
    AgentOptions options;
    options.clock = [this] { return now_; };
    options.kvosql = std::string(VELMORA_BIN) + "/kvosql";
    TFKVOQJAMAIN form(std::move(options));
    ASSERT_TRUE(form.FormCreate());
    bool closedInside = true;
    // Once the database list's client runs and hangs: the stop file, then a close as a second request.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        if (clients.LogText().empty()) return;
        watch.stop();
        ASSERT_TRUE(WriteTextLines(home_ / "qjakill", {"x"}).ok());
        form.Timer1Timer();
        form.close();
        closedInside = form.Stopped();
    });
    watch.start(50);
    {
        Rescue rescue([&] { std::ofstream(clients.Path("release")) << ""; });
        form.Timer2Timer();  // returns once the stop has ended the client
        EXPECT_TRUE(rescue.Done()) << "the stop did not end the client";
    }
    EXPECT_FALSE(closedInside);
    EXPECT_FALSE(form.Timer2->isActive());
    ASSERT_EQ(clients.Log().size(), 1u);
    EXPECT_EQ(clients.Log()[0].passwordFrom, "stdin");
    form.Timer1Timer();
    EXPECT_TRUE(form.Stopped());
    EXPECT_FALSE(FileExists(home_ / "5.sql8"));
    bool stopped = false;
    for (const std::string& line : form.Log())
        stopped |= line.find("_error:'stopped..") != std::string::npos;
    EXPECT_TRUE(stopped);
}

TEST_F(AgentFormTest, AStopEndsTheAgentWithinItsBoundWhileTheRepositoryHangs) {
    // The job repository on a server that answers nothing, not even a cancel.
    odbcstub::StubFixture stub({"SQL Server"});
    stub.AddDataSource("jobdsn", "SQL Server");
    const std::string held = home_ / "answer-now";
    stub.WriteScript("match any\n  hold " + held + "\n  rowcount 0\nend\n");
    RepoRecord record;
    ASSERT_TRUE(ReadRepoRecord({"~SQLSERVER~jobdsn~jobdb~sa~pw~"}, record).ok());
    ASSERT_TRUE(WriteRepoFile(home_.path(), record).ok());
    AgentOptions options;
    options.clock = [this] { return now_; };
    options.kvosql = std::string(VELMORA_BIN) + "/kvosql";
    options.stopJoinMs = 500;
    auto owned = std::make_unique<TFKVOQJAMAIN>(std::move(options));
    TFKVOQJAMAIN& form = *owned;
    ASSERT_TRUE(form.FormCreate());
    // Once the first read hangs: the stop file. A last resort lets the server answer, so a broken
    // stop ends the test instead of hanging it.
    bool stopSent = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        if (stopSent) return;
        bool sent = false;
        for (const odbcstub::LogEntry& e : stub.Log()) sent |= e.kind == "EXEC";
        if (!sent) return;
        stopSent = true;
        ASSERT_TRUE(WriteTextLines(home_ / "qjakill", {"x"}).ok());
        form.Timer1Timer();
    });
    watch.start(20);
    {
        Rescue rescue([&] { WriteTextLines(held, {}); });
        form.Timer2Timer();  // returns once the stop has left the read behind
        EXPECT_TRUE(rescue.Done()) << "the stop waited for the server's answer";
    }
    ASSERT_TRUE(stopSent);
    EXPECT_TRUE(PumpUntil([&] { return form.Stopped(); }));
    EXPECT_FALSE(FileExists(held));
    bool left = false;
    for (const std::string& line : form.Log()) left |= line.find("did not answer the stop") != std::string::npos;
    EXPECT_TRUE(left);
    // The server answers at last: the read left behind ends on its own, and its connection goes.
    owned.reset();
    ASSERT_TRUE(WriteTextLines(held, {}).ok());
    EXPECT_TRUE(PumpUntil([&] {
        for (const odbcstub::LogEntry& e : stub.Log())
            if (e.kind == "DISCONNECT") return true;
        return false;
    }));
}

// A stop while a job's server is asked its version at dispatch, the server having taken the login
// and answered nothing (or one byte of its reply): the agent ends by the stop, not at the login's
// time-out, and the job is not run, its run ending "agent_stopped..". A silent server's login is
// ended by the stop, its socket closed; one the stop cannot end is left behind at the stop's bound,
// which the log says. A close comes as a second request.
TEST_F(AgentFormTest, AStopDuringAJobsVersionReadRunsNoJobAndWaitsOnNoLogin) {
    const std::string driver = FreeTdsDriverLibrary();
    if (driver.empty()) GTEST_SKIP() << "FreeTDS's ODBC driver is not installed";
    {
        Registry registry(RootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0", true).ok());
        ASSERT_TRUE(registry.WriteString("AseDriver", driver).ok());
    }
    for (const char* table : {"qj_procs", "qj_schs"})
        repo_->Run({std::string("delete from ") + table + " where jobid > 1"}, false);
    struct CountingRunner : SlotRunner {
        void Start(const CurrentJob&, const JobHandOff&) override { ++started; }
        void ReleaseAndJoin(std::chrono::milliseconds) override {}
        int started = 0;
    };
    struct Case {
        RecordingListener::Mode mode;
        int stopJoinMs;
        bool leftBehind;
    };
    // The first case's stop bound is far beyond the test's rescue: only the stop itself can end the login.
    for (const Case& c : {Case{RecordingListener::Mode::Silent, 600000, false},
                          Case{RecordingListener::Mode::OneByteThenSilent, 200, true}}) {
        SCOPED_TRACE(c.leftBehind ? "one byte, then silent" : "silent");
        RecordingListener server(c.mode);
        ASSERT_GT(server.Port(), 0);
        std::string pass;
        ASSERT_TRUE(ScramblePassword("pw", kDefaultPwdAlphabet, pass).ok());
        ASSERT_TRUE(
            WriteTextLines(home_ / "dsn9.dat", {"ase1~ASE1~sa~" + pass + "~P~N~N~N~SYBASE~15.7~127.0.0.1~" +
                                                std::to_string(server.Port())})
                .ok());
        repo_->Run({"delete from qj_hists"}, false);
        now_.minute += 1;  // a run of its own for each case
        auto counting = std::make_unique<CountingRunner>();
        CountingRunner* runner = counting.get();
        AgentOptions options = Options();
        options.runner = std::move(counting);
        options.stopJoinMs = c.stopJoinMs;
        // A time-out no run of the suite reaches: only the stop ends the login.
        options.loginTimeoutSeconds = 3600;
        TFKVOQJAMAIN form(std::move(options));
        ASSERT_TRUE(form.FormCreate());
        // Once the login has reached the server: the stop file, then a close.
        bool stopSent = false, closedInside = true;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &form, [&] {
            const std::vector<std::string> received = server.Received();
            if (stopSent || received.empty() || received.front().empty()) return;
            stopSent = true;
            watch.stop();
            ASSERT_TRUE(WriteTextLines(home_ / "qjakill", {"x"}).ok());
            form.Timer1Timer();
            form.close();
            closedInside = form.Stopped();
        });
        watch.start(20);
        {
            // Should the stop wait on the login after all, the server hangs up: the test fails
            // instead of waiting.
            Rescue rescue([&] { server.HangUp(); });
            form.Timer2Timer();  // returns once the stop has ended or left the read
            EXPECT_TRUE(rescue.Done()) << "the stop waited on the login";
        }
        ASSERT_TRUE(stopSent);
        EXPECT_FALSE(closedInside);
        EXPECT_TRUE(PumpUntil([&] { return form.Stopped(); }));
        EXPECT_EQ(runner->started, 0);
        EXPECT_EQ(DataLines(repo_->Run({"select jobid,runstatus,runmessage from qj_hists"}, true).lines),
                  Lines{"1~Error~agent_stopped.."});
        int timedOut = 0, left = 0;
        for (const std::string& line : form.Log()) {
            timedOut += line.find("did not answer the login") != std::string::npos;
            left +=
                line.find("the server of ASE1 did not answer the stop: its version read is left behind") !=
                std::string::npos;
        }
        EXPECT_EQ(timedOut, 0);
        EXPECT_EQ(left, c.leftBehind ? 1 : 0);
        if (!c.leftBehind)
            EXPECT_TRUE(PumpUntil([&] { return server.ClosedByClient() == 1; }))
                << "the login's socket stayed open";
    }
}

TEST_F(AgentFormTest, AStopSignalEndsTheStartUpBox) {
    // The box a user must close: a real modal one, as the agent shows it.
    class ModalDialogs : public ScriptedDialogs {
      public:
        DialogButton Ask(const MessageRequest& request) override {
            ScriptedDialogs::Ask(request);
            QMessageBox box;
            box.setText(QString::fromStdString(request.text));
            // The signal comes while the box is up; a last resort closes it, so a broken stop does not
            // hang the test.
            QTimer::singleShot(50, [] { ::raise(SIGTERM); });
            QTimer::singleShot(60000, &box, [&box, this] {
                closedByTest = true;
                box.close();
            });
            box.exec();
            return DialogButton::Ok;
        }
        bool closedByTest = false;
    } dialogs;
    ScopedAppDialogs scoped(&dialogs);
    DeleteFileIfExists(home_ / "velmora.env");
    AgentOptions options;
    options.clock = [this] { return now_; };
    options.boxes = true;  // a screen, where the box is shown
    TFKVOQJAMAIN form(std::move(options));
    form.WatchStopSignals();
    EXPECT_FALSE(form.FormCreate());
    EXPECT_FALSE(dialogs.closedByTest);
    EXPECT_TRUE(form.Stopped());
    ASSERT_EQ(dialogs.Asked().size(), 1u);
    EXPECT_NE(std::find(form.Log().begin(), form.Log().end(), "stop signal"), form.Log().end());
}

TEST_F(AgentFormTest, TheLogKeepsItsLastLinesInMemoryAndTheRestInTheFile) {
    AgentOptions options;
    options.clock = [this] { return now_; };
    options.kvosql = std::string(VELMORA_BIN) + "/kvosql";
    options.logLines = 10;
    TFKVOQJAMAIN form(std::move(options));
    ASSERT_TRUE(form.FormCreate());
    const size_t before = form.Log().size();
    for (int i = 0; i < 95; ++i) form.NMSMTP1Status(std::to_string(i));
    EXPECT_LE(form.Log().size(), 20u);
    EXPECT_EQ(form.Log().back(), "Email Status 94");
    // F9 still saves the whole log, in order.
    form.SaveLog();
    Lines saved;
    ASSERT_TRUE(ReadTextLines(home_ / "qjs.log", saved).ok());
    ASSERT_EQ(saved.size(), before + 95);
    for (int i = 0; i < 95; ++i) EXPECT_EQ(saved[before + i], "Email Status " + std::to_string(i));
    struct stat st {};
    ASSERT_EQ(::stat((home_ / kAgentOldLogFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AgentFormTest, TheStartEndsTheClientsAKilledAgentLeft) {
    // A killed agent's client still runs in its own group; another process that took a recorded pid
    // since is not touched.
    Process left;
    ProcessLaunch sleeper;
    sleeper.program = "/bin/sleep";
    sleeper.args = {"600"};
    ASSERT_TRUE(left.Start(sleeper).ok());
    Process other;
    ASSERT_TRUE(other.Start(sleeper).ok());
    ASSERT_TRUE(WriteTextLines(home_ / kAgentClientsFile,
                               {"4~" + std::to_string(left.Pid()) + "~" +
                                    std::to_string(ProcessStartTicks(left.Pid()).value_or(0)),
                                "5~" + std::to_string(other.Pid()) + "~1"})
                    .ok());
    left.Release();
    ReleasedChild leftGroup(left.Pid());
    // Killed in the instant between its client's start and the line that keeps its pid, an agent
    // leaves a client no line names: its mark finds it, naming a run the dispatch record holds as
    // unfinished. A process a run that ended left on purpose (a server a job started), and another
    // install's client, are not touched.
    ASSERT_TRUE(WriteTextLines(home_ / kDispatchedRunsFile, {"4~1715759940~R~Y~9:59:00 AM~05/15/2024~",
                                                             "5~1715759940~E~Y~9:59:00 AM~05/15/2024~~"
                                                             "Successful~9:59:30 AM"})
                    .ok());
    ProcessLaunch marked = sleeper;
    marked.env = {AgentClientMark(home_.path()), AgentRunMark("4", 1715759940)};
    Process unrecorded;
    ASSERT_TRUE(unrecorded.Start(marked).ok());
    unrecorded.Release();
    ReleasedChild unrecordedGroup(unrecorded.Pid());
    marked.env = {AgentClientMark(home_.path()), AgentRunMark("5", 1715759940)};
    Process lasting;
    ASSERT_TRUE(lasting.Start(marked).ok());
    marked.env = {AgentClientMark(home_.path() + "-other"), AgentRunMark("4", 1715759940)};
    Process otherInstall;
    ASSERT_TRUE(otherInstall.Start(marked).ok());
    AgentOptions options;
    options.clock = [this] { return now_; };
    options.kvosql = std::string(VELMORA_BIN) + "/kvosql";
    TFKVOQJAMAIN form(std::move(options));
    ASSERT_TRUE(form.FormCreate());
    EXPECT_TRUE(PumpUntil([&] { return !ProcessGroupRuns(left.Pid()) && !ProcessGroupRuns(unrecorded.Pid()); },
                          std::chrono::seconds(20)));
    EXPECT_TRUE(other.Running());
    EXPECT_TRUE(otherInstall.Running());
    EXPECT_TRUE(lasting.Running());
    EXPECT_NE(std::find(form.Log().begin(), form.Log().end(),
                        ">>client pid " + std::to_string(unrecorded.Pid()) + " of a run with no record, ended"),
              form.Log().end());
    EXPECT_NE(std::find(form.Log().begin(), form.Log().end(),
                        ">>client of job 4, pid " + std::to_string(left.Pid()) + ", ended"),
              form.Log().end());
    EXPECT_FALSE(FileExists(home_ / kAgentClientsFile));
}
