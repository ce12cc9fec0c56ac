// The small control makers the pages of the Oracle administration window share, so every page file
// builds its controls the same way. Internal to admin/oracle.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QString>
#include <QVBoxLayout>
#include <initializer_list>
#include <string>

#include "platform/ui/dropdowncombo.h"
#include "platform/ui/stringgridview.h"

namespace odb {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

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

inline StringGridView* ListGrid(QWidget* parent, const char* name) {
    auto* g = Named(new StringGridView(parent), name);
    g->Grid().SetColCount(2);
    g->Grid().SetRowCount(2);
    g->Grid().SetFixedRows(1);
    g->Grid().SetFixedCols(1);
    return g;
}

// The parameter panel on the left, the list grid on the right.
inline QWidget* Split(QWidget* page, QWidget* left, QWidget* right) {
    auto* h = new QHBoxLayout(page);
    h->addWidget(left);
    if (right) h->addWidget(right, 1);
    return page;
}

}  // namespace odb
