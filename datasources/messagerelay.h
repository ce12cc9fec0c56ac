// Requests from a module window to the main window: a help topic (help9.txt and the command word
// "ShowHelp"), message batches for the main window's message pane ("mesg9" and the window's lines)
// and the registry's change notice ("redsn9.txt"), on which the main window reloads its data sources.
// Batches go through the command-file queue, so a batch written before the dispatcher's tick is not
// replaced by the next one.
//
// Threading: user-interface thread (FData and FParams are not locked).
#pragma once

#include <string>

#include "common/session/sessionrecord.h"
#include "platform/text/status.h"
#include "platform/text/stringlist.h"

inline constexpr const char* kHelpRequestFile = "help9.txt";
inline constexpr const char* kChangeNotice = "redsn9.txt";

// Writes help9.txt (section, topic) in `dir` and posts "ShowHelp"; `scratch` is the window's memo.
Status RequestHelpTopic(TFData& data, StringList& scratch, const std::string& dir,
                        const std::string& section, const std::string& topic);

// Puts "mesg9" in front of the lines of MMsg and posts them as a command file.
void SendMessageBatch(TFParams& params);
// Sends one line as a batch of its own.
void SendMessageLine(TFParams& params, const std::string& line);

// The relay timer: when the pane holds lines they go out as one batch and the pane is emptied.
// Returns whether a batch was sent.
bool RelayMessages(StringList& pane, TFParams& params);

// The change notice: MMisc := "redsn9.txt" and `second`, posted as a command file.
void SendChangeNotice(TFParams& params, const std::string& second);

// The date and time that message lines carry.
std::string MessageStamp();
