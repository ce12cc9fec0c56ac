// A server on a loopback port that takes connections and hangs up: enough to tell that a client
// or driver found the address it was given. RecordingListener keeps what every connection sent, and
// either never answers (a server that stays silent), answers the first packet with one byte and then
// nothing (a server hung halfway through a reply) or hangs up after the first packet (a reset).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackListener {
  public:
    LoopbackListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            pollfd p{fd_, POLLIN, 0};
            // Generous: a loaded machine starts the client slowly; the client's own end stops the wait.
            while (!stop_ && ::poll(&p, 1, 100) >= 0) {
                if (!(p.revents & POLLIN)) continue;
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c >= 0) {
                    accepted_ = true;
                    ::close(c);
                }
            }
        });
    }
    ~LoopbackListener() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    int Port() const { return port_; }
    bool Accepted() const { return accepted_; }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false}, accepted_{false};
    std::thread thread_;
};

class RecordingListener {
  public:
    enum class Mode { Silent, OneByteThenSilent, HangUpAfterFirstPacket };

    explicit RecordingListener(Mode mode) : mode_(mode) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~RecordingListener() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    int Port() const { return port_; }
    // Hangs up every connection open now: a test's last resort against a login that waits on it.
    void HangUp() { hangUp_ = true; }
    // How many connections the client closed (the listener saw their end).
    int ClosedByClient() const { return closedByClient_; }
    // What each connection sent, in the order they came.
    std::vector<std::string> Received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

  private:
    void Serve() {
        std::vector<pollfd> open;
        std::vector<size_t> slot;  // received_ index of each open connection
        while (!stop_) {
            std::vector<pollfd> watch = {{fd_, POLLIN, 0}};
            watch.insert(watch.end(), open.begin(), open.end());
            if (::poll(watch.data(), watch.size(), 50) < 0) break;
            if (hangUp_.exchange(false)) {
                for (const pollfd& p : open) ::close(p.fd);
                open.clear();
                slot.clear();
                continue;
            }
            // The connections polled; one accepted below waits for the next poll.
            for (size_t i = 0; i + 1 < watch.size();) {
                const short events = watch[i + 1].revents;
                bool closed = false;
                if (events & (POLLIN | POLLHUP | POLLERR)) {
                    char buffer[4096];
                    const ssize_t n = ::read(open[i].fd, buffer, sizeof buffer);
                    if (n > 0) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        // The first bytes of a reply (a TDS reply packet's type) and no more.
                        if (mode_ == Mode::OneByteThenSilent && received_[slot[i]].empty())
                            (void)!::write(open[i].fd, "\x04", 1);
                        received_[slot[i]].append(buffer, static_cast<size_t>(n));
                    }
                    // The client hung up, or the listener hangs up after the first packet.
                    if (n <= 0) ++closedByClient_;
                    closed = n <= 0 || mode_ == Mode::HangUpAfterFirstPacket;
                }
                if (closed) {
                    ::close(open[i].fd);
                    open.erase(open.begin() + static_cast<long>(i));
                    slot.erase(slot.begin() + static_cast<long>(i));
                    watch.erase(watch.begin() + static_cast<long>(i) + 1);
                } else {
                    ++i;
                }
            }
            if (watch[0].revents & POLLIN) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c >= 0) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    open.push_back({c, POLLIN, 0});
                    slot.push_back(received_.size());
                    received_.emplace_back();
                }
            }
        }
        for (const pollfd& p : open) ::close(p.fd);
    }

    Mode mode_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false}, hangUp_{false};
    std::atomic<int> closedByClient_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    std::thread thread_;
};

// A loopback port nothing listens on: bound, read and let go, so a client sent there is refused.
inline int ClosedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}
