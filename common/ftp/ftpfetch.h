// The remote-file fetch of the text editor: the "ftpparam99" request read as plain data, and one file
// downloaded over FTP (connect, get, quit), bounded by the client's time-outs and cancellable.
//
// Threading: ReadFtpRequest is pure. FetchFtpFile blocks its thread; run it on a worker. The cancel
// flag may be set from any thread.
#pragma once

#include <atomic>
#include <string>

#include "common/ftp/ftpclient.h"
#include "platform/text/stringlist.h"

struct FtpRequest {
    std::string host;
    int port = 21;
    std::string login;
    std::string password;
    std::string remotePath;
};

// "ftpparam99": host, port, login, password, remote path on lines 1 to 5. The port must be a whole
// number from 1 to 65535, host and path must be given.
Status ReadFtpRequest(const StringList& lines, FtpRequest& request);

// Downloads request.remotePath (absolute, or relative to the login directory) into localPath, which
// is replaced only by the whole file; on failure it is left as it was. The error carries libcurl's
// reason and the server's reply, never the password.
Status FetchFtpFile(const FtpRequest& request, const std::string& localPath, const FtpLimits& limits = {},
                    const std::atomic<bool>* cancel = nullptr);
