// A small busy indicator of our own: while running it draws a turning ring of dots, when idle a
// still picture of the same size. Windows show it while a query or client run waits.
//
// Threading: UI thread only.
#pragma once

#include <QTimer>
#include <QWidget>

class BusyIndicator : public QWidget {
    Q_OBJECT
  public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    void Start();
    void Stop();
    bool Running() const { return timer_.isActive(); }
    // The frame drawn next (advances while running).
    int Frame() const { return frame_; }
    QSize sizeHint() const override { return {24, 24}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QTimer timer_;
    int frame_ = 0;
};
