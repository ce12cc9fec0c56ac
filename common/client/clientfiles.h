// The files a vendor client reads or writes for its caller. A client opens its files itself, after
// any check of ours, and follows whatever it finds there: given a path in a folder another user may
// change, it would write through a link planted after the check, or into a file of theirs. So a
// client is only given paths where no other user can put, rename or replace an entry on the way;
// for any other file it gets a private work file of the caller's own folder, which the caller places
// at the file afterwards (an output) or fills from it beforehand (an input), with the checks of
// WriteUserFile: never through another user's link or into their file or a second name of a file.
//
// Threading: free functions over the filesystem; any thread.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/files/files.h"
#include "platform/text/status.h"

// Whether a client may open `path` itself: no folder on its way (up to "/") is one where another
// user may put, rename or replace an entry (FindUnsafePlace of its nearest existing folder).
bool ClientMayOpen(const std::string& path);

// A file of the caller's and the path a client is given for it.
struct ClientFile {
    std::string target;  // the caller's file
    std::string client;  // what the client opens: the target itself, or a private work file
    bool Staged() const { return client != target; }
};

// The path a client writes `target` at: the target itself where the client may open it, else
// `workFile`, a file of the caller's private work folder (an old one there is removed first).
ClientFile ClientOutputFile(const std::string& target, const std::string& workFile);
// Places a staged output at its target with WriteUserFile's refusals, streaming its bytes, and
// removes the work file; nothing to do for an output that was not staged. A new target gets
// `newFileMode` less the umask (kSecretFileMode as it is).
Status PlaceClientOutput(const ClientFile& file, mode_t newFileMode = kPlainFileMode);
// Removes a staged file's work file (a failed run's output, an input's copy).
void DropClientFile(const ClientFile& file);

// The path a client reads `source` at: the source itself where the client may open it, else a copy
// in `workFile` (0600) made of it where it passes ResolveUserFile's refusals: not another user's
// link or file in a folder others can write, nor a second name of a file there.
Status ClientInputFile(const std::string& source, const std::string& workFile, ClientFile& file);
