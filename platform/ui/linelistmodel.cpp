#include "platform/ui/linelistmodel.h"

void LineListModel::SetLines(std::vector<std::string> lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

int LineListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LineListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= static_cast<int>(lines_.size()))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const std::string& line = lines_[static_cast<size_t>(index.row())];
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

bool LineListModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > static_cast<int>(lines_.size()))
        return false;
    beginRemoveRows({}, row, row + count - 1);
    lines_.erase(lines_.begin() + row, lines_.begin() + row + count);
    endRemoveRows();
    return true;
}
