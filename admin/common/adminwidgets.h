// The small control makers every administration window builds its pages with, so the windows name,
// size and group their controls the same way. User-interface thread.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QVBoxLayout>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/dropdowncombo.h"
#include "platform/ui/stringgridview.h"

namespace adminui {

// Look-ups of typed names fire this long after the last keystroke.
inline constexpr int kTypingPauseMs = 400;

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }
// The text a box holds, as the sections read it.
inline std::string Text(const QComboBox* c) { return S(c->currentText()); }
inline std::string Text(const QLineEdit* e) { return S(e->text()); }
// The items of a box's list, in order.
inline std::vector<std::string> Items(const QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(S(c->itemText(i)));
    return out;
}

template <class T>
T* Named(T* w, const char* name) {
    w->setObjectName(name);
    return w;
}

inline DropDownComboBox* Combo(QWidget* parent, const char* name, bool editable = true) {
    auto* c = Named(new DropDownComboBox(parent), name);
    c->setEditable(editable);
    c->setMaxVisibleItems(15);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

inline QRadioButton* Radio(QWidget* parent, const char* name, const char* caption, bool enabled = true) {
    auto* r = Named(new QRadioButton(caption, parent), name);
    r->setEnabled(enabled);
    return r;
}

inline QLineEdit* Edit(QWidget* parent, const char* name) { return Named(new QLineEdit(parent), name); }

inline QLabel* Caption(QWidget* parent, const char* name, const char* text) {
    return Named(new QLabel(text, parent), name);
}

inline QListWidget* ListBox(QWidget* parent, const char* name) {
    auto* l = Named(new QListWidget(parent), name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setToolTip("Double click left mouse button to move selected item");
    return l;
}

// Replaces a list box's items.
inline void FillListBox(QListWidget* box, const std::vector<std::string>& items) {
    box->clear();
    for (const std::string& item : items) box->addItem(Q(item));
}

// A checked button of an exclusive group unchecks only with the group's rule lifted.
inline void Uncheck(QRadioButton* b) {
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
}

// Checks a radio button from code and, when it was not checked before, runs its click handler once,
// as the form library did.
template <class F>
void CheckAndClick(QRadioButton* b, F handler) {
    if (b->isChecked()) return;
    b->setChecked(true);
    handler();
}

// A captioned box stacking the given controls, which it takes as its children.
inline QGroupBox* Group(QWidget* parent, const char* name, const char* caption,
                        std::initializer_list<QWidget*> children) {
    auto* g = Named(new QGroupBox(caption, parent), name);
    auto* v = new QVBoxLayout(g);
    for (QWidget* w : children) {
        w->setParent(g);
        v->addWidget(w);
    }
    return g;
}

inline QGroupBox* Actions(QWidget* parent, const char* name, std::initializer_list<QWidget*> buttons) {
    return Group(parent, name, "Action", buttons);
}

inline QPushButton* Arrow(QWidget* parent, const char* name, const char* text) {
    auto* b = Named(new QPushButton(text, parent), name);
    b->setFixedWidth(32);
    return b;
}

// Two arrow buttons stacked at the middle of a column between two lists.
inline QWidget* ArrowPair(QWidget* parent, QPushButton* a, QPushButton* b) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->addStretch(1);
    v->addWidget(a);
    v->addWidget(b);
    v->addStretch(1);
    return w;
}

// A list with its title above it.
inline QWidget* Titled(QWidget* parent, const char* title, QWidget* list) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(title, w));
    v->addWidget(list, 1);
    return w;
}

// A grid of listed rows under a fixed heading row.
inline StringGridView* ListGrid(QWidget* parent, const char* name) {
    auto* g = Named(new StringGridView(parent), name);
    g->Grid().SetColCount(2);
    g->Grid().SetRowCount(2);
    g->Grid().SetFixedRows(1);
    g->Grid().SetFixedCols(1);
    return g;
}

// The parameter panel on the left, the list grid on the right.
// `leftStretch` 0: the left side keeps the width it asks for and the right takes the rest.
inline QWidget* Split(QWidget* page, QWidget* left, QWidget* right, int leftStretch = 0) {
    auto* h = new QHBoxLayout(page);
    h->addWidget(left, leftStretch);
    if (right) h->addWidget(right, 1);
    return page;
}

}  // namespace adminui
