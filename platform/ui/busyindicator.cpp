#include "platform/ui/busyindicator.h"

#include <QPainter>
#include <cmath>

namespace {
constexpr int kDots = 8;
}

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    setFixedSize(24, 24);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % kDots;
        update();
    });
}

void BusyIndicator::Start() {
    frame_ = 0;
    timer_.start();
    update();
}

void BusyIndicator::Stop() {
    timer_.stop();
    update();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double radius = std::min(width(), height()) / 2.0 - 3;
    const QColor colour = palette().color(QPalette::Highlight);
    for (int i = 0; i < kDots; ++i) {
        const double angle = 2 * M_PI * i / kDots;
        const QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        QColor c = colour;
        // Idle: every dot the same pale shade; busy: a bright dot leads a fading tail.
        if (Running())
            c.setAlphaF(0.15 + 0.85 * (((i - frame_ + kDots) % kDots) == 0 ? 1.0 : 0.3));
        else
            c.setAlphaF(0.35);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawEllipse(at, 2.2, 2.2);
    }
}
