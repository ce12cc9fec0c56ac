// The command-file channel from module windows and dialogs to the main window's dispatcher. A
// command file is a list of lines, line 0 the word and the rest its arguments. Writers used to save
// it as the single file "doitnow9", where a later writer replaced an unread request (a lost password
// reply left the main window disabled for good); posting here keeps every request, and the
// dispatcher serves one per tick, oldest first. The dispatcher still collects a "doitnow9" that a
// writer saved, so the file and its words keep working.
//
// Threading: posting and taking are serialised by a lock and may happen on any thread; the
// dispatcher takes on the user-interface thread.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/text/stringlist.h"

inline constexpr const char* kCommandFileName = "doitnow9";

void PostCommandFile(const StringList& lines);
std::optional<StringList> TakeCommandFile();
std::size_t PendingCommandFiles();
// Drops every pending request (start of a run, tests).
void ClearCommandFiles();
