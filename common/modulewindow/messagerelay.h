// The two requests every module window sends the main window without calling it: a help topic
// (help9.txt in the install directory and the command word "ShowHelp") and batches of the window's
// message lines for the main window's message pane ("mesg9" followed by the lines). Batches go
// through the command-file queue, so a batch posted before the dispatcher's tick is not replaced by
// the next one.
//
// Threading: user-interface thread (TFData and TFParams are not locked).
#pragma once

#include <string>

#include "common/session/sessionrecord.h"
#include "platform/text/status.h"
#include "platform/text/stringlist.h"

// Writes help9.txt (section, topic) in `dir` (the current directory when empty) and posts
// "ShowHelp"; `scratch` is the window's hidden memo.
Status RequestHelpTopic(TFData& data, StringList& scratch, const std::string& dir,
                        const std::string& section, const std::string& topic);

// The help topic of a window kind that has no Help button of its own (its settings dialog, the
// editor, the help viewer): the topic of the window it serves. Empty for any other kind.
struct HelpTopic {
    std::string section;
    std::string topic;
};
HelpTopic WindowHelpTopic(const std::string& kind);

// Puts "mesg9" in front of the lines of MMsg and posts them as a command file.
void SendMessageBatch(TFParams& params);

// A window's relay timer: when the pane holds lines they go out as one batch and the pane is
// emptied. Returns whether a batch was sent; the caller stops and restarts its timer around it.
bool RelayMessages(StringList& pane, TFParams& params);
