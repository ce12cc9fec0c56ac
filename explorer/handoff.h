// Requests to the main window from the explorer's windows that must not get lost or land on the
// wrong server: a data source made current before a hand-off that a new window takes over (a new
// SQL window copies the current session), and a hand-off file written only once the previous one
// was taken. Both wait with the caller's pump running, bounded.
//
// Threading: user-interface thread (the session record is not locked).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/status.h"

class TFData;

// Waits until `done`, calling `pump` in between, at most `limit`; false on time-out or when
// `cancelled` says so.
bool WaitWithPump(const std::function<bool()>& done, const std::function<void()>& pump,
                  std::chrono::milliseconds limit, const std::function<bool()>& cancelled = {});

// Makes `name` the main window's current data source unless it is already ("dbedsn.19" and a wait
// for the switch). An error says why it could not be made current.
Status MakeDataSourceCurrent(TFData& data, const std::string& name, const std::function<void()>& pump,
                             std::chrono::milliseconds limit);

// Writes `path` (0600, CR LF) once no earlier file of that name waits, then posts `word`.
Status HandOffFile(TFData& data, const std::string& path, const std::vector<std::string>& lines,
                   const std::string& word, const std::function<void()>& pump,
                   std::chrono::milliseconds limit);
