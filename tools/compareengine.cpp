#include "tools/compareengine.h"

#include <algorithm>
#include <string_view>

#include "common/gridsort/gridhandlers.h"
#include "platform/text/strings.h"

namespace {

bool Stopped(const CompareState& st) { return st.stop && st.stop->load(); }

void Progress(const CompareState& st, int index, int count) {
    if (st.progress) st.progress(index, count);
}

bool Usable(const std::string& line) { return !Trim(line).empty(); }

// Cells past the column count stay out of the grid, as they would stay out of sight.
void Put(StringGrid& g, int col, int row, const std::string& text) {
    if (col < 0 || row < 0 || col >= g.ColCount()) return;
    if (row >= g.RowCount()) g.SetRowCount(row + 1);
    g.SetCells(col, row, text);
}

void PutPieces(StringGrid& g, int firstCol, int row, const std::vector<std::string>& pieces) {
    for (size_t j = 0; j < pieces.size(); ++j) Put(g, firstCol + static_cast<int>(j), row, pieces[j]);
}

void SetTitles(StringGrid& g, int from, int to, int minus) {
    for (int c = from; c <= to && c < g.ColCount(); ++c) g.SetCells(c, 0, ColumnNumberTitle(c - minus));
}

// The first file's lines by their exact text: each text's line numbers in order, and which lines a
// second-file line has taken. Taken lines are skipped through links that are shortened as they are
// followed, so a whole comparison stays near linear however often a line repeats. The index reads
// the lines it was made from, which must outlive it unchanged.
class LineIndex {
  public:
    explicit LineIndex(const std::vector<std::string>& lines) {
        const int n = static_cast<int>(lines.size());
        keys_.reserve(lines.size());
        slotOf_.resize(lines.size());
        std::vector<int> counts;
        for (int i = 0; i < n; ++i) {
            auto [it, added] = keys_.emplace(std::string_view(lines[i]), static_cast<int>(counts.size()));
            if (added) counts.push_back(0);
            slotOf_[i] = it->second;
            ++counts[it->second];
        }
        // Slot s: its lines at lines_[start_[s]] on, its links at next_[start_[s] + s] on (one more, the
        // end, which is never taken).
        start_.assign(counts.size() + 1, 0);
        for (size_t k = 0; k < counts.size(); ++k) start_[k + 1] = start_[k] + counts[k];
        lines_.resize(lines.size());
        rankOf_.resize(lines.size());
        std::vector<int> fill(start_.begin(), start_.end() - 1);
        for (int i = 0; i < n; ++i) {
            const int slot = slotOf_[i];
            rankOf_[i] = fill[slot] - start_[slot];
            lines_[fill[slot]++] = i;
        }
        next_.resize(lines.size() + counts.size());
        for (size_t k = 0; k < counts.size(); ++k)
            for (int r = 0; r <= counts[k]; ++r) next_[start_[k] + k + r] = r;
        taken_.assign(lines.size(), false);
    }

    // The first line of the text not yet taken at or after `from`; -1 when there is none. Never one
    // before it: a line found only above where the pairing has come stands elsewhere, which is a
    // difference (swapped statements, debit and credit).
    int NextFree(std::string_view text, int from) {
        const auto it = keys_.find(text);
        if (it == keys_.end()) return -1;
        const int slot = it->second;
        const int* begin = lines_.data() + start_[slot];
        const int count = start_[slot + 1] - start_[slot];
        const int k = Free(slot, static_cast<int>(std::lower_bound(begin, begin + count, from) - begin));
        return k == count ? -1 : begin[k];
    }
    void Take(int line) {
        if (line < 0 || line >= static_cast<int>(taken_.size()) || taken_[line]) return;
        taken_[line] = true;
        const int slot = slotOf_[line];
        next_[start_[slot] + slot + rankOf_[line]] = rankOf_[line] + 1;
    }
    bool Taken(int line) const {
        return line >= 0 && line < static_cast<int>(taken_.size()) && taken_[line];
    }

