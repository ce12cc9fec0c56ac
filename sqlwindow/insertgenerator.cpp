#include "sqlwindow/insertgenerator.h"

#include "common/sqltext/insertgen.h"
#include "common/sqltext/sqltext.h"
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

Status GenerateInsertStatements(const std::string& typeCode, int version, const std::string& table,
                                const InsertCatalogue& catalogue, const StringGrid& grid,
                                std::string& out) {
    out.clear();
    if (catalogue.names.empty())
        return Status::Error("The table " + table + " gave no columns; no statement was written.");
    // Everything that is the same for every row is worked out once: the head, each column's rule.
    std::vector<std::string> names = catalogue.names;
    names.push_back(table);
    for (const std::string& line : QuotedIdentifierPreamble(typeCode, version, names)) out += line + "\n";
    std::vector<std::string> columns;
    for (const std::string& name : catalogue.names)
        columns.push_back(QuoteIdentifier(typeCode, name, version));
    const std::string head = InsertHeadText(typeCode, QuoteIdentifier(typeCode, table, version), columns);
    const int cols = grid.ColCount();
    std::vector<InsertColumnRule> rules;
    for (int col = 1; col < cols; ++col) {
        const size_t k = static_cast<size_t>(col - 1);
        rules.push_back(InsertColumnRuleOf(typeCode, k < catalogue.types.size() ? catalogue.types[k] : ""));
    }
    std::string values;
    std::vector<size_t> ends;
    bool reserved = false;
    for (int row = 1; row < grid.RowCount(); ++row) {
        if (grid.CellView(0, row).find("b@") != std::string_view::npos) break;
        bool blank = true;
        for (int col = 0; col < cols && blank; ++col)
            for (char c : grid.CellView(col, row))
                if (static_cast<unsigned char>(c) > 32) {
                    blank = false;
                    break;
                }
        if (blank) continue;
        values.clear();
        ends.clear();
        for (int col = 1; col < cols; ++col) {
            if (col > 1) values += ',';
            AppendInsertCellLiteral(values, rules[static_cast<size_t>(col - 1)], grid.CellView(col, row));
            ends.push_back(values.size());
        }
        const size_t before = out.size();
        out += head;
        AppendInsertValuesText(out, typeCode, values, ends);
        // After the first statement, room for the rest at half as much again as it: the text is
        // built in place rather than copied as it grows (room never written costs nothing).
        if (!reserved) {
            reserved = true;
            const size_t rest = static_cast<size_t>(grid.RowCount() - row);
            out.reserve(out.size() + rest * (out.size() - before) * 3 / 2);
        }
    }
    return Status::Ok();
}
