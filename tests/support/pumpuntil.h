// Runs the event loop as the workbench would, deferred deletes included, until `done` or `limit`;
// false when the limit passed first. For tests whose windows close or delete themselves mid-run. The
// default limit is generous: the wait ends as soon as `done`, and a loaded machine is slow.
//
// Threading: UI thread only.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > limit) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs `action` once, from the event loop, as soon as `ready` holds (looked at every 10 ms): a test
// acts on what it waits for, where a fixed delay may come too early on a slow machine. Nothing runs
// once `context` is gone.
inline void WhenReady(QObject* context, std::function<bool()> ready, std::function<void()> action) {
    auto* timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context,
                     [timer, ready = std::move(ready), action = std::move(action)] {
                         if (!ready()) return;
                         timer->stop();
                         timer->deleteLater();
                         action();
                     });
    timer->start();
}
