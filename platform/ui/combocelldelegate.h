// ComboCellDelegate: in-place choosers over columns of a StringGridView. Each chooser column has its
// own list, asked of its source every time an editor opens (so it is the list of that moment), the
// editor's object name, the first row that gets an editor, list-only or editable, and the handler
// the chosen text goes to. The delegate writes nothing into the grid itself: the handler decides
// what the choice changes, and runs guarded like any handler. Painting stays the view's.
//
// UI thread only.
#pragma once

#include <QStyledItemDelegate>
#include <functional>
#include <map>
#include <string>
#include <vector>

class StringGridView;

struct ComboColumn {
    // The items, asked when an editor opens.
    std::function<std::vector<std::string>()> items;
    std::string editorName;  // object name of the combo box
    int firstRow = 1;        // rows above it get no editor
    // True: only an item of the list can be chosen; false: typed text is taken as it stands.
    bool listOnly = true;
    // Called with the column, row and text when the editor commits.
    std::function<void(int col, int row, const std::string& text)> onCommit;
};

class ComboCellDelegate : public QStyledItemDelegate {
  public:
    // Owned by the view.
    explicit ComboCellDelegate(StringGridView* view);

    // Makes `column` a chooser column of the view (a later call for the column replaces the
    // earlier one).
    void SetColumn(int column, ComboColumn settings);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    const ComboColumn* ColumnOf(const QModelIndex& index) const;

    StringGridView* view_;
    std::map<int, ComboColumn> columns_;
};
