#include "explorer/context.h"

#include "common/odbc/cellformat.h"

bool DbeResultList::Empty() const { return RowCount() == 0; }

int DbeResultList::RowCount() const {
    int n = static_cast<int>(lines.size());
    for (const DbeResultSet& s : sets) n += static_cast<int>(s.rows.size());
    return n;
}

std::vector<std::string> TitleCells(const DbeResultSet& set) {
    std::vector<std::string> cells;
    cells.reserve(set.columns.size());
    for (const ColumnInfo& c : set.columns) cells.push_back(c.name);
    return cells;
}

std::vector<std::string> RowCells(const DbeResultSet& set, const OdbcRow& row) {
    std::vector<std::string> cells;
    cells.reserve(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        if (!row[i]) {
            cells.emplace_back("NULL");
        } else if (set.titled && i < set.columns.size()) {
            cells.push_back(FormatCell(set.columns[i], row[i]));
        } else {
            cells.push_back(*row[i]);
        }
    }
    return cells;
}

std::vector<std::vector<std::string>> ListRows(const DbeResultList& list) {
    std::vector<std::vector<std::string>> rows;
    for (const DbeResultSet& s : list.sets) {
        if (s.titled) rows.push_back(TitleCells(s));
        for (const OdbcRow& r : s.rows) rows.push_back(RowCells(s, r));
    }
    for (const std::string& l : list.lines) rows.push_back({l});
    return rows;
}

std::vector<std::vector<bool>> ListNulls(const DbeResultList& list) {
    std::vector<std::vector<bool>> marks;
    for (const DbeResultSet& s : list.sets) {
        if (s.titled) marks.emplace_back(TitleCells(s).size(), false);
        for (const OdbcRow& r : s.rows) {
            std::vector<bool> row;
            row.reserve(r.size());
            for (const OdbcValue& v : r) row.push_back(!v);
            marks.push_back(std::move(row));
        }
    }
    for (size_t i = 0; i < list.lines.size(); ++i) marks.push_back({false});
    return marks;
}

bool CellList::HasCell(int col, int row) const {
    auto it = rows_.find(row);
    return it != rows_.end() && it->second.count(col) != 0;
}

void CellList::AddCell(int col, int row) {
    if (rows_[row].insert(col).second) ++count_;
}

void CellList::RemoveCell(int col, int row) {
    auto it = rows_.find(row);
    if (it == rows_.end() || it->second.erase(col) == 0) return;
    --count_;
    if (it->second.empty()) rows_.erase(it);
}

void CellList::RemoveRow(int row) {
    auto it = rows_.find(row);
    if (it == rows_.end()) return;
    count_ -= static_cast<int>(it->second.size());
    rows_.erase(it);
}

void CellList::AddSelectionCells(int left, int top, int right, int bottom) {
    for (int r = top; r <= bottom; ++r) {
        std::set<int>& cols = rows_[r];
        for (int c = left; c <= right; ++c)
            if (cols.insert(c).second) ++count_;
        if (cols.empty()) rows_.erase(r);
    }
}

std::vector<int> CellList::Rows() const {
    std::vector<int> rows;
    rows.reserve(rows_.size());
    for (const auto& entry : rows_) rows.push_back(entry.first);
    return rows;
}

int CompareCells(const GridCell& a, const GridCell& b) {
    if (a.row != b.row) return a.row < b.row ? -1 : 1;
    if (a.col != b.col) return a.col < b.col ? -1 : 1;
    return 0;
}

StringList CollectSelectedRows(const CellList& cells) {
    StringList rows;
    for (int r : cells.Rows()) rows.Add(std::to_string(r));
    return rows;
}
