// The longest pause of the UI thread's event loop while a benchmark runs: a 1 ms timer that notes
// the longest gap between its ticks, from the meter's making to LongestMs().
//
// UI thread only.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

class LoopPauseMeter {
  public:
    LoopPauseMeter() {
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, gap_.restart()); });
        gap_.start();
        tick_.start();
    }
    // The longest gap so far, the one still open included.
    double LongestMs() {
        longest_ = std::max(longest_, gap_.restart());
        return static_cast<double>(longest_);
    }

  private:
    QElapsedTimer gap_;
    qint64 longest_ = 0;
    QTimer tick_;
};
