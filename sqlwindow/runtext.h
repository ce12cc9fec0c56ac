// Texts the SQL window reads around a run: the editor line a server message refers to.
//
// Threading: pure; any thread.
#pragma once

#include <string>

// The line number of a message's "Line N:" reference (the character after the number dropped), or 0.
int ErrorLineNumber(const std::string& cellText);
