// Closing a window from its own buttons.
#pragma once

#include <QMdiSubWindow>
#include <QWidget>

// Inside the main window's window area the frame closes with the window (it asks the window first);
// closing the window alone would leave an empty frame behind.
inline void CloseWindowFrame(QWidget* window) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        frame->close();
    } else {
        window->close();
    }
}
