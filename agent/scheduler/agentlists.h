// The agent's copies of the job repository: hosts, active jobs, schedules, notifications and the
// data sources of dsn9.dat, loaded by one reader of answer rows; and today's list of due jobs that
// the scheduler and the board work from. Pure functions over plain data, except the loaders, which
// run the repository through the caller's function and write the agent's cache files.
// Threading: the caller's thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "agent/scheduler/agentschedule.h"
#include "common/jobs/jobrepository.h"
#include "platform/text/keyindex.h"
#include "platform/text/status.h"

// Runs one batch on the job repository; `select`: the batch returns rows.
using RepoRunFn = std::function<RepoAnswer(const std::vector<std::string>& batch, bool select)>;
using AgentLogFn = std::function<void(const std::string& line)>;

// The rows of an answer split at "~" and trimmed (DataLines: line 0, the header, the closing count
// line and blank lines left out; a value holding any words is a row).
std::vector<std::vector<std::string>> AnswerRows(const std::vector<std::string>& lines);
// Runs `sql` as a select and gives its rows; fails with the repository's message.
Status QueryRepoRows(const RepoRunFn& run, const std::string& sql,
                     std::vector<std::vector<std::string>>& rows);
// Runs a batch that changes rows. An Oracle batch is sent statement by statement at its "/" lines.
// The engine's warnings (IsKvoWarningLine) refuse nothing: they go to `warn`.
Status RunRepoChange(const RepoRunFn& run, const std::string& kind, const std::vector<std::string>& batch,
                     const AgentLogFn& warn = {});
// Runs batches that change rows, in order. On the file repository they go in one engine run, each a
// batch of its own (a "go" between them) answered by its count line, since each engine run pays for
// its start, its look at the file and its sync; a server takes them one by one (RunRepoChange). The
// first refusal is the failure; the batches after it still run. Warnings go to `warn`.
Status RunRepoChanges(const RepoRunFn& run, const std::string& kind,
                      const std::vector<std::vector<std::string>>& batches, const AgentLogFn& warn = {});

struct AgentHost {
    std::string type, name, login, password;
};

struct AgentJob {
    std::string jobId, serverType, source, jobType, jobName, saveHist, param1, param2, outFormat;
};

// One dsn9.dat line: server, dsn, user, pass, envtype, autoconn, confirmact, savehist, srvrgrp,
// version, hostip, port.
struct AgentDataSource {
    std::vector<std::string> fields;
    const std::string& Field(size_t i) const;
};

struct AgentLists {
    // What of the stored rows does not run, and why: a schedule row the agent refuses, a job's second
    // row. The board shows them.
    std::vector<std::string> notes;
    std::vector<AgentHost> hosts;
    std::vector<AgentJob> jobs;
    std::vector<AgentSchedule> schedules;
    std::vector<std::vector<std::string>> notifications;
    std::vector<AgentDataSource> dataSources;
    const AgentHost* FindHost(const std::string& name) const;
    // The data source whose dsn field is `name` exactly.
    const AgentDataSource* FindDataSource(const std::string& name) const;
};

// The jobs by id, made once per rebuild of the lists; of two rows of one id the first.
KeyIndex<const AgentJob*> JobsById(const std::vector<AgentJob>& jobs);

// The active-jobs select of the repository kind.
std::string ActiveJobsSql(const std::string& kind);

// Loads hosts, active jobs, schedules and notifications into `lists` (data sources untouched) and
// writes the cache files into `dir` (hosts8.log without passwords). A failed select fails the load
// and leaves `lists` as they were.
Status LoadJobTables(const RepoRunFn& run, const std::string& kind, const std::string& dir,
                     AgentLists& lists, const AgentLogFn& log);
// Reads dsn9.dat of `dir` into `sources` and writes dsns8.log without passwords. Fails when the
// file is missing.
Status LoadDataSources(const std::string& dir, std::vector<AgentDataSource>& sources);

// One job due today as the board shows it.
struct TodayEntry {
    AgentJob job;
    AgentSchedule schedule;
    std::string start, end;  // the window; the dispatch and end times once the job ran
    std::string nextRun;     // NextRunText
    std::string status = "waiting";
    // A running entry whose job the lists no longer hold active and due today: shown until its run
    // ends, never queued.
    bool boardOnly = false;
    std::string FrequencyText() const;
};

// Today's list from the loaded lists: every active job with a schedule due on `now`'s day, in
// schedule order (a job's first schedule row wins). An entry of `previous` for the same job keeps
// its times and status when `sameDay`; a running entry is kept in any case, also when its job was
// deleted, set inactive or moved off the day, so that its end finds it: then only for the board.
std::vector<TodayEntry> BuildTodaysList(const AgentLists& lists, const DateTime& now,
                                        const std::vector<TodayEntry>& previous, bool sameDay);
