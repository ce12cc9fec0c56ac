// The agent's scheduler: loads the job lists, keeps today's list, queues the runs that fell due
// since the last tick, dispatches queued jobs into free slots, prepares them, hands them to the
// slots' runner and ends them from their finished records with the next run and the history. It
// holds no window: the board and the three timers of the agent's form call Tick, TakeFinished and
// read the state.
// Threading: main thread only; the slots' runner pushes its records into the FinishedQueue.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agent/scheduler/agentlists.h"
#include "agent/scheduler/dispatched.h"
#include "agent/scheduler/handoff.h"
#include "agent/scheduler/slots.h"
#include "platform/files/files.h"

struct ScriptJobKind;

using AgentClock = std::function<DateTime()>;

struct SchedulerSettings {
    std::string dir;                 // the install directory
    std::string kind = "BRISABASE";  // the repository kind
    std::string passwordAlphabet;
    RepoRunFn repo;
    // The history's reads and writes, which a stop lets end (its rows are wanted); empty: `repo`.
    RepoRunFn historyRepo;
    AgentLogFn log;
    AgentClock clock;
    SlotRunner* runner = nullptr;
    FinishedQueue* finished = nullptr;
    // Milliseconds of a clock no one sets; empty: the system's steady clock.
    std::function<long long()> monotonicMs;
    // Runs blocking work (a transfer) and returns when it is done; empty: runs it here.
    std::function<void(const std::function<void()>&)> await;
    int ftpPort = 21;
    std::string kvosql;  // the engine program; empty: the install directory's bin/kvosql
    // Set when the agent is to stop: a preparation's own client run, transfer or read ends.
    const std::atomic<bool>* stop = nullptr;
    // Asks a data-source job's server its version at dispatch (ReadJobServerVersion), which then
    // builds the job's statements; empty: the version dsn9.dat holds. Called on the scheduler's
    // thread: the agent's runs the read off its window's thread and the stop ends or leaves it.
    std::function<ServerVersionRead(const CurrentJob&)> readVersion;
};

class AgentScheduler {
  public:
    explicit AgentScheduler(SchedulerSettings settings);

    // The scheduler tick: (re)loads when due, queues what fell due, dispatches. True: the agent goes
    // on (without a data-source list too: the jobs that need none run, the board says why the others
    // do not).
    bool Tick();
    // The finished-jobs tick: ends every job whose record has come back.
    void TakeFinished();
    // At the stop, once the workers were released: the records that came back, then "Error"
    // "agent_stopped.." for every run still without one, so each run of a job that keeps history
    // has its row.
    void EndRunsAtStop();

    const std::vector<TodayEntry>& Today() const { return today_; }
    const std::deque<std::string>& Queue() const { return queue_; }
    const std::deque<int>& FreeSlots() const { return freeSlots_; }
    size_t RunningCount() const { return running_.size(); }
    const CurrentJob& Current() const { return current_; }
    const AgentLists& Lists() const { return lists_; }
    // The dispatch record's writes so far.
    long long RecordWrites() const { return dispatched_.Writes(); }

    // The ending of a job: entry times, next run and status; slot given back, then the history.
    void EndJob(const std::string& time, const std::string& jobId, const std::string& result,
                const std::string& message, int slot);

    // What keeps the board from showing the jobs as they stand: a read of the job lists or of
    // dsn9.dat that failed, a run that waits since its dispatch record cannot be saved. Empty when
    // nothing does.
    std::string BoardNote() const;

