#include "agent/scheduler/agentlists.h"

#include <map>

#include "common/jobs/reposql.h"
#include "common/kvo/kvorunner.h"
#include "common/kvo/kvovalues.h"
#include "common/sqltext/sqlscan.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

std::string Join(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "~" : "") + fields[i];
    return out;
}

const std::string& FieldOf(const std::vector<std::string>& fields, size_t i) {
    static const std::string empty;
    return i < fields.size() ? fields[i] : empty;
}

}  // namespace

std::vector<std::vector<std::string>> AnswerRows(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : DataLines(lines)) rows.push_back(SplitAgentFields(line));
    return rows;
}

Status QueryRepoRows(const RepoRunFn& run, const std::string& sql,
                     std::vector<std::vector<std::string>>& rows) {
    const RepoAnswer answer = run({sql}, true);
    if (!answer.status.ok()) return answer.status;
    rows = AnswerRows(answer.lines);
    return Status::Ok();
}

namespace {

// Whether a line of the engine's answer to a change is a warning, which then goes to `warn`.
bool Warned(const std::string& line, const AgentLogFn& warn) {
    if (!IsKvoWarningLine(line)) return false;
    if (warn) warn(line);
    return true;
}

}  // namespace

Status RunRepoChange(const RepoRunFn& run, const std::string& kind, const std::vector<std::string>& batch,
                     const AgentLogFn& warn) {
    std::vector<std::vector<std::string>> parts(1);
    // A "/" line of a value's text lies in its literal and ends nothing.
    for (const ScannedLine& line : ScanScript(batch, SqlDialect::Oracle)) {
        if (kind == "ORACLE" && IsSlashLine(line)) {
            parts.emplace_back();
            continue;
        }
        parts.back().push_back(line.text);
    }
    for (const std::vector<std::string>& part : parts) {
        if (part.empty()) continue;
        const RepoAnswer answer = run(part, false);
        if (!answer.status.ok()) return answer.status;
        // The engine answers a refused statement with its own line instead of a count.
        if (FileRepo(kind))
            for (const std::string& line : answer.lines)
                if (!Trim(line).empty() && !IsKvoCountLine(line) && !Warned(line, warn))
                    return Status::Error(line);
    }
    return Status::Ok();
}

Status RunRepoChanges(const RepoRunFn& run, const std::string& kind,
                      const std::vector<std::vector<std::string>>& batches, const AgentLogFn& warn) {
    if (!FileRepo(kind)) {
        Status first = Status::Ok();
        for (const std::vector<std::string>& batch : batches)
            if (Status s = RunRepoChange(run, kind, batch, warn); !s && first) first = s;
        return first;
    }
    std::vector<std::string> script;
    for (const std::vector<std::string>& batch : batches) {
        if (!script.empty()) script.emplace_back("go");
        script.insert(script.end(), batch.begin(), batch.end());
    }
    if (script.empty()) return Status::Ok();
    const RepoAnswer answer = run(script, false);
    if (!answer.status.ok()) return answer.status;
    // The answer of inserts is a count line a batch ("Rows Affected: n"); any other line is the
    // engine's refusal of a statement.
    size_t counts = 0;
    for (const std::string& line : answer.lines) {
        if (Trim(line).empty() || Warned(line, warn)) continue;
        if (line.rfind("Rows Affected: ", 0) != 0 || CountOfLine(line) < 0) return Status::Error(line);
        ++counts;
    }
    // Each batch answers with its count: fewer is an answer cut short.
    if (counts != batches.size())
        return Status::Error("The repository answered " + std::to_string(counts) + " of " +
                             std::to_string(batches.size()) + " batches");
    return Status::Ok();
}

const std::string& AgentDataSource::Field(size_t i) const { return FieldOf(fields, i); }

KeyIndex<const AgentJob*> JobsById(const std::vector<AgentJob>& jobs) {
    KeyIndex<const AgentJob*> index;
    index.reserve(jobs.size());
    // emplace keeps the first: a second row of one id is not the job that runs.
    for (const AgentJob& job : jobs) index.emplace(job.jobId, &job);
    return index;
}

const AgentHost* AgentLists::FindHost(const std::string& name) const {
    for (const AgentHost& host : hosts)
        if (host.name == name) return &host;
    return nullptr;
}

const AgentDataSource* AgentLists::FindDataSource(const std::string& name) const {
    for (const AgentDataSource& source : dataSources)
        if (source.Field(1) == name) return &source;
    return nullptr;
}

std::string ActiveJobsSql(const std::string& kind) {
    const std::string quote(1, RepoQuote(kind));
    return "select jobid,server_type,dsn_name,proctype,jobname,savehist,param1,param2,outfmt from qj_procs "
           "where status=" +
           quote + "A" + quote;
}

