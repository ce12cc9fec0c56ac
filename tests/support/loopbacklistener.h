// A server on a loopback port that takes connections and hangs up: enough to tell that a client
// or driver found the address it was given.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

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

