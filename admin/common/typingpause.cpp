#include "admin/common/typingpause.h"

#include <QLineEdit>

#include "admin/common/adminwidgets.h"
#include "platform/ui/guard.h"

QTimer* TypingPauseTimer(AdminFormPattern* form, std::function<void()> lookUp) {
    auto* timer = new QTimer(form);
    timer->setSingleShot(true);
    timer->setInterval(adminui::kTypingPauseMs);
    QObject::connect(timer, &QTimer::timeout, form, Guarded([form, timer, lookUp = std::move(lookUp)] {
                         if (form->RunInProgress())
                             timer->start();
                         else
                             lookUp();
                     }));
    return timer;
}

QTimer* PausedLookup(AdminFormPattern* form, DropDownComboBox* box, std::function<void()> lookUp) {
    QTimer* timer = TypingPauseTimer(form, lookUp);
    QObject::connect(box->lineEdit(), &QLineEdit::textEdited, form, [timer] { timer->start(); });
    QObject::connect(box, &QComboBox::textActivated, form, Guarded([timer, lookUp = std::move(lookUp)] {
                         timer->stop();
                         lookUp();
                     }));
    return timer;
}
