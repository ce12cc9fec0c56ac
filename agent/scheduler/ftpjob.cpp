#include "agent/scheduler/ftpjob.h"

#include "common/ftp/ftpclient.h"
#include "common/ftp/localnames.h"
#include "platform/text/strings.h"

void SplitRemotePath(const std::string& path, bool windowsHost, bool keepSlash, std::string& dir,
                     std::string& file) {
    const size_t at = path.find_last_of(windowsHost ? "/\\:" : "/");
    if (at == std::string::npos) {
        dir.clear();
        file = path;
        return;
    }
    file = path.substr(at + 1);
    // A root keeps its separator: "/x" lies in "/", "C:\x" in "C:\" (a drive's root).
    const bool root =
        at == 0 || (windowsHost && (path[at] == ':' || path[at - 1] == ':' || path[at - 1] == '\\'));
    dir = path.substr(0, keepSlash || root ? at + 1 : at);
}

void SplitFtpHost(const std::string& server, int defaultPort, std::string& host, int& port) {
    host = server;
    port = defaultPort;
    const size_t colon = server.find(':');
    if (colon == std::string::npos || colon == 0 || server.find(':', colon + 1) != std::string::npos)
        return;
    const std::string digits = server.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return;
    host = server.substr(0, colon);
    port = std::stoi(digits);
}

std::string FtpFailureText(const std::string& fixed, const Status& why) {
    return why.message().empty() ? fixed : fixed + " " + why.message();
}

FtpJobResult TransferFtpFile(const CurrentJob& job, const std::string& dir, int port,
                             const std::atomic<bool>* stop) {
    FtpJobResult r;
    std::string remoteDir, file;
    SplitRemotePath(job.param2, false, true, remoteDir, file);
    std::string local;
    if (!FetchLocalName("/" + file, local, dir, dir).ok() || local.empty() || local[0] == '.') {
        r.status = "Error";
        r.message = "invalid_local_file.." + file;
        return r;
    }
    const std::string tag = "-- ftp" + std::to_string(job.slot) + " ";
    r.trace = file + tag + "," + job.login + "****" + remoteDir + "\n";
    FtpClient ftp({}, stop);
    std::string host;
    SplitFtpHost(job.server, port, host, port);
    const auto fail = [&r](const std::string& fixed, const Status& why) {
        r.status = "Error";
        r.message = FtpFailureText(fixed, why);
        r.trace += ">>" + r.message + "\n";
    };
    if (Status connected = ftp.Connect(host, port, job.login, job.password); !connected) {
        fail("Unable_to_connect_FTP_host:" + job.server, connected);
        return r;
    }
    if (Status changed = remoteDir.empty() ? Status::Ok() : ftp.ChangeDir(remoteDir); !changed) {
        fail("Error_changing_dir:" + remoteDir, changed);
        ftp.Quit();
        return r;
    }
    std::string current;
    ftp.CurrentDir(current);
    r.trace += "Changing dir to " + current + "\n";
    const Status moved = UpperCase(job.param1) == "GET" ? ftp.Get(file, dir + "/" + local)
                                                        : ftp.Put(dir + "/" + local, file);
    if (!moved.ok()) fail("Error_finding_file:" + file, moved);
    ftp.Quit();
    return r;
}
