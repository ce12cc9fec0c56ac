#include "agent/scheduler/clientrecord.h"

#include "common/jobs/outputnames.h"
#include "common/text/fields.h"
#include "platform/files/files.h"
#include "platform/process/process.h"

std::pair<std::string, std::string> AgentClientMark(const std::string& dir) {
    return {"VELMORA_AGENT_CLIENT_OF", dir};
}

ClientRecord::ClientRecord(const std::string& dir) : dir_(dir), path_(dir + "/" + kAgentClientsFile) {}

std::vector<ClientRecord::Client> ClientRecord::Read() const {
    std::vector<Client> clients;
    std::vector<std::string> lines;
    if (!FileExists(path_) || !ReadTextLines(path_, lines)) return clients;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = SplitFields(line, "~", FieldTrim::None);
        if (f.size() < 3 || f[1].empty() || f[1].size() > 9 || f[2].empty() || f[2].size() > 19 ||
            f[1].find_first_not_of("0123456789") != std::string::npos ||
            f[2].find_first_not_of("0123456789") != std::string::npos)
            continue;
        clients.push_back({f[0], static_cast<pid_t>(std::stol(f[1])), std::stoull(f[2])});
    }
    return clients;
}

void ClientRecord::Write(const std::vector<Client>& clients) const {
    if (clients.empty()) {
        DeleteFileIfExists(path_);
        return;
    }
    std::vector<std::string> lines;
    for (const Client& c : clients)
        lines.push_back(c.jobId + "~" + std::to_string(c.pid) + "~" + std::to_string(c.start));
    WriteTextLines(path_, lines, kSecretFileMode);
}

void ClientRecord::Started(const std::string& jobId, pid_t pid) {
    const std::optional<unsigned long long> start = ProcessStartTicks(pid);
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Client> clients = Read();
    clients.push_back({jobId, pid, start.value_or(0)});
    Write(clients);
}

void ClientRecord::Ended(pid_t pid) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Client> clients = Read();
    std::erase_if(clients, [pid](const Client& c) { return c.pid == pid; });
    Write(clients);
}

std::vector<std::string> ClientRecord::EndAll(std::chrono::milliseconds grace) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> log;
    for (const Client& c : Read()) {
        const std::optional<unsigned long long> start = ProcessStartTicks(c.pid);
        // A pid taken since by another process is not ours to end; a group whose leader is gone
        // keeps its number while any of it runs.
        const bool same = start ? *start == c.start : ProcessGroupRuns(c.pid);
        if (!same) continue;
        const bool ended = EndProcessGroup(c.pid, grace);
        log.push_back(">>client of job " + c.jobId + ", pid " + std::to_string(c.pid) +
                      (ended ? ", ended" : ", not ended by SIGKILL"));
    }
    Write({});
    return log;
}

std::vector<std::string> ClientRecord::EndLeftOver(std::chrono::milliseconds grace) {
    std::vector<std::string> log = EndAll(grace);
    // A client the killed agent started in the instant before it could keep its pid.
    const auto [name, value] = AgentClientMark(dir_);
    for (const pid_t group : MarkedProcessGroups(name, value)) {
        const bool ended = EndProcessGroup(group, grace);
        log.push_back(">>client pid " + std::to_string(group) + " of a run with no record" +
                      (ended ? ", ended" : ", not ended by SIGKILL"));
    }
    return log;
}
