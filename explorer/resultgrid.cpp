#include "explorer/resultgrid.h"

#include <algorithm>

#include "common/text/fields.h"
#include "platform/text/strings.h"

namespace explorer {

GridFillResult FillResultGrid(StringGrid& grid, const std::vector<std::vector<std::string>>& rows,
                              const GridFillOptions& options) {
    GridFillResult result;
    grid.BeginUpdate();
    grid.Clear();
    const int lineCount = static_cast<int>(rows.size());
    grid.SetRowCount(std::max(lineCount, 2));
    int colCount = rows.empty() ? 1 : static_cast<int>(rows[0].size()) + 1;
    grid.SetColCount(colCount);
    std::vector<int> widths(std::max(colCount - 1, 0), 1);
    const bool stripBrackets = options.listKind == "Tables" && options.typePrefix == "SQL";
    for (int i = 0; i < lineCount; ++i) {
        grid.SetCells(0, i, std::to_string(i));
        const std::vector<std::string>& fields = rows[i];
        for (size_t k = 0; k < fields.size(); ++k) {
            std::string value = TrimRight(fields[k]);
            if (stripBrackets && i > 0 && k == 0 && value.size() >= 2 && value.front() == '[' &&
                value.back() == ']')
                value = value.substr(1, value.size() - 2);
            grid.SetCells(static_cast<int>(k) + 1, i, value);
            if (k < widths.size()) widths[k] = std::max(widths[k], static_cast<int>(value.size()));
        }
    }
    grid.SetCells(0, 0, "Sr#");
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    const int s = options.fontSize;
    const int numberWidth = std::max(4, static_cast<int>(std::to_string(lineCount).size()));
    grid.SetColWidths(0, numberWidth * (s - 1) + s);
    for (size_t k = 0; k < widths.size(); ++k)
        grid.SetColWidths(static_cast<int>(k) + 1, widths[k] * (s - 1) + s);
    grid.EndUpdate();

    result.lineCount = lineCount;
    std::string last;
    if (!rows.empty())
        for (size_t k = 0; k < rows.back().size(); ++k) last += (k ? "^" : "") + rows.back()[k];
    if (last.size() < 8 && options.nodeText != "ObjectSummary") {
        result.labelChanged = true;
        result.countLabel =
            " Number Of " + options.nodeText + ": " + std::to_string(std::max(lineCount - 1, 0)) + " ";
    }
    return result;
}

void SplitDbeRow(const std::string& line, StringList& fields, bool trim) {
    ResultRowOptions o;
    o.dropLeadingSeparator = true;
    o.trim = trim ? RowCellTrim::Both : RowCellTrim::None;
    o.skippedRests = {"^", "?"};
    SplitResultRow(line, fields, o);
}

std::vector<std::vector<std::string>> ClientLineRows(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(lines.size());
    StringList fields;
    for (const std::string& l : lines) {
        SplitDbeRow(l, fields, false);
        rows.push_back(fields.Lines());
    }
    return rows;
}

}  // namespace explorer