  private:
    int Free(int slot, int k) {
        int* next = next_.data() + start_[slot] + slot;
        while (next[k] != k) {
            next[k] = next[next[k]];
            k = next[k];
        }
        return k;
    }
    std::unordered_map<std::string_view, int> keys_;
    std::vector<int> slotOf_, rankOf_, start_, lines_, next_;
    std::vector<bool> taken_;
};

std::string LineAt(const std::vector<std::string>& lines, int i) {
    return i >= 0 && i < static_cast<int>(lines.size()) ? lines[i] : std::string();
}

// Up to and including the first blank; empty without one.
std::string FirstWord(const std::string& line) {
    const size_t blank = line.find(' ');
    return blank == std::string::npos ? std::string() : line.substr(0, blank + 1);
}

// Kept by the row's identity: they go where the row goes (FollowArrangedRows).
void AddMismatch(CompareState& st, int row, const std::string& col, MarkColor color) {
    const int id = CompareRowId(st, row);
    std::string entry = std::to_string(id) + "," + col;
    if (!st.mismatchListed.insert(entry).second) return;
    st.mismatchList.Add(std::move(entry));
    st.markList.push_back({id, col, color});
}

void ClearLists(CompareState& st) {
    st.mismatchList.Clear();
    st.mismatchListed.clear();
    st.markList.clear();
    st.rowIds.clear();
    st.shownAt.clear();
}

// "row,rest" with its row given by `row`.
std::string WithRow(const std::string& entry, const std::function<int(int)>& row) {
    const size_t comma = entry.find(',');
    int n = 0;
    if (comma == std::string::npos || !TryStrToInt(entry.substr(0, comma), n)) return entry;
    return std::to_string(row(n)) + entry.substr(comma);
}

// First-file rows (row j + 1 for line j) no second-file line was paired with.
void MarkUnpaired(CompareState& st, const LineIndex& index) {
    for (size_t j = 0; j < st.firstLines.size(); ++j)
        if (!index.Taken(static_cast<int>(j)))
            AddMismatch(st, static_cast<int>(j) + 1, "1", MarkColor::Red);
}

long long CellKey(int row, int col) {
    return (static_cast<long long>(row) << 32) | static_cast<unsigned>(col);
}

void UnixDiffLines(CompareState& st, const std::vector<std::string>& lines, bool second) {
    StringGrid& g = *st.grid;
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n && !Stopped(st); ++i) {
        Progress(st, i, n);
        const std::string& line = lines[i];
        const bool diffLine = line.find('<') != std::string::npos || line.find('>') != std::string::npos;
        if (!second && !diffLine) continue;
        if (i < 3 && !st.H && diffLine) {
            st.W = CountDelimiters(line, st.delimiter) + 2;
            if (st.W >= g.ColCount()) g.SetColCount(st.W + 1);
            SetTitles(g, 2, st.W + 2, 1);
            st.H = true;
        }
        std::string marker = line.substr(0, 2);
        if (second && !diffLine && line.find("suffix") == std::string::npos && !line.empty()) marker = "--";
        if (st.P >= g.RowCount()) g.SetRowCount(st.P + 1);
        Put(g, 1, st.P, marker);
        PutPieces(g, 2, st.P,
                  SplitDelimited(line.size() > 1 ? line.substr(1) : std::string(), st.delimiter, true));
        Put(g, 0, st.P, std::to_string(st.P));
        ++st.P;
    }
    Progress(st, n, n);
}

}  // namespace

std::string ResolveDelimiter(const std::string& word) {
    if (word == "space" || word == " ") return " ";
    if (word == "tab") return "\t";
    return word;
}

std::vector<std::string> SplitDelimited(const std::string& line, const std::string& delimiter,
                                        bool keepTail) {
    std::vector<std::string> pieces;
    if (delimiter.empty()) return pieces;
    size_t from = 0;
    for (size_t at = line.find(delimiter); at != std::string::npos; at = line.find(delimiter, from)) {
        pieces.push_back(line.substr(from, at - from));
        from = at + delimiter.size();
    }
    if (keepTail && from < line.size()) pieces.push_back(line.substr(from));
    return pieces;
}

int CountDelimiters(const std::string& line, const std::string& delimiter) {
    if (delimiter.empty()) return 0;
    int k = 0;
    for (size_t at = line.find(delimiter); at != std::string::npos;
         at = line.find(delimiter, at + delimiter.size()))
        ++k;
    return k;
}

std::string ColumnNumberTitle(int n) { return n >= 1 && n <= 999 ? std::to_string(n) : std::string(); }

std::string FileMarker(int k) {
    if (k > 7) return {};
    return std::string(std::max(k, 1), '>');
}

