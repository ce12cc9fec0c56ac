// The agent's costs at rest and at work: an idle scheduler holding 1,000 jobs, driven by the
// board's three timers, beside a bare program with the same three timers, over the same time; one
// tick and one build of today's list over 1,000 schedules; and the agent's own CPU while a
// two-second child is awaited, by the agent's event-loop wait and by a 2 ms poll; a backlog of 400
// history rows beside a due job on a file repository; and 125 and 500 jobs due at the first tick.
// Usage: bench_agent [idle seconds, default 60]
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "agent/scheduler/scheduler.h"
#include "common/install/installfiles.h"
#include "common/jobs/jobrepository.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/ui/uicall.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

long Switches() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw + u.ru_nivcsw;
}

// The repository answers of 1,000 active jobs, each due every 5 minutes from 8:00 to 20:00 on
// every day, in memory.
RepoAnswer Answer(const std::vector<std::string>& batch, bool) {
    RepoAnswer a;
    const std::string& sql = batch.front();
    a.lines.push_back("header");
    for (int id = 1; id <= 1000; ++id) {
        const std::string i = std::to_string(id);
        if (sql.find("qj_procs") != std::string::npos)
            a.lines.push_back(i + "~SYBASE~ASE1~SQL_SCRIPT~job" + i + "~N~/tmp/a.sql~->~.htm");
        else if (sql.find("qj_schs") != std::string::npos)
            a.lines.push_back(i + "~D~0 1 2 3 4 5 6~08:00:00~20:00:00~5~x~*~0~x");
    }
    return a;
}

struct Agent {
    FinishedQueue finished;
    NotBuiltSlotRunner runner{finished};
    std::unique_ptr<AgentScheduler> scheduler;
    DateTime now{2024, 5, 15, 21, 0, 0, 0};  // past every window: nothing is due
    explicit Agent(const std::string& dir) {
        SchedulerSettings s;
        s.dir = dir;
        s.repo = Answer;
        s.log = [](const std::string&) {};
        s.clock = [this] { return now; };
        s.runner = &runner;
        s.finished = &finished;
        scheduler = std::make_unique<AgentScheduler>(s);
    }
};

struct TimerRun {
    double cpuMs = 0;
    long wakeUps = 0;
    long switches = 0;
};

// The three timers of the board for `seconds`; `agent` null: the timers do nothing.
TimerRun RunTimers(Agent* agent, int seconds) {
    QTimer t1, t2, t3;
    long wakeUps = 0;
    t1.setInterval(3000);
    t2.setInterval(3000);
    t2.setSingleShot(true);
    t3.setInterval(1000);
    QObject::connect(&t1, &QTimer::timeout, [&] { ++wakeUps; });
    QObject::connect(&t2, &QTimer::timeout, [&] {
        ++wakeUps;
        if (agent) agent->scheduler->Tick();
        t2.start();
    });
    QObject::connect(&t3, &QTimer::timeout, [&] {
        ++wakeUps;
        if (agent) agent->scheduler->TakeFinished();
    });
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const double cpu = CpuMs();
    const long sw = Switches();
    t1.start();
    t2.start();
    t3.start();
    loop.exec();
    return {CpuMs() - cpu, wakeUps, Switches() - sw};
}

// The slots' runner that notes when a job reached it.
class NotingRunner : public SlotRunner {
  public:
    explicit NotingRunner(FinishedQueue& queue) : queue_(queue) {}
    void Start(const CurrentJob& job, const JobHandOff&) override {
        if (!reached) reached = Clock::now();
        ++starts;
        queue_.Push(MakeFinishedRecord(job, "Successful", "", "10:00:02"));
    }
    void ReleaseAndJoin(std::chrono::milliseconds) override {}
    std::optional<Clock::time_point> reached;
    int starts = 0;

  private:
    FinishedQueue& queue_;
};

