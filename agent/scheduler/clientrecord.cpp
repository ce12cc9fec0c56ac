#include "agent/scheduler/clientrecord.h"

#include <set>

#include "agent/scheduler/dispatched.h"
#include "common/jobs/outputnames.h"
#include "common/text/fields.h"
#include "platform/files/files.h"
#include "platform/process/process.h"

namespace {

const char* const kRunMarkName = "VELMORA_AGENT_RUN";

}  // namespace

std::pair<std::string, std::string> AgentClientMark(const std::string& dir) {
    return {"VELMORA_AGENT_CLIENT_OF", dir};
}

std::pair<std::string, std::string> AgentRunMark(const std::string& jobId, long long runInstant) {
    return {kRunMarkName, jobId + "~" + std::to_string(runInstant)};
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
    // The runs the dead agent left unfinished; read before the next start records them as ended.
    DispatchedRuns runs(dir_ + "/" + kDispatchedRunsFile);
    std::vector<std::string> log;
    if (Status read = runs.Load(); !read) log.push_back(">>" + read.message());
    std::set<std::string> open;
    for (const auto& [id, run] : runs.Running()) open.insert(AgentRunMark(id, run.instant).second);
    std::vector<std::string> ended = EndAll(grace);
    log.insert(log.end(), ended.begin(), ended.end());
    // A client the killed agent started in the instant before it could keep its pid, and what such a
    // run's clients started.
    const auto [name, value] = AgentClientMark(dir_);
    for (const MarkedGroup& marked : MarkedProcessGroups(name, value, kRunMarkName)) {
        if (!open.count(marked.tag)) continue;
        const bool gone = EndProcessGroup(marked.group, grace);
        log.push_back(">>client pid " + std::to_string(marked.group) + " of a run with no record" +
                      (gone ? ", ended" : ", not ended by SIGKILL"));
    }
    return log;
}
