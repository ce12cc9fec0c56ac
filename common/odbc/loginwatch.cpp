#include "common/odbc/loginwatch.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <map>

#include "platform/text/strings.h"

std::vector<std::pair<std::string, std::string>> ConnectionAttributes(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> attributes;
    size_t i = 0;
    while (i < text.size()) {
        const size_t eq = text.find('=', i);
        if (eq == std::string::npos) break;
        const std::string key = UpperCase(Trim(text.substr(i, eq - i)));
        std::string value;
        size_t next = eq + 1;
        if (next < text.size() && text[next] == '{') {
            ++next;
            while (next < text.size()) {
                if (text[next] == '}') {
                    if (next + 1 < text.size() && text[next + 1] == '}') {
                        value += '}';
                        next += 2;
                        continue;
                    }
                    ++next;
                    break;
                }
                value += text[next++];
            }
            const size_t semi = text.find(';', next);
            next = semi == std::string::npos ? text.size() : semi + 1;
        } else {
            const size_t semi = text.find(';', next);
            value = text.substr(next, semi == std::string::npos ? std::string::npos : semi - next);
            next = semi == std::string::npos ? text.size() : semi + 1;
        }
        attributes.emplace_back(key, value);
        i = next;
    }
    return attributes;
}

namespace {

// A login's socket has sent its login packet (an encrypted login a few more), never this much.
constexpr uint64_t kLoginBytes = 64 * 1024;
// How often a watch past its bound looks again for a socket it could not yet tell apart.
constexpr std::chrono::milliseconds kLookAgain{100};
// How often a watch given a stop looks at it before its bound.
constexpr std::chrono::milliseconds kLookForStop{50};
// After this many looks a socket that may be a later login's is shut too: that login has had no
// answer either, and a watch that waited on it for good would never end its own.
constexpr int kLooksBeforeShared = 10;

// The process's sockets: descriptor and inode.
std::vector<std::pair<int, ino_t>> OpenSockets(bool& readable) {
    std::vector<std::pair<int, ino_t>> sockets;
    DIR* dir = ::opendir("/proc/self/fd");
    readable = dir != nullptr;
    if (!dir) return sockets;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own) continue;
        char link[64] = {0};
        const ssize_t n = ::readlinkat(own, entry->d_name, link, sizeof link - 1);
        if (n <= 0) continue;
        const std::string target(link, static_cast<size_t>(n));
        if (target.rfind("socket:[", 0) != 0 || target.back() != ']') continue;
        sockets.emplace_back(static_cast<int>(fd),
                             static_cast<ino_t>(std::strtoull(target.c_str() + 8, nullptr, 10)));
    }
    ::closedir(dir);
    return sockets;
}

std::vector<ino_t> SocketInodes() {
    bool readable = false;
    std::vector<ino_t> inodes;
    for (const auto& [fd, inode] : OpenSockets(readable)) inodes.push_back(inode);
    std::sort(inodes.begin(), inodes.end());
    return inodes;
}

bool Holds(const std::vector<ino_t>& sorted, ino_t inode) {
    return std::binary_search(sorted.begin(), sorted.end(), inode);
}

// The logins under way, each with the sockets the process held when it started. Never destroyed: a
// watch may still run while the program exits.
struct Registry {
    std::mutex mutex;
    uint64_t next = 0;
    std::map<uint64_t, std::vector<ino_t>> logins;
};

Registry& Logins() {
    static Registry* registry = new Registry;
    return *registry;
}

int PortOfAddress(const std::string& address) {
    const size_t comma = address.rfind(',');
    if (comma == std::string::npos) return -1;
    int port = -1;
    return TryStrToInt(Trim(address.substr(comma + 1)), port) && port > 0 ? port : -1;
}

