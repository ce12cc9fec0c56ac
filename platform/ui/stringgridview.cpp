#include "platform/ui/stringgridview.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "platform/ui/dialogs.h"
#include "platform/ui/gridcopy.h"
#include "platform/ui/guard.h"

// Hands painting to the form's OnDrawCell when it has one.
class StringGridDelegate : public QStyledItemDelegate {
public:
    explicit StringGridDelegate(StringGridView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (view_->OnDrawCell) {
            bool drawn = false;
            try {
                drawn = view_->OnDrawCell(painter, option, index.column(), index.row());
            } catch (...) {
                // A box shown from inside a paint event would re-enter painting; report afterwards.
                std::string text = CurrentExceptionText();
                QMetaObject::invokeMethod(
                    view_, [text] { ReportHandlerError(text); }, Qt::QueuedConnection);
            }
            if (drawn) return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    StringGridView* view_;
};

namespace {
constexpr int kSizingMargin = 3;  // pixels either side of a column edge that start a drag
}

StringGridView::StringGridView(QWidget* parent)
    : QTableView(parent), ownedGrid_(std::make_shared<StringGrid>()), grid_(ownedGrid_.get()) {
    Init();
}

StringGridView::StringGridView(StringGrid* grid, QWidget* parent) : QTableView(parent), grid_(grid) {
    Init();
}

StringGridView::~StringGridView() {
    // The model listens to the grid, which may be ours and go before QObject deletes children.
    // The overlay's viewport is unwatched first: its destruction sends events through the filter
    // while the overlay is half destroyed.
    if (frozen_) frozen_->viewport()->removeEventFilter(this);
    QTableView* frozen = frozen_;
    frozen_ = nullptr;
    frozenViewport_ = nullptr;
    delete frozen;
    setModel(nullptr);
    delete model_;
    model_ = nullptr;
}

void StringGridView::Init() {
    homeGrid_ = grid_;
    model_ = new StringGridModel(grid_, this);
    setModel(model_);
    setItemDelegate(new StringGridDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setShowGrid(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    // Whole rows per scroll step, so the fixed-row overlay never cuts a row in half.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    rangeSelect_ = true;  // the forms' grid selects ranges unless told otherwise
    ApplySelectionMode();

    frozen_ = new QTableView(this);
    frozen_->setModel(model_);
    frozen_->setSelectionModel(selectionModel());
    frozen_->setItemDelegate(itemDelegate());
    frozen_->horizontalHeader()->hide();
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setMinimumSectionSize(0);
    frozen_->verticalHeader()->setMinimumSectionSize(1);
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setHorizontalScrollMode(horizontalScrollMode());
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setWordWrap(false);
    frozen_->setTextElideMode(Qt::ElideNone);
    frozen_->setMouseTracking(true);
    // It shares the selection model, so it would follow the current cell down; it must not scroll.
    frozen_->setAutoScroll(false);
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, frozen_, [this](int value) {
        if (value != 0) frozen_->verticalScrollBar()->setValue(0);
    });
    frozenViewport_ = frozen_->viewport();
    frozenViewport_->installEventFilter(this);
    frozen_->hide();
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, frozen_->horizontalScrollBar(),
            &QScrollBar::setValue);

    connect(model_, &StringGridModel::LookChanged, this, &StringGridView::ApplyLook);
    connect(model_, &QAbstractItemModel::columnsInserted, this, &StringGridView::ApplyColumnWidths);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int width) {
        frozen_->setColumnWidth(col, width);
        if (!applyingWidths_) grid_->SetColWidths(col, width);
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, &StringGridView::UpdateFrozen);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &StringGridView::UpdateFrozen);
    ApplyLook();
}

void StringGridView::ShowGrid(std::shared_ptr<StringGrid> grid) {
    StringGrid* target = grid ? grid.get() : homeGrid_;
    if (target != grid_) {
        grid_ = target;
        model_->SetGrid(target);
    }
    // Let go only once the model no longer listens to the grid shown before.
    sharedGrid_ = std::move(grid);
}

std::shared_ptr<StringGrid> StringGridView::GridHold() const {
    if (sharedGrid_) return sharedGrid_;
    if (ownedGrid_ && grid_ == ownedGrid_.get()) return ownedGrid_;
    return nullptr;
}

