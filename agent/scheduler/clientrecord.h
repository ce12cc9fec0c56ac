// The clients the agent's workers run, kept in the install directory's kAgentClientsFile (0600)
// while they run: job id, pid (the number of its process group too) and the kernel's start time of
// the process, joined by "~". A stop ends the clients its workers leave, and the next start those a
// killed agent left, so no client of a run goes on beside the agent's next run of the job.
// Threading: any thread; one lock per record, the file is rewritten whole at each change.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// What every client the agent starts carries in its environment, so that the next start finds the
// clients a killed agent left, one killed before its pid was kept included: the install directory,
// and the run it belongs to (the job id and the run's instant, as the dispatch record keeps them).
// Whatever a client starts inherits both.
std::pair<std::string, std::string> AgentClientMark(const std::string& dir);
std::pair<std::string, std::string> AgentRunMark(const std::string& jobId, long long runInstant);

class ClientRecord {
  public:
    // The record of the install directory `dir`.
    explicit ClientRecord(const std::string& dir);
    void Started(const std::string& jobId, pid_t pid);
    void Ended(pid_t pid);
    // Ends the process group of every recorded client that still runs (the same process: its start
    // time matches, or its group outlived it), then forgets them all; a log line for each one ended.
    std::vector<std::string> EndAll(std::chrono::milliseconds grace);
    // At a start: EndAll, then every other process group that carries the directory's mark and
    // names a run the dispatch record holds as unfinished. What a run that ended started (a server a
    // "start" job launched) goes on.
    std::vector<std::string> EndLeftOver(std::chrono::milliseconds grace);

  private:
    struct Client {
        std::string jobId;
        pid_t pid = 0;
        unsigned long long start = 0;
    };
    std::vector<Client> Read() const;
    void Write(const std::vector<Client>& clients) const;

    std::mutex mutex_;
    std::string dir_;
    std::string path_;
};
