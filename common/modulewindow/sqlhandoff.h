// "Open this script in a new SQL window": the one way a window hands SQL text to a new SQL window.
// The script goes to report9.sql in the install directory and the command word "ShowRunSql" asks the
// main window's dispatcher for the window, which takes the file into the new window's editor.
// report9.sql is a single file: a second request written before the first file was taken would
// replace it (one script lost, one shown twice). So a request made while the file is still there
// waits in a queue, served from a timer while the event loop runs, and goes out once the file is
// gone; when the file is not taken within the bound, the waiting script is dropped with an "Error:"
// line in the message pane and the earlier file is left alone.
//
// Threading: user-interface thread only (TFData is not locked; the queue is served by a QTimer).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "common/session/sessionrecord.h"
#include "platform/text/status.h"

inline constexpr const char* kReportFileName = "report9.sql";
inline constexpr const char* kShowRunSqlWord = "ShowRunSql";
// How long a waiting script waits for the one before it to be taken.
inline constexpr std::chrono::milliseconds kSqlHandoffWait{10000};

// Hands `script` to a new SQL window: writes report9.sql in `dir` (the current directory when
// empty) through the atomic 0600 writer and posts "ShowRunSql" to `data`, or queues the request
// while an earlier report9.sql waits there. An error when the file cannot be written now; a queued
// request that fails later reports to the message pane.
Status OpenScriptInSqlWindow(TFData& data, const std::string& dir, const std::string& script,
                             std::chrono::milliseconds wait = kSqlHandoffWait);

// A script this run handed over and its dispatcher has not yet taken: with another workbench on the
// folder, a report9.sql is taken only by the run that wrote it.
bool SqlHandoffAwaited();
void SqlHandoffTaken();

// Requests still waiting for an earlier file to be taken.
std::size_t PendingSqlHandoffs();
// Drops the waiting requests (tests, end of a run).
void ClearSqlHandoffs();
