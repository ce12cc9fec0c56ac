// A script's batches on one connection, in order, each as many times as its "go N" says: the one loop
// of every run that sends a user's batches one by one. A failed statement does not stop the later
// ones; a cancel does, and so does a lost link: every later call on the dead connection would only
// fail the same way, so the run ends and says once what did not run.
//
// Threading: a run blocks its thread (windows call it from a worker); only the OdbcCancel may be used
// from another thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "common/sqltext/sqlscan.h"

struct BatchRunEnd {
    bool cancelled = false;
    bool linkLost = false;
    // Where the link was lost (from 0): the batch, its round and the text of the batch.
    size_t batch = 0;
    int round = 0;
    size_t text = 0;
};

struct BatchRunHooks {
    // Before each round of a batch, with the batch's index.
    std::function<void(size_t batch)> starting;
    // After each text of a batch has run.
    std::function<void(const OdbcRunResult& result)> ran;
    // Runs one text (default: the connection's Execute with the run's sink, cancel and options).
    std::function<OdbcRunResult(const std::string& text)> execute;
};

// Runs each text of `batches` (ScriptBatch::lines, each executed alone) on `connection`, the batch
// `count` times, everything the server sends going to `sink`.
BatchRunEnd RunScriptBatches(OdbcConnection& connection, const std::vector<ScriptBatch>& batches,
                             OdbcSink& sink, OdbcCancel* cancel, const OdbcRunOptions& options,
                             const BatchRunHooks& hooks = {});

// What a run that lost its link says once: "The link to the server was lost in batch 2 of 200 (round 1
// of 500). Not run: the rest of batch 2, batches 3 to 200."; empty when the link held.
std::string LinkLostLine(const BatchRunEnd& end, const std::vector<ScriptBatch>& batches);
// The one error a lost link is: the driver's message (`error`) with LinkLostLine after it. Empty
// `error`: the line alone.
std::string WithLinkLostLine(const std::string& error, const std::string& linkLostLine);
