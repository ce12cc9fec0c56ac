// The bound of a login its server never answers. FreeTDS applies the ODBC login time-out to a TDS 7
// login, but a TDS 5.0 login (ASE, Replication Server) given one never ends once it fires: the
// driver's logout then waits for an answer the silent server never gives, its socket open, even
// after the server hangs up. Such a login goes to the driver without the time-out, and a watch
// shuts its socket at the time-out instead: the driver reads the end of the connection, fails the
// login and closes the socket.
//
// Which socket is the login's is told from the process's open descriptors (Linux /proc/self/fd): one
// that appeared since the login started, reaches the login's port, has received nothing and has sent
// no more than a login. Every login registers when it starts, so a socket that may belong to a login
// that started later is left to that login's own bound.
//
// Threading: any thread; a watch's timer runs on a thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The KEY=value pairs of an ODBC connection string in order, each key trimmed and upper case and a
// braced value read whole ("}}" a brace).
std::vector<std::pair<std::string, std::string>> ConnectionAttributes(const std::string& text);

// Whether the login of `connectionString` is left to LoginWatch rather than to the driver's own
// time-out: one that names TDS_Version=5.0, where the process's descriptors can be read.
bool LoginBoundByWatch(const std::string& connectionString);

// The server port a connection string names (Port=, or the port of a "host,port" Server=, NA= or
// NetworkAddress=); -1 when it names none.
int LoginPort(const std::string& connectionString);

class LoginWatch {
  public:
    // Registers the login about to start on this thread. With a positive `bound`, the login's
    // unanswered socket (reaching `port`, when not -1) is shut once `bound` has passed, and again
    // any it opens after, until the watch ends. With a `stop`, the same is done as soon as it is set:
    // a stop waits on no login.
    LoginWatch(std::chrono::milliseconds bound, int port, const std::atomic<bool>* stop = nullptr);
    ~LoginWatch();
    LoginWatch(const LoginWatch&) = delete;
    LoginWatch& operator=(const LoginWatch&) = delete;

    // Ends the watch (waiting for a look under way); called once the login has returned.
    void End();
    // Whether the watch shut a socket of the login: read after End().
    bool Fired() const { return fired_; }
    // Whether the stop came before the bound: read after End().
    bool Stopped() const { return stopped_; }

  private:
    void Watch(std::chrono::milliseconds bound, std::chrono::steady_clock::time_point deadline);

    uint64_t serial_ = 0;
    int port_ = -1;
    const std::atomic<bool>* stop_ = nullptr;
    std::atomic<bool> fired_{false}, stopped_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};
