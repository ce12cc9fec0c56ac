// Worker threads that may outlive what started them: a run its window gave up (a connect the driver
// cannot interrupt, a statement whose cancel the server never answers) ends on its own, holding only
// its own state. Each such thread is counted, so a test or the end of the program can wait until
// none is left.
//
// Threading: any thread.
#pragma once

#include <chrono>
#include <functional>

// Runs `work` on a detached thread of its own. Whatever `work` holds is released before the thread
// counts as ended; an exception escaping it ends only the thread.
void StartWorkerThread(std::function<void()> work);

// Waits until every thread StartWorkerThread started has ended; false when some still run after
// `timeout`.
bool WaitForWorkerThreads(std::chrono::milliseconds timeout);
