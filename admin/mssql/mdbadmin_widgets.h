// Control makers and small conversions the SQL Server administration window's units share. Internal
// to admin/mssql; user-interface thread.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "admin/common/adminlist.h"
#include "platform/text/strings.h"
#include "platform/ui/dropdowncombo.h"

namespace mdbadmin {

// Look-ups of typed names fire this long after the last keystroke.
inline constexpr int kTypingPauseMs = 400;

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

template <class T>
T* Named(T* w, const char* name) {
    w->setObjectName(name);
    return w;
}

inline DropDownComboBox* Combo(QWidget* parent, const char* name) {
    auto* c = Named(new DropDownComboBox(parent), name);
    c->setEditable(true);
    c->setMaxVisibleItems(15);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

inline QRadioButton* Radio(QWidget* parent, const char* name, const char* caption, bool enabled = true) {
    auto* r = Named(new QRadioButton(caption, parent), name);
    r->setEnabled(enabled);
    return r;
}

inline QLabel* Caption(QWidget* parent, const char* name, const char* text) {
    return Named(new QLabel(text, parent), name);
}

inline void Uncheck(QRadioButton* b) {
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
}

inline QGroupBox* Group(QWidget* parent, const char* name, const char* caption,
                        std::initializer_list<QRadioButton*> buttons) {
    auto* g = Named(new QGroupBox(caption, parent), name);
    auto* v = new QVBoxLayout(g);
    for (QRadioButton* b : buttons) {
        b->setParent(g);
        v->addWidget(b);
    }
    return g;
}

inline std::string FirstField(const std::string& line) {
    const std::vector<std::string> f = SplitAdminFields(line);
    return f.empty() ? std::string() : Trim(f[0]);
}

inline QListWidget* ListBox(QWidget* parent, const char* name) {
    auto* l = Named(new QListWidget(parent), name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setToolTip("Double click left mouse button to move selected item");
    return l;
}

inline QPushButton* Arrow(QWidget* parent, const char* name, const char* text) {
    auto* b = Named(new QPushButton(text, parent), name);
    b->setFixedWidth(32);
    return b;
}

inline QWidget* Titled(QWidget* parent, const char* title, QWidget* list) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(title, w));
    v->addWidget(list, 1);
    return w;
}

}  // namespace mdbadmin
