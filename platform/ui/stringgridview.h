// StringGridView: the string-grid control of the forms (SG1, SG7 ...), a QTableView over a StringGrid
// it owns (or one it is given). Forms and logic read and write Grid(); the view only shows it and
// keeps the current cell, the selection and the mouse and key events the handlers want. Rows keep
// the grid's DefaultRowHeight: they are never sized to their contents.
//
// Behaviour kept from the forms' grid: fixed rows stay in view at the top while the rest scrolls (an
// overlay shows them; fixed columns scroll with the rest); a fixed cell cannot become current or
// selected; OnSelectCell
// is asked before the current cell moves (mouse, keys or SetCol/SetRow) and may refuse; mouse
// handlers run after the grid has handled the press, with viewport coordinates that MouseToCell
// turns into a cell. Sorting by a title click is left to the handlers.
//
// UI thread only.
#pragma once

#include <QTableView>
#include <functional>
#include <memory>

#include "platform/ui/stringgrid.h"
#include "platform/ui/stringgridmodel.h"

class QPainter;
class QStyleOptionViewItem;

// A cell rectangle, inclusive on all sides.
struct GridRect {
    int Left = -1, Top = -1, Right = -1, Bottom = -1;
    bool operator==(const GridRect&) const = default;
};

class StringGridView : public QTableView {
    Q_OBJECT
public:
    explicit StringGridView(QWidget* parent = nullptr);
    // Shows a grid owned elsewhere; it must outlive the view.
    StringGridView(StringGrid* grid, QWidget* parent);
    ~StringGridView() override;

    // Shows `grid` in place of the one shown, sharing it (no cell is copied); nullptr goes back to
    // the view's own grid. The view keeps a hold on it while it shows it.
    void ShowGrid(std::shared_ptr<StringGrid> grid);

    // What keeps the grid shown alive: the one ShowGrid shares or the view's own; none for a grid the
    // view was made with, which its owner keeps. A worker reading the grid holds it.
    std::shared_ptr<StringGrid> GridHold() const;

    StringGrid& Grid() { return *grid_; }
    const StringGrid& Grid() const { return *grid_; }
    StringGridModel* Model() const { return model_; }

    // Current cell. SetCol/SetRow ask OnSelectCell first and ignore fixed or out-of-range cells.
    int Col() const;
    int Row() const;
    void SetCol(int col);
    void SetRow(int row);
    bool FocusCell(int col, int row);

    GridRect Selection() const;
    void SetSelection(const GridRect& rect);

    // First scrolling row in view, below the fixed rows.
    int TopRow() const;
    void SetTopRow(int row);
    int LeftCol() const;
    // Rows that fit fully in the viewport (height / default row height).
    int VisibleRowCount() const;

    // Options of the forms' grid.
    void SetRowSelect(bool on);     // whole rows are selected
    void SetRangeSelect(bool on);   // a rectangle of cells may be selected
    void SetEditing(bool on);       // cells can be typed into
    void SetColSizing(bool on);     // the user may drag column widths
    bool RowSelect() const { return rowSelect_; }

    // Column and row of a viewport point; -1 where there is no cell.
    void MouseToCell(int x, int y, int& col, int& row) const;

    // Points over the fixed rows hit them; scrolling keeps a cell out from under them.
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // Asked before the current cell moves; set canSelect false to stay.
    std::function<void(int col, int row, bool& canSelect)> OnSelectCell;
    // Owner drawing: return true when the cell was drawn, false for the default drawing.
    std::function<bool(QPainter* painter, const QStyleOptionViewItem& option, int col, int row)>
        OnDrawCell;

signals:
    void CellSelected(int col, int row);  // after the current cell moved
    void Click();
    void DblClick();
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void KeyDown(int key, Qt::KeyboardModifiers shift);
    void KeyPress(const QString& text);
    void TopLeftChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Init();
    void ApplyLook();
    void ApplyColumnWidths();
    void ApplySelectionMode();
    bool AskSelect(int col, int row);
    void FlushModel() const;
    void UpdateFrozen();
    int FrozenHeight() const;  // 0 when the fixed rows are not overlaid
    void PressCell(QMouseEvent* event);
    int SizingColumnAt(int x, int y) const;

    friend class StringGridDelegate;

    std::shared_ptr<StringGrid> ownedGrid_;
    std::shared_ptr<StringGrid> sharedGrid_;  // the grid shown by ShowGrid
    StringGrid* homeGrid_ = nullptr;          // the view's own or the one it was made with
    StringGrid* grid_ = nullptr;
    StringGridModel* model_ = nullptr;
    QTableView* frozen_ = nullptr;  // shows the fixed rows over the top of the viewport
    QWidget* frozenViewport_ = nullptr;  // frozen_'s viewport, whose events this view handles
    bool rowSelect_ = false;
    bool rangeSelect_ = false;
    bool colSizing_ = false;
    bool applyingWidths_ = false;
    int sizingCol_ = -1;  // column whose right edge is being dragged
    int sizingStartX_ = 0;
    int sizingStartWidth_ = 0;
};
