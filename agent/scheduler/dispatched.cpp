#include "agent/scheduler/dispatched.h"

#include <algorithm>

#include "common/text/fields.h"
#include "platform/files/files.h"
#include "platform/text/keyindex.h"

namespace {

// Up to 18 digits after an optional "-": what std::stoll reads whole without throwing.
bool ReadableInstant(const std::string& s) {
    const std::string digits = !s.empty() && s[0] == '-' ? s.substr(1) : s;
    return !digits.empty() && digits.size() <= 18 &&
           digits.find_first_not_of("0123456789") == std::string::npos;
}

std::string Encoded(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '%')
            out += "%25";
        else if (c == '~')
            out += "%7E";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

std::string Decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const std::string code = text.substr(i, 3);
        if (code == "%25" || code == "%7E" || code == "%0D" || code == "%0A") {
            out += code == "%25" ? '%' : code == "%7E" ? '~' : code == "%0D" ? '\r' : '\n';
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

namespace {

// "N"; "P" or "R" (an older agent's); "P<rows>/<details>".
bool ReadWriteState(const std::string& state, PendingHistory& h) {
    if (state == "N") return true;
    h.written = true;
    if (state == "P" || state == "R") {
        h.rowStored = state == "R";
        return true;
    }
    const size_t slash = state.find('/');
    if (state.size() < 4 || state[0] != 'P' || slash == std::string::npos) return false;
    const std::string rows = state.substr(1, slash - 1), details = state.substr(slash + 1);
    for (const std::string* n : {&rows, &details})
        if (n->empty() || n->size() > 9 || n->find_first_not_of("0123456789") != std::string::npos)
            return false;
    h.rowsBefore = std::stoi(rows);
    h.detailsBefore = std::stoi(details);
    return true;
}

std::string WriteState(const PendingHistory& h) {
    if (!h.written) return "N";
    if (!h.rowsBefore) return h.rowStored ? "R" : "P";
    return "P" + std::to_string(*h.rowsBefore) + "/" + std::to_string(h.detailsBefore.value_or(0));
}

}  // namespace

std::vector<PendingHistory> ReadPendingHistories(const std::vector<std::string>& lines) {
    std::vector<PendingHistory> pending;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = SplitFields(line, "~", FieldTrim::None);
        if (f.size() < 9 || f[0] != "H" || f[1].empty() ||
            f[1].find_first_not_of("0123456789") != std::string::npos)
            continue;
        PendingHistory h;
        if (!ReadWriteState(f[2], h)) continue;
        h.run = {
            "",           f[1], Decoded(f[3]), Decoded(f[4]), Decoded(f[5]), Decoded(f[6]), Decoded(f[7]),
            Decoded(f[8])};
        for (size_t i = 9; i < f.size(); ++i) h.report.push_back(Decoded(f[i]));
        pending.push_back(h);
    }
    return pending;
}

std::vector<std::string> PendingHistoryLines(const std::vector<PendingHistory>& pending) {
    std::vector<std::string> lines;
    for (const PendingHistory& h : pending) {
        const HistoryRun& r = h.run;
        std::string line = "H~" + r.jobId + "~" + WriteState(h);
        for (const std::string* field : {&r.jobType, &r.date, &r.start, &r.end, &r.result, &r.message})
            line += "~" + Encoded(*field);
        for (const std::string& report : h.report) line += "~" + Encoded(report);
        lines.push_back(line);
    }
    return lines;
}

std::map<std::string, DispatchedRun> ReadDispatchedRuns(const std::vector<std::string>& lines) {
    std::map<std::string, DispatchedRun> runs;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = SplitFields(line, "~", FieldTrim::None);
        // A damaged line is left out; the others are kept.
        if (f.size() < 6 || f[0].empty() || f[0].find_first_not_of("0123456789") != std::string::npos ||
            !ReadableInstant(f[1]))
            continue;
        DispatchedRun run;
        run.instant = std::stoll(f[1]);
        run.running = f[2] == "R";
        run.saveHist = f[3];
        run.start = f[4];
        run.date = f[5];
        // Written by an agent that kept no waiting runs: none.
        if (f.size() > 6 && ReadableInstant(f[6])) run.waiting = std::stoll(f[6]);
        if (f.size() > 8 && !run.running) {
            run.result = f[7];
            run.end = f[8];
        }
        runs[f[0]] = run;
    }
    return runs;
}

std::vector<std::string> DispatchedRunLines(const std::map<std::string, DispatchedRun>& runs) {
    std::vector<std::string> lines;
    for (const auto& [id, run] : runs)
        lines.push_back(id + "~" + std::to_string(run.instant) + "~" + (run.running ? "R" : "E") + "~" +
                        run.saveHist + "~" + run.start + "~" + run.date + "~" +
                        (run.waiting ? std::to_string(*run.waiting) : std::string()) +
                        (run.result.empty() || run.running ? std::string() : "~" + run.result + "~" + run.end));
    return lines;
}

Status DispatchedRuns::Load() {
    runs_.clear();
    pending_.clear();
    if (!FileExists(path_)) return Status::Ok();
    std::vector<std::string> lines;
    if (Status read = ReadTextLines(path_, lines); !read) return read;
    runs_ = ReadDispatchedRuns(lines);
    for (PendingHistory& h : ReadPendingHistories(lines)) AddPending(std::move(h));
    return Status::Ok();
}

void DispatchedRuns::AddPending(PendingHistory history) {
    history.id = nextId_++;
    pending_.push_back(std::move(history));
}

