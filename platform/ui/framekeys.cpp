#include "platform/ui/framekeys.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QMenu>

void KeepFrameKeysApart(QMdiSubWindow* frame) {
    if (!frame || !frame->systemMenu()) return;
    const QKeySequence close(Qt::CTRL | Qt::Key_F4);
    for (QAction* item : frame->systemMenu()->actions()) {
        if (item->shortcuts().isEmpty()) continue;
        item->setShortcuts(item->shortcuts().contains(close) ? QList<QKeySequence>{close}
                                                             : QList<QKeySequence>{});
    }
}
