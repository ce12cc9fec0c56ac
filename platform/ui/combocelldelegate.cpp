#include "platform/ui/combocelldelegate.h"

#include <QComboBox>

#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"
#include "platform/ui/itemlists.h"

ComboCellDelegate::ComboCellDelegate(StringGridView* view) : QStyledItemDelegate(view), view_(view) {}

void ComboCellDelegate::SetColumn(int column, ComboColumn settings) {
    columns_[column] = std::move(settings);
    view_->setItemDelegateForColumn(column, this);
}

const ComboColumn* ComboCellDelegate::ColumnOf(const QModelIndex& index) const {
    auto it = columns_.find(index.column());
    if (it == columns_.end() || index.row() < it->second.firstRow) return nullptr;
    return &it->second;
}

QWidget* ComboCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    const ComboColumn* column = ColumnOf(index);
    if (!column) return nullptr;
    std::vector<std::string> items;
    // A source that fails opens no editor: a chooser without its list would offer nothing true.
    if (column->items && !RunGuarded([&] { items = column->items(); })) return nullptr;
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromStdString(column->editorName));
    box->setEditable(!column->listOnly);
    // Typed text is the user's: the box must not swap it for a near item on commit.
    if (!column->listOnly) box->setInsertPolicy(QComboBox::NoInsert);
    AddItems(box, items);
    return box;
}

void ComboCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* box = qobject_cast<QComboBox*>(editor);
    const ComboColumn* column = ColumnOf(index);
    if (!box || !column) return;
    const QString text = index.data(Qt::EditRole).toString();
    const int i = box->findText(text.trimmed());
    if (i >= 0)
        box->setCurrentIndex(i);
    else if (!column->listOnly)
        box->setEditText(text);
    // A list-only box whose cell holds no item of the list opens on the first item.
}

void ComboCellDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    auto* box = qobject_cast<QComboBox*>(editor);
    const ComboColumn* column = ColumnOf(index);
    if (!box || !column || !column->onCommit) return;
    // The view hides an editor it drops (the grid or its window going away) and the focus leaving it
    // then commits: that text is no choice, and the handler's window may be half destroyed.
    if (!box->isVisibleTo(view_)) return;
    const QString text = box->currentText();
    if (column->listOnly && box->findText(text) < 0) return;
    // A copy: the handler may set the column up anew while it runs.
    const auto commit = column->onCommit;
    RunGuarded([&commit, col = index.column(), row = index.row(), chosen = text.toStdString()] {
        commit(col, row, chosen);
    });
}

void ComboCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

void ComboCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The view's own delegate draws the cell, owner drawing included.
    QAbstractItemDelegate* base = view_->itemDelegate();
    if (base && base != this)
        base->paint(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
}
