// A loopback TCP port that takes one connection and keeps what the client sent until it stops
// sending (a TDS login packet, say), then closes it: a real client is seen reaching a server and what
// its login holds, with no server behind.
//
// Threading: the catcher's own thread accepts and reads; Wait and Received are for the test's thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

class LoginCatcher {
  public:
    // Gives up on a client that does not come within `acceptBound`.
    explicit LoginCatcher(std::chrono::milliseconds acceptBound = std::chrono::seconds(60)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 4) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this, acceptBound] { Serve(acceptBound); });
    }
    ~LoginCatcher() {
        if (thread_.joinable()) thread_.join();
        if (listen_ >= 0) ::close(listen_);
    }
    LoginCatcher(const LoginCatcher&) = delete;
    LoginCatcher& operator=(const LoginCatcher&) = delete;

    int port() const { return port_; }
    bool connected() const { return connected_; }
    // What the one client sent, once it has stopped (bounded by the accept bound and a few seconds).
    std::string Received() {
        if (thread_.joinable()) thread_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

  private:
    void Serve(std::chrono::milliseconds acceptBound) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(acceptBound.count())) != 1) return;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        connected_ = true;
        char buffer[4096];
        // The login comes at once; a client waiting for an answer sends nothing more.
        for (;;) {
            pollfd c{fd, POLLIN, 0};
            if (::poll(&c, 1, 2000) != 1) break;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            std::lock_guard<std::mutex> lock(mutex_);
            received_.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> connected_{false};
    std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};
