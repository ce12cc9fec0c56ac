// The one setting that bounds command-line client runs: value "ClientTimeout" (seconds) of
// HKEY_LOCAL_MACHINE\SOFTWARE\Velmora2.0. Read on the UI thread at start-up and by windows that
// choose their own bound; the runner default it sets is shared by every thread.
#pragma once

#include <chrono>
#include <optional>

#include "common/client/clientrunner.h"

// The setting when it holds a positive whole number; unset, blank or anything else gives none.
std::optional<std::chrono::seconds> ReadClientTimeoutSetting();

// Makes the setting, as a limit on the whole run, the bound of every client run that names none of
// its own; unset, the default stays a stall bound.
void ApplyClientTimeoutSetting();

// The bound a client run of this process gets: the setting as a limit on the whole run, else the
// runner's default (DefaultClientBound).
ClientRunBound ClientBoundSetting();