void StringGridView::ApplyLook() {
    verticalHeader()->setDefaultSectionSize(grid_->DefaultRowHeight());
    frozen_->verticalHeader()->setDefaultSectionSize(grid_->DefaultRowHeight());
    ApplyColumnWidths();
    UpdateFrozen();
}

int StringGridView::FrozenHeight() const { return frozen_ && frozen_->isVisible() ? frozen_->height() : 0; }

void StringGridView::UpdateFrozen() {
    const int fixed = std::min(grid_->FixedRows(), model_->rowCount());
    if (fixed <= 0) {
        frozen_->hide();
        return;
    }
    int height = 0;
    for (int r = 0; r < fixed; ++r) height += rowHeight(r);
    const QRect area = viewport()->geometry();
    frozen_->setGeometry(area.x(), area.y(), area.width(), std::min(height, area.height()));
    frozen_->verticalScrollBar()->setValue(0);
    frozen_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    frozen_->show();
    frozen_->raise();
}

void StringGridView::updateGeometries() {
    QTableView::updateGeometries();
    if (frozen_) UpdateFrozen();
}

bool StringGridView::eventFilter(QObject* watched, QEvent* event) {
    // The overlay lies exactly over the top of the viewport: its points are the viewport's.
    // Compared with the pointer kept, never asked of the overlay, which may be going.
    if (frozenViewport_ && watched == frozenViewport_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                mousePressEvent(static_cast<QMouseEvent*>(event));
                return true;
            case QEvent::MouseMove:
                mouseMoveEvent(static_cast<QMouseEvent*>(event));
                return true;
            case QEvent::MouseButtonRelease:
                mouseReleaseEvent(static_cast<QMouseEvent*>(event));
                return true;
            case QEvent::MouseButtonDblClick:
                mouseDoubleClickEvent(static_cast<QMouseEvent*>(event));
                return true;
            case QEvent::Wheel:
                QCoreApplication::sendEvent(viewport(), event);
                return true;
            default:
                break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

QModelIndex StringGridView::indexAt(const QPoint& point) const {
    if (point.y() >= 0 && point.y() < FrozenHeight()) return frozen_->indexAt(point);
    return QTableView::indexAt(point);
}

void StringGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableView::scrollTo(index, hint);
    const int fixed = grid_->FixedRows();
    if (!index.isValid() || index.row() < fixed || FrozenHeight() == 0) return;
    if (rowViewportPosition(index.row()) < FrozenHeight())
        verticalScrollBar()->setValue(std::max(index.row() - fixed, 0));
}

void StringGridView::ApplyColumnWidths() {
    applyingWidths_ = true;
    QHeaderView* headers[] = {horizontalHeader(), frozen_->horizontalHeader()};
    // New columns come at the default width without a resize of their own; a header resizing a
    // section while it paints walks every section, which for a very wide grid never ends.
    for (QHeaderView* h : headers) {
        if (h->defaultSectionSize() != grid_->DefaultColWidth())
            h->setDefaultSectionSize(grid_->DefaultColWidth());
        h->setUpdatesEnabled(false);
    }
    const int cols = model_->columnCount();
    for (int c = 0; c < cols; ++c) {
        const int width = grid_->ColWidths(c);
        if (columnWidth(c) != width) setColumnWidth(c, width);
        if (frozen_->columnWidth(c) != width) frozen_->setColumnWidth(c, width);
    }
    for (QHeaderView* h : headers) h->setUpdatesEnabled(true);
    applyingWidths_ = false;
}

void StringGridView::ApplySelectionMode() {
    setSelectionBehavior(rowSelect_ ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode(rangeSelect_ ? QAbstractItemView::ContiguousSelection
                                  : QAbstractItemView::SingleSelection);
}

void StringGridView::SetRowSelect(bool on) {
    rowSelect_ = on;
    ApplySelectionMode();
}

void StringGridView::SetRangeSelect(bool on) {
    rangeSelect_ = on;
    ApplySelectionMode();
}

void StringGridView::SetEditing(bool on) {
    model_->SetEditable(on);
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

void StringGridView::SetColSizing(bool on) { colSizing_ = on; }

void StringGridView::FlushModel() const { model_->Flush(); }

int StringGridView::Col() const {
    FlushModel();
    QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : grid_->FixedCols();
}

int StringGridView::Row() const {
    FlushModel();
    QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : grid_->FixedRows();
}

void StringGridView::SetCol(int col) { FocusCell(col, Row()); }

void StringGridView::SetRow(int row) { FocusCell(Col(), row); }

bool StringGridView::AskSelect(int col, int row) {
    if (!OnSelectCell) return true;
    bool canSelect = true;
    // A handler that fails refuses the move, as an aborted selection would.
    if (!RunGuarded([&] { OnSelectCell(col, row, canSelect); })) return false;
    return canSelect;
}

bool StringGridView::FocusCell(int col, int row) {
    FlushModel();
    if (col < 0 || row < 0 || col >= model_->columnCount() || row >= model_->rowCount()) return false;
    if (model_->IsFixed(col, row)) return false;
    if (!AskSelect(col, row)) return false;
    QModelIndex target = model_->index(row, col);
    auto flags = QItemSelectionModel::ClearAndSelect;
    selectionModel()->setCurrentIndex(
        target, rowSelect_ ? flags | QItemSelectionModel::Rows : QItemSelectionModel::SelectionFlags(flags));
    scrollTo(target);
    return true;
}

GridRect StringGridView::Selection() const {
    FlushModel();
    GridRect rect;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid()) continue;
        if (rect.Left < 0) {
            rect = {range.left(), range.top(), range.right(), range.bottom()};
            continue;
        }
        rect.Left = std::min(rect.Left, range.left());
        rect.Top = std::min(rect.Top, range.top());
        rect.Right = std::max(rect.Right, range.right());
        rect.Bottom = std::max(rect.Bottom, range.bottom());
    }
    if (rect.Left < 0) {
        int col = Col(), row = Row();
        rect = {col, row, col, row};
    }
    if (rowSelect_) {
        rect.Left = grid_->FixedCols();
        rect.Right = grid_->ColCount() - 1;
    }
    return rect;
}

void StringGridView::SetSelection(const GridRect& rect) {
    FlushModel();
    const int lastCol = model_->columnCount() - 1, lastRow = model_->rowCount() - 1;
    int left = std::clamp(std::min(rect.Left, rect.Right), 0, std::max(lastCol, 0));
    int right = std::clamp(std::max(rect.Left, rect.Right), 0, std::max(lastCol, 0));
    int top = std::clamp(std::min(rect.Top, rect.Bottom), 0, std::max(lastRow, 0));
    int bottom = std::clamp(std::max(rect.Top, rect.Bottom), 0, std::max(lastRow, 0));
    if (lastCol < 0 || lastRow < 0) return;
    selectionModel()->setCurrentIndex(model_->index(top, left), QItemSelectionModel::NoUpdate);
    QItemSelection selection(model_->index(top, left), model_->index(bottom, right));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

int StringGridView::TopRow() const {
    int row = rowAt(FrozenHeight());
    return row < 0 ? grid_->FixedRows() : row;
}

void StringGridView::SetTopRow(int row) {
    FlushModel();
    if (row < 0 || row >= model_->rowCount()) return;
    // Rows scroll one per step: the first row under the fixed ones is value + FixedRows.
    int fixed = FrozenHeight() > 0 ? grid_->FixedRows() : 0;
    verticalScrollBar()->setValue(std::max(row - fixed, 0));
}

int StringGridView::LeftCol() const {
    int col = columnAt(0);
    return col < 0 ? 0 : col;
}

int StringGridView::VisibleRowCount() const {
    return viewport()->height() / std::max(grid_->DefaultRowHeight(), 1);
}

void StringGridView::MouseToCell(int x, int y, int& col, int& row) const {
    col = columnAt(x);
    row = y >= 0 && y < FrozenHeight() ? frozen_->rowAt(y) : rowAt(y);
}

int StringGridView::SizingColumnAt(int x, int y) const {
    // The forms' grid lets column edges be dragged in the fixed title rows only.
    if (!colSizing_) return -1;
    int col = -1, row = -1;
    MouseToCell(x, y, col, row);
    if (col < 0) col = model_->columnCount();
    if (row < 0 || row >= grid_->FixedRows()) return -1;
    for (int c = col - 1; c <= col; ++c) {
        if (c < 0 || c >= model_->columnCount()) continue;
        int edge = columnViewportPosition(c) + columnWidth(c);
        if (std::abs(x - edge) <= kSizingMargin) return c;
    }
    return -1;
}

void StringGridView::PressCell(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    QModelIndex index = indexAt(pos);
    // Only the left button moves the current cell; a right click keeps the selection for its menu.
    bool select = event->button() == Qt::LeftButton && index.isValid() &&
                  !model_->IsFixed(index.column(), index.row()) && AskSelect(index.column(), index.row());
    if (select) {
        QTableView::mousePressEvent(event);
    } else {
        setFocus(Qt::MouseFocusReason);
    }
}

void StringGridView::mousePressEvent(QMouseEvent* event) {
    FlushModel();
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        int col = SizingColumnAt(pos.x(), pos.y());
        if (col >= 0) {
            sizingCol_ = col;
            sizingStartX_ = pos.x();
            sizingStartWidth_ = columnWidth(col);
            emit MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
            return;
        }
    }
    PressCell(event);
    emit MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
}

void StringGridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (sizingCol_ >= 0) {
        setColumnWidth(sizingCol_, std::max(sizingStartWidth_ + pos.x() - sizingStartX_, 0));
    } else {
        Qt::CursorShape shape = SizingColumnAt(pos.x(), pos.y()) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor;
        viewport()->setCursor(shape);
        frozen_->viewport()->setCursor(shape);
        if (event->buttons() & Qt::LeftButton) QTableView::mouseMoveEvent(event);
    }
    emit MouseMove(event->modifiers(), pos.x(), pos.y());
}

