// A status bar of fixed text panels, as the forms' status bars are: panel i is the bar's i-th
// QLabel child, so code and tests address panels by number.
//
// Threading: user-interface thread only.
#pragma once

#include <string>
#include <vector>

class QLabel;
class QStatusBar;
class QWidget;

struct StatusPanels {
    QStatusBar* bar = nullptr;
    std::vector<QLabel*> panels;
    void SetText(int panel, const std::string& text);
    std::string Text(int panel) const;
};

// A bar named "StatusBar1" with `count` panels; `widths` (pixels) fixes the first ones, the last
// panel takes the rest.
StatusPanels MakeStatusPanels(QWidget* parent, int count, const std::vector<int>& widths = {});
