// A throw-away FTP server for tests: pyftpdlib (python3-pyftpdlib) on 127.0.0.1 and a port the
// system picks, started as a child and stopped by its pid. The test gives the logins with the folder
// each sees as "/" (the tree the test made there), and may replace a command's answer, leave a
// command unanswered or slow the data connections down.
//
// Threading: create, start and stop it on one thread; the server runs in its own process.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/text/status.h"

class Process;

namespace ftpserver {

struct FtpUser {
    std::string name;
    std::string password;
    std::string home;                      // a folder of the test's
    std::string permissions = "elradfmw";  // pyftpdlib's letters: e l r read, a d f m w write
};

class FtpServer {
  public:
    // `dir`: a folder of the test's for the settings and the server's log.
    explicit FtpServer(std::string dir);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // Before Start.
    void AddUser(FtpUser user);
    // `reply` ("502 Not here.") answers `command` in place of its work.
    void Answer(const std::string& command, const std::string& reply);
    // `command` gets no answer at all.
    void Stall(const std::string& command);
    // LIST answers these lines (a host's long listing, names as the test writes them) wherever it is
    // asked; the files themselves are served as the folders hold them.
    void List(const std::vector<std::string>& lines);
    // Data connections move at most this many bytes a second.
    void Throttle(long bytesPerSecond);
    // Every reply, the greeting too, comes this late (a slow host; one client at a time).
    void SlowReplies(int milliseconds);
    // RNTO onto a file that exists is refused (553), as some hosts refuse to rename over a file.
    void RefuseRenameOverFile();

    // Starts the server and waits until it listens (15 s at most); the error says why not.
    Status Start();
    // Ends the server by its pid; nothing when it is not running.
    void Stop();

    int port() const { return port_; }
    pid_t pid() const;
    // What the server logged, for a failing test's message.
    std::string Log() const;

  private:
    std::string dir_;
    std::vector<std::string> settings_;
    std::unique_ptr<Process> process_;
    int port_ = 0;
};

}  // namespace ftpserver