void ResetForFirstFile(CompareState& st) {
    StringGrid& g = *st.grid;
    // Cut to size first: blanking the rows about to be dropped would cost the whole last compare.
    g.SetRowCount(std::min(g.RowCount(), 2));
    g.SetColCount(std::min(g.ColCount(), 3));
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c) g.SetCells(c, r, " ");
    g.SetRowCount(2);
    g.SetColCount(3);
    g.SetRows(0, {"Sr#", "suffix", "Text"});
    ClearLists(st);
    st.P = 1;
    st.firstRows = 0;
    st.H = false;
}

namespace {

// Runs `step` over the lines with the progress shown, until the stop request.
void EachLine(CompareState& st, const std::vector<std::string>& lines,
              const std::function<void(int, const std::string&)>& step) {
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n; ++i) {
        step(i, lines[i]);
        Progress(st, i, n);
        if (Stopped(st)) break;
    }
    Progress(st, n, n);
}

// The first usable line sets the columns: k pieces from `firstCol`, W = k + 2.
void TakeColumns(CompareState& st, const std::string& line, int colCount, int firstCol, int minus) {
    if (st.H || !Usable(line)) return;
    const int k = CountDelimiters(line, st.delimiter);
    st.W = k + 2;
    st.grid->SetColCount(k + colCount);
    SetTitles(*st.grid, firstCol, k + colCount, minus);
    st.H = true;
}

// One row of the vertical layout: number, file marker, the line or its pieces. Rows of delimited
// lines wait for the titles unless `always`.
void PutVerticalLine(CompareState& st, const std::string& line, const std::string& marker, bool always) {
    StringGrid& g = *st.grid;
    const bool text = st.delimiter == "text";
    if (text) {
        g.SetColCount(3);
        st.W = 3;
    } else {
        TakeColumns(st, line, 2, 2, 1);
        if (!st.H && !always) return;
    }
    Put(g, 0, st.P, std::to_string(st.P));
    Put(g, 1, st.P, marker);
    if (text)
        Put(g, 2, st.P, line);
    else
        PutPieces(g, 2, st.P, SplitDelimited(line, st.delimiter, false));
    ++st.P;
}

}  // namespace

void LoadFirstFileHorizontal(CompareState& st) {
    StringGrid& g = *st.grid;
    const bool text = st.delimiter == "text";
    st.P = text ? 0 : 1;
    EachLine(st, st.firstLines, [&](int, const std::string& line) {
        if (text) {
            st.B = 1;
            if (st.P == 0) {
                st.W = 3;
                g.SetColCount(3);
                g.SetCells(1, 0, st.firstName);
                st.P = 1;
            }
            Put(g, 0, st.P, std::to_string(st.P));
            Put(g, 1, st.P, line);
            st.firstRows = st.P;
            ++st.P;
            return;
        }
        if (!st.H && Usable(line)) st.B = CountDelimiters(line, st.delimiter) + 2;
        TakeColumns(st, line, 3, 1, 0);
        if (!st.H) return;
        Put(g, 0, st.P, std::to_string(st.P));
        PutPieces(g, 1, st.P, SplitDelimited(line, st.delimiter, false));
        st.firstRows = st.P;
        ++st.P;
    });
}

void LoadFirstFileVertical(CompareState& st) {
    st.P = 1;
    st.grid->SetColCount(3);
    EachLine(st, st.firstLines,
             [&](int, const std::string& line) { PutVerticalLine(st, line, "<", false); });
}

void LoadUnixDiffFirst(CompareState& st) {
    st.P = 1;
    UnixDiffLines(st, st.firstLines, false);
    st.grid->SetRowCount(std::max(st.P, 1));
    ++st.P;
    FitCompareColumns(*st.grid);
}

void LoadUnixDiffSecond(CompareState& st) {
    // The rows go right below the first file's, with no blank row to put the pairs out of step, and
    // the grid grows to show them.
    st.P = st.grid->RowCount();
    UnixDiffLines(st, st.secondLines, true);
    if (st.grid->RowCount() < st.P) st.grid->SetRowCount(st.P);
    FitCompareColumns(*st.grid);
}

