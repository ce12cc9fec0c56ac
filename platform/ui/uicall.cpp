#include "platform/ui/uicall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <deque>
#include <mutex>

namespace {

struct PendingCall {
    bool hasContext = false;
    QPointer<QObject> context;
    std::function<void()> call;
};

std::mutex pendingMutex;
std::deque<PendingCall> pending;

}  // namespace

// Each queued call of RunNext runs the oldest pending call. It is posted by name, so the event that
// carries it is made, read and freed by Qt alone.
class UiCallRunner : public QObject {
    Q_OBJECT
  public slots:
    void RunNext() {
        PendingCall next;
        {
            std::lock_guard<std::mutex> lock(pendingMutex);
            if (pending.empty()) return;
            next = std::move(pending.front());
            pending.pop_front();
        }
        if (next.call && (!next.hasContext || next.context)) next.call();
    }
};

namespace {

std::atomic<UiCallRunner*> runner{nullptr};

// Made by the application's constructor, on the UI thread, before any worker can post: an object
// made on a worker and handed over would be read by Qt's call on the UI thread with no ordering
// the thread checker sees. A child of the application, it goes with it.
void MakeRunner() {
    auto* made = new UiCallRunner;
    made->setParent(QCoreApplication::instance());
    QObject::connect(made, &QObject::destroyed, [] { runner = nullptr; });
    runner = made;
}
Q_COREAPP_STARTUP_FUNCTION(MakeRunner)

}  // namespace

void PostToUiThread(QObject* context, std::function<void()> call) {
    UiCallRunner* target = runner;
    if (!target) return;
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        pending.push_back({context != nullptr, QPointer<QObject>(context), std::move(call)});
    }
    QMetaObject::invokeMethod(target, "RunNext", Qt::QueuedConnection);
}

#include "uicall.moc"
