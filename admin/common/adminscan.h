// Reading what isql wrote for an administration window: the filter its runs use and the error text
// a failed run reports. Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "common/client/clientoutput.h"

// The current server's runs separate columns with "^", the target server's with "~". Count lines
// and "^-" underlines are dropped, the frame is removed ("~" at the start, or "^" at both ends),
// and "Msg "+"Level "+"State " or "error:", case as written, anywhere in any line, fail the run.
OutputFilter AdminOutputFilter(const std::string& separator);

// The text a failed run reports: the result lines joined, each followed by a line break, and
// everything up to and including the last "]" removed (a driver's "[vendor][tool]" prefixes).
std::string AdminActionErrorText(const std::vector<std::string>& resultLines);
