#include "tests/support/pgserver/pgserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/process/process.h"

namespace pgserver {

namespace {

namespace fs = std::filesystem;

const char* const kLogin = "velmora";
const char* const kDriverName = "Velmora PostgreSQL";

int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int port = 0;
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

constexpr int kStartAttempts = 5;

// The server's log says that its port was taken.
bool PortTaken(const std::string& logPath) {
    std::ifstream in(logPath);
    std::string line;
    while (std::getline(in, line))
        if (line.find("could not bind") != std::string::npos ||
            line.find("Address already in use") != std::string::npos)
            return true;
    return false;
}

// Under root the server programs run as "postgres"; everyone else runs them as themselves.
ProcessLaunch ServerCommand(const std::string& program, std::vector<std::string> args) {
    ProcessLaunch launch;
    if (geteuid() == 0) {
        launch.program = "runuser";
        launch.args = {"-u", "postgres", "--", program};
        launch.args.insert(launch.args.end(), args.begin(), args.end());
    } else {
        launch.program = program;
        launch.args = std::move(args);
    }
    launch.workingDir = "/";
    launch.stdoutTarget = OutputTarget::Capture();
    launch.stderrTarget = OutputTarget::ToStdout();
    return launch;
}

Status RunStep(const ProcessLaunch& launch, const std::string& what) {
    WaitOptions wait;
    wait.timeout = std::chrono::seconds(120);
    ProcessResult result = RunProcess(launch, wait);
    if (!result.status) return Status::Error(what + ": " + result.status.message());
    if (result.exitCode != 0) {
        return Status::Error(what + " failed (exit " + std::to_string(result.exitCode) +
                             "): " + result.stdoutText);
    }
    return Status::Ok();
}

}  // namespace

std::string PostgresBinDir() {
    const char* candidates[] = {"/usr/lib/postgresql/15/bin"};
    for (const char* dir : candidates) {
        if (fs::exists(std::string(dir) + "/initdb") && fs::exists(std::string(dir) + "/pg_ctl")) {
            return dir;
        }
    }
    return {};
}

std::string PostgresDriverPath() {
    const char* candidates[] = {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so",
                                "/usr/lib/aarch64-linux-gnu/odbc/psqlodbca.so",
                                "/usr/lib/odbc/psqlodbca.so"};
    for (const char* path : candidates) {
        if (fs::exists(path)) return path;
    }
    return {};
}

PgServer::~PgServer() { Stop(); }

Status PgServer::Start() {
    if (running_) return Status::Ok();
    std::string bin = PostgresBinDir();
    if (bin.empty()) return Status::Error("PostgreSQL 15 is not installed (/usr/lib/postgresql/15/bin)");
    if (PostgresDriverPath().empty()) return Status::Error("the odbc-postgresql driver is not installed");
    passwd* postgres = nullptr;
    if (geteuid() == 0) {
        postgres = getpwnam("postgres");
        if (!postgres) return Status::Error("running as root and there is no postgres user");
    }
    // The postgres user must reach the folder: under root a private TMPDIR may not let it in.
    fs::path base = postgres ? fs::path("/tmp") : fs::temp_directory_path();
    std::string pattern = (base / "velmora-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return Status::Error("cannot make a temporary folder");
    dir_ = pattern;
    if (postgres && chown(dir_.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
        return Status::Error("cannot give " + dir_ + " to the postgres user");
    }
    Status status =
        RunStep(ServerCommand(bin + "/initdb", {"-D", dir_ + "/data", "-U", kLogin, "--auth=trust", "-E",
                                                "UTF8", "--no-sync", "--no-instructions"}),
                "initdb");
    if (!status) return status;
    // The port is free when it is picked, but another process may take it before the server binds
    // it: the start is tried again on another.
    for (int attempt = 1;; ++attempt) {
        port_ = FreeLoopbackPort();
        if (port_ == 0) return Status::Error("no free loopback port");
        std::string options = "-p " + std::to_string(port_) + " -k " + dir_ +
                              " -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off";
        std::error_code ignored;
        fs::remove(dir_ + "/server.log", ignored);
        status = RunStep(ServerCommand(bin + "/pg_ctl", {"-D", dir_ + "/data", "-l", dir_ + "/server.log",
                                                         "-w", "-t", "60", "-o", options, "start"}),
                         "pg_ctl start");
        if (status) break;
        if (attempt >= kStartAttempts || !PortTaken(dir_ + "/server.log")) return status;
    }
    running_ = true;

    // The drivers already registered stay usable: unixODBC reads one odbcinst.ini per process.
    const char* sysIni = std::getenv("ODBCSYSINI");
    std::ifstream system(std::string(sysIni ? sysIni : "/etc") + "/odbcinst.ini");
    std::ofstream ini(dir_ + "/odbcinst.ini", std::ios::trunc);
    ini << "[" << kDriverName
        << "]\nDescription = PostgreSQL ODBC driver (ANSI)\nDriver = " << PostgresDriverPath()
        << "\nUsageCount = 1\n\n";
    if (system) ini << system.rdbuf();
    ini.close();
    if (!ini) return Status::Error("cannot write " + dir_ + "/odbcinst.ini");
    return Status::Ok();
}

void PgServer::RestoreOdbcInst() {
    if (!odbcInstSet_) return;
    if (hadSysIni_) {
        setenv("ODBCSYSINI", oldSysIni_.c_str(), 1);
    } else {
        unsetenv("ODBCSYSINI");
    }
    odbcInstSet_ = false;
}

void PgServer::Stop() {
    RestoreOdbcInst();
    if (running_) {
        RunStep(ServerCommand(PostgresBinDir() + "/pg_ctl",
                              {"-D", dir_ + "/data", "-m", "immediate", "-w", "stop"}),
                "pg_ctl stop");
        running_ = false;
    }
    if (!dir_.empty()) {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        dir_.clear();
    }
}

std::string PgServer::ConnectionString(const std::string& extra) const {
    return std::string("Driver={") + kDriverName + "};Server=127.0.0.1;Port=" + std::to_string(port_) +
           ";Database=postgres;Uid=" + kLogin + ";Pwd=" + kLogin + ";" + extra;
}

std::string PgServer::DirectConnectionString(const std::string& extra) const {
    return "Driver=" + PostgresDriverPath() + ";Server=127.0.0.1;Port=" + std::to_string(port_) +
           ";Database=postgres;Uid=" + kLogin + ";Pwd=" + kLogin + ";" + extra;
}

void PgServer::UseOdbcInst() {
    if (!odbcInstSet_) {
        const char* old = std::getenv("ODBCSYSINI");
        hadSysIni_ = old != nullptr;
        if (old) oldSysIni_ = old;
        odbcInstSet_ = true;
    }
    setenv("ODBCSYSINI", dir_.c_str(), 1);
}

std::string PgServer::PsqlPath() const {
    std::string bin = PostgresBinDir();
    return bin.empty() ? std::string("psql") : bin + "/psql";
}

Status PgServer::Psql(const std::string& sql, std::string* output, const std::string& database) const {
    ProcessLaunch launch;
    launch.program = PsqlPath();
    launch.args = {"-X",
                   "-q",
                   "-At",
                   "-v",
                   "ON_ERROR_STOP=1",
                   "-h",
                   "127.0.0.1",
                   "-p",
                   std::to_string(port_),
                   "-U",
                   kLogin,
                   "-d",
                   database,
                   "-c",
                   sql};
    launch.stdoutTarget = OutputTarget::Capture();
    launch.stderrTarget = OutputTarget::Capture();
    WaitOptions wait;
    wait.timeout = std::chrono::seconds(600);
    ProcessResult result = RunProcess(launch, wait);
    if (output) *output = result.stdoutText;
    if (!result.status) return result.status;
    if (result.exitCode != 0) return Status::Error("psql: " + result.stderrText);
    return Status::Ok();
}

bool MaySkip() {
    const char* ci = std::getenv("CI");
    const bool underCi = ci && *ci && std::string(ci) != "false" && std::string(ci) != "0";
    if (underCi) return false;
    return PostgresBinDir().empty() || PostgresDriverPath().empty() ||
           (geteuid() == 0 && getpwnam("postgres") == nullptr);
}

PgServer* SharedServer(std::string* why) {
    static std::unique_ptr<PgServer> server;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        server = std::make_unique<PgServer>();
        Status status = server->Start();
        if (!status) {
            failure = "PostgreSQL test server could not start: " + status.message();
            server.reset();
        }
    }
    if (!server && why) *why = failure;
    return server.get();
}

}  // namespace pgserver
