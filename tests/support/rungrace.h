// Sets how long a window waits for a stopped run before it gives the run up, for one test, and puts
// the default back after. A test whose point is not the give-up gives a stopped client room (the
// client runner kills one that ignores its terminate only 2 s later, and a loaded machine stretches
// that), so the outcome does not depend on which comes first.
#pragma once

#include <chrono>

#include "common/modulewindow/modulewindow.h"

class ScopedRunGiveUpGrace {
  public:
    explicit ScopedRunGiveUpGrace(std::chrono::milliseconds grace = std::chrono::minutes(2)) {
        SetRunGiveUpGrace(grace);
    }
    ~ScopedRunGiveUpGrace() { SetRunGiveUpGrace(kRunGiveUpGrace); }
    ScopedRunGiveUpGrace(const ScopedRunGiveUpGrace&) = delete;
    ScopedRunGiveUpGrace& operator=(const ScopedRunGiveUpGrace&) = delete;
};
