// Hands a call from any thread to the UI thread's event loop, as QMetaObject::invokeMethod with a
// queued connection does: one posted event per call, in the order posted, run also inside a nested
// event loop, and dropped when its context object is destroyed first.
//
// Every functor a worker hands to the UI thread goes through here. With invokeMethod, Qt builds the
// functor's holder on the posting thread and frees it on the receiving one, and the only ordering
// between the two is Qt's event queue lock, which ThreadSanitizer cannot see (Qt is not built for
// it), so each such call reads as a race on our memory. Here the call crosses under a lock of ours,
// and Qt's event carries nothing of ours.
//
// Threading: any thread; the call runs on the UI thread.
#pragma once

#include <functional>

class QObject;

// `context` lives on the UI thread; null: the application. Without an application the call is
// dropped.
void PostToUiThread(QObject* context, std::function<void()> call);