void StringGridView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (sizingCol_ >= 0) {
        sizingCol_ = -1;
    } else {
        QTableView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && indexAt(pos).isValid()) emit Click();
    }
    emit MouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
}

void StringGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    FlushModel();
    // The second press selects first (a title made selectable by the first press becomes current),
    // then the double-click handler runs and may sort.
    const QPoint pos = event->position().toPoint();
    PressCell(event);
    emit MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
    if (event->button() == Qt::LeftButton) {
        emit DblClick();
        QModelIndex index = indexAt(pos);
        if (index.isValid() && (editTriggers() & QAbstractItemView::DoubleClicked) &&
            (model_->flags(index) & Qt::ItemIsEditable))
            edit(index, QAbstractItemView::DoubleClicked, event);
    }
}

void StringGridView::keyPressEvent(QKeyEvent* event) {
    FlushModel();
    // The grid's own copy (where no Edit menu takes the key) copies as every copy of a grid does.
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        const GridRect sel = Selection();
        if (sel.Left < 0) return;
        const GridCopy copy = GridSelectionText(*grid_, sel);
        if (!copy.refused.empty()) return AppDialogs().ShowMessage(copy.refused);
        QGuiApplication::clipboard()->setText(QString::fromStdString(copy.text));
        return;
    }
    emit KeyDown(event->key(), event->modifiers());
    if (!event->text().isEmpty()) emit KeyPress(event->text());
    QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    if (currentIndex() != before) emit Click();
}

QModelIndex StringGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex target = QTableView::moveCursor(action, modifiers);
    if (!target.isValid()) return target;
    int col = target.column(), row = target.row();
    // Keys never land on a fixed cell.
    col = std::max(col, grid_->FixedCols());
    row = std::max(row, grid_->FixedRows());
    if (col >= model_->columnCount() || row >= model_->rowCount()) return currentIndex();
    if (currentIndex().isValid() && currentIndex().column() == col && currentIndex().row() == row)
        return currentIndex();
    if (!AskSelect(col, row)) return currentIndex();
    return model_->index(row, col);
}

void StringGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.isValid()) emit CellSelected(current.column(), current.row());
}

void StringGridView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    emit TopLeftChanged();
}
