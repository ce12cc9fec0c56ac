#include "sqlwindow/insertgenerator.h"

#include "common/sqltext/insertgen.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"

namespace {

bool IsCountLine(const std::string& line) {
    const std::string upper = UpperCase(line);
    return upper.find(" AFFECTED") != std::string::npos || upper.find(" SELECTED") != std::string::npos;
}

}  // namespace

std::vector<std::string> InsertTableNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& raw : lines) {
        const std::string line = Trim(raw);
        if (!line.empty() && !IsCountLine(line)) names.push_back(line);
    }
    return names;
}

InsertCatalogue ParseInsertCatalogue(const std::vector<std::string>& lines, const std::string& separator) {
    InsertCatalogue catalogue;
    ResultRowOptions options;
    options.separator = separator;
    for (const std::string& raw : lines) {
        const std::string line = Trim(raw);
        if (line.empty() || IsCountLine(line)) continue;
        StringList cells;
        SplitResultRow(line, cells, options);
        if (cells.Count() < 2) continue;
        catalogue.names.push_back(Trim(cells[0]));
        catalogue.types.push_back(Trim(cells[1]));
    }
    return catalogue;
}

Status GenerateInsertStatements(const std::string& typeCode, const std::string& table,
                                const InsertCatalogue& catalogue, const StringGrid& grid,
                                std::vector<std::string>& out) {
    out.clear();
    if (catalogue.names.empty())
        return Status::Error("The table " + table + " gave no columns; no statement was written.");
    for (int row = 1; row < grid.RowCount(); ++row) {
        if (grid.Cells(0, row).find("b@") != std::string::npos) break;
        std::string joined;
        for (int col = 0; col < grid.ColCount(); ++col) joined += grid.Cells(col, row);
        if (Trim(joined).empty()) continue;
        std::vector<std::string> values;
        for (int col = 1; col < grid.ColCount(); ++col) {
            const size_t k = static_cast<size_t>(col - 1);
            const std::string type = k < catalogue.types.size() ? catalogue.types[k] : std::string();
            values.push_back(InsertCellLiteral(typeCode, type, grid.Cells(col, row)));
        }
        for (std::string& line : InsertStatementLines(typeCode, table, catalogue.names, values))
            out.push_back(std::move(line));
    }
    return Status::Ok();
}
