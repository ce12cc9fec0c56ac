#include "tests/support/ftpserver/ftpserver.h"

#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/text/strings.h"

namespace ftpserver {

FtpServer::FtpServer(std::string dir) : dir_(std::move(dir)) {}

FtpServer::~FtpServer() { Stop(); }

void FtpServer::AddUser(FtpUser user) {
    settings_.push_back("user\t" + user.name + "\t" + user.password + "\t" + user.home + "\t" +
                        user.permissions);
}

void FtpServer::Answer(const std::string& command, const std::string& reply) {
    settings_.push_back("answer\t" + command + "\t" + reply);
}

void FtpServer::Stall(const std::string& command) { settings_.push_back("stall\t" + command); }

void FtpServer::SlowReplies(int milliseconds) { settings_.push_back("slow\t" + std::to_string(milliseconds)); }

void FtpServer::List(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) settings_.push_back("list\t" + line);
}

void FtpServer::Throttle(long bytesPerSecond) {
    settings_.push_back("throttle\t" + std::to_string(bytesPerSecond));
}

void FtpServer::RefuseRenameOverFile() { settings_.push_back("norenameover"); }

pid_t FtpServer::pid() const { return process_ ? process_->Pid() : -1; }

std::string FtpServer::Log() const {
    std::string text;
    ReadFileText(dir_ + "/ftpserver.log", text);
    return text;
}

Status FtpServer::Start() {
    if (process_ && process_->Running()) return Status::Ok();
    const std::string settings = dir_ + "/ftpserver.settings";
    const std::string portFile = dir_ + "/ftpserver.port";
    std::string text;
    for (const std::string& line : settings_) text += line + "\n";
    if (Status st = WriteFileAtomic(settings, text, kSecretFileMode); !st) return st;
    DeleteFileIfExists(portFile);

    ProcessLaunch launch;
    // The system's python: the package is installed for it, not for another one first in PATH.
    launch.program = "/usr/bin/python3";
    launch.args = {FTPSERVER_SCRIPT, settings, portFile};
    launch.workingDir = dir_;
    launch.stdoutTarget = OutputTarget::ToFile(dir_ + "/ftpserver.log");
    launch.stderrTarget = OutputTarget::ToStdout();
    process_ = std::make_unique<Process>();
    if (Status st = process_->Start(launch); !st) return st;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string port;
        if (ReadFileText(portFile, port).ok() && TryStrToInt(Trim(port), port_) && port_ > 0)
            return Status::Ok();
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(process_->Pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == process_->Pid())
            return Status::Error("the FTP server ended at its start: " + Log());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    return Status::Error("the FTP server did not listen within 15 s: " + Log());
}

void FtpServer::Stop() {
    if (process_) process_->Terminate(std::chrono::milliseconds(2000));
    process_.reset();
    port_ = 0;
}

}  // namespace ftpserver
