// Pictures of the configuration windows for a look: when VELMORA_SCREENSHOT_DIR is set, the window is
// resized, shown and saved there as `file`. UI thread.
#pragma once

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <string>

inline void KeepShot(QWidget& w, int width, int height, const std::string& file) {
    const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR");
    if (!dir) return;
    w.resize(width, height);
    w.show();
    QApplication::processEvents();
    w.grab().save(QString::fromStdString(std::string(dir) + "/" + file));
}
