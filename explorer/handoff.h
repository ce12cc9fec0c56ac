// A data source made current before a hand-off that a new window takes over (a new SQL window
// copies the current session), so the request does not land on the wrong server. The wait runs the
// caller's pump, bounded (WaitWithPump, common/modulewindow/handoff.h).
//
// Threading: user-interface thread (the session record is not locked).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/text/status.h"

class TFData;

// Makes `name` the main window's current data source unless it is already ("dbedsn.19" and a wait
// for the switch). An error says why it could not be made current. The wait ends early when
// `stopped` says so (the window closes).
Status MakeDataSourceCurrent(TFData& data, const std::string& name, const std::function<void()>& pump,
                             std::chrono::milliseconds limit, const std::function<bool()>& stopped = {});
