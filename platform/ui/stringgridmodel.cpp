#include "platform/ui/stringgridmodel.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cstdint>

StringGridModel::StringGridModel(StringGrid* grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), rows_(grid->RowCount()), cols_(grid->ColCount()) {
    grid_->AddListener(this);
}

StringGridModel::~StringGridModel() { grid_->RemoveListener(this); }

void StringGridModel::SetGrid(StringGrid* grid) {
    if (!grid || grid == grid_) return;
    beginResetModel();
    grid_->RemoveListener(this);
    grid_ = grid;
    grid_->AddListener(this);
    rows_ = std::min(grid_->RowCount(), kRowStep);
    cols_ = grid_->ColCount();
    dirty_ = false;
    lookDirty_ = false;
    endResetModel();
    emit LookChanged();
    if (rows_ < grid_->RowCount()) ScheduleFlush();
}

bool StringGridModel::IsFixed(int col, int row) const {
    return row < grid_->FixedRows() || col < grid_->FixedCols();
}

int StringGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int StringGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols_;
}

QVariant StringGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this) return {};
    const int col = index.column();
    const int row = index.row();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            std::string_view text = grid_->CellView(col, row);
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        case Qt::BackgroundRole:
            if (IsFixed(col, row)) return QBrush(QGuiApplication::palette().color(QPalette::Button));
            return {};
        case Qt::ForegroundRole:
            if (IsFixed(col, row)) return QBrush(QGuiApplication::palette().color(QPalette::ButtonText));
            // A NULL reads "NULL" like the text 'NULL' would: it is drawn apart from it.
            if (grid_->Mark(col, row) == CellMark::Null)
                return QBrush(QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

bool StringGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !editable_) return false;
    if (IsFixed(index.column(), index.row())) return false;
    grid_->SetCells(index.column(), index.row(), value.toString().toStdString());
    Flush();
    return true;
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (IsFixed(index.column(), index.row())) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable_) f |= Qt::ItemIsEditable;
    return f;
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The titles live in row 0 and column 0; a view that shows headers shows those.
    if (role != Qt::DisplayRole || section < 0) return {};
    std::string_view text =
        orientation == Qt::Horizontal ? grid_->CellView(section, 0) : grid_->CellView(0, section);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void StringGridModel::GridCellsChanged(int col0, int row0, int col1, int row1) {
    if (!dirty_) {
        dirty_ = true;
        dirtyCol0_ = col0, dirtyRow0_ = row0, dirtyCol1_ = col1, dirtyRow1_ = row1;
    } else {
        dirtyCol0_ = std::min(dirtyCol0_, col0);
        dirtyRow0_ = std::min(dirtyRow0_, row0);
        dirtyCol1_ = std::max(dirtyCol1_, col1);
        dirtyRow1_ = std::max(dirtyRow1_, row1);
    }
    ScheduleFlush();
}

void StringGridModel::GridCountsChanged(int, int) { ScheduleFlush(); }

void StringGridModel::GridLookChanged() {
    lookDirty_ = true;
    ScheduleFlush();
}

void StringGridModel::ScheduleFlush() {
    if (flushQueued_) return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(this, &StringGridModel::FlushStep, Qt::QueuedConnection);
}

void StringGridModel::Flush() { FlushRows(INT32_MAX); }

void StringGridModel::FlushStep() {
    FlushRows(kRowStep);
    if (rows_ < grid_->RowCount()) ScheduleFlush();
}

void StringGridModel::FlushRows(int most) {
    flushQueued_ = false;
    const int newRows =
        static_cast<int>(std::min<long long>(grid_->RowCount(), static_cast<long long>(rows_) + most));
    const int newCols = grid_->ColCount();
    if (newRows < rows_) {
        beginRemoveRows({}, newRows, rows_ - 1);
        rows_ = newRows;
        endRemoveRows();
    }
    if (newCols < cols_) {
        beginRemoveColumns({}, newCols, cols_ - 1);
        cols_ = newCols;
        endRemoveColumns();
    }
    if (newRows > rows_) {
        beginInsertRows({}, rows_, newRows - 1);
        rows_ = newRows;
        endInsertRows();
    }
    if (newCols > cols_) {
        beginInsertColumns({}, cols_, newCols - 1);
        cols_ = newCols;
        endInsertColumns();
    }
    if (lookDirty_) {
        // Fixed cells change their look; one signal over everything lets the views repaint once.
        dirty_ = true;
        dirtyCol0_ = 0, dirtyRow0_ = 0, dirtyCol1_ = cols_ - 1, dirtyRow1_ = rows_ - 1;
    }
    if (dirty_) {
        dirty_ = false;
        int c0 = std::max(dirtyCol0_, 0), r0 = std::max(dirtyRow0_, 0);
        int c1 = std::min(dirtyCol1_, cols_ - 1), r1 = std::min(dirtyRow1_, rows_ - 1);
        if (c0 <= c1 && r0 <= r1) emit dataChanged(index(r0, c0), index(r1, c1));
    }
    if (lookDirty_) {
        lookDirty_ = false;
        emit LookChanged();
    }
}
