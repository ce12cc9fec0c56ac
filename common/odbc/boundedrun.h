// One statement on a session that must not wait on its server for good: past its bound, or once a
// stop is asked for, the driver's cancel is sent (SendOdbcCancel) and the run ends as soon as the
// driver lets it. The bound is the statement's own: a job's session holds a slot while it waits.
//
// Threading: runs on the caller's thread; the watch runs on a worker thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "common/odbc/odbc.h"

struct BoundedRunResult {
    OdbcRunResult run;
    bool timedOut = false;  // the bound passed: the cancel was sent
    bool stopped = false;   // the stop was asked for: the cancel was sent
};

// `bound` 0: none (the stop still cancels). `stop` may be null.
BoundedRunResult ExecuteWithin(OdbcConnection& connection, const std::string& sql, OdbcSink& sink,
                               std::chrono::milliseconds bound, const std::atomic<bool>* stop = nullptr,
                               const OdbcRunOptions& options = {});
