// The uninstall the menu entry starts (uninstall --ask), which runs without a terminal: the user is
// asked first, and the outcome is shown, through the application's dialogs.
// Threading: the GUI thread.
#pragma once

#include "installer/uninstall.h"

// The question before anything is removed.
std::string UninstallQuestion(const UninstallRequest& request);
// Asks (UninstallQuestion); No removes nothing. Yes removes (Uninstall) and shows what went, what
// stayed and what failed, or why nothing was removed. The exit code: 0 when removed or declined, 1
// when refused or something could not be removed.
int UninstallAsking(const UninstallRequest& request);
