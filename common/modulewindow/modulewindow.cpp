#include "common/modulewindow/modulewindow.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

#include "common/session/sessionrecord.h"

namespace {
bool windowsClosing = false;
}  // namespace

void SetModuleWindowsClosing(bool closing) { windowsClosing = closing; }
bool ModuleWindowsClosing() { return windowsClosing; }

ModuleWindow::ModuleWindow(const std::string& kind, const std::string& key, QWidget* parent)
    : QWidget(parent), kind_(kind), key_(key) {
    setObjectName(QString::fromStdString("F" + kind));
    setWindowTitle(QString::fromStdString(key));
    ReloadSession();
}

void ModuleWindow::CloseFrame() {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        frame->close();
    } else {
        close();
    }
}

ModuleWindow::~ModuleWindow() {
    // The derived window is gone by now, but its controls are still to be destroyed: a box that
    // loses the focus on the way would call a handler of the window that no longer exists.
    for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

void ModuleWindow::ReloadSession() {
    if (FData) {
        session_ = LoadSessionParams(*FData, key_);
    } else {
        session_ = SessionCopy{};
        session_.WorkSqlFile = WorkSqlFileOf(key_);
        session_.WorkOutFile = session_.WorkSqlFile + ".out";
    }
}

void ModuleWindow::closeEvent(QCloseEvent* event) {
    // The window's own key, not whatever window is active now: a window closed while another is
    // selected must not take the other's tab with it.
    if (!noticePosted_ && FData) {
        FData->CloseNoticeSlot.Post(key_);
        noticePosted_ = true;
    }
    event->accept();
}
