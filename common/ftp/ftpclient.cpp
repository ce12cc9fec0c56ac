#include "common/ftp/ftpclient.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/files/files.h"

namespace fs = std::filesystem;

namespace {

// The replies of a login: the greeting, USER, PASS and the PWD libcurl asks for itself.
constexpr long kLoginReplies = 4;

}  // namespace

struct FtpClient::Request {
    FtpClient* client = nullptr;
    FtpCommand command = FtpCommand::Other;
    std::string what;  // for messages: "download of /a/b.sql"
    std::string url;
    bool connect = false;
    bool noBody = false;
    bool listOnly = false;
    bool upload = false;
    bool ascii = false;
    bool transfer = false;  // moves data: the counters follow it
    std::vector<std::string> quote, postQuote;
    FILE* in = nullptr;
    FILE* out = nullptr;
    const std::function<bool(std::string_view)>* sink = nullptr;
    bool sinkStopped = false;
    curl_off_t inSize = -1;
    curl_off_t resumeFrom = 0;
    std::vector<std::string>* lines = nullptr;
    std::string pending;  // listing bytes not yet ended by a line feed
    long long listBytes = 0;
    std::string reply;     // the server's last reply line in this request
    std::string pwdReply;  // its last 257 reply
    bool renameReady = false;  // a 350 came: the server took an RNFR and waits for its RNTO
    bool cancelled = false;
    // A connect: when it began, whether the TCP connection is made, and whether it came too late.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool connectedAt = false;
    bool connectLate = false;
    char errorText[CURL_ERROR_SIZE] = {0};
};

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns the busy flag for one operation; a second operation finds it taken.
class BusyGuard {
  public:
    explicit BusyGuard(std::atomic<bool>& busy) : busy_(busy), owned_(!busy.exchange(true)) {}
    ~BusyGuard() {
        if (owned_) busy_ = false;
    }
    bool owned() const { return owned_; }

  private:
    std::atomic<bool>& busy_;
    bool owned_;
};

Status BusyError() { return Status::Error("Error: the FTP connection is busy with another operation"); }
Status NotConnectedError() { return Status::Error("Error: not connected to an FTP host"); }

template <typename F, typename... A>
void Notify(const F& callback, A&&... args) {
    if (callback) callback(std::forward<A>(args)...);
}

// Unreserved characters stay; everything else, ";" (libcurl's ";type=") and "%" included, is encoded.
std::string Encode(const std::string& part) {
    std::string out;
    for (unsigned char c : part) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

bool HasControl(const std::string& text) {
    for (unsigned char c : text)
        if (c < 32 || c == 127) return true;
    return false;
}

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = slash + 1;
    }
    return parts;
}

std::string JoinPath(const std::vector<std::string>& parts, bool absolute) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() && !absolute ? "" : "/") + p;
    return out.empty() && absolute ? "/" : out;
}

// A remote path resolved against the tracked directory.
struct RemotePath {
    bool absolute = false;  // from the root; else from the login directory (the server named none)
    std::vector<std::string> dirs;
    std::string name;
};

// The text between a PWD reply's first two double quotes; a doubled quote inside stands for one.
bool ParsePwd(const std::string& reply, std::string& dir) {
    const size_t open = reply.find('"');
    if (open == std::string::npos) return false;
    std::string out;
    for (size_t i = open + 1; i < reply.size(); ++i) {
        if (reply[i] != '"') {
            out += reply[i];
        } else if (i + 1 < reply.size() && reply[i + 1] == '"') {
            out += '"';
            ++i;
        } else {
            dir = out;
            return true;
        }
    }
    return false;
}

int ReplyCode(const std::string& reply) {
    if (reply.size() < 3 || !std::isdigit(static_cast<unsigned char>(reply[0])) ||
        !std::isdigit(static_cast<unsigned char>(reply[1])) ||
        !std::isdigit(static_cast<unsigned char>(reply[2])))
        return 0;
    return std::stoi(reply.substr(0, 3));
}

