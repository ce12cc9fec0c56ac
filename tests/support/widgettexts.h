// What a test reads off Qt widgets as plain strings, for comparing with expected lists.
// Threading: the GUI thread, as the widgets.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTabBar>
#include <string>
#include <vector>

inline std::vector<std::string> TabTexts(const QTabBar* bar) {
    std::vector<std::string> texts;
    for (int i = 0; i < bar->count(); ++i) texts.push_back(bar->tabText(i).toStdString());
    return texts;
}

// The Windows menu's window items: what follows its five commands and separator.
inline std::vector<std::string> WindowItems(const QMenu* menu) {
    std::vector<std::string> items;
    const QList<QAction*> actions = menu->actions();
    for (int i = 6; i < actions.size(); ++i) items.push_back(actions[i]->text().toStdString());
    return items;
}

inline std::vector<std::string> BoxItems(const QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
}
