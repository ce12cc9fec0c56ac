// Hand-off files from a module window to the main window that must not get lost: a request file is
// written only once the previous one of that name was taken, waiting with the caller's pump running,
// bounded. The wait itself serves other waits of the windows (a data source switch).
//
// Threading: user-interface thread (the session record is not locked).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/status.h"

class TFData;

// Waits until `done`, calling `pump` in between, at most `limit` (none when zero); false on time-out
// or when `cancelled` says so.
bool WaitWithPump(const std::function<bool()>& done, const std::function<void()>& pump,
                  std::chrono::milliseconds limit, const std::function<bool()>& cancelled = {});

// Writes `path` (0600, CR LF) once no earlier file of that name waits, then posts `word`.
Status HandOffFile(TFData& data, const std::string& path, const std::vector<std::string>& lines,
                   const std::string& word, const std::function<void()>& pump,
                   std::chrono::milliseconds limit);
