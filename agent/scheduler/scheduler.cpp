#include "agent/scheduler/scheduler.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <unordered_set>

#include "agent/scheduler/dumpload.h"
#include "agent/scheduler/ftpjob.h"
#include "agent/scheduler/history.h"
#include "agent/scheduler/jobscripts.h"
#include "agent/scheduler/logscan.h"
#include "agent/scheduler/prepclient.h"
#include "common/client/clientoutput.h"
#include "common/install/installfiles.h"
#include "common/jobs/jobtypes.h"
#include "common/jobs/outputnames.h"
#include "common/jobs/reportlines.h"
#include "common/jobs/reposql.h"
#include "common/session/password.h"
#include "common/session/servertype.h"
#include "common/session/storedversion.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

// The pending history rows one write takes: a backlog goes in parts, none holding the tick long.
constexpr size_t kHistoryRowsAWrite = 100;

const std::vector<std::string>& WorkSuffixes() {
    // Only names with an 8: a user's "5.sql" beside the job with id 5 stays.
    static const std::vector<std::string> suffixes = [] {
        const std::string kill = kKillScriptEnding;
        std::vector<std::string> s = {".sql8", ".out8", ".bcp8", ".sql8.out", ".log8",
                                      ".err8", kill,    kill + ".out", ".dir8", ".dir8.out"};
        // A dump or load job's steps, each its script and its answer.
        for (char step = '0'; step <= '9'; ++step) {
            s.push_back(std::string(".sql8") + step);
            s.push_back(std::string(".sql8") + step + ".out");
        }
        return s;
    }();
    return suffixes;
}

// The suffix after a job's id: one of the list, or a staged dump file, kDumpWorkSuffix followed by
// its number in the parameter file, however many the file names.
bool IsWorkSuffix(const std::string& suffix) {
    if (std::find(WorkSuffixes().begin(), WorkSuffixes().end(), suffix) != WorkSuffixes().end())
        return true;
    const std::string dump = kDumpWorkSuffix;
    return suffix.compare(0, dump.size(), dump) == 0 &&
           suffix.find_first_not_of("0123456789", dump.size()) == std::string::npos;
}

// The job id a work file of the agent's belongs to; empty for any other name. A temporary a write
// or download of that file makes beside it (".11.log8.velmora-4711-AbC123") belongs to the job too:
// a kill of the agent leaves it behind.
std::string WorkFileJob(const std::string& name) {
    if (BesideWorkPid(name)) return WorkFileJob(name.substr(1, name.rfind(kBesideWorkMark) - 1));
    const size_t dot = name.find('.');
    if (dot == 0 || dot == std::string::npos) return {};
    const std::string id = name.substr(0, dot);
    if (id.find_first_not_of("0123456789") != std::string::npos) return {};
    return IsWorkSuffix(name.substr(dot)) ? id : std::string();
}

// Deletes the job work files of `dir`, of every job or of `jobId` alone.
void DeleteWorkFiles(const std::string& dir, const std::string& jobId) {
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(dir, ec)) {
        if (!item.is_regular_file(ec)) continue;
        const std::string id = WorkFileJob(item.path().filename().string());
        if (!id.empty() && (jobId.empty() || id == jobId)) DeleteFileIfExists(item.path().string());
    }
}

// Ends a run's guard scope whatever happens inside it.
template <class F>
struct AtExit {
    F f;
    ~AtExit() { f(); }
};
template <class F>
AtExit(F) -> AtExit<F>;

std::string DateText(const DateTime& now) {
    DateTime day = now;
    day.hour = day.minute = day.second = day.millisecond = 0;
    return FormatDateTime("mm/dd/yyyy", day);
}

}  // namespace

AgentScheduler::AgentScheduler(SchedulerSettings settings)
    : s_(std::move(settings)), dispatched_(s_.dir + "/" + kDispatchedRunsFile) {}

std::string AgentScheduler::TimeText() const { return TimeToStr(s_.clock()); }

