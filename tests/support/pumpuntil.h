// Runs the event loop as the workbench would, deferred deletes included, until `done` or `limit`;
// false when the limit passed first. For tests whose windows close or delete themselves mid-run.
//
// Threading: UI thread only.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <chrono>
#include <functional>
#include <thread>

inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > limit) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
