// The registry's own lines to the main window: single message lines sent as they happen, and the
// change notice ("redsn9.txt") on which the main window reloads its data sources.
//
// Threading: user-interface thread (TFParams is not locked).
#pragma once

#include <string>

#include "common/modulewindow/messagerelay.h"
#include "common/session/sessionrecord.h"

inline constexpr const char* kChangeNotice = "redsn9.txt";

// Sends one line as a batch of its own.
void SendMessageLine(TFParams& params, const std::string& line);

// The change notice: MMisc := "redsn9.txt" and `second`, posted as a command file.
void SendChangeNotice(TFParams& params, const std::string& second);

// The date and time that message lines carry.
std::string MessageStamp();