std::optional<long long> DispatchedRuns::Last(const std::string& jobId) const {
    const auto it = runs_.find(jobId);
    if (it == runs_.end()) return std::nullopt;
    return it->second.instant;
}

std::optional<DispatchedRun> DispatchedRuns::Find(const std::string& jobId) const {
    const auto it = runs_.find(jobId);
    if (it == runs_.end()) return std::nullopt;
    return it->second;
}

std::string DispatchedRuns::DateOf(const std::string& jobId) const {
    const auto it = runs_.find(jobId);
    return it == runs_.end() ? std::string() : it->second.date;
}

Status DispatchedRuns::Started(const std::string& jobId, const DispatchedRun& run) {
    const auto before = runs_.find(jobId);
    const std::optional<DispatchedRun> was =
        before == runs_.end() ? std::nullopt : std::optional<DispatchedRun>(before->second);
    if (held_) {
        if (std::none_of(heldStarts_.begin(), heldStarts_.end(), [&](const auto& s) { return s.first == jobId; }))
            heldStarts_.emplace_back(jobId, was);
    }
    runs_[jobId] = run;
    runs_[jobId].running = true;
    Status saved = Save();
    if (saved) return saved;
    if (was)
        runs_[jobId] = *was;
    else
        runs_.erase(jobId);
    return saved;
}

Status DispatchedRuns::Ended(const std::string& jobId, const std::string& result, const std::string& end,
                             const std::optional<PendingHistory>& history) {
    const auto it = runs_.find(jobId);
    if (it == runs_.end() || !it->second.running) {
        if (!history) return Status::Ok();
        AddPending(*history);
        return Save();
    }
    if (history) AddPending(*history);
    it->second.running = false;
    // A field of its own: a "~" would shift the line.
    it->second.result = result.find('~') == std::string::npos ? result : "Error";
    it->second.end = end.find('~') == std::string::npos ? end : std::string();
    return Save();
}

std::optional<DispatchedRun> DispatchedRuns::EndedRun(const std::string& jobId) const {
    const auto it = runs_.find(jobId);
    if (it == runs_.end() || it->second.running || it->second.result.empty()) return std::nullopt;
    return it->second;
}

Status DispatchedRuns::Waiting(const std::string& jobId, long long instant, const std::string& saveHist) {
    DispatchedRun& run = runs_[jobId];
    if (run.waiting == instant) return Status::Ok();
    run.waiting = instant;
    run.saveHist = saveHist;
    return Save();
}

Status DispatchedRuns::NotWaiting(const std::string& jobId, const std::optional<PendingHistory>& history) {
    if (history) AddPending(*history);
    const auto it = runs_.find(jobId);
    if (it == runs_.end() || !it->second.waiting) return history ? Save() : Status::Ok();
    it->second.waiting.reset();
    return Save();
}

Status DispatchedRuns::UpdatePending(const std::vector<PendingHistory>& rows) {
    IdIndex<const PendingHistory*> byId;
    byId.reserve(rows.size());
    for (const PendingHistory& row : rows) byId[row.id] = &row;
    for (PendingHistory& h : pending_)
        if (const auto row = byId.find(h.id); row != byId.end()) h = *row->second;
    return Save();
}

Status DispatchedRuns::DropPending(const std::vector<long long>& ids) {
    if (ids.empty()) return Status::Ok();
    const IdSet stored(ids.begin(), ids.end());
    std::erase_if(pending_, [&](const PendingHistory& h) { return stored.count(h.id) > 0; });
    return Save();
}

Status DispatchedRuns::SaveIfUnsaved() { return unsaved_ ? Save() : Status::Ok(); }

std::vector<std::pair<std::string, DispatchedRun>> DispatchedRuns::WaitingRuns() const {
    std::vector<std::pair<std::string, DispatchedRun>> waiting;
    for (const auto& [id, run] : runs_)
        if (run.waiting) waiting.emplace_back(id, run);
    return waiting;
}

std::vector<std::pair<std::string, DispatchedRun>> DispatchedRuns::Running() const {
    std::vector<std::pair<std::string, DispatchedRun>> open;
    for (const auto& [id, run] : runs_)
        if (run.running) open.emplace_back(id, run);
    return open;
}

void DispatchedRuns::Hold() {
    held_ = true;
    changedWhileHeld_ = false;
    heldStarts_.clear();
}

Status DispatchedRuns::Release() {
    held_ = false;
    std::vector<std::pair<std::string, std::optional<DispatchedRun>>> starts;
    starts.swap(heldStarts_);
    if (!changedWhileHeld_) return Status::Ok();
    changedWhileHeld_ = false;
    Status saved = Write();
    if (saved) return saved;
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        if (it->second)
            runs_[it->first] = *it->second;
        else
            runs_.erase(it->first);
    }
    return saved;
}

Status DispatchedRuns::Save() {
    if (held_) {
        changedWhileHeld_ = true;
        return Status::Ok();
    }
    return Write();
}

Status DispatchedRuns::Write() {
    ++writes_;
    std::vector<std::string> lines = DispatchedRunLines(runs_);
    const std::vector<std::string> pending = PendingHistoryLines(pending_);
    lines.insert(lines.end(), pending.begin(), pending.end());
    Status saved = WriteTextLines(path_, lines, kSecretFileMode);
    unsaved_ = !saved;
    if (!saved) return Status::Error("The dispatch record cannot be saved: " + saved.message());
    return saved;
}