// libcurl hands FTP's reply lines to the header callback.
size_t OnReply(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<FtpClient::Request*>(user);
    if (!r) return size * count;
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Only the last line of a reply ("257 ...", not "257-...") counts.
    if (ReplyCode(line) > 0 && line.size() >= 4 && line[3] == ' ') {
        r->reply = line;
        if (line.compare(0, 3, "257") == 0) r->pwdReply = line;
        if (line.compare(0, 3, "350") == 0) r->renameReady = true;
    }
    return size * count;
}

void EmitLine(FtpClient::Request& r, std::string line, const FtpNotifications& notify) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Notify(notify.listItem, line);
    r.lines->push_back(std::move(line));
}

}  // namespace

// The libcurl callbacks reach the client's counters and notifications through the request.
struct FtpCallbacks {
    static size_t OnData(char* data, size_t size, size_t count, void* user) {
        auto* r = static_cast<FtpClient::Request*>(user);
        const size_t bytes = size * count;
        if (!r) return bytes;
        if (r->out) return std::fwrite(data, 1, bytes, r->out);
        if (r->sink) {
            if ((*r->sink)(std::string_view(data, bytes))) return bytes;
            r->sinkStopped = true;
            return 0;
        }
        if (!r->lines) return bytes;
        r->listBytes += static_cast<long long>(bytes);
        r->pending.append(data, bytes);
        size_t start = 0;
        for (size_t lf = r->pending.find('\n'); lf != std::string::npos;
             lf = r->pending.find('\n', start)) {
            EmitLine(*r, r->pending.substr(start, lf - start), r->client->notify_);
            start = lf + 1;
        }
        r->pending.erase(0, start);
        return bytes;
    }

    static size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
        auto* r = static_cast<FtpClient::Request*>(user);
        if (!r || !r->in) return 0;
        const size_t got = std::fread(buffer, 1, size * count, r->in);
        if (got == 0 && std::ferror(r->in)) return CURL_READFUNC_ABORT;
        return got;
    }

    static int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
        auto* r = static_cast<FtpClient::Request*>(user);
        if (!r) return 0;
        FtpClient& c = *r->client;
        if (c.cancel_ && c.cancel_->load()) {
            r->cancelled = true;
            return 1;
        }
        if (r->connect && !r->connectedAt) {
            curl_off_t connected = 0;
            curl_easy_getinfo(static_cast<CURL*>(c.curl_), CURLINFO_CONNECT_TIME_T, &connected);
            if (connected > 0) {
                r->connectedAt = true;
            } else if (std::chrono::steady_clock::now() - r->started >= std::chrono::seconds(c.limits_.connectSeconds)) {
                r->connectLate = true;
                return 1;
            }
        }
        if (!r->transfer) return 0;
        if (r->command == FtpCommand::Download && dltotal > 0) c.totalBytes_ = dltotal;
        if (dlnow > c.bytesReceived_) {
            c.bytesReceived_ = dlnow;
            if (r->command == FtpCommand::Download) Notify(c.notify_.packetReceived);
        }
        if (ulnow > c.bytesSent_) {
            c.bytesSent_ = ulnow;
            Notify(c.notify_.packetSent);
        }
        return 0;
    }
};

FtpClient::FtpClient(FtpLimits limits, const std::atomic<bool>* cancel) : limits_(limits), cancel_(cancel) {
    GlobalInit();
}

FtpClient::~FtpClient() {
    // The handle's cached connection sends QUIT as it closes.
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

void FtpClient::SetNotifications(FtpNotifications notifications) { notify_ = std::move(notifications); }

std::string FtpClient::Directory() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return directory_;
}

std::string FtpClient::LastReply() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastReply_;
}

