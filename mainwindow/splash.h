// TFSplash: the picture shown while the workbench starts; it closes itself on its first 500 ms tick,
// which arrives the first time the start-up lets messages through. UI thread only.
#pragma once

#include <QWidget>

class QLabel;
class QTimer;

class TFSplash : public QWidget {
    Q_OBJECT
  public:
    explicit TFSplash(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QTimer* Timer1 = nullptr;

    void Timer1Timer();
};

extern TFSplash* FSplash;
