// StringGridModel: shows a StringGrid in Qt item views. Logic reads and writes the grid, never the
// model. The model follows the grid lazily: changes are gathered and announced once per turn of the
// event loop (or at Flush()), so a fetch of a million rows costs the views a handful of signals
// (one beginInsertRows per batch, one dataChanged over the touched rectangle), not one per cell.
// A view keeps a record per row, so rows reach it at most kRowStep at a time, one step per turn of
// the event loop: a grid of five million rows shown or grown at once is handed over in steps, the
// window answering between them. Flush() still hands over every row at once.
// Fixed rows and columns come back with a header-like background and font; they are still cells.
//
// UI thread only, like the grid it shows.
#pragma once

#include <QAbstractTableModel>

#include "platform/ui/stringgrid.h"

class StringGridModel : public QAbstractTableModel, private StringGridListener {
    Q_OBJECT
public:
    // The grid must outlive the model.
    explicit StringGridModel(StringGrid* grid, QObject* parent = nullptr);
    ~StringGridModel() override;

    StringGrid* Grid() const { return grid_; }
    // The most rows the views learn of in one turn of the event loop.
    static constexpr int kRowStep = 200000;

    // Shows another grid (which must outlive the model or be replaced first) in one reset, without
    // copying a cell: the views learn the new cells and look at once, its rows in steps.
    void SetGrid(StringGrid* grid);

    // Brings the model's counts and views up to date with the grid now.
    void Flush();

    // A fixed cell (row < FixedRows or col < FixedCols).
    bool IsFixed(int col, int row) const;

    // Whether edits through views are written back to the grid (goEditing).
    void SetEditable(bool editable) { editable_ = editable; }
    bool Editable() const { return editable_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // Emitted at a flush when fixed counts or column widths changed (views re-apply the widths).
    void LookChanged();

private:
    void GridCellsChanged(int col0, int row0, int col1, int row1) override;
    void GridCountsChanged(int oldCols, int oldRows) override;
    void GridLookChanged() override;
    void ScheduleFlush();
    // A flush from the event loop: at most kRowStep new rows, the next step scheduled.
    void FlushStep();
    void FlushRows(int most);

    StringGrid* grid_;
    bool editable_ = false;
    // What the views have been told; differs from the grid's counts until the next flush.
    int rows_ = 0;
    int cols_ = 0;
    bool flushQueued_ = false;
    bool dirty_ = false;
    int dirtyCol0_ = 0, dirtyRow0_ = 0, dirtyCol1_ = -1, dirtyRow1_ = -1;
    bool lookDirty_ = false;
};