std::string FtpClient::ServerUrl() const {
    const bool v6 = host_.find(':') != std::string::npos && host_.front() != '[';
    return "ftp://" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

namespace {

Status CheckName(const std::string& name) {
    if (HasControl(name))
        return Status::Error("Error: an FTP name may not hold a line break or another control character");
    return Status::Ok();
}

// `remote` against the tracked directory; a file path must end in a name.
Status Resolve(const std::string& remote, const std::string& directory, bool needName, RemotePath& out) {
    if (Status st = CheckName(remote); !st) return st;
    if (needName && (remote.empty() || remote.back() == '/'))
        return Status::Error("Error: the FTP path '" + remote + "' names no file");
    const bool fromRoot = !remote.empty() && remote[0] == '/';
    out.absolute = fromRoot || !directory.empty();
    out.dirs = fromRoot ? std::vector<std::string>{} : SplitPath(directory);
    for (std::string& p : SplitPath(remote)) out.dirs.push_back(std::move(p));
    if (needName) {
        if (out.dirs.empty()) return Status::Error("Error: the FTP path '" + remote + "' names no file");
        out.name = out.dirs.back();
        out.dirs.pop_back();
    }
    return Status::Ok();
}

// libcurl takes each "/"-separated part of the URL's path for one CWD; a first part "%2F" is the
// root, so the server never walks from wherever an earlier request left it.
std::string PathUrl(const std::string& server, const RemotePath& p) {
    std::string url = server + (p.absolute ? "/%2F" : "");
    for (const std::string& d : p.dirs) url += "/" + Encode(d);
    return url + "/" + Encode(p.name);
}

std::string FullPath(const RemotePath& p) {
    std::vector<std::string> all = p.dirs;
    if (!p.name.empty()) all.push_back(p.name);
    return JoinPath(all, p.absolute);
}

}  // namespace

Status FtpClient::Perform(Request& r) {
    CURL* c = static_cast<CURL*>(curl_);
    r.client = this;
    curl_slist* quote = nullptr;
    curl_slist* postQuote = nullptr;
    for (const std::string& q : r.quote) quote = curl_slist_append(quote, q.c_str());
    for (const std::string& q : r.postQuote) postQuote = curl_slist_append(postQuote, q.c_str());
    curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(c, CURLOPT_NOBODY, r.noBody ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, r.listOnly ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, r.upload ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, r.inSize);
    curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, r.resumeFrom);
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, r.ascii ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_QUOTE, quote);
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, postQuote);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &FtpCallbacks::OnData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &FtpCallbacks::OnRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &r);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnReply);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &FtpCallbacks::OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &r);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, r.errorText);
    const CURLcode code = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, nullptr);
    curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, curl_off_t{0});
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    // The handle outlives the request: closing its connection later must reach no callback data.
    for (CURLoption data : {CURLOPT_WRITEDATA, CURLOPT_READDATA, CURLOPT_HEADERDATA, CURLOPT_XFERINFODATA})
        curl_easy_setopt(c, data, nullptr);
    curl_slist_free_all(quote);
    curl_slist_free_all(postQuote);
    if (code == CURLE_OK && r.lines && !r.pending.empty()) EmitLine(r, r.pending, notify_);
    return Finish(r, code);
}

Status FtpClient::Finish(Request& r, int codeValue) {
    const CURLcode code = static_cast<CURLcode>(codeValue);
    lastCode_ = code;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!r.reply.empty()) lastReply_ = r.reply;
    }
    if (r.connect) {
        char* ip = nullptr;
        if (curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip && *ip)
            Notify(notify_.hostResolved);
    }
    if (code == CURLE_OK) {
        if (!r.connect) Notify(notify_.success, r.command);
        return Status::Ok();
    }
    if (r.cancelled) return Status::Error("Error: FTP " + r.what + " cancelled");
    if (r.connectLate) {
        Notify(notify_.connectionFailed);
        return Status::Error("Error: unable to connect to host " + host_ + ": no connection within " +
                             std::to_string(limits_.connectSeconds) + " s");
    }
    if (r.sinkStopped) return Status::Error("Error: FTP " + r.what + " stopped by its reader");

    std::string why = r.errorText[0] ? r.errorText : curl_easy_strerror(code);
    why += " (curl " + std::to_string(code) + ")";
    if (!r.reply.empty()) why += "; server: " + r.reply;
    const std::string where = r.connect ? "Error: unable to connect to host " + host_ + ": "
                                        : "Error: FTP " + r.what + " failed: ";
    switch (code) {
        case CURLE_LOGIN_DENIED:
            // 332: the login was taken, but the server asks for an account before it lets us in.
            if (ReplyCode(r.reply) == 332) {
                Notify(notify_.authenticationNeeded);
                return Status::Error("Error: host " + host_ + " asks for an account to log in: " + why);
            }
            Notify(notify_.authenticationFailed);
            return Status::Error("Error: host " + host_ + " refused the login: " + why);
        case CURLE_COULDNT_RESOLVE_HOST:
            if (r.connect) {
                Notify(notify_.invalidHost);
                return Status::Error(where + why);
            }
            break;
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
            if (r.connect) {
                Notify(notify_.connectionFailed);
                return Status::Error(where + why);
            }
            break;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_WRITE_ERROR:
        case CURLE_READ_ERROR:
            break;
        default:
            // Refused by the server: its reply says so.
            if (const int reply = ReplyCode(r.reply); reply >= 400) {
                if (reply >= 500 && reply <= 502) Notify(notify_.unsupported, r.command);
                Notify(notify_.failure, r.command);
                return Status::Error(where + why);
            }
    }
    Notify(notify_.error, static_cast<int>(code),
           std::string(r.errorText[0] ? r.errorText : curl_easy_strerror(code)));
    return Status::Error(where + why);
}

