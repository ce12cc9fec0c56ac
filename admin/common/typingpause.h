// The typing pause of the administration windows' name boxes: a typed name is looked up once the
// typing stops, never while an action of the window runs. User-interface thread.
#pragma once

#include <QTimer>
#include <functional>

#include "admin/common/adminform.h"
#include "platform/ui/dropdowncombo.h"

// A single-shot pause timer owned by `form`. When it ends it runs `lookUp`, or, while an action of
// the form runs, starts again, so the last typed text is still looked up.
QTimer* TypingPauseTimer(AdminFormPattern* form, std::function<void()> lookUp);

// A name box whose keystrokes restart the pause and whose picks stop it and look up at once.
QTimer* PausedLookup(AdminFormPattern* form, DropDownComboBox* box, std::function<void()> lookUp);
