// What the FTP window and the editor's fetch decide without a connection: the panes' lists made
// from a long listing, the directory steps, the transfer display's texts, and the prompt that asks
// for a login again after the server refused one.
//
// Threading: pure, except AskFtpCredentials (user-interface thread: it asks through AppDialogs).
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/text/status.h"

struct RightListing {
    std::vector<std::string> dirs;   // names of directory and link lines, "." and ".." left out
    std::vector<std::string> files;  // the other lines whole, the "total" line left out
};
RightListing MakeRightListing(const std::vector<std::string>& lines);

// Where a file a host lists is saved in `folder`: the folder joined with the name. Refused, with the
// reason, when the name is empty, "." or "..", holds "/", "\" or a line break (or another control
// character), or, where `folder` is the install directory `installDir`, names a file of the program,
// and when the joined path does not lie in the folder.
Status ListedLocalPath(const std::string& folder, const std::string& name, std::string& path,
                       const std::string& installDir);

// One line of the local folder list: the folder it opens and the text shown.
struct LocalFolderLine {
    std::string path, text;
};
// The local folder list as a folder list box shows it: the folder's ancestors from the root down to
// the folder itself, each indented by its depth, then its subfolders one step further in, sorted.
std::vector<LocalFolderLine> LocalFolderLines(const std::string& dir);
// The files of a local folder, hidden ones too, sorted by name; folders left out. Read at once.
std::vector<std::string> LocalFileNames(const std::string& dir);

// The names of a listing (long lines or bare names; the "total" line holds none), each line read once,
// so that checking many names against a large folder costs the names plus the listing.
class ListingNames {
public:
    explicit ListingNames(const std::vector<std::string>& lines);
    // True when the listing holds an entry of exactly that name.
    bool Holds(const std::string& name) const;

private:
    std::unordered_set<std::string> names_;
};

// The parent of a remote directory text: up to and including its last "/"; empty when the trimmed
// text is shorter than 2 characters (nothing to go up to).
std::string ParentDirText(const std::string& dir);
// A subdirectory: "/" + name below "/", else dir + "/" + name.
std::string ChildDirText(const std::string& dir, const std::string& name);
// The left box's subdirectories from a long listing: directory lines only (not links), sorted.
std::vector<std::string> LeftDirChoices(const std::string& dir, const std::vector<std::string>& lines);

// "Duration: h:m:s".
std::string TransferDurationText(long long seconds);
// "Speed N KB/s" from 1024 bytes a tick, "Speed N Bytes/s" from 1; empty for none (the panel keeps
// its text).
std::string TransferSpeedText(long long bytesPerTick);

// The prompt after a refused login: panel text "Authentication Failed ", then the login and the
// password (echo off), each empty when its box is cancelled. False when the user cancelled both.
bool AskFtpCredentials(std::string& login, std::string& password);