Status FtpClient::Connect(const std::string& host, int port, const std::string& login,
                          const std::string& password) {
    BusyGuard busy(busy_);
    if (!busy.owned()) return BusyError();
    if (connected_)
        return Status::Error("Error: already connected to host " + host_ + "; disconnect first");
    if (host.empty()) return Status::Error("Error: FTP host name is missing");
    for (unsigned char c : host)
        if (c <= 32 || c == 127 || c == '/' || c == '\\' || c == '@' || c == '?' || c == '#')
            return Status::Error("Error: '" + host + "' is not a host name");
    if (port < 1 || port > 65535)
        return Status::Error("Error: FTP port " + std::to_string(port) +
                             " is not a number from 1 to 65535");
    if (HasControl(login) || HasControl(password))
        return Status::Error(
            "Error: the FTP login or password holds a line break or another control character");
    host_ = host;
    port_ = port;
    if (!curl_) curl_ = curl_easy_init();
    CURL* c = static_cast<CURL*>(curl_);
    if (!c) return Status::Error("Error: unable to start the FTP client");
    curl_easy_setopt(c, CURLOPT_USERNAME, login.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
    // libcurl's connect phase takes in the login's replies, each already under the reply bound:
    // the phase gets room for all of them, and the TCP connection alone keeps its own bound
    // (OnProgress).
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits_.connectSeconds + kLoginReplies * limits_.stallSeconds);
    curl_easy_setopt(c, CURLOPT_FTP_RESPONSE_TIMEOUT, limits_.stallSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits_.stallSeconds);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));

    // A login-only request; "*" lets a server without PWD still connect (the directory stays unknown).
    Request r;
    r.connect = true;
    r.what = "connect";
    r.url = ServerUrl() + "/";
    r.noBody = true;
    r.postQuote = {"*PWD"};
    Status st = Perform(r);
    if (!st) {
        // The half-made connection goes with the handle; a later Connect starts afresh.
        curl_easy_cleanup(c);
        curl_ = nullptr;
        return st;
    }
    std::string dir;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        directory_ = ParsePwd(r.pwdReply, dir) && !dir.empty() && dir[0] == '/' ? dir : std::string();
    }
    connected_ = true;
    Notify(notify_.connected);
    return Status::Ok();
}

Status FtpClient::Quit() {
    BusyGuard busy(busy_);
    if (!busy.owned()) return BusyError();
    if (!connected_) return Status::Ok();
    // Closing the handle closes its connection, which sends QUIT (bounded by the reply time-out).
    curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_ = nullptr;
    connected_ = false;
    Notify(notify_.disconnected);
    return Status::Ok();
}

Status FtpClient::Operation(const std::function<Status()>& body) {
    BusyGuard busy(busy_);
    if (!busy.owned()) return BusyError();
    if (!connected_) return NotConnectedError();
    return body();
}

std::string FtpClient::HereUrl() const {
    RemotePath here;
    Resolve("", Directory(), false, here);
    return PathUrl(ServerUrl(), here);
}

