// The names a file fetched from an FTP host may take in the install directory, and the work files
// the programs make there (which the exit clean-up deletes and a fetch may never overwrite).
//
// Threading: pure; any thread.
#pragma once

#include <string>

#include "platform/text/status.h"

// True when a bare file name is one of the program's work files.
bool IsWorkFileName(const std::string& name);

// The local name of a fetched file: the remote path's part after its last "/". Refused when it is
// empty, "." or "..", holds "\" or a control character, or names one of the program's own files.
Status FetchLocalName(const std::string& remotePath, std::string& name);
