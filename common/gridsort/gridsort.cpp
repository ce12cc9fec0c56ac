#include "common/gridsort/gridsort.h"

#include <QPainter>
#include <QPalette>
#include <QRect>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"

void RememberGridCell(SortableGridState& state, int col, int row, bool& canSelect) {
    state.SelectedCol = col;
    state.SelectedRow = row;
    canSelect = true;
}

namespace {

// A plain decimal number: sign, integer digits without leading zeros, fraction digits without
// trailing zeros (an exponent form is no plain decimal).
struct Decimal {
    bool negative = false;
    std::string whole, fraction;
};

std::string_view TrimBlanks(std::string_view t) {
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
    return t;
}

bool Digits(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ParseDecimal(std::string_view text, Decimal& d) {
    std::string_view t = TrimBlanks(text);
    d = Decimal();
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        d.negative = t[0] == '-';
        t.remove_prefix(1);
    }
    const size_t dot = t.find('.');
    std::string_view whole = t.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : t.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return false;
    if ((!whole.empty() && !Digits(whole)) || (!fraction.empty() && !Digits(fraction))) return false;
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    d.whole = whole;
    d.fraction = fraction;
    if (d.whole.empty() && d.fraction.empty()) d.negative = false;  // -0 is 0
    return true;
}

int Sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

int CompareDecimal(const Decimal& a, const Decimal& b) {
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    int c = a.whole.size() != b.whole.size() ? (a.whole.size() < b.whole.size() ? -1 : 1)
                                             : Sign(a.whole.compare(b.whole));
    if (c == 0) c = Sign(a.fraction.compare(b.fraction));
    return a.negative ? -c : c;
}

// A number in any form a driver writes ("1.5E+10" too); not "inf", "nan" or hex.
bool ParseFloat(std::string_view text, long double& value) {
    const std::string t(TrimBlanks(text));
    if (t.empty() || t.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    char* end = nullptr;
    value = std::strtold(t.c_str(), &end);
    return end == t.c_str() + t.size() && std::isfinite(value);
}

// A date and time as drivers write them: "YYYY-MM-DD", with " hh:mm[:ss[.fff]]" (or "T" for the
// blank) and an offset after it that is left out; or a time alone.
struct DateTime {
    long long parts[6] = {0, 0, 0, 0, 0, 0};
    std::string fraction;  // without trailing zeros
};

bool ReadNumber(std::string_view& t, long long& n) {
    size_t i = 0;
    while (i < t.size() && i < 18 && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == 0) return false;
    n = std::stoll(std::string(t.substr(0, i)));
    t.remove_prefix(i);
    return true;
}

bool ReadTime(std::string_view& t, DateTime& d) {
    if (!ReadNumber(t, d.parts[3]) || t.empty() || t[0] != ':') return false;
    t.remove_prefix(1);
    if (!ReadNumber(t, d.parts[4])) return false;
    if (!t.empty() && t[0] == ':') {
        t.remove_prefix(1);
        if (!ReadNumber(t, d.parts[5])) return false;
        if (!t.empty() && t[0] == '.') {
            t.remove_prefix(1);
            size_t i = 0;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
            std::string_view fraction = t.substr(0, i);
            t.remove_prefix(i);
            while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
            d.fraction = fraction;
        }
    }
    return true;
}

bool ParseDateTime(std::string_view text, DateTime& d) {
    std::string_view t = TrimBlanks(text);
    d = DateTime();
    if (t.find(':') != std::string_view::npos && t.find('-') == std::string_view::npos)
        return ReadTime(t, d) && TrimBlanks(t).empty();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (t.empty() || t[0] != '-') return false;
            t.remove_prefix(1);
        }
        if (!ReadNumber(t, d.parts[i])) return false;
    }
    if (!t.empty() && (t[0] == ' ' || t[0] == 'T')) {
        t.remove_prefix(1);
        if (!ReadTime(t, d)) return false;
    }
    // A zone offset ("+01:00", "Z") may follow; the local time orders the rows.
    t = TrimBlanks(t);
    return t.empty() || t[0] == '+' || t[0] == '-' || t == "Z";
}