Status FtpClient::ChangeDir(const std::string& dir) {
    return Operation([&] {
        RemotePath target;
        if (Status st = Resolve(dir, Directory(), false, target); !st) return st;
        Request r;
        r.command = FtpCommand::ChangeDir;
        r.what = "change to directory " + dir;
        r.url = PathUrl(ServerUrl(), target);
        r.noBody = true;
        r.postQuote = {"*PWD"};
        if (Status st = Perform(r); !st) return st;
        std::string now;
        std::lock_guard<std::mutex> lock(mutex_);
        if (ParsePwd(r.pwdReply, now) && !now.empty() && now[0] == '/') {
            directory_ = now;
        } else if (target.absolute) {
            directory_ = FullPath(target);
        }
        return Status::Ok();
    });
}

Status FtpClient::CurrentDir(std::string& dir) {
    return Operation([&] {
        Request r;
        r.command = FtpCommand::CurrentDir;
        r.what = "current directory";
        r.url = HereUrl();
        r.noBody = true;
        r.postQuote = {"PWD"};
        if (Status st = Perform(r); !st) return st;
        if (!ParsePwd(r.pwdReply, dir))
            return Status::Error("Error: FTP current directory failed: no directory in the reply " +
                                 r.pwdReply);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!dir.empty() && dir[0] == '/') directory_ = dir;
        return Status::Ok();
    });
}

Status FtpClient::List(std::vector<std::string>& lines) { return Listing(false, lines); }

Status FtpClient::NameList(std::vector<std::string>& names) { return Listing(true, names); }

// LIST and NLST: a URL ending in "/" lists that directory.
Status FtpClient::Listing(bool namesOnly, std::vector<std::string>& lines) {
    return Operation([&] {
        lines.clear();
        Request r;
        r.command = namesOnly ? FtpCommand::NameList : FtpCommand::List;
        r.listOnly = namesOnly;
        const std::string dir = Directory();
        r.what = (namesOnly ? "name list of " : "listing of ") + (dir.empty() ? "." : dir);
        r.url = HereUrl();
        r.lines = &lines;
        r.transfer = true;
        bytesReceived_ = bytesSent_ = totalBytes_ = 0;
        Notify(notify_.transactionStart);
        if (Status st = Perform(r); !st) return st;
        totalBytes_ = r.listBytes;
        Notify(notify_.transactionStop);
        return Status::Ok();
    });
}

Status FtpClient::Get(const std::string& remote, const std::string& localPath) {
    return Operation([&] {
        RemotePath source;
        if (Status st = Resolve(remote, Directory(), true, source); !st) return st;
        std::string target;
        if (Status allowed = ResolveUserFile(localPath, target); !allowed)
            return Status::Error("Error: unable to create " + localPath + ": " + allowed.message());
        std::string temp;
        if (Status st = CreateTempFile(target, temp); !st)
            return Status::Error("Error: unable to create " + localPath + ": " + st.message());
        FILE* file = std::fopen(temp.c_str(), "wb");
        if (!file) {
            std::remove(temp.c_str());
            return Status::Error("Error: unable to create " + localPath);
        }
        Request r;
        r.command = FtpCommand::Download;
        r.what = "download of " + remote;
        r.url = PathUrl(ServerUrl(), source);
        r.out = file;
        r.ascii = type_ == FtpTransferType::Ascii;
        r.transfer = true;
        bytesReceived_ = bytesSent_ = totalBytes_ = 0;
        Notify(notify_.transactionStart);
        Status st = Perform(r);
        const bool closed = std::fclose(file) == 0;
        if (st && !closed) st = Status::Error("Error: unable to write " + localPath);
        if (st) {
            if (Status moved = MoveFileIntoPlace(temp, target); !moved)
                st = Status::Error("Error: unable to save " + localPath + ": " + moved.message());
        }
        if (!st) {
            std::remove(temp.c_str());
            return st;
        }
        totalBytes_ = bytesReceived_.load();
        Notify(notify_.transactionStop);
        return Status::Ok();
    });
}

