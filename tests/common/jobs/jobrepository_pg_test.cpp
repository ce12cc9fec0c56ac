// The job repository on a real PostgreSQL server that stops answering (every process of it frozen):
// neither the statement nor the driver's cancel returns, and the run still ends; once the server
// answers again the next run is served on a new connection.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "common/jobs/jobrepository.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pgserver/pgserver.h"

namespace {

// The server's processes: the postmaster named in its pid file and every process it started.
std::vector<pid_t> ServerProcesses(const std::string& dataDir) {
    std::ifstream pidFile(dataDir + "/postmaster.pid");
    pid_t postmaster = 0;
    pidFile >> postmaster;
    std::vector<pid_t> pids;
    if (postmaster <= 0) return pids;
    pids.push_back(postmaster);
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        pid_t parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == postmaster)
            pids.push_back(static_cast<pid_t>(std::stol(name)));
    }
    if (proc) ::closedir(proc);
    return pids;
}

// Every process of the server stopped while it lives.
class Frozen {
  public:
    explicit Frozen(std::vector<pid_t> pids) : pids_(std::move(pids)) {
        for (pid_t pid : pids_) ::kill(pid, SIGSTOP);
    }
    ~Frozen() {
        for (pid_t pid : pids_) ::kill(pid, SIGCONT);
    }

  private:
    std::vector<pid_t> pids_;
};

}  // namespace

TEST(FrozenServerRepository, ARunEndsWhenNeitherTheServerNorItsCancelAnswers) {
    pgserver::PgServer pg;
    if (Status started = pg.Start(); !started) PGSERVER_MISSING(started.message());
    odbcstub::RegisterDrivers({{"Velmora PostgreSQL", pgserver::PostgresDriverPath()}});
    {
        std::ofstream ini(odbcstub::OdbcIniFolder() + "/odbc.ini");
        ini << "[JOBPG]\nDriver=Velmora PostgreSQL\nServername=127.0.0.1\nPort=" << pg.port()
            << "\nDatabase=postgres\n";
    }
    JobRepoSettings settings;
    settings.record = {"", "SQLSERVER", "JOBPG", "", "velmora", "velmora"};
    settings.engineTimeout = std::chrono::milliseconds(2000);
    settings.loginTimeoutSeconds = 2;
    settings.cancelGrace = std::chrono::milliseconds(1000);
    JobRepository repo(settings);
    const RepoAnswer before = repo.Run({"select 1 as x"}, true);
    ASSERT_TRUE(before.status.ok()) << before.status.message();
    EXPECT_EQ(before.lines, (std::vector<std::string>{"x", "1"}));
    {
        Frozen frozen(ServerProcesses(pg.dir() + "/data"));
        // On the kept connection, then on a new one whose login gets no answer either.
        for (const char* sql : {"select 2 as x", "select 3 as x"}) {
            auto run = std::async(std::launch::async, [&] { return repo.Run({sql}, true); });
            // A guard against the endless wait, far beyond the bounds and the grace.
            ASSERT_EQ(run.wait_for(std::chrono::seconds(120)), std::future_status::ready) << sql;
            const RepoAnswer answer = run.get();
            EXPECT_FALSE(answer.status.ok()) << sql;
            EXPECT_FALSE(answer.cancelled) << sql;
        }
    }
    const RepoAnswer after = repo.Run({"select 4 as x"}, true);
    ASSERT_TRUE(after.status.ok()) << after.status.message();
    EXPECT_EQ(after.lines, (std::vector<std::string>{"x", "4"}));
}
