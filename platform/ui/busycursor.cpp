#include "platform/ui/busycursor.h"

#include <QApplication>
#include <QCursor>
#include <QThread>
#include <atomic>

#include "platform/ui/uicall.h"

namespace {

std::atomic<bool> busyWanted{false};
bool busyShown = false;  // UI thread only: whether our override cursor is on the stack

// Brings Qt's override cursor in line with the wanted value; at most one entry is ever ours.
void Apply() {
    bool wanted = busyWanted.load();
    if (wanted == busyShown) return;
    if (wanted) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
        QApplication::restoreOverrideCursor();
    }
    busyShown = wanted;
}

}  // namespace

void SetBusyCursor(bool busy) {
    busyWanted.store(busy);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (QThread::currentThread() == qApp->thread()) {
        Apply();
    } else {
        PostToUiThread(nullptr, &Apply);
    }
}

bool BusyCursor() { return busyWanted.load(); }