namespace {

// What both horizontal second-file readers share: the lists emptied, U = W, P = 0, and around
// each line the progress, the rows the second file needs, the second file's title and the row
// number.
void EachSecondLineHorizontal(CompareState& st, const std::function<void(int, const std::string&)>& step) {
    StringGrid& g = *st.grid;
    ClearLists(st);
    st.U = st.W;
    st.P = 0;
    const int n = static_cast<int>(st.secondLines.size());
    for (int i = 0; i < n; ++i) {
        Progress(st, i, n);
        if (g.RowCount() < n) g.SetRowCount(n + 1);
        if (i == 0 && st.delimiter == "text") g.SetCells(2, 0, st.secondName);
        step(i, st.secondLines[i]);
        if (i > 0) Put(g, 0, i, std::to_string(i));
        if (Stopped(st)) break;
    }
    Progress(st, n, n);
    FitCompareColumns(g);
}

}  // namespace

void CompareExactLines(CompareState& st) {
    // Only whole lines are placed.
    if (st.delimiter != "text") return EachSecondLineHorizontal(st, [](int, const std::string&) {});
    StringGrid& g = *st.grid;
    ClearLists(st);
    st.U = st.W;
    st.P = 0;
    std::vector<std::string>& first = st.firstLines;
    const std::vector<std::string>& second = st.secondLines;
    const int n1 = static_cast<int>(first.size()), n2 = static_cast<int>(second.size());
    // Each second-file line is paired with a first-file line, or opens a row of its own before the
    // first-file line the pairing has reached.
    std::vector<int> partner(first.size(), -1);
    std::vector<std::pair<int, int>> opened;  // (first-file line it goes before, second-file line)
    bool whole = true;
    {
        LineIndex index(first);
        int cursor = 0;
        for (int i = 0; i < n2; ++i) {
            Progress(st, i, n2);
            const int m = index.NextFree(second[i], cursor);
            if (m >= 0) {
                index.Take(m);
                partner[m] = i;
                cursor = m + 1;
            } else {
                opened.emplace_back(cursor, i);
            }
            if (Stopped(st)) {
                whole = false;
                break;
            }
        }
    }
    Progress(st, n2, n2);
    std::stable_sort(opened.begin(), opened.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // The rows in one pass; the first file's lines get an empty line where a row was opened, so row
    // r still shows line r - 1.
    const int rows = n1 + static_cast<int>(opened.size());
    g.BeginUpdate();
    g.SetRowCount(std::max(g.RowCount(), rows + 1));
    if (n2 > 0) g.SetCells(2, 0, st.secondName);
    std::vector<std::string> shown;
    shown.reserve(rows);
    int r = 1;
    size_t next = 0;
    for (int j = 0; j <= n1; ++j) {
        for (; next < opened.size() && opened[next].first == j; ++next) {
            g.SetRows(r, {std::to_string(r), "", second[opened[next].second]});
            shown.emplace_back();
            st.markList.push_back({CompareRowId(st, r), "1", MarkColor::Red});
            AddMismatch(st, r, "2", MarkColor::Red);
            ++r;
        }
        if (j == n1) break;
        g.SetRows(r, {std::to_string(r), first[j], partner[j] >= 0 ? second[partner[j]] : std::string()});
        shown.push_back(std::move(first[j]));
        if (partner[j] < 0 && whole) AddMismatch(st, r, "1", MarkColor::Red);
        ++r;
    }
    g.EndUpdate();
    first = std::move(shown);
    st.P = r;
    FitCompareColumns(g);
}

void CompareSecondFileHorizontal(CompareState& st) {
    StringGrid& g = *st.grid;
    LineIndex index(st.firstLines);
    EachSecondLineHorizontal(st, [&](int i, const std::string& l2) {
        if (st.delimiter == "text") {
            const std::string l1 = LineAt(st.firstLines, st.P);
            const int m = index.NextFree(l2, st.P);
            if (m >= 0) {
                Put(g, 2, m + 1, l2);
                index.Take(m);
                st.P = m + 1;
            } else if (l1.find(l2) != std::string::npos || FirstWord(l1) == FirstWord(l2) ||
                       l2.find(l1) != std::string::npos || UpperCase(l1) == UpperCase(l2)) {
                // A changed line (its case too) beside the line it changes.
                Put(g, 2, st.P + 1, l2);
                AddMismatch(st, st.P + 1, "2", MarkColor::Red);
                index.Take(st.P);
                ++st.P;
            } else {
                // A line of its own at the bottom; the lines after it are paired on from where the
                // pairing stands.
                const int r = g.RowCount();
                g.SetRowCount(r + 1);
                Put(g, 2, r, l2 + "  ** RowPosition " + std::to_string(st.P + 1));
                AddMismatch(st, r, "2", MarkColor::Blue);
            }
            return;
        }
        const std::vector<std::string> pieces = SplitDelimited(l2, st.delimiter, false);
        if (i == 0) {
            st.B = CountDelimiters(l2, st.delimiter) + 1;
            g.SetColCount(st.U + st.B);
            st.W = st.U + st.B + 1;
            SetTitles(g, st.U, st.W, 0);
            st.P = 1;
        }
        // Row by row, cell by cell: each piece against the first file's cell of its own column in
        // the same row, exactly.
        for (size_t j = 0; j < pieces.size(); ++j) {
            const int col = st.U + static_cast<int>(j);
            const int own = 1 + static_cast<int>(j);
            const std::string first =
                own < st.U - 1 && st.P < g.RowCount() && own < g.ColCount() ? g.Cells(own, st.P) : std::string();
            Put(g, col, st.P, pieces[j]);
            if (pieces[j] != first) AddMismatch(st, st.P, ColumnNumberTitle(col), MarkColor::Red);
        }
        ++st.P;
    });
    if (Stopped(st)) return;
    if (st.delimiter == "text") return MarkUnpaired(st, index);
    // First-file rows no second-file line came to: lost rows.
    for (int r = std::max(st.P, 1); r <= st.firstRows; ++r) AddMismatch(st, r, "1", MarkColor::Red);
}

void AppendFileVertical(CompareState& st) {
    StringGrid& g = *st.grid;
    ClearLists(st);
    const std::string marker = FileMarker(st.K);
    st.P = g.RowCount();
    g.SetRowCount(g.RowCount() + static_cast<int>(st.secondLines.size()));
    EachLine(st, st.secondLines, [&](int, const std::string& line) {
        st.markList.push_back({CompareRowId(st, st.P), marker, MarkColor::None});
        PutVerticalLine(st, line, marker, true);
    });
    FitCompareColumns(g);
    st.V = 2;
}

std::vector<std::string> HorizontalMismatches(const CompareState& st) {
    std::vector<std::string> entries = st.mismatchList.Lines();
    if (st.rowIds.empty()) return entries;
    for (std::string& entry : entries)
        entry = WithRow(entry, [&](int id) { return CompareShownRow(st, id); });
    return entries;
}

int CompareRowId(const CompareState& st, int row) {
    return row >= 1 && static_cast<size_t>(row) < st.rowIds.size() ? st.rowIds[row] : row;
}

int CompareShownRow(const CompareState& st, int id) {
    return id >= 1 && static_cast<size_t>(id) < st.shownAt.size() && st.shownAt[id] > 0 ? st.shownAt[id]
                                                                                        : id;
}

void FollowArrangedRows(CompareState& st, const std::vector<int>& order,
                        std::vector<std::string>* entries) {
    std::vector<int> newRowOf(order.size() + 2, 0);
    std::vector<int> ids(order.size() + 1, 0);
    int most = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const int from = order[i];
        if (from >= 1 && static_cast<size_t>(from) < newRowOf.size())
            newRowOf[from] = static_cast<int>(i) + 1;
        ids[i + 1] = CompareRowId(st, from);
        most = std::max(most, ids[i + 1]);
    }
    if (entries)
        for (std::string& entry : *entries)
            entry = WithRow(entry, [&](int row) {
                return row >= 1 && static_cast<size_t>(row) < newRowOf.size() && newRowOf[row] > 0
                           ? newRowOf[row]
                           : row;
            });
    st.rowIds = std::move(ids);
    st.shownAt.assign(static_cast<size_t>(most) + 1, 0);
    for (size_t r = 1; r < st.rowIds.size(); ++r)
        if (st.rowIds[r] >= 1) st.shownAt[st.rowIds[r]] = static_cast<int>(r);
}