Status FtpClient::Read(const std::string& remote, long long from,
                       const std::function<bool(std::string_view)>& sink, bool* pastEnd) {
    if (pastEnd) *pastEnd = false;
    return Operation([&] {
        RemotePath source;
        if (Status st = Resolve(remote, Directory(), true, source); !st) return st;
        Request r;
        r.command = FtpCommand::Download;
        r.what = "download of " + remote;
        r.url = PathUrl(ServerUrl(), source);
        r.sink = &sink;
        r.resumeFrom = from < 0 ? 0 : from;
        r.transfer = true;
        bytesReceived_ = bytesSent_ = totalBytes_ = 0;
        Notify(notify_.transactionStart);
        Status st = Perform(r);
        if (!st) {
            if (pastEnd && lastCode_ == CURLE_BAD_DOWNLOAD_RESUME) *pastEnd = true;
            return st;
        }
        totalBytes_ = bytesReceived_.load();
        Notify(notify_.transactionStop);
        return Status::Ok();
    });
}

namespace {

// The name an upload is written under until it is whole: hidden beside the host's file, unique to
// this process and moment.
std::string UploadPartName(const std::string& name) {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char tag[48];
    std::snprintf(tag, sizeof tag, ".%ld.%llx.%u", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(now) & 0xffffffULL, counter++);
    return "." + name.substr(0, 64) + tag + ".part";
}

}  // namespace