// A login that heard nothing: a TCP socket connecting, or connected to `port` (-1: any), that has
// received no byte and sent no more than a login. `fd` is the watch's own descriptor of it.
bool UnansweredLogin(int fd, int port) {
    int domain = 0, type = 0;
    socklen_t len = sizeof domain;
    if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &len) != 0 ||
        (domain != AF_INET && domain != AF_INET6))
        return false;
    len = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) return false;
    tcp_info info{};
    len = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return false;
    // 1: established, 2: SYN sent (a host that never answers the connect).
    if (info.tcpi_state != 1 && info.tcpi_state != 2) return false;
    if (info.tcpi_bytes_received != 0 || info.tcpi_bytes_acked > kLoginBytes) return false;
    if (port < 0 || info.tcpi_state != 1) return true;
    sockaddr_storage peer{};
    len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return false;
    const int peerPort = peer.ss_family == AF_INET
                             ? ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port)
                             : ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port);
    return peerPort == port;
}

// Shuts the unanswered sockets of login `serial` (see the header), setting `shut` first: the driver
// may return as soon as the socket is. `shared`: also those that may be a later login's.
void ShutUnanswered(uint64_t serial, int port, bool shared, std::atomic<bool>& shut) {
    Registry& registry = Logins();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto own = registry.logins.find(serial);
    if (own == registry.logins.end()) return;
    bool readable = false;
    for (const auto& [fd, inode] : OpenSockets(readable)) {
        if (Holds(own->second, inode)) continue;
        bool later = false;
        for (auto it = std::next(own); it != registry.logins.end() && !later && !shared; ++it)
            later = !Holds(it->second, inode);
        if (later) continue;
        // A descriptor of the watch's own, so one closed and numbered again meanwhile is never shut.
        const int mine = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (mine < 0) continue;
        struct stat st {};
        if (::fstat(mine, &st) == 0 && st.st_ino == inode && UnansweredLogin(mine, port)) {
            shut = true;
            ::shutdown(mine, SHUT_RDWR);
        }
        ::close(mine);
    }
}

}  // namespace

bool LoginBoundByWatch(const std::string& connectionString) {
    bool named = false;
    for (const auto& [key, value] : ConnectionAttributes(connectionString))
        if (key == "TDS_VERSION" && Trim(value) == "5.0") named = true;
    if (!named) return false;
    bool readable = false;
    (void)OpenSockets(readable);
    return readable;
}

int LoginPort(const std::string& connectionString) {
    int port = -1;
    for (const auto& [key, value] : ConnectionAttributes(connectionString)) {
        int read = -1;
        if (key == "PORT" && TryStrToInt(Trim(value), read) && read > 0) return read;
        if ((key == "SERVER" || key == "NA" || key == "NETWORKADDRESS") && port < 0)
            port = PortOfAddress(value);
    }
    return port;
}

LoginWatch::LoginWatch(std::chrono::milliseconds bound, int port, const std::atomic<bool>* stop)
    : port_(port), stop_(stop) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    {
        Registry& registry = Logins();
        std::lock_guard<std::mutex> lock(registry.mutex);
        serial_ = ++registry.next;
        // Under the lock: a login that registers later sees every socket of this one's start.
        registry.logins.emplace(serial_, SocketInodes());
    }
    if (bound.count() > 0 || stop_)
        thread_ = std::thread([this, bound, deadline] { Watch(bound, deadline); });
}

LoginWatch::~LoginWatch() { End(); }

void LoginWatch::End() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_) return;
        done_ = true;
    }
    ended_.notify_all();
    if (thread_.joinable()) thread_.join();
    Registry& registry = Logins();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.logins.erase(serial_);
}

void LoginWatch::Watch(std::chrono::milliseconds bound, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool bounded = bound.count() > 0;
    for (;;) {
        if (stop_ && stop_->load()) {
            stopped_ = true;
            break;
        }
        auto until = stop_ ? std::chrono::steady_clock::now() + kLookForStop : deadline;
        if (bounded) until = std::min(until, deadline);
        if (ended_.wait_until(lock, until, [this] { return done_; })) return;
        if (bounded && std::chrono::steady_clock::now() >= deadline) break;
    }
    // Past the bound or at the stop: every unanswered socket of the login is shut, also one the
    // driver opens next (another address of the host).
    for (int looks = 1;; ++looks) {
        lock.unlock();
        ShutUnanswered(serial_, port_, looks > kLooksBeforeShared, fired_);
        lock.lock();
        if (ended_.wait_for(lock, kLookAgain, [this] { return done_; })) return;
    }
}
