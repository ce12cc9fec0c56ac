// The files a vendor client reads or writes for its caller. A client opens its files itself, after
// any check of ours, and follows whatever it finds there: given a path in a folder another user may
// change, it would write through a link planted after the check, or into a file of theirs. So a
// client writes a file of the caller's beside it (BesideWork: a private folder of this process on the
// file's own disk), placed at the file only once the run got through, so a run failing midway leaves
// the last whole file as it was and nothing is written twice or on another disk; where the folder lies
// where others can change it the client reaches its work through the folder's descriptor, which it
// keeps open (StagedFiles::KeepFds), so it opens nothing another user can swap. A file it reads from
// such a folder it reads the same way, through a second name of the file checked. Only where nothing
// can be made beside the file (a folder the user may not write) does a private work file of the
// caller's folder stand in, copied.
//
// Threading: free functions over the filesystem; any thread.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/status.h"

// Whether a client may open `path` itself: no folder on its way (up to "/") is one where another
// user may put, rename or replace an entry (FindUnsafePlace of its nearest existing folder).
bool ClientMayOpen(const std::string& path);

// A file of the caller's and the path a client is given for it.
struct ClientFile {
    std::string target;  // the caller's file
    std::string client;  // what the client opens: the target itself, or a work file for it
    bool placeAlways = false;  // an output placed after a failed run too (a tool's log)
    // The work beside the target; none for the target itself or a work file of the caller's folder.
    // Its folder goes with the last copy.
    std::shared_ptr<BesideWork> beside;
    bool Staged() const { return client != target; }
};

// The path a client writes `target` at: a work file beside it, placed at the target once the run got
// through (PlaceClientOutput); where nothing can be made beside it, `workFile`, a file of the caller's
// private folder (an old one there is removed first).
ClientFile ClientOutputFile(const std::string& target, const std::string& workFile);
// Places a staged output at its target with WriteUserFile's refusals and its keeping of what the user
// set on the file: the work beside it renamed over it, a work file elsewhere streamed into it; nothing
// to do for an output that was not staged or that the client never made. A new target gets
// `newFileMode` less the umask (kSecretFileMode as it is).
Status PlaceClientOutput(const ClientFile& file, mode_t newFileMode = kPlainFileMode);
// Removes a work file of the caller's folder (a failed run's output, an input's copy); a work beside
// the target goes with its last copy.
void DropClientFile(const ClientFile& file);

// The path a client reads `source` at: the source itself where the client may open it, else, where it
// passes ResolveUserFile's refusals (not another user's link or file in a folder others can write,
// nor a second name of a file there), the file opened and checked, through a second name of it beside
// it (or a copy there); where nothing can be made beside it, a copy in `workFile` (0600).
Status ClientInputFile(const std::string& source, const std::string& workFile, ClientFile& file);

// The lines of an exp or imp parameter file with each item of every KEY=value (several may share a
// line; a list in parentheses or apart by commas gives each of its items) replaced by what `place`
// gives for it (the key upper-cased, the item without its quotes); what `place` gives back as it
// was stays as written.
std::vector<std::string> PlaceParameterFiles(
    const std::vector<std::string>& lines,
    const std::function<std::string(const std::string& key, const std::string& path)>& place);

// The work files a run's clients got in the place of the caller's files.
struct StagedFiles {
    std::vector<ClientFile> outputs, inputs;
    std::string refused;  // an input that could not be copied, as the caller named it
    // The folders the clients reach their work files through, to keep open in them
    // (ClientRunOptions::keepFds).
    std::vector<int> KeepFds() const;
};
// Stages the files of an exp (`exporting`) or imp parameter file by the rule above, paths relative
// to `dir` (the tool's current folder): every file the tool writes (an export's FILE=, an import's
// INDEXFILE=, a LOG= where the tool may not open it) through a work beside it, placed after the run, a
// log after a failed one too; an import's FILE= where the tool may not open it read through a second
// name beside it. Where nothing can be made beside a file, its work file is `workBase` in `dir`
// (followed by 1, 2 ... for a second and later one). Every LOG= gets `log` where it is not empty.
// Refused, with nothing staged left behind and `refused` naming it: an input that cannot be read so,
// and a file under another key (PARFILE=, DATAFILES=) in a folder other users can change.
Status StageParameterFile(std::vector<std::string>& lines, const std::string& dir, bool exporting,
                          const std::string& workBase, const std::string& log, StagedFiles& staged);
// The end of the run: with `succeeded` the outputs are placed (PlaceClientOutput, `newFileMode`),
// else removed; the inputs' copies go. The first placement that failed is the error; `failed` names
// its target.
Status EndStagedFiles(StagedFiles& staged, bool succeeded, std::string* failed = nullptr,
                      mode_t newFileMode = kSecretFileMode);