int CompareDateTime(const DateTime& a, const DateTime& b) {
    for (int i = 0; i < 6; ++i)
        if (a.parts[i] != b.parts[i]) return a.parts[i] < b.parts[i] ? -1 : 1;
    return Sign(a.fraction.compare(b.fraction));
}

// A cell's key, parsed once: its rank (NULL, a value of the column's kind, other text) and value.
struct SortKey {
    int rank = 2;
    bool decimal = false;
    Decimal dec;
    long double number = 0;
    DateTime date;
    std::string text;
};

SortKey MakeKey(std::string text, bool null, SortKind kind) {
    SortKey k;
    k.text = std::move(text);
    if (null) {
        k.rank = 0;
        return k;
    }
    if (kind == SortKind::Number) {
        k.decimal = ParseDecimal(k.text, k.dec);
        if (k.decimal || ParseFloat(k.text, k.number)) {
            k.rank = 1;
            if (k.decimal) ParseFloat(k.text, k.number);
        }
    } else if (kind == SortKind::Date) {
        if (ParseDateTime(k.text, k.date)) k.rank = 1;
    }
    return k;
}

int CompareKeys(const SortKey& a, const SortKey& b, SortKind kind) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    if (a.rank == 0) return 0;
    if (a.rank == 1 && kind == SortKind::Number) {
        if (a.decimal && b.decimal) return CompareDecimal(a.dec, b.dec);
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    }
    if (a.rank == 1 && kind == SortKind::Date) return CompareDateTime(a.date, b.date);
    return CompareText(a.text, b.text);
}

struct SortRow {
    int row = 0;
    SortKey key;
};

// Thrown by the comparison when the sort is asked to stop; the half-sorted rows are dropped.
struct SortStopped {};

// Compares two rows' texts cell by cell, as the joined text compared: each cell ends where a line
// break would have followed it, so a shorter cell sorts before a longer one that begins with it. Read
// from the grid, never copied: a million rows are not held twice.
int CompareRowTexts(const StringGrid& grid, int a, int b) {
    for (int c = 0; c < grid.ColCount(); ++c) {
        const int d = CompareText(grid.CellView(c, a), grid.CellView(c, b));
        if (d != 0) return d;
    }
    return 0;
}

}  // namespace

int CompareAsKind(std::string_view a, std::string_view b, SortKind kind) {
    return CompareKeys(MakeKey(std::string(a), false, kind), MakeKey(std::string(b), false, kind), kind);
}

GridSortOrder MakeGridSortOrder(const StringGrid& grid, int col, bool ascending,
                                const GridSortOptions& options, const std::atomic<bool>* stop,
                                const std::function<void(int)>& step, bool numbered) {
    GridSortOrder out;
    const SortKind kind =
        col >= 0 && static_cast<size_t>(col) < options.kinds.size() ? options.kinds[col] : SortKind::Text;
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    const int allRows = grid.RowCount();
    const int kept = std::clamp(options.keepLast, 0, std::max(allRows - 1, 0));
    const int rowCount = allRows - kept;
    std::vector<SortRow> rows;
    rows.reserve(static_cast<size_t>(std::max(rowCount - 1, 0)));
    // Keying is the first tenth of the way, the sort the rest.
    for (int r = 1; r < rowCount; ++r) {
        if ((r & 4095) == 0) {
            if (stopped()) return out;
            if (step) step(static_cast<int>(100LL * r / rowCount));
        }
        std::string key = options.trimKeys ? Trim(std::string(grid.CellView(col, r)))
                                           : std::string(grid.CellView(col, r));
        if (options.dropEmptyKeys && TrimRight(key).empty()) continue;
        rows.push_back({r, MakeKey(std::move(key), grid.Mark(col, r) == CellMark::Null, kind)});
    }
    const double n = static_cast<double>(std::max<size_t>(rows.size(), 2));
    const double expected = n * std::log2(n);
    long long compared = 0;
    // Key and row stay apart, so an "@" or a line break inside a cell cannot move text between cells.
    try {
        std::stable_sort(rows.begin(), rows.end(), [&](const SortRow& a, const SortRow& b) {
            if ((++compared & 4095) == 0) {
                if (stopped()) throw SortStopped{};
                if (step) step(100 + static_cast<int>(std::min(0.99, compared / expected) * 900));
            }
            const int c = CompareKeys(a.key, b.key, kind);
            return c != 0 ? c < 0 : CompareRowTexts(grid, a.row, b.row) < 0;
        });
    } catch (const SortStopped&) {
        return out;
    }
    const size_t count = rows.size();
    out.order.resize(count);
    for (size_t i = 0; i < count; ++i) out.order[i] = (ascending ? rows[i] : rows[count - 1 - i]).row;
    for (int r = rowCount; r < allRows; ++r) out.order.push_back(r);
    out.kept = kept;
    rows = std::vector<SortRow>();
    if (numbered) {
        if (stopped()) return GridSortOrder();
        out.rows = grid.NumberedRows(out.order, static_cast<int>(count));
    }
    out.whole = true;
    if (step) step(1000);
    return out;
}