Status LoadJobTables(const RepoRunFn& run, const std::string& kind, const std::string& dir,
                     AgentLists& lists, const AgentLogFn& log) {
    AgentLists loaded;
    std::vector<std::vector<std::string>> rows;
    log(">>> GetRec adding hosts");
    if (Status s = QueryRepoRows(run, "select * from qj_hosts", rows); !s) return s;
    std::vector<std::string> cache;
    for (const auto& r : rows) {
        loaded.hosts.push_back({FieldOf(r, 0), FieldOf(r, 1), FieldOf(r, 2), FieldOf(r, 3)});
        cache.push_back(FieldOf(r, 0) + "~" + FieldOf(r, 1) + "~" + FieldOf(r, 2));
    }
    WriteTextLines(dir + "/hosts8.log", cache, 0600);
    log(">>> GetRec adding procs");
    if (Status s = QueryRepoRows(run, ActiveJobsSql(kind), rows); !s) return s;
    cache.clear();
    for (const auto& r : rows) {
        AgentJob job{FieldOf(r, 0), FieldOf(r, 1), FieldOf(r, 2), FieldOf(r, 3), FieldOf(r, 4),
                     FieldOf(r, 5), FieldOf(r, 6), FieldOf(r, 7), FieldOf(r, 8)};
        // The job window stores the second parameter after "->".
        if (job.param2.rfind("->", 0) == 0) job.param2 = job.param2.substr(2);
        loaded.jobs.push_back(job);
        cache.push_back(Join(r));
    }
    WriteTextLines(dir + "/active8.log", cache, 0600);
    log(">>>GetRec adding sched");
    if (Status s = QueryRepoRows(run, "select * from qj_schs", rows); !s) return s;
    cache.clear();
    std::map<std::string, int> rowsOfJob;
    for (const auto& r : rows) {
        cache.push_back(Join(r));
        std::string problem;
        if (std::optional<AgentSchedule> schedule = ReadAgentSchedule(Join(r), &problem)) {
            loaded.schedules.push_back(*schedule);
            ++rowsOfJob[schedule->jobId];
        } else {
            log(">>bad schedule row " + Join(r) + ": " + problem + "; the job does not run");
            loaded.notes.push_back("Job " + FieldOf(r, 0) + " does not run by its schedule row: " + problem);
        }
    }
    // One schedule a job: the row read first runs.
    for (const auto& [job, count] : rowsOfJob)
        if (count > 1)
            loaded.notes.push_back("Job " + job + " has " + std::to_string(count) +
                                   " schedule rows: only the one read first runs");
    WriteTextLines(dir + "/sch8.log", cache, 0600);
    log("GetRec adding notis");
    if (Status s = QueryRepoRows(run, "select * from qj_notis", rows); !s) return s;
    cache.clear();
    for (auto r : rows) {
        if (r.size() > 6) r[6] = "fa" + r[6];
        loaded.notifications.push_back(r);
        cache.push_back(Join(r));
    }
    WriteTextLines(dir + "/noti8.log", cache, 0600);
    loaded.dataSources = std::move(lists.dataSources);
    lists = std::move(loaded);
    return Status::Ok();
}

Status LoadDataSources(const std::string& dir, std::vector<AgentDataSource>& sources) {
    std::vector<std::string> lines;
    if (!FileExists(dir + "/dsn9.dat")) return Status::Error("DataSource List missing...");
    if (Status s = ReadTextLines(dir + "/dsn9.dat", lines); !s) return s;
    std::vector<AgentDataSource> read;
    std::vector<std::string> cache;
    for (const std::string& line : lines) {
        // The workbench writes rows only (no header): a count line of the engine is told by its
        // whole form, and a value is never read for words (a server named "RowsProd" or "server").
        if (IsKvoCountLine(line) || Trim(line).empty()) continue;
        AgentDataSource source{SplitAgentFields(line)};
        std::vector<std::string> shown = source.fields;
        if (shown.size() > 3) shown[3] = "****";
        cache.push_back(Join(shown));
        read.push_back(std::move(source));
    }
    WriteTextLines(dir + "/dsns8.log", cache, 0600);
    sources = std::move(read);
    return Status::Ok();
}

std::string TodayEntry::FrequencyText() const {
    return schedule.frequency == kSingleRun ? "Once" : std::to_string(schedule.frequency);
}

std::vector<TodayEntry> BuildTodaysList(const AgentLists& lists, const DateTime& now,
                                        const std::vector<TodayEntry>& previous, bool sameDay) {
    // Each id looked up once per row: the rebuild runs on every change the job window saves, and the
    // tick, the dispatch and the board wait for it.
    const KeyIndex<const AgentJob*> jobs = JobsById(lists.jobs);
    KeyIndex<const TodayEntry*> before;
    for (const TodayEntry& e : previous) before.emplace(e.job.jobId, &e);
    KeySet listed;
    std::vector<TodayEntry> today;
    for (const AgentSchedule& schedule : lists.schedules) {
        const auto found = jobs.find(schedule.jobId);
        if (found == jobs.end() || listed.count(schedule.jobId) || !ListedOnDay(schedule, now)) continue;
        const AgentJob* job = found->second;
        TodayEntry entry;
        entry.job = *job;
        entry.schedule = schedule;
        entry.start = schedule.startText;
        entry.end = schedule.endText;
        entry.nextRun = NextRunText(
            ComputeNextRun(schedule.start, schedule.end, schedule.frequency, MinuteOfDay(now) - 1),
            schedule.startText);
        const auto old = before.find(job->jobId);
        if (old != before.end() && (sameDay || old->second->status == "Running")) {
            const TodayEntry& o = *old->second;
            entry.start = o.start;
            entry.end = o.end;
            entry.status = o.status;
            if (o.status != "waiting") entry.nextRun = o.nextRun;
        }
        listed.insert(schedule.jobId);
        today.push_back(std::move(entry));
    }
    for (const TodayEntry& old : previous) {
        if (old.status != "Running" || listed.count(old.job.jobId)) continue;
        today.push_back(old);
        today.back().boardOnly = true;
    }
    return today;
}
