// The job agent's slot workers, each beside a reference in the same run:
// - many short SQL_SCRIPT jobs through the three slots, against the same stand-in client runs
//   started by "xargs -P 3";
// - a ".dlm" report of a million client lines (scan, report, file), against awk -F'~' writing the
//   same file;
// - three slots waiting on sleeping clients: wake-ups and CPU of the agent process, against the same
//   wait with the runner's default pump interval.
//
//   agentworker_bench [--jobs=N] [--lines=N] [--wait=S] [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "agent/scheduler/handoff.h"
#include "agent/worker/slotworker.h"
#include "agent/worker/workeroutput.h"
#include "platform/files/files.h"
#include "tests/support/clients/standinfixture.h"

namespace {

using clientstandin::StandinFixture;
using clientstandin::ToolPath;
using Clock = std::chrono::steady_clock;

int g_jobs = 300;
int g_lines = 1000000;
int g_waitSeconds = 30;

const char* kScenario = R"([isql]
match sleepy
delay %WAIT%
result name
row woke
[isql]
result name id:n amount:n
row select | 1 | 10.50
row O'Brien "q" ^ | 2 | -3
row wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww | 3 | 0
)";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string Scenario() {
    std::string text = kScenario;
    text.replace(text.find("%WAIT%"), 6, std::to_string(g_waitSeconds * 1000));
    return text;
}

// Scratch files stay beside the program, in the build tree.
std::string ScratchDir(const std::string& name) {
    const std::string dir =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

WorkerSettings Settings(const StandinFixture& standin) {
    WorkerSettings settings;
    settings.dir = standin.Dir();
    settings.clients.isql = ToolPath("isql");
    return settings;
}

CurrentJob Script(const StandinFixture& standin, const std::string& dir, int slot, int n,
                  const std::string& query) {
    CurrentJob job;
    job.slot = slot;
    job.jobId = std::to_string(n);
    job.server = "ASE1";
    job.login = "sa";
    job.password = "secret";
    job.serverType = "SYB";
    job.jobType = "SQL_SCRIPT";
    job.dumpLoadKind = "SS";
    job.param1 = standin.Path(query + ".sql");
    job.param2 = dir + "/report" + job.jobId + ".tab";
    job.outputFile = job.param2;
    job.outFormat = ".tab";
    return job;
}

JobHandOff HandOff(const CurrentJob& job) {
    JobHandOff handOff;
    handOff.jobLine = JobLine(job);
    handOff.parameters = JobParameterLines(job);
    return handOff;
}

// A reference tool's run through the shell, timed as a whole; `counter` is `units` per second.
void RunReference(benchmark::State& state, const std::string& command, const char* counter, int units) {
    for (auto _ : state) {
        const auto start = Clock::now();
        const int rc = std::system(command.c_str());
        state.SetIterationTime(Seconds(Clock::now() - start));
        if (rc != 0) state.SkipWithError(("failed: " + command).c_str());
    }
    state.counters[counter] = benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate);
}

// Runs `jobs` through the three slots, giving a slot its next job as soon as its record is back;
// the queue is looked at every millisecond, far below a short job's run, so the figure is the slots'
// own. Returns the records that were not "Successful".
int RunThroughSlots(SlotWorkers& workers, FinishedQueue& queue, std::vector<CurrentJob> jobs) {
    size_t next = 0, done = 0;
    int failed = 0;
    for (int slot = 1; slot <= 3 && next < jobs.size(); ++slot, ++next) {
        jobs[next].slot = slot;
        workers.Start(jobs[next], HandOff(jobs[next]));
    }
    while (done < jobs.size()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const FinishedJobRecord& record : queue.TakeAll()) {
            ++done;
            if (record.status != "Successful") ++failed;
            if (next < jobs.size()) {
                jobs[next].slot = record.slot;
                workers.Start(jobs[next], HandOff(jobs[next]));
                ++next;
            }
        }
    }
    return failed;
}

