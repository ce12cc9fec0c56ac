// The FTP transfer job: one file between the install directory and a directory of a registered
// host, downloaded for "GET" and uploaded otherwise. The local name is one path segment that is no
// dot-file and no file of the agent's; the password goes to the FTP client only.
// Threading: blocks its thread for the transfer; run it off the main thread.
#pragma once

#include <atomic>
#include <string>

#include "agent/scheduler/handoff.h"
#include "platform/text/status.h"

// A remote path split at its last "/" (`keepSlash`: the directory keeps it); a root keeps it always.
// On a Windows host a "\" or ":" splits too.
void SplitRemotePath(const std::string& path, bool windowsHost, bool keepSlash, std::string& dir,
                     std::string& file);

// A host's name with the FTP port it listens on: "name:port" gives that port, a bare name (or an IPv6
// address, which holds colons of its own) `defaultPort`.
void SplitFtpHost(const std::string& server, int defaultPort, std::string& host, int& port);

// A failed FTP step's message: the job's fixed text ("Error_finding_file:sales.dmp") and the FTP
// client's reason after it, so history and log say why (host gone, disk full).
std::string FtpFailureText(const std::string& fixed, const Status& why);

struct FtpJobResult {
    std::string status = "Successful";
    std::string message;
    std::string trace;  // the run's log lines, without the password
};

// Runs the transfer of `job` (host name in `server`, login, password, parameters 1 and 2) with
// `dir` as the local directory.
// `stop` ends the transfer once set.
FtpJobResult TransferFtpFile(const CurrentJob& job, const std::string& dir, int port,
                             const std::atomic<bool>* stop = nullptr);
