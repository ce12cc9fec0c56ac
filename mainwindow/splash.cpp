#include "mainwindow/splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TFSplash* FSplash = nullptr;

namespace {

QPixmap SplashPicture() {
    QPixmap pix(400, 250);
    QPainter p(&pix);
    QLinearGradient g(0, 0, 0, 250);
    g.setColorAt(0, QColor(0, 64, 96));
    g.setColorAt(1, QColor(0, 128, 128));
    p.fillRect(pix.rect(), g);
    p.setPen(Qt::white);
    p.setFont(QFont("Arial", 36, QFont::Bold));
    p.drawText(QRect(0, 60, 400, 70), Qt::AlignCenter, "Velmora");
    p.setFont(QFont("Arial", 11));
    p.drawText(QRect(0, 135, 400, 30), Qt::AlignCenter, "Database Administration Workbench");
    p.drawText(QRect(0, 200, 400, 30), Qt::AlignCenter, "Version 2.0");
    return pix;
}

}  // namespace

TFSplash::TFSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("FSplash");
    setWindowTitle("<Velmora> Splash");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(400, 250);
    Image1 = new QLabel(this);
    Image1->setPixmap(SplashPicture());
    Image1->setScaledContents(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(200, 125));
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFSplash::Timer1Timer);
    Timer1->start();
}

void TFSplash::Timer1Timer() {
    Timer1->stop();
    close();
}
