// The names a file fetched from an FTP host may take in the install directory: never one of the
// install's own files (common/install), which also names the work files the exit clean-up deletes.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "common/install/installfiles.h"
#include "platform/text/status.h"

// The local name of a fetched file put in `folder`: the remote path's part after its last "/".
// Refused when it is empty, "." or "..", holds "\" or a control character, or, in the install
// directory `installDir` itself, names one of its own files (IsInstallOwnFile).
Status FetchLocalName(const std::string& remotePath, std::string& name, const std::string& folder,
                      const std::string& installDir);
