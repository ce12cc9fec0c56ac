// Texts the SQL window reads or shows around a run: the duration in the status bar and the editor
// line a server message refers to.
//
// Threading: pure; any thread.
#pragma once

#include <string>

// "h:m:s" without leading zeros (125 seconds give "0:2:5").
std::string DurationText(long long seconds);

// The line number of a message's "Line N:" reference (the character after the number dropped), or 0.
int ErrorLineNumber(const std::string& cellText);
