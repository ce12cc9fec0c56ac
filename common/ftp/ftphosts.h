// The FTP connection as the connection dialog hands it on and the host list keeps it: the lines of
// "ftpparam9" (for an FTP window), of the editor's "ftpparam" and of the "ftpparam99" request, the
// connection record "wphost9.txt", the lines of "ftphosts.dat", and the name a long listing line
// gives. Host-list lines are comma text: a field holding a comma, blank, quote or control character
// is quoted (inner quotes doubled), every other field is written as it is, so lines without such
// fields keep the bytes older lists hold.
//
// Threading: pure, or one file read or written per call; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"
#include "platform/text/stringlist.h"

struct FtpConnParams {
    std::string host;
    std::string port;  // as typed; FtpPortNumber reads it
    std::string login;
    std::string password;
    std::string file;  // the remote file (editor); the pane side is never kept here
    std::string key;   // "ftpparam9" only: the FTP window the connection is meant for
};

// The port as a number: a whole number from 1 to 65535, else an error naming the text.
Status FtpPortNumber(const std::string& text, int& port);
// "host:port" typed in a host box: the host and the port apart. False, and nothing set, for any
// other text (an IPv6 address among them, which holds several colons).
bool SplitHostPort(const std::string& text, std::string& host, std::string& port);

// "ftpparam9": host, port, login, password, file (empty in FTP-window mode) and the window key.
StringList FtpParamLines(const FtpConnParams& params);
// Lines 0 to 5 of "ftpparam9" or "ftpparam"; a missing line reads as empty.
FtpConnParams ReadFtpParamLines(const StringList& lines);
// The same five values as "ftpparam99" carries them after its word.
StringList FtpFetchRequestLines(const FtpConnParams& params);
// "wphost9.txt": host, port, login, an empty password line (only the file's presence is read) and
// the directory part of the fetched path.
StringList FtpConnectionRecordLines(const FtpConnParams& params, const std::string& directory);

// One host-list line and back. A field a line lacks reads as empty (a one-host line of an older
// list is a host with every other field empty).
std::string FtpHostLine(const FtpConnParams& params);
FtpConnParams ReadFtpHostLine(const std::string& line);

// The host field of every line, in file order, duplicates kept, `skip` left out; none without a file.
std::vector<std::string> ListFtpHosts(const std::string& hostsFile, const std::string& skip = {});
// The first line whose host equals `host` exactly; false without one (or without a file).
bool LoadFtpHost(const std::string& hostsFile, const std::string& host, FtpConnParams& entry);
// Rewrites the file as it is now (under its shared-file lock) without its last line for the same
// host and with `params` appended (0600: it holds passwords), so hosts another workbench saved since
// the caller read it stay. `lines`, the caller's copy, becomes what was written.
Status SaveFtpHost(const std::string& hostsFile, StringList& lines, const FtpConnParams& params);

// A line of a host's long listing: a Unix host's ("ls -l": the name is the text after the eighth
// field, cut at " -> " for a link) or a Windows host's ("12-16-26  10:02PM  10485760 sales.dmp",
// "<DIR>" in place of the size for a folder). A line of neither form is taken as a name whole; a
// "total" line has no name.
struct ListingLine {
    std::string name;
    bool directory = false, link = false;
};
ListingLine ReadListingLine(const std::string& line);
// ReadListingLine's name.
std::string ExtractListingName(const std::string& line);
// The directory part of a remote path (up to and including the last "/") and its file name.
void SplitRemotePath(const std::string& path, std::string& directory, std::string& name);
