// The busy (hourglass) cursor: one on/off value for the whole program, as the forms expect; it is
// not a stack, so turning it off once ends it however often it was turned on. Maps to Qt's
// application override cursor. Callable from any thread (worker calls are handed to the UI thread);
// without a GUI application only the value is kept.
#pragma once

void SetBusyCursor(bool busy);
bool BusyCursor();

// Turns the busy cursor on for a scope and off at its end.
class BusyCursorScope {
public:
    BusyCursorScope() { SetBusyCursor(true); }
    ~BusyCursorScope() { SetBusyCursor(false); }
    BusyCursorScope(const BusyCursorScope&) = delete;
    BusyCursorScope& operator=(const BusyCursorScope&) = delete;
};
