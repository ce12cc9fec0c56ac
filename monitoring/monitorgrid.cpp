#include "monitoring/monitorgrid.h"

#include <algorithm>

#include "common/text/fields.h"
#include "platform/text/strings.h"
#include "platform/ui/stringgrid.h"

namespace monitoring {

std::vector<std::string> MonitorFields(const std::string& line) {
    StringList fields;
    ResultRowOptions o;
    o.dropLeadingSeparator = false;
    o.trim = RowCellTrim::Trailing;
    o.skippedRests.clear();
    SplitResultRow(line, fields, o);
    std::vector<std::string> out;
    for (int i = 0; i < fields.Count(); ++i) out.push_back(fields[i]);
    return out;
}

GridFill FillMonitorGrid(const std::vector<std::string>& lines, const GridFillOptions& options,
                         const std::vector<std::vector<std::string>>* cells) {
    if (cells && cells->size() != lines.size()) cells = nullptr;
    GridFill fill;
    const size_t skipped = options.ruleLine ? 2 : 1;
    // A run without output counts 0, never below.
    fill.total = lines.size() > skipped ? static_cast<long long>(lines.size() - skipped) : 0;
    std::vector<int> chars;
    std::vector<std::string> headings;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (options.ruleLine && i == 1) continue;
        const bool title = i == 0;
        if (!title && options.keep && !options.keep(lines[i])) continue;
        if (!title && options.topLimit > 0 && static_cast<int>(fill.rows.size()) > options.topLimit) break;
        std::vector<std::string> fields = cells ? (*cells)[i] : MonitorFields(lines[i]);
        if (cells)
            for (std::string& f : fields) f = TrimRight(f);
        if (title) {
            for (std::string& f : fields) f = Trim(f);
            headings = fields;
        } else if (options.rewrite) {
            options.rewrite(headings, fields);
        }
        if (fields.size() > chars.size()) chars.resize(fields.size(), 1);
        for (size_t n = 0; n < fields.size(); ++n)
            chars[n] = std::max(chars[n], static_cast<int>(fields[n].size()));
        std::vector<std::string> row;
        row.reserve(fields.size() + 1);
        row.push_back(title ? "Sr#" : IntToStr(static_cast<long long>(fill.rows.size())));
        row.insert(row.end(), fields.begin(), fields.end());
        fill.rows.push_back(std::move(row));
    }
    fill.colCount = static_cast<int>(chars.size()) + 1;
    for (int c : chars) fill.widths.push_back(options.width(c));
    // At least the title row and one blank row.
    while (fill.rows.size() < 2) fill.rows.push_back({fill.rows.empty() ? "Sr#" : ""});
    if (options.trailingBlankRow && fill.rows.size() > 1 && fill.rows.back().size() > 1) fill.rows.push_back({""});
    return fill;
}

void ApplyGridFill(const GridFill& fill, StringGrid& grid) {
    grid.BeginUpdate();
    grid.SetFixedRows(0);
    grid.SetColCount(std::max(fill.colCount, 2));
    grid.SetRowCount(static_cast<int>(fill.rows.size()));
    for (int r = 0; r < static_cast<int>(fill.rows.size()); ++r) {
        std::vector<std::string> cells = fill.rows[r];
        cells.resize(grid.ColCount());
        grid.SetRows(r, cells);
    }
    for (size_t c = 0; c < fill.widths.size(); ++c) grid.SetColWidths(static_cast<int>(c) + 1, fill.widths[c]);
    grid.SetFixedRows(1);
    grid.EndUpdate();
}

std::string CountLabelText(long long total, int maxConnections, bool againstLimit) {
    if (againstLimit && maxConnections > 0)
        return IntToStr(total) + "/" + IntToStr(maxConnections) + " : " + IntToStr(total * 100 / maxConnections) +
               "% Used ";
    return " Count: " + IntToStr(total) + " ";
}

CellStatus StatusOfCell(const std::string& text) {
    const std::string u = UpperCase(text);
    if (u == "ACTIVE" || u == "RUNNING" || u == "RUNNABLE") return CellStatus::Running;
    if (u == "BACKGROUND") return CellStatus::Background;
    if (u == "BLOCKED" || u == "LOCK SLEEP" || u == "LOG SUSPEND") return CellStatus::Blocked;
    return CellStatus::None;
}

}  // namespace monitoring
