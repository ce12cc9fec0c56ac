#include "common/ftp/ftpfetch.h"

#include "platform/text/strings.h"

Status ReadFtpRequest(const StringList& lines, FtpRequest& request) {
    request.host = Trim(lines.LineOrEmpty(1));
    request.login = lines.LineOrEmpty(3);
    request.password = lines.LineOrEmpty(4);
    request.remotePath = Trim(lines.LineOrEmpty(5));
    int port = 0;
    if (!TryStrToInt(Trim(lines.LineOrEmpty(2)), port) || port < 1 || port > 65535)
        return Status::Error("Error: FTP port '" + lines.LineOrEmpty(2) +
                             "' is not a number from 1 to 65535");
    request.port = port;
    if (request.host.empty()) return Status::Error("Error: FTP host name is missing");
    if (request.remotePath.empty()) return Status::Error("Error: FTP file name is missing");
    return Status::Ok();
}

Status FetchFtpFile(const FtpRequest& request, const std::string& localPath, const FtpLimits& limits,
                    const std::atomic<bool>* cancel) {
    FtpClient client(limits, cancel);
    Status st = client.Connect(request.host, request.port, request.login, request.password);
    if (!st) return st;
    st = client.Get(request.remotePath, localPath);
    client.Quit();
    return st;
}