std::vector<std::string> PairwiseCompare(CompareState& st) {
    PairwiseResult found = PairwiseMismatches(st, st.stop, st.progress);
    st.markList.insert(st.markList.end(), std::make_move_iterator(found.marks.begin()),
                       std::make_move_iterator(found.marks.end()));
    return std::move(found.items);
}

PairwiseResult PairwiseMismatches(const CompareState& st, const std::atomic<bool>* stop,
                                  const std::function<void(int index, int count)>& progress) {
    PairwiseResult found;
    const StringGrid& g = *st.grid;
    const int rows = g.RowCount();
    for (int r = 1; r + 1 < rows; r += 2) {
        if (progress) progress(r, rows);
        if (stop && stop->load()) {
            found.whole = false;
            return found;
        }
        for (int c = 2; c < st.W && c < g.ColCount(); ++c) {
            if (g.CellView(c, r) == g.CellView(c, r + 1)) continue;
            std::string title = g.Cells(c, 0);
            if (title == "Text") title = "2";
            found.items.push_back(std::to_string(r + 1) + "," + title);
            found.marks.push_back({CompareRowId(st, r + 1), title, MarkColor::Red});
        }
    }
    if (progress) progress(rows, rows);
    return found;
}

void FitCompareColumns(StringGrid& grid) {
    FitColumns(grid, [](const std::string& cell) { return static_cast<int>(cell.size()) * 8 + 2; });
}

