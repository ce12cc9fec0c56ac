#include "platform/ui/statuspanels.h"

#include <QLabel>
#include <QStatusBar>

void StatusPanels::SetText(int panel, const std::string& text) {
    if (panel >= 0 && panel < static_cast<int>(panels.size()))
        panels[panel]->setText(QString::fromStdString(text));
}

std::string StatusPanels::Text(int panel) const {
    if (panel < 0 || panel >= static_cast<int>(panels.size())) return {};
    return panels[panel]->text().toStdString();
}

StatusPanels MakeStatusPanels(QWidget* parent, int count, const std::vector<int>& widths) {
    StatusPanels s;
    s.bar = new QStatusBar(parent);
    s.bar->setObjectName("StatusBar1");
    s.bar->setSizeGripEnabled(false);
    for (int i = 0; i < count; ++i) {
        auto* l = new QLabel(parent);
        if (i < static_cast<int>(widths.size()) && i + 1 < count) l->setFixedWidth(widths[i]);
        s.panels.push_back(l);
        s.bar->addWidget(l, i + 1 == count ? 1 : 0);
    }
    return s;
}