void ArrangeSortedRows(StringGrid& grid, GridSortOrder& sorted, bool dropEmptyKeys) {
    const int n = static_cast<int>(sorted.order.size());
    grid.BeginUpdate();
    if (sorted.rows.Count() == sorted.order.size()) {
        grid.PutRows(sorted.rows);
    } else {
        grid.ArrangeRows(1, sorted.order);
        for (int i = 0; i < n - sorted.kept; ++i) grid.SetCells(0, i + 1, IntToStr(i + 1));
    }
    if (n > 0 || dropEmptyKeys) grid.SetRowCount(n + 1);
    grid.EndUpdate();
}

bool SortGridByColumn(StringGrid& grid, SortableGridState& state, const GridSortOptions& options) {
    const int col = state.SelectedCol;
    if (options.requireTitle && (col < 1 || state.SelectedRow != 0)) return false;
    state.SortToggle += 1;
    BusyCursorScope busy;
    const bool ascending = state.SortToggle == 1;
    GridSortOrder sorted = MakeGridSortOrder(grid, col, ascending, options);
    ArrangeSortedRows(grid, sorted, options.dropEmptyKeys);
    if (options.arranged) *options.arranged = std::move(sorted.order);
    if (!ascending) state.SortToggle = 0;
    return true;
}

int FindRowByFirstChar(const StringGrid& grid, int col, char typed) {
    const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(typed)));
    for (int r = 1; r < grid.RowCount(); ++r) {
        std::string_view cell = grid.CellView(col, r);
        if (!cell.empty() && std::toupper(static_cast<unsigned char>(cell[0])) == wanted) return r;
    }
    return 0;
}

bool IsTitleCell(const StringGrid& grid, int col, int row) {
    return row == 0 || col == 0 || row < grid.FixedRows() || col < grid.FixedCols();
}

void DrawGridTitleCell(QPainter* painter, const QRect& rect, const QPalette& palette,
                       const std::string& text, bool current) {
    painter->save();
    painter->fillRect(rect, current ? QColor(0, 128, 0) : palette.color(QPalette::Button));
    // A raised frame one pixel wide: light on top and left, shadow on bottom and right.
    painter->setPen(palette.color(QPalette::Light));
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->setPen(palette.color(QPalette::Dark));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    painter->setPen(palette.color(QPalette::WindowText));
    painter->drawText(inner.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                      QString::fromStdString(text));
    painter->restore();
}

void DrawGridDataCell(QPainter* painter, const QRect& rect, const QPalette& palette,
                      const std::string& text, bool marked) {
    painter->save();
    painter->fillRect(rect, palette.color(marked ? QPalette::Highlight : QPalette::Base));
    painter->setPen(palette.color(marked ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(rect);
    painter->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      QString::fromStdString(text));
    painter->restore();
}

void DrawSortableGridCell(QPainter* painter, const QRect& rect, const QPalette& palette,
                          const std::string& text, int col, int row, bool titleCell,
                          const SortableGridState& state) {
    if (titleCell)
        DrawGridTitleCell(painter, rect, palette, text, col == state.SelectedCol && col > 0);
    else
        DrawGridDataCell(painter, rect, palette, text,
                         row > 0 && (row == state.SelectedRow || row == state.FoundRow));
}