long long AgentScheduler::MonotonicMs() const {
    if (s_.monotonicMs) return s_.monotonicMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool AgentScheduler::LoadJobLists() {
    s_.log("GetRec " + s_.kind + (listsLoaded_ ? "1" : "0") + "->0,0,0,0,0");
    if (Status loaded = LoadJobTables(s_.repo, s_.kind, s_.dir, lists_, s_.log); !loaded) {
        const std::string why = MaskSecrets(loaded.message());
        s_.log(">>GetRec failed: " + why);
        loadNote_ = "The job lists could not be read at " + TimeText() + ": " + why +
                    (listsLoaded_ ? "; the jobs run as read before" : "; no job runs until they are read") +
                    ", and they are read again at each tick";
        return false;
    }
    loadNote_.clear();
    jobsById_ = JobsById(lists_.jobs);
    s_.log("GetRec end" + DateTimeToStr(s_.clock()));
    return true;
}

bool AgentScheduler::RefreshDataSources(bool first) {
    const FileStamp stamp = StampOfFile(s_.dir + "/dsn9.dat");
    // A file gone keeps the list read last.
    if (!first && (!stamp.exists || stamp == dsnStamp_)) return true;
    std::vector<AgentDataSource> sources;
    if (Status read = LoadDataSources(s_.dir, sources); !read) {
        // Read again at each tick until it reads; the jobs that need no data source run meanwhile.
        const std::string note =
            "The data-source list dsn9.dat could not be read: " + read.message() +
            (first ? "; jobs on a data source end DataSource_not_found until the workbench writes it"
                   : "; the jobs use the list read before");
        if (note != dsnNote_) s_.log(">>" + note);
        dsnNote_ = note;
        if (first) dsnStamp_ = {};
        return true;
    }
    if (!first) s_.log(">>>the data-source list dsn9.dat changed: read again");
    lists_.dataSources = std::move(sources);
    dsnStamp_ = stamp;
    dsnNote_.clear();
    return true;
}

const AgentJob* AgentScheduler::DispatchableJob(const std::string& jobId) {
    const auto found = jobsById_.find(jobId);
    const AgentJob* job = found == jobsById_.end() ? nullptr : found->second;
    const TodayEntry* entry = Entry(jobId);
    return job && entry && !entry->boardOnly ? job : nullptr;
}

void AgentScheduler::DropRun(const std::string& jobId) {
    s_.log(">>job " + jobId + " is no longer active or due today: its waiting run is dropped");
    pendingRun_.erase(jobId);
    if (Status kept = dispatched_.NotWaiting(jobId); !kept) s_.log(">>" + kept.message());
}

std::string AgentScheduler::BoardNote() const {
    std::vector<std::string> parts = {loadNote_, dsnNote_, dispatchNote_};
    parts.insert(parts.end(), lists_.notes.begin(), lists_.notes.end());
    // A due run without a slot is said to wait, and why; one kept back by its dispatch record has
    // its own note.
    for (const std::string& id : queue_) {
        const bool running = Running(id);
        if (!running && !freeSlots_.empty()) continue;
        const auto due = pendingRun_.find(id);
        const std::string since =
            due == pendingRun_.end() ? std::string() : " since " + FormatDateTime("hh:nn", LocalWallTime(due->second));
        parts.push_back("Job " + id + " is due" + since + " and waits: " +
                        (running ? "its run before has not ended" : "every slot runs a job"));
    }
    std::string note;
    for (const std::string& part : parts)
        if (!part.empty()) note += (note.empty() ? "" : "\n") + part;
    return note;
}

bool AgentScheduler::Tick() {
    const DateTime now = s_.clock();
    const long long day = DayNumber(now);
    const int minute = MinuteOfDay(now);
    const long long nowAt = LocalInstant(now);
    historyFailed_ = false;
    bool newDay = false;
    // The list of a day that ended since the last tick, which still owes its runs after that tick.
    std::vector<TodayEntry> dayBefore;
    const int dayBeforeFrom = lastMinute_;
    const DateTime dayBeforeDate = LocalWallTime(markAt_);
    if (!started_) {
        RefreshDataSources(true);
        // Rows a run left unstored before the agent ended stay first, in order.
        if (Status read = dispatched_.Load(); !read) s_.log(">>" + read.message());
        RecordRunsLeftOpen();
        started_ = true;
        listsWanted_ = true;
        day_ = day;
        lastMinute_ = minute - 1;
    } else if (nowAt < markAt_) {
        // The clock went back (set back, or the autumn change): nothing is caught up, and from the
        // minute it shows now the due times run again, but none that ran within its period (QueueRun).
        newDay = day != day_;
        lastMinute_ = minute - 1;
    } else if (day != day_) {
        newDay = true;
        if (listsLoaded_) {
            dayBefore = today_;
            // A run that waited for a slot at midnight waits on, whether or not the new day lists its
            // job.
            const KeySet queued(queue_.begin(), queue_.end());
            for (const TodayEntry& e : today_)
                if (!e.boardOnly && queued.count(e.job.jobId)) dayBeforeWaiting_.push_back(e);
        }
        lastMinute_ = -1;
    }
    markAt_ = nowAt;
    if (newDay) {
        day_ = day;
        listsWanted_ = true;
    }
    // The signal is taken before the read, so a change written meanwhile signals again; a read that
    // fails keeps it wanted until one succeeds.
    if (FileExists(s_.dir + "/amd9.txt")) {
        DeleteFileIfExists(s_.dir + "/amd9.txt");
        listsWanted_ = true;
    }
    bool firstLists = false;
    bool rebuild = newDay;
    if (listsWanted_ && LoadJobLists()) {
        listsWanted_ = false;
        firstLists = !listsLoaded_;
        listsLoaded_ = true;
        rebuild = true;
    }
    if (rebuild) {
        // The runs resumed, recorded or dropped go to the record in one write, not one each.
        dispatched_.Hold();
        today_ = BuildTodaysList(lists_, now, today_, !newDay);
        todayAt_.clear();
        for (size_t i = 0; i < today_.size(); ++i) todayAt_.emplace(today_[i].job.jobId, i);
        if (firstLists) {
            ShowRunsEndedToday(now);
            ResumeWaitingRuns(now);
        }
        KeepDayBeforeEntries();
        // Queued runs of jobs that are still active and due today wait on.
        std::erase_if(queue_, [this](const std::string& id) {
            if (DispatchableJob(id)) return false;
            DropRun(id);
            return true;
        });
        if (Status kept = dispatched_.Release(); !kept) s_.log(">>" + kept.message());
    }
    // A change of the dispatch record a full disk refused is saved once there is room.
    if (dispatched_.Unsaved()) {
        if (Status saved = dispatched_.SaveIfUnsaved(); saved) dispatchNote_.clear();
    }
    // The runs that fall due and the runs dispatched this tick go to the record in one write, whole
    // and synced before any of them starts.
    dispatched_.Hold();
    // A late tick across midnight (a repository wait, a sleep, a clock step): the ended day's last
    // due run first, then the new day's.
    if (!dayBefore.empty()) QueueDayBefore(dayBefore, dayBeforeDate, dayBeforeFrom);
    // Until the lists were read once, the due times wait: the first read catches them up.
    if (listsLoaded_ && minute != lastMinute_) {
        KeySet queued(queue_.begin(), queue_.end());
        for (const TodayEntry& e : today_) QueueRun(e, now, lastMinute_, minute, queued);
        lastMinute_ = minute;
    }
    std::vector<std::pair<std::string, DispatchedRun>> starting;
    // A stop that came during this tick's repository reads starts nothing more.
    const bool stopping = s_.stop && s_.stop->load();
    if (!stopping) {
        std::vector<std::string> chosen;
        for (const std::string& id : queue_)
            if (chosen.size() < freeSlots_.size() && !Running(id)) chosen.push_back(id);
        for (const std::string& id : chosen) {
            queue_.erase(std::find(queue_.begin(), queue_.end(), id));
            if (std::optional<DispatchedRun> record = RecordDispatch(id)) starting.emplace_back(id, *record);
        }
    }
    if (Status kept = dispatched_.Release(); !kept) {
        // A record that cannot be saved (a full disk) keeps the chosen runs waiting, first in the
        // queue: a run without one would run again after a restart and lose its row.
        std::string note;
        for (const auto& [id, record] : starting) note += (note.empty() ? "" : "\n") + ("Job " + id + " waits: ") + kept.message();
        if (note.empty()) note = kept.message();
        if (note != dispatchNote_) s_.log(">>" + note);
        dispatchNote_ = note;
        for (auto it = starting.rbegin(); it != starting.rend(); ++it) queue_.push_front(it->first);
        starting.clear();
    } else if (!starting.empty() || !dispatched_.Unsaved()) {
        dispatchNote_.clear();
    }
    if (stopping) return true;
    for (const auto& [id, record] : starting) DispatchGuarded(id, record);
    // A due run that got no slot is no run to come: the board says it is queued (BoardNote: why).
    // One pass over today's list, not a search of it for each queued run.
    const std::unordered_set<std::string> queued(queue_.begin(), queue_.end());
    for (TodayEntry& e : today_)
        if (queued.count(e.job.jobId) && e.status != "Running") e.status = "Queued";
    // The rows the repository did not store yet go after the dispatches, a bounded part a tick: a
    // backlog delays no due job.
    WritePendingHistory();
    return true;
}

bool AgentScheduler::QueueRun(const TodayEntry& entry, const DateTime& now, int after, int upTo,
                              KeySet& queued) {
    // An entry kept only for the board (its job deleted, set inactive or moved off today while it
    // runs) has no due time.
    if (entry.boardOnly) return false;
    const std::optional<int> run = LastRunOnDay(entry.schedule, now, after, upTo);
    if (!run) return false;
    DateTime at = now;
    at.hour = *run / 60;
    at.minute = *run % 60;
    at.second = at.millisecond = 0;
    // The due time run last is not run again (a restart in its minute, the clock set back a few
    // seconds across it, a day's single run when the clock shows its hour twice) unless a whole
    // period of the job went by since its dispatch, as the monotonic clock counts it: a clock set back
    // further brings a periodic job's turn round again. An earlier due time runs: a clock set back
    // must not silence the job until it passes its last run.
    const long long runAt = LocalInstant(at);
    const std::string& id = entry.job.jobId;
    if (const std::optional<long long> last = dispatched_.Last(id); last && runAt == *last) {
        const auto dispatched = dispatchedAtMs_.find(id);
        const long long period =
            RunsSeveralTimesADay(entry.schedule) ? entry.schedule.frequency * 60000LL : 86400000LL;
        if (dispatched == dispatchedAtMs_.end() || MonotonicMs() - dispatched->second < period) return false;
    }
    if (queued.insert(id).second) {
        queue_.push_back(id);
        pendingRun_[id] = runAt;
    } else {
        pendingRun_[id] = std::max(pendingRun_[id], runAt);
    }
    // Kept until it is dispatched, so a restart runs or records it.
    if (Status kept = dispatched_.Waiting(id, pendingRun_[id], entry.job.saveHist); !kept)
        s_.log(">>" + kept.message());
    return true;
}

void AgentScheduler::QueueDayBefore(const std::vector<TodayEntry>& entries, const DateTime& day, int after) {
    constexpr int kLastMinute = 24 * 60 - 1;
    KeySet queued(queue_.begin(), queue_.end());
    for (const TodayEntry& entry : entries) {
        if (!QueueRun(entry, day, after, kLastMinute, queued)) continue;
        if (Entry(entry.job.jobId)) continue;
        TodayEntry waiting = entry;
        waiting.status = "waiting";
        dayBeforeWaiting_.push_back(std::move(waiting));
    }
    KeepDayBeforeEntries();
}

void AgentScheduler::KeepDayBeforeEntries() {
    if (dayBeforeWaiting_.empty()) return;
    const KeySet queued(queue_.begin(), queue_.end());
    std::erase_if(dayBeforeWaiting_, [&](TodayEntry& entry) {
        const std::string& id = entry.job.jobId;
        if (!queued.count(id)) return true;
        if (Entry(id)) return false;
        // A job deleted or set inactive meanwhile runs no more: its run is dropped with the queue's.
        const auto listed = jobsById_.find(id);
        if (listed == jobsById_.end() || !listed->second) return true;
        entry.job = *listed->second;
        todayAt_.emplace(id, today_.size());
        today_.push_back(entry);
        return false;
    });
}

void AgentScheduler::ResumeWaitingRuns(const DateTime& now) {
    DateTime midnight = now;
    midnight.hour = midnight.minute = midnight.second = midnight.millisecond = 0;
    const long long today = LocalInstant(midnight);
    KeySet queued(queue_.begin(), queue_.end());
    for (const auto& [id, run] : dispatched_.WaitingRuns()) {
        if (*run.waiting >= today && DispatchableJob(id)) {
            s_.log(">>job " + id + " waited for a slot when the agent ended: it runs now");
            if (queued.insert(id).second) queue_.push_back(id);
            pendingRun_[id] = std::max(pendingRun_[id], *run.waiting);
            continue;
        }
        s_.log(">>job " + id + " waited for a slot when the agent ended: it did not run");
        std::optional<PendingHistory> history;
        // Filed under its due time, the day it did not run.
        const DateTime due = LocalWallTime(*run.waiting);
        if (run.saveHist == "Y") {
            history = PendingHistory{};
            history->run = {"",
                            id,
                            "",
                            DateText(due),
                            TimeToStr(due),
                            TimeToStr(due),
                            "Error",
                            "agent_ended_before_the_run.."};
        }
        if (Status kept = dispatched_.NotWaiting(id, history); !kept) s_.log(">>" + kept.message());
    }
}

void AgentScheduler::RecordRunsLeftOpen() {
    for (const auto& [id, run] : dispatched_.Running()) {
        s_.log(">>job " + id + " started " + run.start + " had no end: the agent ended during the run");
        std::optional<PendingHistory> history;
        const std::string end = TimeText();
        if (run.saveHist == "Y") {
            history = PendingHistory{};
            history->run = {"", id, "", run.date, run.start, end, "Error", "agent_ended_during_the_run.."};
        }
        if (Status kept = dispatched_.Ended(id, "Error", end, history); !kept)
            s_.log(">>" + kept.message());
    }
}

void AgentScheduler::ShowRunsEndedToday(const DateTime& now) {
    // A restart must not show a run that ended today as still waiting.
    const std::string today = DateText(now);
    for (TodayEntry& entry : today_) {
        const std::optional<DispatchedRun> run = dispatched_.EndedRun(entry.job.jobId);
        if (!run || run->date != today) continue;
        entry.start = run->start;
        entry.end = run->end;
        entry.status = run->result;
        const AgentSchedule& sc = entry.schedule;
        entry.nextRun =
            NextRunText(ComputeNextRun(sc.start, sc.end, sc.frequency, MinuteOfDay(now)), sc.startText);
    }
}

bool AgentScheduler::Running(const std::string& jobId) const {
    return std::any_of(running_.begin(), running_.end(), [&](const auto& r) { return r.first == jobId; });
}

TodayEntry* AgentScheduler::Entry(const std::string& jobId) {
    const auto at = todayAt_.find(jobId);
    return at == todayAt_.end() ? nullptr : &today_[at->second];
}

void AgentScheduler::DispatchGuarded(const std::string& jobId, const DispatchedRun& record) {
    try {
        Dispatch(jobId, record);
    } catch (...) {
        // Whatever failed, the job ends and gives its slot back.
        std::string text = "dispatch failed";
        try {
            throw;
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
        }
        s_.log("--Exception " + MaskSecrets(text));
        if (current_.jobId == jobId && current_.slot > 0 && Running(jobId))
            EndJob(TimeText(), jobId, "Error", MaskSecrets(text), current_.slot);
    }
}

std::optional<DispatchedRun> AgentScheduler::RecordDispatch(const std::string& jobId) {
    // Only a job as the last good read has it: a job deleted, set inactive or moved off today runs
    // no more.
    const AgentJob* active = DispatchableJob(jobId);
    if (!active) {
        DropRun(jobId);
        return std::nullopt;
    }
    // Kept before anything runs, so a restart, whenever it comes, dispatches this run no more.
    const DateTime at = s_.clock();
    DispatchedRun record;
    const auto pending = pendingRun_.find(jobId);
    record.instant = pending != pendingRun_.end() ? pending->second : LocalInstant(at);
    record.saveHist = active->saveHist;
    record.start = TimeToStr(at);
    record.date = DateText(at);
    if (Status kept = dispatched_.Started(jobId, record); !kept) {
        const std::string note = "Job " + jobId + " waits: " + kept.message();
        if (note != dispatchNote_) s_.log(">>" + note);
        dispatchNote_ = note;
        queue_.push_front(jobId);
        return std::nullopt;
    }
    return record;
}

void AgentScheduler::Dispatch(const std::string& jobId, const DispatchedRun& record) {
    // Chosen for a free slot in this tick, from the lists this tick read: both hold. Should they
    // not, the recorded run ends rather than stay open in the record.
    const AgentJob* active = DispatchableJob(jobId);
    if (!active || freeSlots_.empty()) {
        if (Status kept = dispatched_.Ended(jobId, "Error", TimeText()); !kept) s_.log(">>" + kept.message());
        return;
    }
    const AgentJob job = *active;
    // A password changed or a data source removed in the workbench reaches this run.
    RefreshDataSources(false);
    pendingRun_.erase(jobId);
    dispatchedAtMs_[jobId] = MonotonicMs();
    current_ = CurrentJob{};
    CurrentJob& c = current_;
    c.jobId = jobId;
    c.storedServerType = job.serverType;
    c.source = job.source;
    c.jobType = job.jobType;
    c.param1 = job.param1;
    c.param2 = job.param2;
    c.outFormat = job.outFormat;
    c.dumpLoadKind = DumpLoadKind(c.jobType);
    c.slot = freeSlots_.front();
    freeSlots_.pop_front();
    c.saveHist = job.saveHist;
    running_.push_back({jobId, c.saveHist});
    c.dispatchTime = record.start;
    c.runInstant = record.instant;
    if (IsHostJob(c.jobType)) {
        const AgentHost* host = lists_.FindHost(c.source);
        if (!host) {
            s_.log("Host not found.." + c.storedServerType);
            EndJob(TimeText(), jobId, "Error", "Host_not_found.." + c.storedServerType, c.slot);
            return;
        }
        // A stored form a narrow column cut is no password to log in with.
        const std::optional<std::string> password = TryHostPassword(host->password, s_.passwordAlphabet);
        if (!password) {
            EndJob(TimeText(), jobId, "Error", "invalid_password.." + host->name, c.slot);
            return;
        }
        c.server = host->name;
        c.login = host->login;
        c.password = *password;
        c.hostType = host->type;
    } else if (c.jobType != "EXTERNAL_EXE") {
        const AgentDataSource* source = lists_.FindDataSource(c.source);
        if (!source) {
            EndJob(TimeText(), jobId, "Error", "DataSource_not_found.." + c.source, c.slot);
            return;
        }
        const std::optional<std::string> password =
            TryUnscramblePassword(source->Field(3), s_.passwordAlphabet);
        if (!password) {
            EndJob(TimeText(), jobId, "Error", "invalid_password.." + c.source, c.slot);
            return;
        }
        c.server = source->Field(0);
        c.login = source->Field(2);
        c.password = *password;
        c.serverType = TypeCodeOf(source->Field(8));
        c.version = JobVersion(source->Field(9));
        c.sourceRow = source->fields;
        TakeServerVersion();
        // A stop during the read starts nothing: the run ends as the stop ends every other.
        if (s_.stop && s_.stop->load()) {
            Fail("agent_stopped..");
            return;
        }
    }
    c.param2 = Trim(c.param2);
    c.outputFile = JobOutputFileName(c);
    // The file the job names stays until its run puts a whole successor in its place; one the run
    // could not write (another user's link or file in a shared folder) runs nothing.
    Status outputName =
        JobOutputIsParam2(c.jobType)
            ? CheckJobOutputName(c.outputFile, s_.dir, JobInputFiles(c.jobType, c.param1))
            : Status::Ok();
    if (outputName && JobOutputIsParam2(c.jobType) && !c.outputFile.empty()) {
        std::string target;
        outputName = ResolveUserFile(c.outputFile[0] == '/' ? c.outputFile : s_.dir + "/" + c.outputFile, target);
    }
    c.result = "Running";
    TodayEntry* running = Entry(jobId);
    running->start = c.dispatchTime;
    running->status = "Running";
    // Nothing runs that would write over the install's own files.
    if (!outputName) {
        s_.log(">>" + outputName.message());
        Fail("invalid_output_file.." + c.outputFile);
        return;
    }
    JobHandOff handOff;
    if (!Prepare(handOff)) return;
    handOff.jobLine = JobLine(c);
    handOff.parameters = JobParameterLines(c);
    handOff.headerSwitch = c.headerSwitch;
    s_.log("================> calling Thread >" + MaskSecrets(handOff.jobLine) +
           " > Started :  " + DateTimeToStr(s_.clock()));
    s_.runner->Start(c, handOff);
}

void AgentScheduler::TakeServerVersion() {
    CurrentJob& c = current_;
    if (!s_.readVersion || (s_.stop && s_.stop->load())) return;
    const AgentDataSource source{c.sourceRow};
    const std::string stored = source.Field(9);
    const ServerVersionRead read = s_.readVersion(c);
    // Read or not, a stopped run goes no further.
    if (s_.stop && s_.stop->load()) return;
    if (!read.version) {
        if (!read.problem.empty())
            s_.log(">>" + c.source + ": the server's version was not read (" +
                   MaskSecrets(read.problem, {c.password}) + "); the registered " +
                   (Trim(stored).empty() ? std::string("none") : Trim(stored)) + " is used");
        return;
    }
    // The worker's connection and every statement of the run follow the server as it is now.
    c.version = JobVersion(*read.version);
    if (c.sourceRow.size() > 9) c.sourceRow[9] = *read.version;
    const std::optional<std::string> changed = VersionToStore(stored, *read.version);
    const std::string key = source.Field(0) + "\n" + source.Field(1) + "\n" + source.Field(8);
    if (!changed) {
        versionsStored_.erase(key);
        return;
    }
    const auto kept = versionsStored_.find(key);
    if (kept != versionsStored_.end() && !VersionToStore(kept->second, *read.version)) return;
    s_.log(">>" + VersionChangeText(source.Field(1), stored, *read.version));
    KvoRunOptions options;
    options.installDir = s_.dir;
    if (!s_.kvosql.empty()) options.program = s_.kvosql;
    options.cancelled = [stop = s_.stop] { return stop && stop->load(); };
    Status store;
    bool written = false;
    Await([&] {
        store = StoreServerVersion({source.Field(0), source.Field(1), source.Field(8)}, stored,
                                   *read.version, options, written);
    });
    if (!store.ok()) {
        s_.log(">>" + store.message());
        return;
    }
    versionsStored_[key] = *read.version;
}

void AgentScheduler::Complete(const std::string& status, const std::string& message) {
    s_.finished->Push(MakeFinishedRecord(current_, status, message, TimeText()));
}

bool AgentScheduler::Prepare(JobHandOff& handOff) {
    CurrentJob& c = current_;
    c.headerSwitch = 0;
    c.handOverMark = "F";
    c.sqlKind = "SELECT";
    const JobTypeInfo* type = FindJobType(c.jobType);
    // Job types are compared exactly, in capitals.
    if (!type || type->word != c.jobType) {
        const std::string message = "Unknown job type " + c.jobType;
        s_.log(">>" + MaskSecrets(message));
        Complete("Error", MaskSecrets(message));
        return false;
    }
    if (!c.dumpLoadKind.empty()) return PrepareDumpLoad(handOff);
    if (c.jobType == "EXTERNAL_EXE") {
        s_.log("-- external_exe");
        if (!InputsTrusted()) return false;
        c.command = ProgramCommandLine(c.param1, c.param2);
        c.dumpLoadKind = "EE";
        c.handOverMark = "E";
        return true;
    }
    if (c.jobType == "SQL_SCRIPT") {
        s_.log("sql_script");
        const std::string script = c.param1.empty() || c.param1[0] == '/' ? c.param1 : s_.dir + "/" + c.param1;
        if (!FileExists(script)) {
            const std::string message = "File_Not_Found.." + c.param1;
            s_.log(message);
            Complete("Error", message);
            return false;
        }
        if (!InputsTrusted()) return false;
        c.dumpLoadKind = "SS";
        c.handOverMark = "E";
        return true;
    }
    if (c.jobType == "FTP") {
        const CurrentJob job = c;
        FtpJobResult result;
        Await([&] { result = TransferFtpFile(job, s_.dir, s_.ftpPort, s_.stop); });
        for (const std::string& line : SplitTextLines(result.trace)) s_.log(line);
        const FinishedJobRecord record = MakeFinishedRecord(job, result.status, result.message, TimeText());
        s_.log("....-- no thread job " + FinishedRecordText(record));
        s_.finished->Push(record);
        return false;
    }
    if (c.jobType == "ERROR_LOG" || c.jobType == "ALERT_LOG") {
        const RepoAnswer answer = s_.repo({StoredReportSql(s_.kind, c.jobId)}, true);
        // Without the line reported last, the whole log would be reported again.
        if (!answer.status.ok()) return Fail("repository_read_failed.." + answer.status.message());
        const std::string last = LastReportedLine(answer.lines);
        const CurrentJob job = c;
        LogScanResult result;
        Await([&] { result = ScanRemoteLog(job, s_.dir, s_.ftpPort, last, s_.kind, s_.stop); });
        for (const std::string& line : result.trace) s_.log(MaskSecrets(line));
        const FinishedJobRecord record = MakeFinishedRecord(job, result.status, result.message, TimeText());
        s_.log("....-- no thread job " + FinishedRecordText(record));
        s_.finished->Push(record);
        return false;
    }
    if (const ScriptJobKind* kind = FindScriptJobKind(c.jobType)) return PrepareScriptJob(*kind, handOff);
    // The other types' preparations come with their own steps.
    Complete("Error", "preparation_not_built.." + c.jobType);
    return false;
}

bool AgentScheduler::InputsTrusted() {
    // The job's client or program runs with its stored login: a file fed to it that another user
    // could rewrite is not run, as a client program is not.
    const CurrentJob& c = current_;
    for (const std::string& input : JobInputFiles(c.jobType, c.param1, c.param2)) {
        const std::string path = input.empty() || input[0] == '/' ? input : s_.dir + "/" + input;
        if (!FileExists(path)) continue;
        if (Status trusted = CheckClientInput(path); !trusted) {
            s_.log(">>" + trusted.message());
            Complete("Error", "unsafe_script.." + input);
            return false;
        }
    }
    return true;
}

void AgentScheduler::Await(const std::function<void()>& work) {
    if (s_.await)
        s_.await(work);
    else
        work();
}

bool AgentScheduler::Fail(const std::string& message) {
    s_.log(">>" + MaskSecrets(message));
    Complete("Error", MaskSecrets(message));
    return false;
}

bool AgentScheduler::SaveScript(const std::string& suffix, const std::vector<std::string>& lines) {
    if (Status saved = SaveJobScript(s_.dir, current_.jobId + suffix, lines); !saved)
        return Fail("unable_to_save.." + current_.jobId + suffix + " " + saved.message());
    return true;
}

bool AgentScheduler::PrepareDumpLoad(JobHandOff& handOff) {
    CurrentJob& c = current_;
    c.handOverMark = "E";
    c.flagA = c.flagB = "";
    s_.log("found dump/load job");
    BnrStoreOptions store;
    if (!s_.kvosql.empty()) store.kvo.program = s_.kvosql;
    store.kvo.installDir = s_.dir;
    store.kvo.cancelled = [stop = s_.stop] { return stop && stop->load(); };
    // Its own work file: a history write may run while this read is awaited.
    store.scriptFile = "qja8.sql.bnr";
    std::vector<DumpLoadDefinition> found;
    Status read;
    const CurrentJob job = c;
    Await([&] {
        read = ListDefinitions(BnrTableOf(job.serverType), job.server, job.dumpLoadKind, job.serverType,
                               store, found);
    });
    if (!read) return Fail("definition_not_read.." + c.param1 + " " + read.message());
    const DumpLoadDefinition* def = nullptr;
    for (const DumpLoadDefinition& d : found)
        if (d.name == c.param1) def = &d;
    // Without its definition the worker would get an empty frame to run.
    if (!def) return Fail("definition_not_found.." + c.param1);
    DumpLoadPlan plan = PlanDumpLoad(c, *def, s_.clock(), s_.passwordAlphabet);
    for (const std::string& line : plan.log) s_.log(line);
    if (!plan.failure.empty()) return Fail(plan.failure);
    c.command = plan.command;
    c.flagA = plan.flagA;
    c.flagB = plan.flagB;
    c.dumpLoadKind = plan.kind;
    // The worker walks the plan, each step's script written when it runs.
    handOff.dumpLoad = std::move(plan.run);
    return true;
}

bool AgentScheduler::PrepareScriptJob(const ScriptJobKind& kind, JobHandOff& handOff) {
    CurrentJob& c = current_;
    if (*kind.startLog) s_.log(kind.startLog);
    c.handOverMark = "E";
    c.headerSwitch = kind.headerSwitch;
    if (const std::string problem = ParameterProblem(kind, c); !problem.empty()) return Fail(problem);
    if (c.jobType == "CONFIGURATION_MON" || c.jobType == "MAX_CONNECTIONS") {
        const bool counts = c.jobType == "MAX_CONNECTIONS";
        const RepoAnswer answer = s_.repo(
            {counts ? CountsOfDaySql(s_.kind, c.jobId, DateText(s_.clock())) : StoredReportSql(s_.kind, c.jobId)},
            true);
        // Read nothing, every line would count as new: the run would report a false change.
        if (!answer.status.ok()) return Fail("repository_read_failed.." + answer.status.message());
        if (counts) {
            handOff.extra = {DayMaximum(AnswerRows(answer.lines))};
        } else {
            // The stored report's lines are a client's output: "5 rows selected." among them. In run
            // order: a setting's latest line is its value now.
            handOff.extra = StoredReportTexts(answer.lines);
        }
    }
    if (kind.build) {
        std::vector<std::string> script = kind.build(c);
        if (NeedsDatabaseList(c)) {
            if (!SaveScript(".sql8", script)) return false;
            ClientLocations clients;
            if (Status read = ReadClientLocations(s_.dir, clients); !read) return Fail(read.message());
            const std::string output = c.jobId + (c.jobType == "DATABASE_GROWTH" ? ".out8" : ".sql8.out");
            const CurrentJob job = c;
            PrepRunResult run;
            Await([&] {
                run = RunPrepClient(job, clients, s_.dir, job.jobId + ".sql8", output,
                                    DateTimeToStr(s_.clock()), s_.stop);
            });
            for (const std::string& line : run.log) s_.log(line);
            if (!run.failure.empty()) return Fail(run.failure);
            // An error line is no database name.
            if (!run.errors.empty()) return Fail("database_list_failed.." + FirstErrorMessage(run.errors));
            // One that cannot be opened would fail the whole check: the others are watched, it is named.
            const WatchedDatabases databases = ReadDatabaseList(run.lines);
            for (const std::string& name : databases.closed)
                s_.log(">>" + c.jobType + " " + c.jobId + ": database " + name +
                       " not watched: offline, restoring, single user or closed to this login");
            script = SpaceScript(c, databases.open);
        }
        if (!SaveScript(".sql8", script)) return false;
        handOff.clientScript = script;
    }
    if (*kind.endLog) s_.log(kind.endLog);
    return true;
}

void AgentScheduler::EndJob(const std::string& time, const std::string& jobId, const std::string& result,
                            const std::string& message, int slot) {
    std::string saveHist = "N";
    bool wasRunning = false;
    for (auto it = running_.begin(); it != running_.end(); ++it)
        if (it->first == jobId) {
            saveHist = it->second;
            wasRunning = true;
            running_.erase(it);
            break;
        }
    TodayEntry* entry = Entry(jobId);
    std::optional<PendingHistory> history;
    if (wasRunning && saveHist == "Y") {
        try {
            history = RunHistory(jobId, entry, time, result, message);
        } catch (const std::exception& e) {
            s_.log(">>savehist failed: " + MaskSecrets(e.what()));
        }
    }
    // The run's row is kept pending by the write that ends the run, so no kill loses it.
    if (wasRunning)
        if (Status kept = dispatched_.Ended(jobId, result, time, history); !kept)
            s_.log(">>" + kept.message());
    if (slot >= 1 && slot <= 3 && std::find(freeSlots_.begin(), freeSlots_.end(), slot) == freeSlots_.end())
        freeSlots_.push_back(slot);
    if (entry) {
        entry->end = time;
        const AgentSchedule& sc = entry->schedule;
        entry->nextRun = NextRunText(
            ComputeNextRun(sc.start, sc.end, sc.frequency, MinuteOfDay(s_.clock())), sc.startText);
        entry->status = result;
    }
}

PendingHistory AgentScheduler::RunHistory(const std::string& jobId, const TodayEntry* entry,
                                          const std::string& end, const std::string& result,
                                          const std::string& message) {
    // A job that left today's list during its run still gets its row.
    const auto listed = jobsById_.find(jobId);
    const AgentJob* job = entry ? &entry->job : listed == jobsById_.end() ? nullptr : listed->second;
    const std::optional<DispatchedRun> run = dispatched_.Find(jobId);
    PendingHistory h;
    h.run.jobId = jobId;
    h.run.jobType = job ? job->jobType : "";
    h.run.date = run && !run->date.empty() ? run->date : DateText(s_.clock());
    h.run.start = entry ? entry->start : run ? run->start : "";
    h.run.end = end;
    h.run.result = result;
    h.run.message = message;
    // The report goes with the row: the run's work files go once it ended.
    const std::string output = s_.dir + "/" + jobId + ".out8";
    if (KeepsReportedLines(h.run.jobType) && FileExists(output)) ReadTextLines(output, h.report);
    return h;
}

bool AgentScheduler::WritePendingHistory() {
    // The repository failed a write this tick: the rows wait for the next one.
    if (historyFailed_) return false;
    const std::vector<PendingHistory>& all = dispatched_.PendingHistories();
    if (all.empty()) return false;
    std::vector<PendingHistory> rows(all.begin(), all.begin() + std::min(all.size(), kHistoryRowsAWrite));
    const auto failed = [&](const std::string& why) {
        historyFailed_ = true;
        s_.log(">>exec repoquery error:" + MaskSecrets(why) + "; the run's history is kept for later");
        return false;
    };
    // The history stops when the repository has no room left: said in the log long before.
    const auto warn = [this](const std::string& line) { s_.log(">>" + line); };
    // What the repository holds of the rows' days, one read a day and table: the rows alike, and the
    // report rows of a start and end, are counted.
    const RepoRunFn& repo = s_.historyRepo ? s_.historyRepo : s_.repo;
    std::map<std::string, std::vector<std::string>> held;
    const auto read = [&](const std::string& sql) {
        if (held.count(sql)) return true;
        const RepoAnswer answer = repo({sql}, true);
        if (!answer.status.ok()) return failed(answer.status.message());
        held[sql] = answer.lines;
        return true;
    };
    for (PendingHistory& h : rows) {
        h.run.kind = s_.kind;
        if (!read(HistoryRowsSql(h.run))) return false;
        if (DetailRowCount(h.run, h.report) > 0 && !read(DetailRowsSql(h.run))) return false;
    }
    // The rows and report rows of this write that go before a row alike: a first write counts them.
    std::map<std::string, int> going, goingDetails;
    std::vector<std::vector<std::string>> batches;
    bool counted = false;
    for (PendingHistory& h : rows) {
        const HistoryRun& run = h.run;
        const std::string day = run.jobId + "~" + run.date;
        const std::string alike = day + "~" + run.start + "~" + run.end + "~" + run.result;
        const std::string span = day + "~" + run.start + "~" + run.end;
        const int stored = StoredRowCount(run, held[HistoryRowsSql(run)]);
        const auto detailRows = held.find(DetailRowsSql(run));
        const int details = detailRows == held.end() ? 0 : StoredDetailCount(run, detailRows->second);
        if (!h.written) {
            h.written = counted = true;
            h.rowsBefore = stored + going[alike];
            h.detailsBefore = details + goingDetails[span];
        }
        // Kept by an agent that counted nothing: any row alike is taken for it.
        const bool rowIn = h.rowStored || stored > h.rowsBefore.value_or(0);
        const size_t reported = DetailRowCount(run, h.report);
        const size_t detailsIn =
            std::min<size_t>(reported, std::max(0, details - h.detailsBefore.value_or(0)));
        if (!rowIn) {
            s_.log("---savehist jobtype jobid " + run.jobType + "," + run.jobId);
            batches.push_back(RunHistoryBatch(run));
            ++going[alike];
        }
        for (std::vector<std::string>& batch : DetailHistoryBatches(run, h.report, detailsIn))
            batches.push_back(std::move(batch));
        goingDetails[span] += static_cast<int>(reported - detailsIn);
    }
    // The counts are kept before anything is written: a write whose answer is lost is told by them.
    if (counted)
        if (Status kept = dispatched_.UpdatePending(rows); !kept) return failed(kept.message());
    // One engine run for all of them on the file repository (each insert a batch of its own).
    if (Status s = RunRepoChanges(repo, s_.kind, batches, warn); !s) return failed(s.message());
    std::vector<long long> ids;
    for (const PendingHistory& h : rows) {
        s_.log("savehist end " + h.run.jobType);
        ids.push_back(h.id);
    }
    if (Status kept = dispatched_.DropPending(ids); !kept) s_.log(">>" + kept.message());
    return true;
}

void AgentScheduler::TakeFinished() {
    if (takingFinished_) return;
    takingFinished_ = true;
    AtExit done{[this] { takingFinished_ = false; }};
    const std::vector<FinishedJobRecord> records = s_.finished->TakeAll();
    // The ends of the runs taken together, in one write of the record.
    dispatched_.Hold();
    for (const FinishedJobRecord& r : records) {
        s_.log(".....finished jobs " + FinishedRecordText(r));
        try {
            EndJob(r.endTime, r.jobId, r.status, r.message, r.slot);
        } catch (const std::exception& e) {
            s_.log("--Exception " + MaskSecrets(e.what()));
        }
    }
    if (Status kept = dispatched_.Release(); !kept) s_.log(">>" + kept.message());
    for (const FinishedJobRecord& r : records) DeleteJobWorkFiles(s_.dir, r.jobId);
    // The rows of the runs that ended, in one write.
    if (!records.empty()) WritePendingHistory();
}

void AgentScheduler::EndRunsAtStop() {
    // The last chance for the rows this agent holds: tried whatever the tick's writes met.
    historyFailed_ = false;
    TakeFinished();
    std::vector<std::string> left;
    for (const auto& run : running_) left.push_back(run.first);
    for (const std::string& id : left) {
        s_.log(">>job " + id + " had not ended at the stop");
        EndJob(TimeText(), id, "Error", "agent_stopped..", 0);
        DeleteJobWorkFiles(s_.dir, id);
    }
    // Every row the repository takes now; the others wait in the record for the next start.
    while (WritePendingHistory()) {
    }
}

void DeleteJobWorkFiles(const std::string& dir, const std::string& jobId) {
    if (jobId.empty() || jobId.find_first_not_of("0123456789") != std::string::npos) return;
    DeleteWorkFiles(dir, jobId);
}

void SweepAgentFiles(const std::string& dir) {
    for (const char* name :
         {"hosts8.log", "active8.log", "sch8.log", "noti8.log", "dsns8.log", "qja8.sql", "qja8.sql.out",
          "qja8.sql.done", "qja8.sql.bnr", "qja8.sql.bnr.out", "qja8.sql.bnr.done"})
        DeleteFileIfExists(dir + "/" + name);
    DeleteWorkFiles(dir, "");
}