// A scheduler over `dir` and `repo` whose clock reads `now`, its runs handed to `runner`.
struct BenchAgent {
    FinishedQueue finished;
    NotingRunner runner{finished};
    DateTime now{2024, 5, 15, 10, 0, 1, 0};
    std::unique_ptr<AgentScheduler> scheduler;
    BenchAgent(const std::string& dir, RepoRunFn repo) {
        SchedulerSettings s;
        s.dir = dir;
        s.repo = std::move(repo);
        s.log = [](const std::string&) {};
        s.clock = [this] { return now; };
        s.runner = &runner;
        s.finished = &finished;
        scheduler = std::make_unique<AgentScheduler>(s);
    }
    // The first tick, its time in ms; `start` notes when it began.
    double FirstTick() {
        start = Clock::now();
        scheduler->Tick();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    Clock::time_point start;
};

// 400 history rows a refusing repository left in the dispatch record, beside a job due at the first
// tick, on a file repository through the real engine: the time until the job is dispatched, that
// tick's, and the ticks and time until every row is stored.
void Backlog() {
    char dirTemplate[] = "/tmp/agentbacklogXXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    ProcessLaunch make;
    make.program = std::string(VELMORA_BIN) + "/velmora-newrepo";
    make.args = {dir + "/brisajob.sdb", "BRISABASE"};
    RunProcess(make);
    WriteTextLines(dir + "/dsn9.dat", {"ase1~ASE1~sa~~P~N~N~N~SYBASE~12.5.1~h~5000"});
    WriteTextLines(dir + "/a.sql", {"select 1"});
    JobRepoSettings settings;
    settings.record.type = "BRISABASE";
    settings.installDir = dir;
    settings.program = std::string(VELMORA_BIN) + "/kvosql";
    settings.workFile = "qja8.sql";
    JobRepository repo(settings);
    repo.Run({"insert into qj_procs values (1,\"SYBASE\",\"ASE1\",\"SQL_SCRIPT\",\"j\",\"N\",\"A\",\"" +
              dir + "/a.sql\",\"->\",\"x\",1,\".htm\")"},
             false);
    repo.Run(
        {"insert into qj_schs values (1,\"D\",\"0 1 2 3 4 5 6\",\"08:00:00\",\"20:00:00\",1,\"x\",\"*\",0,"
         "\"x\")"},
        false);
    std::vector<std::string> record;
    for (int i = 0; i < 400; ++i) {
        const std::string at = std::to_string(i / 60 % 24) + ":" + std::to_string(i % 60) + ":00";
        record.push_back("H~" + std::to_string(7 + i % 4) + "~N~SQL_SCRIPT~05/15/2024~" + at + "~" + at +
                         "~Successful~done");
    }
    WriteTextLines(dir + "/" + kDispatchedRunsFile, record, 0600);
    BenchAgent agent(dir, [&repo](const std::vector<std::string>& batch, bool select) {
        return repo.Run(batch, select);
    });
    const double tickMs = agent.FirstTick();
    const Clock::time_point start = agent.start;
    AgentScheduler& scheduler = *agent.scheduler;
    NotingRunner& runner = agent.runner;
    DateTime& now = agent.now;
    const double dispatchMs =
        runner.reached ? std::chrono::duration<double, std::milli>(*runner.reached - start).count() : -1;
    int ticks = 1;
    for (; ticks < 50; ++ticks) {
        scheduler.TakeFinished();
        std::vector<std::string> left;
        ReadTextLines(dir + "/" + kDispatchedRunsFile, left);
        if (std::none_of(left.begin(), left.end(),
                         [](const std::string& l) { return l.rfind("H~", 0) == 0; }))
            break;
        now.second += 3;
        scheduler.Tick();
    }
    const double allMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf(
        "400 waiting rows beside a due job: dispatched after %.1f ms, first tick %.1f ms, all rows "
        "stored after %d ticks, %.1f ms\n",
        dispatchMs, tickMs, ticks, allMs);
    std::filesystem::remove_all(dir);
}

// N jobs, each due every minute from 8:00, all falling due at the agent's first tick (10:00:01):
// that tick's time and the dispatch record's writes, then the ticks, time and writes until every
// job's run reached a slot (each run ends as it reaches its slot; the jobs fall due again meanwhile).
void DueJobs(int jobs) {
    char dirTemplate[] = "/tmp/agentdueXXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    WriteTextLines(dir + "/dsn9.dat", {"ase1~ASE1~sa~~P~N~N~N~SYBASE~12.5.1~h~5000"});
    WriteTextLines(dir + "/a.sql", {"select 1"});
    BenchAgent agent(dir, [&](const std::vector<std::string>& batch, bool) {
        RepoAnswer a;
        const std::string& sql = batch.front();
        a.lines.push_back("header");
        for (int id = 1; id <= jobs; ++id) {
            const std::string i = std::to_string(id);
            if (sql.find("qj_procs") != std::string::npos)
                a.lines.push_back(i + "~SYBASE~ASE1~SQL_SCRIPT~job" + i + "~N~" + dir + "/a.sql~->~.htm");
            else if (sql.find("qj_schs") != std::string::npos)
                a.lines.push_back(i + "~D~0 1 2 3 4 5 6~08:00:00~20:00:00~1~x~*~0~x");
        }
        return a;
    });
    const double tickMs = agent.FirstTick();
    const Clock::time_point start = agent.start;
    AgentScheduler& scheduler = *agent.scheduler;
    NotingRunner& runner = agent.runner;
    DateTime& now = agent.now;
    const long long tickWrites = scheduler.RecordWrites();
    int ticks = 1;
    for (; ticks < 10 * jobs; ++ticks) {
        scheduler.TakeFinished();
        if (runner.starts >= jobs) break;
        now.second += 3;
        if (now.second >= 60) now.second -= 60, now.minute = (now.minute + 1) % 60;
        scheduler.Tick();
    }
    const double allMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf(
        "%d jobs due at the first tick: that tick %.1f ms, %lld record writes; all reached a slot after %d ticks, "
        "%.1f ms, %lld record writes\n",
        jobs, tickMs, tickWrites, ticks, allMs, scheduler.RecordWrites());
    SweepAgentFiles(dir);
    std::filesystem::remove_all(dir);
}

double AwaitChild(bool eventLoop) {
    ProcessLaunch launch;
    launch.program = "sleep";
    launch.args = {"2"};
    const double cpu = CpuMs();
    if (eventLoop) {
        QEventLoop loop;
        std::thread run([&] {
            RunProcess(launch);
            PostToUiThread(&loop, [&loop] { loop.quit(); });
        });
        loop.exec();
        run.join();
    } else {
        // The engine's done file, looked for every 2 ms.
        WaitOptions poll;
        poll.pump = [] { FileExists("/nonexistent/qja8.sql.done"); };
        poll.pumpInterval = std::chrono::milliseconds(2);
        RunProcess(launch, poll);
    }
    return CpuMs() - cpu;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    QApplication app(argc, argv);
    char dirTemplate[] = "/tmp/agentbenchXXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    WriteTextLines(dir + "/dsn9.dat", {"ase1~ASE1~sa~x~P~N~N~N~SYBASE~12.5.1~h~5000"});

    Agent agent(dir);
    agent.scheduler->Tick();  // the first load
    std::printf("jobs loaded: %zu, due today: %zu\n", agent.scheduler->Lists().jobs.size(),
                agent.scheduler->Today().size());

    const int rounds = 200;
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        agent.now.minute = (agent.now.minute + 1) % 60;  // a new minute each tick: every entry is looked at
        agent.scheduler->Tick();
    }
    const double tickMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
    start = Clock::now();
    size_t built = 0;
    for (int i = 0; i < rounds; ++i)
        built +=
            BuildTodaysList(agent.scheduler->Lists(), agent.now, agent.scheduler->Today(), true).size();
    const double buildMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
    std::printf("one tick over 1,000 schedules: %.3f ms\n", tickMs);
    std::printf("one today's-list build over 1,000 schedules: %.3f ms (%zu entries)\n", buildMs,
                built / rounds);

    const TimerRun idle = RunTimers(&agent, seconds);
    const TimerRun bare = RunTimers(nullptr, seconds);
    std::printf("idle agent, %d s: CPU %.1f ms, timer wake-ups %ld, context switches %ld\n", seconds,
                idle.cpuMs, idle.wakeUps, idle.switches);
    std::printf("bare three timers, %d s: CPU %.1f ms, timer wake-ups %ld, context switches %ld\n", seconds,
                bare.cpuMs, bare.wakeUps, bare.switches);

    std::printf("CPU while a 2 s child is awaited: event-loop wait %.1f ms, 2 ms poll %.1f ms\n",
                AwaitChild(true), AwaitChild(false));
    Backlog();
    for (int jobs : {125, 500}) DueJobs(jobs);
    SweepAgentFiles(dir);
    std::remove((dir + "/dsn9.dat").c_str());
    ::rmdir(dir.c_str());
    return 0;
}
