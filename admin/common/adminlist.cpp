#include "admin/common/adminlist.h"

#include <algorithm>

#include "common/text/fields.h"
#include "platform/text/stringlist.h"
#include "platform/text/strings.h"

std::vector<std::string> SplitAdminFields(const std::string& line) {
    ResultRowOptions options;
    options.trim = RowCellTrim::Trailing;
    options.skippedRests = {};
    StringList fields;
    SplitResultRow(line, fields, options);
    std::vector<std::string> out;
    for (int i = 0; i < fields.Count(); ++i) out.push_back(fields[i]);
    return out;
}

AdminGrid FillAdminGrid(const std::vector<std::string>& resultLines, bool runFailed) {
    std::vector<std::vector<std::string>> fields;
    if (!runFailed) {
        // The lines of an ODBC run: a leading "^" is an empty first value, which keeps its column.
        ResultRowOptions options;
        options.dropLeadingSeparator = false;
        options.trim = RowCellTrim::None;
        options.skippedRests = {};
        StringList split;
        for (const std::string& line : resultLines) {
            SplitResultRow(line, split, options);
            fields.emplace_back();
            for (int i = 0; i < split.Count(); ++i) fields.back().push_back(split[i]);
        }
    }
    return FillAdminGridCells(fields, runFailed);
}

AdminGrid FillAdminGridCells(const std::vector<std::vector<std::string>>& resultCells, bool runFailed) {
    AdminGrid g;
    int cols = 2;
    static const std::vector<std::vector<std::string>> none;
    const std::vector<std::vector<std::string>>& fields = runFailed ? none : resultCells;
    for (const auto& f : fields) cols = std::max(cols, static_cast<int>(f.size()) + 1);
    const int rows = std::max(2, static_cast<int>(fields.size()));
    g.rows.assign(rows, std::vector<std::string>(cols));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (std::size_t j = 0; j < fields[i].size(); ++j) g.rows[i][j + 1] = TrimRight(fields[i][j]);
        if (i > 0) g.rows[i][0] = std::to_string(i);
    }
    if (!runFailed) g.rows[0][0] = "Sr#";
    g.colWidths.assign(cols, 5);
    for (const auto& row : g.rows)
        for (int c = 0; c < cols; ++c)
            g.colWidths[c] = std::max(g.colWidths[c], static_cast<int>(row[c].size()) * 8 + 5);
    g.width = 7;
    for (int w : g.colWidths) g.width += w;
    return g;
}

std::string AdminCountCaption(const std::string& caption, const AdminGrid& grid, bool runFailed,
                              const std::string& previous) {
    if (caption.empty()) return previous;
    if (runFailed) return caption + "the list failed";
    // An empty result keeps one blank row under the titles, which counts as none.
    int count = 0;
    for (int r = 1; r < grid.Rows(); ++r)
        if (!grid.rows[r][0].empty()) ++count;
    return caption + std::to_string(count);
}

std::vector<std::string> AdminListFailureLines(const std::string& stamp,
                                               const std::vector<std::string>& resultLines) {
    if (resultLines.size() == 1 && resultLines[0] == "Cancelled") return {};
    std::vector<std::string> lines;
    for (const std::string& l : resultLines)
        if (!Trim(l).empty()) lines.push_back("Error:" + stamp + ": " + Trim(l));
    if (lines.empty()) lines.push_back("Error:" + stamp + ": The list could not be read.");
    return lines;
}

std::string FirstAdminField(const std::string& line) {
    const std::vector<std::string> f = SplitAdminFields(line);
    return f.empty() ? std::string() : f[0];
}
