#include "explorer/context.h"

#include <algorithm>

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
    for (const ColumnInfo& c : set.columns) cells.push_back(c.name.substr(0, 31));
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

const GridCell* CellList::CellAt(int index) const {
    if (index < 0 || index >= CellCount()) return nullptr;
    return &cells_[index];
}

bool CellList::HasCell(int col, int row) const {
    return std::find(cells_.begin(), cells_.end(), GridCell{col, row}) != cells_.end();
}

void CellList::AddCell(int col, int row) {
    if (!HasCell(col, row)) cells_.push_back({col, row});
}

void CellList::RemoveCell(int col, int row) {
    auto it = std::find(cells_.begin(), cells_.end(), GridCell{col, row});
    if (it != cells_.end()) cells_.erase(it);
}

void CellList::RemoveRow(int row) {
    std::erase_if(cells_, [row](const GridCell& c) { return c.row == row; });
}

void CellList::AddSelectionCells(int left, int top, int right, int bottom) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) AddCell(c, r);
}

int CompareCells(const GridCell& a, const GridCell& b) {
    if (a.row != b.row) return a.row < b.row ? -1 : 1;
    if (a.col != b.col) return a.col < b.col ? -1 : 1;
    return 0;
}

StringList CollectSelectedRows(const CellList& cells) {
    std::vector<GridCell> sorted = cells.Cells();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GridCell& a, const GridCell& b) { return CompareCells(a, b) < 0; });
    StringList rows;
    int last = -1;
    for (const GridCell& c : sorted) {
        if (c.row == last) continue;
        last = c.row;
        rows.Add(std::to_string(c.row));
    }
    return rows;
}