  private:
    // Reads the job tables into the lists; a failure keeps the lists read before and says so on the
    // board.
    bool LoadJobLists();
    // Reads dsn9.dat again when it is another file than the one read last (at the start: at once). A
    // read that fails keeps the list read before (none at the start) and is tried again; the board
    // says so.
    bool RefreshDataSources(bool first);
    // The version the current job's server gives now becomes the job's; a change is said and stored
    // in the data source's row, as the workbench's connect does.
    void TakeServerVersion();
    // The job of a queued run when it may run: active in the last good read and due today.
    const AgentJob* DispatchableJob(const std::string& jobId);
    // A queued run whose job is no longer active or due today: out of the queue and the record.
    void DropRun(const std::string& jobId);
    // Queues the entry's last run in (after, upTo] of the day of `now`, unless it was dispatched;
    // whether it queued one. `queued`: the ids in the queue, kept with it.
    bool QueueRun(const TodayEntry& entry, const DateTime& now, int after, int upTo, KeySet& queued);
    // At a day change: the last run the ended day still owed after minute `after` of `day`, from
    // that day's list, before any of the new day's. A job it queues that the new day does not list
    // keeps its entry until its run (KeepDayBeforeEntries).
    void QueueDayBefore(const std::vector<TodayEntry>& entries, const DateTime& day, int after);
    // After a rebuild of today's list: the entries of the day before whose runs still wait, for a
    // job still active, go back on the list so that they dispatch, show and end as any other.
    void KeepDayBeforeEntries();
    // At start: the runs a dead agent left without an end get their history row, "Error".
    void RecordRunsLeftOpen();
    void ShowRunsEndedToday(const DateTime& now);
    // At start: a run a stopped or dead agent left waiting for a slot runs when it fell due today
    // and its job is on today's list; else it gets its history row, "Error".
    void ResumeWaitingRuns(const DateTime& now);
    // A chosen run's dispatch written into the held record; none when its job may run no more.
    std::optional<DispatchedRun> RecordDispatch(const std::string& jobId);
    // Once the record holds it: the run goes to a slot.
    void Dispatch(const std::string& jobId, const DispatchedRun& record);
    void DispatchGuarded(const std::string& jobId, const DispatchedRun& record);
    // The preparation frame: true when the job goes to a worker.
    bool Prepare(JobHandOff& handOff);
    void Complete(const std::string& status, const std::string& message);
    // Ends the current job "Error" at preparation with the masked message; false.
    bool Fail(const std::string& message);
    // Saves the current job's script as its id + `suffix`; on failure the job ends.
    bool SaveScript(const std::string& suffix, const std::vector<std::string>& lines);
    bool PrepareScriptJob(const ScriptJobKind& kind, JobHandOff& handOff);
    bool PrepareDumpLoad(JobHandOff& handOff);
    // Every existing file the current job feeds to its client or program (JobInputFiles) passes
    // CheckClientInput; else the job ends "Error" "unsafe_script.." and the file, and false.
    bool InputsTrusted();
    // Blocking work off the main thread while the window stays alive (SchedulerSettings::await).
    void Await(const std::function<void()>& work);
    // The history row of a run of the job that ends now; its date the day the run started
    // ("MM/DD/YYYY"), under which its row is filed, its report the lines of its output.
    PendingHistory RunHistory(const std::string& jobId, const TodayEntry* entry, const std::string& end,
                              const std::string& result, const std::string& message);
    // Writes the oldest pending rows (a bounded part) with their reports' rows in one write, and drops
    // them once the repository stored them. Counts read before decide what a write that got no
    // answer stored. False when nothing was written: none pending, or the repository failed, and then
    // the rows stay pending and no further row is tried before the next tick.
    bool WritePendingHistory();
    long long MonotonicMs() const;
    TodayEntry* Entry(const std::string& jobId);
    bool Running(const std::string& jobId) const;
    std::string TimeText() const;

    SchedulerSettings s_;
    AgentLists lists_;
    bool started_ = false;
    bool listsLoaded_ = false;  // the job lists were read once
    bool listsWanted_ = false;  // a change, a new day or a failed read wants them read
    FileStamp dsnStamp_;        // the dsn9.dat read last
    std::string loadNote_, dsnNote_, dispatchNote_;
    long long day_ = 0;
    int lastMinute_ = -1;
    long long markAt_ = 0;                         // the instant of the last tick
    // Per job the monotonic time of its last dispatch: the due time run last comes round again only
    // a period after it.
    std::map<std::string, long long> dispatchedAtMs_;
    // Data source (server, name, group) -> the version stored for it from a server's answer, until
    // dsn9.dat holds it too: a change is said and stored once.
    std::map<std::string, std::string> versionsStored_;
    std::map<std::string, long long> pendingRun_;  // queued job id: the instant of its run
    DispatchedRuns dispatched_;
    std::vector<TodayEntry> today_;
    // Made once per read of the lists and per rebuild of today's list: a queued run's checks look
    // its job and its entry up, never search for them.
    KeyIndex<const AgentJob*> jobsById_;
    KeyIndex<size_t> todayAt_;
    // Entries of the day before whose run waits in the queue and that today does not list.
    std::vector<TodayEntry> dayBeforeWaiting_;
    std::deque<std::string> queue_;
    std::deque<int> freeSlots_{1, 2, 3};
    std::vector<std::pair<std::string, std::string>> running_;  // job id, save-history flag
    CurrentJob current_;
    bool takingFinished_ = false;
    bool historyFailed_ = false;  // a history write failed during this tick
};

// Deletes a job's work files in `dir`: its id followed by one of the agent's work suffixes, every
// staged dump file of its run included.
void DeleteJobWorkFiles(const std::string& dir, const std::string& jobId);
// Deletes the agent's own files of `dir` (caches, its repository work file and answers, job work
// files); the user's files, also those with an 8 in the name, stay.
void SweepAgentFiles(const std::string& dir);
