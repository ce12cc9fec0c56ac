// One FTP connection over libcurl for the windows that browse, fetch and send files: connect, change
// and read the remote directory, list (long and names only), download, upload and delete, in ASCII or
// binary. Each call is one libcurl request on the connection it keeps; paths are sent from the root
// of the server, built from the directory this client tracks, so a connection libcurl opened anew
// behind our back (it logs in again silently) lands in the same place. The connected flag is ours:
// set by a successful Connect, cleared by Quit.
//
// The password goes to libcurl's own option only, never into a URL, a message or a log.
//
// Threading: every operation blocks its thread until the server answered or a time-out or the cancel
// flag ended it; run them on a worker. One operation at a time: a second one, from any thread, is
// refused while one runs. The notifications are called on the operating thread, inside the call, and
// must not call the client back. Connected(), Busy(), the byte counters and LastCode()/LastReply() may
// be read from any thread; the cancel flag may be set from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/status.h"

struct FtpLimits {
    // The TCP connection. The login after it (greeting, USER, PASS, PWD) is bounded per reply by
    // stallSeconds: a slow host that answers each in time still logs in.
    long connectSeconds = 20;
    // A reply that does not come, or a transfer moving fewer than 1 byte a second, ends the call
    // after this long.
    long stallSeconds = 60;
};

enum class FtpTransferType { Ascii, Binary };  // TYPE A, TYPE I

// The command a notification is about, numbered as the windows number them.
enum class FtpCommand {
    ChangeDir = 0,
    Delete = 2,
    List = 4,
    Download = 8,
    Upload = 9,
    NameList = 13,
    Other = 14,
    CurrentDir = 15,
};

// One callback per notification; an empty one is skipped.
struct FtpNotifications {
    std::function<void()> hostResolved;
    std::function<void()> invalidHost;
    std::function<void()> connectionFailed;
    std::function<void()> connected;
    std::function<void()> disconnected;
    std::function<void()> authenticationFailed;  // the server refused the login
    std::function<void()> authenticationNeeded;  // the server wants more than a login (an account)
    // A failure that is no refusal by the server (socket, time-out): the libcurl code and its text.
    std::function<void(int code, const std::string& text)> error;
    // The server refused the command; a reply 500 to 502 raises `unsupported` first.
    std::function<void(FtpCommand)> failure;
    std::function<void(FtpCommand)> unsupported;
    std::function<void(FtpCommand)> success;
    std::function<void(const std::string& line)> listItem;  // a line of LIST or NLST, without line end
    std::function<void()> transactionStart;                 // a listing or transfer begins
    std::function<void()> transactionStop;                  // it ended whole
    std::function<void()> packetReceived;
    std::function<void()> packetSent;
};

class FtpClient {
  public:
    // `cancel`, when given, ends the running operation once set; the caller owns and resets it.
    explicit FtpClient(FtpLimits limits = {}, const std::atomic<bool>* cancel = nullptr);
    // Sends QUIT when still connected.
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Set before the first operation, not while one runs.
    void SetNotifications(FtpNotifications notifications);

    // Logs in (USER, PASS) and reads the directory the server put us in. Refused while connected.
    Status Connect(const std::string& host, int port, const std::string& login,
                   const std::string& password);
    // QUIT; nothing when not connected.
    Status Quit();

    // CWD one part at a time from the root, then PWD; `dir` is absolute or relative to Directory().
    Status ChangeDir(const std::string& dir);
    // PWD: the text between the reply's first two double quotes (a doubled quote is one quote).
    Status CurrentDir(std::string& dir);
    // LIST and NLST of the current directory, a notification per line.
    Status List(std::vector<std::string>& lines);
    Status NameList(std::vector<std::string>& names);
    // RETR into localPath, which is replaced only by the whole file (a symlink's target is replaced
    // and an existing file keeps its mode); a failure leaves it as it was. `remote` is a name in the
    // current directory or a path, absolute or relative to it.
    Status Get(const std::string& remote, const std::string& localPath);
    // RETR of `remote` from byte `from` on (REST), each piece handed to `sink` as it arrives, so a
    // file of any size costs no more memory than a piece. A sink that answers false ends the
    // transfer (the answer is then an error saying so). A `from` past the file's end is refused and
    // sets `pastEnd`; at its end the file reads as empty.
    Status Read(const std::string& remote, long long from, const std::function<bool(std::string_view)>& sink,
                bool* pastEnd = nullptr);
    // STOR of localPath under `remote` (as for Get): under a temporary name beside it, renamed to
    // `remote` only once whole, so a cut transfer never leaves a part under the host's name; the
    // temporary goes after a failure, and one the host keeps (a host gone meanwhile) is named in the
    // error. Only a host that took the RNFR and refused the RNTO (one that renames over no file) has
    // its file deleted first. Before any byte goes the folder's names are listed and the host is
    // asked whether it renames (an RNFR and RNTO of the file, else of its folder, onto itself): a
    // host that renames nothing (a store-only drop folder) gets the file under its own name where
    // none is there, and where one is the upload is refused, saying the host cannot replace files
    // safely.
    Status Put(const std::string& localPath, const std::string& remote);
    // DELE with the absolute path of `remote`.
    Status Delete(const std::string& remote);
    // Applies to the transfers that follow; binary at first. Listings are always ASCII.
    void SetTransferType(FtpTransferType type) { type_ = type; }

    bool Connected() const { return connected_; }
    bool Busy() const { return busy_; }
    // The directory the client tracks: the server's answer to the last PWD.
    std::string Directory() const;
    // The data transfer in progress or last ended: bytes received and sent, and its total (the size
    // the server announced or the local file's size, then the bytes moved; a listing's size).
    long long BytesReceived() const { return bytesReceived_; }
    long long BytesSent() const { return bytesSent_; }
    long long TotalBytes() const { return totalBytes_; }
    // The libcurl code of the last operation (0 for success) and the server's last reply line.
    int LastCode() const { return lastCode_; }
    std::string LastReply() const;

    // One libcurl request and what its callbacks collect.
    struct Request;

  private:
    friend struct FtpCallbacks;

    // Refused while another operation runs or when not connected; else runs `body`.
    Status Operation(const std::function<Status()>& body);
    Status Listing(bool namesOnly, std::vector<std::string>& lines);
    Status Perform(Request& request);
    Status Finish(Request& request, int code);
    std::string ServerUrl() const;
    std::string HereUrl() const;  // the tracked directory's URL

    FtpLimits limits_;
    const std::atomic<bool>* cancel_;
    FtpNotifications notify_;
    void* curl_ = nullptr;
    std::string host_;
    int port_ = 21;
    std::atomic<FtpTransferType> type_{FtpTransferType::Binary};
    std::atomic<bool> connected_{false};
    std::atomic<bool> busy_{false};
    std::atomic<long long> bytesReceived_{0}, bytesSent_{0}, totalBytes_{0};
    std::atomic<int> lastCode_{0};
    mutable std::mutex mutex_;  // guards the two strings below
    std::string directory_;     // absolute, or empty when the server did not tell
    std::string lastReply_;
};
