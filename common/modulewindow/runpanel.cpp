#include "common/modulewindow/runpanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "common/modulewindow/modulewindow.h"

RunPanel::RunPanel(ModuleWindow& window, QWidget* over, const QString& what) : QFrame(over) {
    setObjectName("PRun");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->addWidget(new QLabel(what, this));
    bar_ = new QProgressBar(this);
    bar_->setObjectName("PBRun");
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    row->addWidget(bar_);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("SBRunCancel");
    QPointer<ModuleWindow> owner(&window);
    connect(cancel, &QPushButton::clicked, this, [owner] {
        if (owner) owner->CancelRun();
    });
    row->addWidget(cancel);
    adjustSize();
    move(std::max(0, (over->width() - width()) / 2), over->height() / 3);
    show();
    raise();
}

void RunPanel::SetPermille(int permille) { bar_->setValue(std::clamp(permille, 0, 1000)); }
