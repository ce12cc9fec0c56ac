// LineListModel: a read-only list of text lines for a combo box or list view, held once as plain
// strings and handed in whole: a list of hundreds of thousands of entries is shown in one reset,
// with no item object made per line.
//
// UI thread only.
#pragma once

#include <QAbstractListModel>
#include <string>
#include <vector>

class LineListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LineListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Replaces every line in one reset.
    void SetLines(std::vector<std::string> lines);
    const std::vector<std::string>& Lines() const { return lines_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // So a combo box's clear() empties it.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

private:
    std::vector<std::string> lines_;
};