Status FtpClient::Put(const std::string& localPath, const std::string& remote) {
    return Operation([&] {
        RemotePath dest;
        if (Status st = Resolve(remote, Directory(), true, dest); !st) return st;
        FILE* file = std::fopen(localPath.c_str(), "rb");
        struct stat info {};
        if (!file || ::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
            if (file) std::fclose(file);
            return Status::Error("Error: unable to read " + localPath);
        }
        RemotePath folder = dest;
        folder.name.clear();
        // Asked of the host before any byte goes, each answer kept from the windows: does the file
        // exist, and may the upload's part be renamed over it.
        auto quietly = [this](Request& q) {
            FtpNotifications notify = std::move(notify_);
            notify_ = {};
            const Status st = Perform(q);
            notify_ = std::move(notify);
            return st;
        };
        std::vector<std::string> names;
        Request list;
        list.command = FtpCommand::NameList;
        list.what = "name list of " + FullPath(folder);
        list.url = PathUrl(ServerUrl(), folder);
        list.listOnly = true;
        list.lines = &names;
        if (Status listed = quietly(list); !listed) {
            std::fclose(file);
            return Status::Error(listed.message() + "; nothing was sent: the upload of " + remote +
                                 " needs to know whether the host holds that file");
        }
        const bool exists = std::any_of(names.begin(), names.end(), [&](std::string n) {
            while (!n.empty() && (n.back() == '\r' || n.back() == ' ')) n.pop_back();
            const size_t slash = n.rfind('/');
            return (slash == std::string::npos ? n : n.substr(slash + 1)) == dest.name;
        });
        // A rename of a name onto itself changes nothing; its RNFR says whether the host renames: the
        // file's own where it exists, else the folder's (the login's home folder has no name to ask).
        std::string renameReply;
        const bool renames = [&] {
            RemotePath at = exists ? folder : dest;
            std::string name = dest.name;
            if (!exists) {
                if (folder.dirs.empty()) return false;
                name = folder.dirs.back();
                at.dirs.pop_back();
                at.name.clear();
            }
            Request probe;
            probe.what = "rename test of " + name;
            probe.url = PathUrl(ServerUrl(), at);
            probe.noBody = true;
            probe.postQuote = {"*RNFR " + name, "*RNTO " + name};
            quietly(probe);
            renameReply = probe.reply;
            return probe.renameReady;
        }();
        if (!renames && exists) {
            std::fclose(file);
            return Status::Error("Error: FTP upload of " + remote +
                                 " refused before any byte was sent: the host does not rename files (" +
                                 renameReply + "), so it cannot replace files safely: a cut transfer would "
                                 "leave part of the file under its name; " + remote + " is left as it was");
        }
        // Where the host renames, the bytes go under a part's name until they are whole; where it does
        // not, no file of the name is there to lose: stored under its own name, nothing is replaced.
        RemotePath part = dest;
        if (renames) part.name = UploadPartName(dest.name);
        Request r;
        r.command = FtpCommand::Upload;
        r.what = "upload of " + remote;
        r.url = PathUrl(ServerUrl(), part);
        r.upload = true;
        r.in = file;
        r.inSize = info.st_size;
        r.ascii = type_ == FtpTransferType::Ascii;
        r.transfer = true;
        // After the STOR the server stands in the file's folder: the names are its own.
        if (renames) r.postQuote = {"RNFR " + part.name, "RNTO " + dest.name};
        bytesReceived_ = bytesSent_ = 0;
        totalBytes_ = info.st_size;
        Notify(notify_.transactionStart);
        Status st = Perform(r);
        std::fclose(file);
        if (st) {
            Notify(notify_.transactionStop);
            return Status::Ok();
        }
        // The whole file is on the host under the part's name, and only the rename was refused.
        if (renames && lastCode_ == CURLE_QUOTE_ERROR && !r.cancelled) {
            // The host took the RNFR and refused the RNTO: one that renames over no file. Its file
            // goes first, and the part takes its name.
            if (r.renameReady) {
                Request again;
                again.command = FtpCommand::Upload;
                again.what = "upload of " + remote;
                again.url = PathUrl(ServerUrl(), folder);
                again.noBody = true;
                again.postQuote = {"*DELE " + dest.name, "RNFR " + part.name, "RNTO " + dest.name};
                st = Perform(again);
                if (st) {
                    Notify(notify_.transactionStop);
                    return Status::Ok();
                }
                return Status::Error(st.message() + "; the whole file is kept on the host as " + part.name);
            }
            // A host that renames nothing (a folder that takes uploads only) gets no upload: written
            // under its own name, a cut transfer would be taken for the file. Its file stays.
            st = Status::Error("Error: FTP " + r.what + " refused: the host does not rename files (" +
                               LastReply() + "), and an upload is stored under a name of its own until it is "
                               "whole; " + remote + " is left as it was");
        }
        // The part (or what a cut transfer stored under the file's name) goes, whatever ended the
        // transfer; one the host keeps is named. The clean-up runs even after a cancel, tells no window,
        // and leaves the failure's code and reply as the last.
        Request drop;
        drop.command = FtpCommand::Other;
        drop.what = "delete of " + part.name;
        drop.url = PathUrl(ServerUrl(), folder);
        drop.noBody = true;
        drop.postQuote = {"DELE " + part.name};
        const std::atomic<bool>* cancel = cancel_;
        const int code = lastCode_;
        const std::string reply = LastReply();
        cancel_ = nullptr;
        FtpNotifications notify = std::move(notify_);
        notify_ = {};
        const Status dropped = Perform(drop);
        // A host that answered the delete with a refusal keeps the part for sure; the user cannot see
        // it there (its name is hidden), so the refusal names it and says why.
        const bool dropRefused = !dropped && lastCode_ == CURLE_QUOTE_ERROR;
        const std::string dropReply = LastReply();
        notify_ = std::move(notify);
        cancel_ = cancel;
        lastCode_ = code;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lastReply_ = reply;
        }
        const std::string left = (renames ? "the part " : "what was stored of ") + FullPath(part);
        if (dropRefused)
            return Status::Error(st.message() + "; " + left + " is left on the host" +
                                 (renames ? ", hidden from its listing" : "") +
                                 ": the host refused to delete it (" + dropReply + ")");
        if (!dropped)
            return Status::Error(st.message() + "; " + left + " may be left on the host (" +
                                 dropped.message() + ")");
        return st;
    });
}

Status FtpClient::Delete(const std::string& remote) {
    return Operation([&] {
        RemotePath victim;
        if (Status st = Resolve(remote, Directory(), true, victim); !st) return st;
        Request r;
        r.command = FtpCommand::Delete;
        r.what = "delete of " + remote;
        r.url = HereUrl();
        r.noBody = true;
        // Quoted commands go before libcurl's CWDs, wherever the last request left the server: the
        // path is absolute.
        r.quote = {"DELE " + FullPath(victim)};
        return Perform(r);
    });
}
