// The kvosql program: one run takes "repository,script", runs the script against the repository and
// answers through files beside the script: the output file (script + ".out", rewritten at every "go"),
// the error file (script + ".out9.err", when the output cannot be saved) and the done file
// (script + ".done"), written last and only once the answer is whole on the disk. The script name
// "LIST" dumps the records instead.
// A second argument "-d" also writes the engine's trace lines to script + ".trace9".
// Runs on the calling thread; the repository stays locked for the whole run.
#pragma once

#include <string>
#include <vector>

namespace kvo {

// `args` are the program's arguments without the program name. Returns the process exit code: 0, 1
// when the answer could not be saved (no done file then), or 2 for a first argument it cannot use
// (none, no comma, an empty side of it): a usage line on standard error, and no file written.
// Arguments after the first but "-d" are ignored.
int RunKvoSqlProgram(const std::vector<std::string>& args);

}  // namespace kvo