// The same jobs at the agent's own pace: its finished records are taken once a second and a waiting
// job goes to a freed slot at the next scheduler tick, every three seconds (both counted from the
// start, as the agent's timers run). What a burst of more than three jobs due at one minute gets.
int RunAtTheAgentsPace(SlotWorkers& workers, FinishedQueue& queue, std::vector<CurrentJob> jobs) {
    std::vector<int> freeSlots = {1, 2, 3};
    size_t next = 0, done = 0;
    int failed = 0;
    const auto start = Clock::now();
    for (int second = 0; done < jobs.size(); ++second) {
        std::this_thread::sleep_until(start + std::chrono::seconds(second));
        for (const FinishedJobRecord& record : queue.TakeAll()) {
            ++done;
            if (record.status != "Successful") ++failed;
            freeSlots.push_back(record.slot);
        }
        if (second % 3 != 0) continue;
        while (!freeSlots.empty() && next < jobs.size()) {
            jobs[next].slot = freeSlots.back();
            freeSlots.pop_back();
            workers.Start(jobs[next], HandOff(jobs[next]));
            ++next;
        }
    }
    return failed;
}

void BM_SlotWorkersShortJobs(benchmark::State& state) {
    StandinFixture standin(Scenario());
    WriteTextLines(standin.Path("short.sql"), {"select * from t", "go"});
    const std::string dir = ScratchDir("agentworker_short");
    for (auto _ : state) {
        FinishedQueue queue;
        SlotWorkers workers(Settings(standin), queue, [](const std::string&) {});
        std::vector<CurrentJob> jobs;
        for (int n = 0; n < g_jobs; ++n) jobs.push_back(Script(standin, dir, 1, n, "short"));
        const auto start = Clock::now();
        const int failed = RunThroughSlots(workers, queue, jobs);
        state.SetIterationTime(Seconds(Clock::now() - start));
        if (failed) state.SkipWithError("a job failed");
    }
    state.counters["jobs_per_s"] =
        benchmark::Counter(g_jobs, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove_all(dir);
}

void BM_SlotWorkersAtTheAgentsPace(benchmark::State& state) {
    StandinFixture standin(Scenario());
    WriteTextLines(standin.Path("short.sql"), {"select * from t", "go"});
    const std::string dir = ScratchDir("agentworker_paced");
    const int jobCount = 12;
    for (auto _ : state) {
        FinishedQueue queue;
        SlotWorkers workers(Settings(standin), queue, [](const std::string&) {});
        std::vector<CurrentJob> jobs;
        for (int n = 0; n < jobCount; ++n) jobs.push_back(Script(standin, dir, 1, n, "short"));
        const auto start = Clock::now();
        const int failed = RunAtTheAgentsPace(workers, queue, jobs);
        state.SetIterationTime(Seconds(Clock::now() - start));
        if (failed) state.SkipWithError("a job failed");
    }
    state.counters["jobs_per_s"] = benchmark::Counter(jobCount, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove_all(dir);
}

// The same client runs, nothing around them: no password on standard input (xargs gives the
// children none), no scan and no report file.
void BM_XargsShortRuns(benchmark::State& state) {
    StandinFixture standin(Scenario());
    WriteTextLines(standin.Path("short.sql"), {"select * from t", "go"});
    const std::string dir = ScratchDir("agentworker_xargs");
    const std::string command = "seq " + std::to_string(g_jobs) + " | xargs -P 3 -I{} " + ToolPath("isql") +
                                " -Usa -Psecret -SASE1 -w2000 -s~ -i" + standin.Path("short.sql") + " -o" +
                                dir + "/report{}.out";
    RunReference(state, command, "jobs_per_s", g_jobs);
    std::filesystem::remove_all(dir);
}

// A million lines as isql writes them with "-s~": headings, dashes, rows, the count line.
std::string WriteClientOutput(const std::string& dir) {
    const std::string path = dir + "/client.out";
    std::ofstream out(path);
    out << "~name~id~amount~note~\n~----~--~------~----~\n";
    for (int n = 0; n < g_lines; ++n)
        out << "~row" << n << "  ~" << n << "~" << (n % 977) << ".25~O'Brien \"q\" ^ ~\n";
    out << "\n(" << g_lines << " rows affected)\n";
    return path;
}

void BM_DlmReport(benchmark::State& state) {
    const std::string dir = ScratchDir("agentworker_dlm");
    const std::string in = WriteClientOutput(dir);
    WorkerJob job;
    job.serverType = "SYB";
    job.jobType = "SQL_SCRIPT";
    job.outFormat = ".dlm";
    for (auto _ : state) {
        const auto start = Clock::now();
        const WorkerScan scan = ScanWorkerOutput(in, job.serverType);
        ReportBuilder report(job);
        report.AddLines(scan.kept);
        std::vector<std::string> log;
        report.Finish(log);
        const Status written = WriteTextLines(dir + "/report.dlm", report.Lines());
        state.SetIterationTime(Seconds(Clock::now() - start));
        if (!written || !scan.errors.empty()) state.SkipWithError("report not written");
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(g_lines, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove_all(dir);
}

void BM_AwkDlm(benchmark::State& state) {
    const std::string dir = ScratchDir("agentworker_awk");
    const std::string in = WriteClientOutput(dir);
    const std::string command =
        "awk -F'~' 'BEGIN { ORS = \"\\r\\n\" } NR > 2 && NF > 2 { s = \"\"; for (i = 2; i < NF; i++) "
        "{ gsub(/^[ \\t]+|[ \\t]+$/, \"\", $i); s = s $i \";\" } print s }' " +
        in + " > " + dir + "/report.dlm";
    RunReference(state, command, "lines_per_s", g_lines);
    std::filesystem::remove_all(dir);
}

// Three slots on clients that answer only after the wait, measured over the wait. Wake-ups are the
// agent process's voluntary context switches (every thread; this loop sleeps through in one call).
void WaitOnSleepingClients(benchmark::State& state, std::chrono::milliseconds interval) {
    StandinFixture standin(Scenario());
    WriteTextLines(standin.Path("sleepy.sql"), {"select sleepy", "go"});
    const std::string dir = ScratchDir("agentworker_wait");
    for (auto _ : state) {
        FinishedQueue queue;
        WorkerSettings settings = Settings(standin);
        settings.waitInterval = interval;
        SlotWorkers workers(settings, queue, [](const std::string&) {});
        std::vector<CurrentJob> jobs;
        for (int n = 0; n < 3; ++n) jobs.push_back(Script(standin, dir, n + 1, n, "sleepy"));
        for (CurrentJob& job : jobs) workers.Start(job, HandOff(job));
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(g_waitSeconds));
        const double wall = Seconds(Clock::now() - start);
        getrusage(RUSAGE_SELF, &after);
        state.SetIterationTime(wall);
        const auto cpu = [](const rusage& r) {
            return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
        };
        state.counters["wakeups_per_s_per_slot"] =
            static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / wall / 3.0;
        state.counters["cpu_percent_of_core"] = (cpu(after) - cpu(before)) / wall * 100.0;
        int failed = 0;
        for (size_t done = 0; done < jobs.size();) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const FinishedJobRecord& record : queue.TakeAll()) {
                ++done;
                if (record.status != "Successful") ++failed;
            }
        }
        if (failed) state.SkipWithError("a job failed");
    }
    std::filesystem::remove_all(dir);
}

void BM_WaitOnSleepingClients(benchmark::State& state) {
    WaitOnSleepingClients(state, WorkerSettings{}.waitInterval);
}

// The runner's own pump interval, which a worker would have without its setting.
void BM_WaitOnSleepingClientsDefaultPump(benchmark::State& state) {
    WaitOnSleepingClients(state, std::chrono::milliseconds(15));
}

BENCHMARK(BM_SlotWorkersShortJobs)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XargsShortRuns)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlotWorkersAtTheAgentsPace)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DlmReport)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AwkDlm)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaitOnSleepingClients)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaitOnSleepingClientsDefaultPump)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--jobs=", 0) == 0)
            g_jobs = std::atoi(arg.c_str() + 7);
        else if (arg.rfind("--lines=", 0) == 0)
            g_lines = std::atoi(arg.c_str() + 8);
        else if (arg.rfind("--wait=", 0) == 0)
            g_waitSeconds = std::atoi(arg.c_str() + 7);
        else
            rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
