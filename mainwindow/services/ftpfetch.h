// The remote-file fetch of the text editor: one file downloaded over FTP with libcurl, bounded by
// a connect time-out and a stall time-out, cancellable. The caller gives it a file of its own to fill
// and moves that into place once it is whole. The password goes to libcurl as its own option, never
// into a URL, a message or a log.
//
// Threading: FetchFtpFile blocks its thread; run it on a worker. The cancel flag may be set from any
// thread.
#pragma once

#include <atomic>
#include <string>

#include "mainwindow/services/requests.h"
#include "platform/text/status.h"

struct FtpLimits {
    long connectSeconds = 20;
    // The transfer is given up when it moves fewer than 1 byte a second for this long.
    long stallSeconds = 60;
};

// Downloads request.remotePath into the file at localPath (created or emptied first); on failure
// that file is removed. The error carries libcurl's reason.
Status FetchFtpFile(const FtpRequest& request, const std::string& localPath, const FtpLimits& limits = {},
                    const std::atomic<bool>* cancel = nullptr);
