// The names a file fetched from an FTP host may take in the install directory, and the work files
// the programs make there (which the exit clean-up deletes and a fetch may never overwrite).
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

// True when a bare file name has the form of one of the program's work files (of any run).
bool IsWorkFileName(const std::string& name);

// The work files a run may have made, for the exit clean-up to delete: the fixed names, the files
// of the window keys the run made ("SQL2" -> "SQL29", "SQL29.sql", "SQL291" ...), the password
// exports of the server groups, and each of them with a script's endings (".out", ".done" ...).
// Only names: whether a file of that name is there is the caller's question.
std::vector<std::string> RunWorkFileNames(const std::vector<std::string>& windowKeys);

// The local name of a fetched file: the remote path's part after its last "/". Refused when it is
// empty, "." or "..", holds "\" or a control character, or names one of the program's own files.
Status FetchLocalName(const std::string& remotePath, std::string& name);