void MarkIndex::Build(const std::vector<CompareMark>& marks) {
    cells_.clear();
    firstOfRow_.clear();
    Add(marks);
}

void MarkIndex::Add(const std::vector<CompareMark>& marks) {
    for (const CompareMark& m : marks) {
        firstOfRow_.emplace(m.row, m);
        int col = 0;
        if (m.color != MarkColor::None && TryStrToInt(m.second, col)) cells_[CellKey(m.row, col)] = m.color;
    }
}

MarkColor MarkIndex::CellColor(int row, int col) const {
    const auto it = cells_.find(CellKey(row, col));
    return it == cells_.end() ? MarkColor::None : it->second;
}

const CompareMark* MarkIndex::FirstOfRow(int row) const {
    const auto it = firstOfRow_.find(row);
    return it == firstOfRow_.end() ? nullptr : &it->second;
}

namespace {

bool MarkerLook(const std::string& marker, CellLook& look) {
    static const struct {
        const char* marker;
        unsigned fill, text;
    } table[] = {
        {">", 0x000000, 0xFFFFFF},       {">>", 0x008000, 0xFFFFFF},    {">>>", 0xC0C0C0, 0x000000},
        {">>>>", 0x008080, 0xFFFFFF},    {">>>>>", 0x800080, 0x000000}, {">>>>>>", 0x808080, 0x000000},
        {">>>>>>>", 0x808000, 0xFFFFFF},
    };
    for (const auto& t : table) {
        if (marker == t.marker) {
            look = {true, t.fill, t.text};
            return true;
        }
    }
    return false;
}

}  // namespace

CellLook CompareCellLook(const CompareState& st, const MarkIndex& marks, const PaintInputs& in, int col,
                         int row) {
    const CellLook white{true, 0xFFFFFF, 0x000000};
    const CellLook red{true, 0xFF0000, 0xFFFFFF};
    if (in.viewMode == "Horizontal") {
        switch (marks.CellColor(CompareRowId(st, row), col)) {
            case MarkColor::Red:
                return red;
            case MarkColor::Blue:
                return {true, 0x0000FF, 0xFFFFFF};
            case MarkColor::None:
                break;
        }
        return col > st.B ? CellLook{true, 0x000000, 0xFFFFFF} : white;
    }
    if (in.viewMode != "Vertical") return {};
    if (st.V == 2) {
        CellLook look = white;
        const StringGrid& g = *st.grid;
        if (row < g.RowCount() && g.ColCount() > 1) MarkerLook(g.Cells(1, row), look);
        const size_t comma = in.mismatchText.find(',');
        int a = 0, b = 0;
        if (comma != std::string::npos && TryStrToInt(in.mismatchText.substr(0, comma), a) &&
            TryStrToInt(Trim(in.mismatchText.substr(comma + 1)), b) && row == a && col == b + 1)
            return red;
        return look;
    }
    const CompareMark* first = marks.FirstOfRow(CompareRowId(st, row));
    if (!first) return white;
    CellLook look;
    if (first->color == MarkColor::None && MarkerLook(first->second, look)) return look;
    if (first->color == MarkColor::None) return white;
    return {true, 0xFFFF00, 0x000000};
}
