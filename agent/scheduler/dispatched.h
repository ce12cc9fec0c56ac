// The runs the agent has dispatched, kept across its restarts: per job the instant of the last run
// it dispatched, and whether that run ended. A restarted agent (after a stop, a crash or a kill)
// dispatches no run twice, and records the runs a dead agent left without an end. The file is the
// install directory's kDispatchedRunsFile, 0600, replaced atomically at every change; one line per
// job: id, run instant, "R" (running) or "E" (ended), save-history flag, start time and date texts,
// and the instant of a run that waits for a free slot (empty when none), then, once the run ended,
// its result and end time, joined by "~". A waiting run is kept too, so a restart runs or records it;
// an ended one shows its result on the restarted agent's board.
// A run's history row (and the lines of its report) is kept in the same file from the write that
// ends the run until the repository answered it stored: one line each, "H" first, then the job id,
// its write state, job type, date, start, end, result and message, and the report's lines, each field
// with "%", "~" and line breaks written as "%25", "%7E", "%0D" and "%0A". The write state is "N"
// before any write, else "P" and the counts the repository held before its first write (rows equal to
// it, "/", report rows with its start and end): which of it a write that got no answer stored is
// told by the counts, not by a row alike, which an earlier run of the day may have left. "P" alone,
// or "R" (its row stored), were written by an agent that kept no counts. An agent that kept no such
// lines passes them over.
// A change the file cannot take (a full disk) stays in memory and is saved again at the next change
// or SaveIfUnsaved; a run's dispatch is never kept in memory alone (Started). The scheduler holds
// the changes of a tick (every run that fell due, every run it dispatches) for one write, so a tick
// with 500 due jobs writes the record once, not 500 times.
// Threading: main thread (the scheduler's).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agent/scheduler/history.h"
#include "platform/text/status.h"

struct DispatchedRun {
    long long instant = 0;  // seconds since 1970 (LocalInstant of the run's wall time)
    bool running = false;
    std::string saveHist = "N";
    std::string start, date;  // the dispatch's time text and "MM/DD/YYYY"
    std::optional<long long> waiting;  // a run due at this instant waits for a free slot
    std::string result, end;  // once it ended: "Successful" or "Error", and the end's time text
};

// A history row not yet stored; its repository kind is the one it is written to.
struct PendingHistory {
    HistoryRun run;
    std::vector<std::string> report;  // the reported lines of a type that keeps them
    bool rowStored = false;           // kept by an older agent: the run's row is in
    bool written = false;             // a write of it may have reached the repository
    // Before its first write: the rows equal to it, and the report rows with its start and end, the
    // repository held (with those of the rows written before it in the same write).
    std::optional<int> rowsBefore, detailsBefore;
    long long id = 0;  // tells the pending rows apart while the agent runs
};

// The file's lines read back; unreadable lines are left out.
std::map<std::string, DispatchedRun> ReadDispatchedRuns(const std::vector<std::string>& lines);
std::vector<std::string> DispatchedRunLines(const std::map<std::string, DispatchedRun>& runs);
std::vector<PendingHistory> ReadPendingHistories(const std::vector<std::string>& lines);
std::vector<std::string> PendingHistoryLines(const std::vector<PendingHistory>& pending);

class DispatchedRuns {
  public:
    explicit DispatchedRuns(std::string path) : path_(std::move(path)) {}
    // Reads the file; a missing file is an empty record.
    Status Load();
    // The instant of the job's last dispatched run.
    std::optional<long long> Last(const std::string& jobId) const;
    // The run is dispatched: only once the file holds it, so that no restart runs it again; a failed
    // save leaves the record as it was.
    Status Started(const std::string& jobId, const DispatchedRun& run);
    // With `history`, the run's row is kept pending in the same write that ends the run.
    Status Ended(const std::string& jobId, const std::string& result, const std::string& end,
                 const std::optional<PendingHistory>& history = std::nullopt);
    // The job's last dispatched run when it ended; none when it runs or never did.
    std::optional<DispatchedRun> EndedRun(const std::string& jobId) const;
    // A run of the job due at `instant` waits for a slot; Started takes it, NotWaiting drops it.
    Status Waiting(const std::string& jobId, long long instant, const std::string& saveHist);
    Status NotWaiting(const std::string& jobId,
                      const std::optional<PendingHistory>& history = std::nullopt);
    // The date text of the job's last dispatched run; empty when there is none.
    std::string DateOf(const std::string& jobId) const;
    // The job's last dispatched run, if any.
    std::optional<DispatchedRun> Find(const std::string& jobId) const;
    // The runs without an end, by job id.
    std::vector<std::pair<std::string, DispatchedRun>> Running() const;
    // The jobs with a run waiting for a slot.
    std::vector<std::pair<std::string, DispatchedRun>> WaitingRuns() const;
    // The history rows not yet stored, oldest first.
    const std::vector<PendingHistory>& PendingHistories() const { return pending_; }
    // The rows (by id) as a write is about to send them: written, with their counts.
    Status UpdatePending(const std::vector<PendingHistory>& rows);
    // The repository stored these rows (by id) and their reports: pending no more.
    Status DropPending(const std::vector<long long>& ids);
    // A change the file could not take is saved again; its failure, or none.
    Status SaveIfUnsaved();
    bool Unsaved() const { return unsaved_; }
    // The changes from Hold to Release go to the file together, in Release's one write. A run
    // Started while held is dispatched only once Release saved it: a Release that cannot save takes
    // those dispatches back (their runs wait again, as before them) and keeps the other changes in
    // memory for the next save.
    void Hold();
    Status Release();
    // The file's writes so far (each whole and synced).
    long long Writes() const { return writes_; }

  private:
    void AddPending(PendingHistory history);
    Status Save();
    Status Write();
    std::string path_;
    std::map<std::string, DispatchedRun> runs_;
    std::vector<PendingHistory> pending_;
    long long nextId_ = 1;
    bool unsaved_ = false;
    bool held_ = false, changedWhileHeld_ = false;
    // The runs Started while held, with what the record held of their jobs before.
    std::vector<std::pair<std::string, std::optional<DispatchedRun>>> heldStarts_;
    long long writes_ = 0;
};
