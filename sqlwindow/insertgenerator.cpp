#include "sqlwindow/insertgenerator.h"

#include "common/client/clientoutput.h"
#include "common/sqltext/insertgen.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "common/transfer/columnpairing.h"
#include "platform/text/strings.h"

std::vector<std::string> InsertTableNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& raw : lines) {
        const std::string line = Trim(raw);
        if (!line.empty() && !IsRowCountLine(line)) names.push_back(line);
    }
    return names;
}

InsertCatalogue ParseInsertCatalogue(const std::string& typeCode, const std::vector<std::string>& lines,
                                     const std::string& separator) {
    InsertCatalogue catalogue;
    ResultRowOptions options;
    options.separator = separator;
    for (const std::string& raw : lines) {
        const std::string line = Trim(raw);
        if (line.empty() || IsRowCountLine(line)) continue;
        StringList cells;
        SplitResultRow(line, cells, options);
        if (cells.Count() < 2) continue;
        catalogue.names.push_back(Trim(cells[0]));
        catalogue.types.push_back(Trim(cells[1]));
        catalogue.uses.push_back(InsertColumnUseOf(typeCode, cells.Lines()));
    }
    return catalogue;
}

Status GenerateInsertStatements(const std::string& typeCode, int version, const std::string& owner,
                                const std::string& table, const InsertCatalogue& catalogue,
                                const StringGrid& grid, std::string& out) {
    return GenerateInsertStatements(typeCode, version, owner, table, catalogue, grid, out, {});
}

Status GenerateInsertStatements(const std::string& typeCode, int version, const std::string& owner,
                                const std::string& table, const InsertCatalogue& catalogue,
                                const StringGrid& grid, std::string& out, const InsertBuildStep& step,
                                bool scriptFile) {
    out.clear();
    const auto stopped = [&out] {
        out.clear();
        return Status::Error("The statements were stopped before the last row; none is kept.");
    };
    if (catalogue.names.empty())
        return Status::Error("The table " + table + " gave no columns; no statement was written.");
    // Everything that is the same for every row is worked out once: the head, each column's rule.
    std::vector<std::string> names = catalogue.names;
    names.push_back(table);
    if (!Trim(owner).empty()) names.push_back(Trim(owner));
    // A name only double quotes delimit sets quoted_identifier on for the statements, and off after them.
    if (scriptFile && SqlDialectOf(typeCode) == SqlDialect::Oracle)
        for (const std::string& line : SqlPlusScriptHead()) out += line + "\n";
    const SettingsFrame quoted = QuotedIdentifierSettings(typeCode, version, names);
    for (const std::string& line : quoted.before) out += line + "\n";
    const std::string target = (Trim(owner).empty() ? "" : QuoteIdentifier(typeCode, Trim(owner), version) + ".") +
                               QuoteIdentifier(typeCode, table, version);
    const int cols = grid.ColCount();
    // Each grid column goes to the table's column of its title, wherever the query put it.
    std::vector<std::string> titles;
    for (int col = 1; col < cols; ++col) titles.emplace_back(Trim(std::string(grid.CellView(col, 0))));
    std::vector<TargetColumn> listed;
    for (size_t k = 0; k < catalogue.names.size(); ++k) {
        const std::string type = k < catalogue.types.size() ? catalogue.types[k] : "";
        const InsertColumnUse use =
            k < catalogue.uses.size() ? catalogue.uses[k] : InsertColumnUseOf(typeCode, {"", type});
        listed.push_back({catalogue.names[k], false, use == InsertColumnUse::LeftOut});
    }
    ColumnPairing pairing;
    if (Status paired = PairColumnsByName(titles, listed, table, pairing); !paired.ok()) {
        out.clear();
        return Status::Error(paired.message() + " No statement was written.");
    }
    // The grid columns written: what the server fills is never the script's to write.
    std::vector<int> written;
    std::vector<std::string> columns;
    std::vector<InsertColumnRule> rules;
    bool identity = false;
    for (int col = 1; col < cols; ++col) {
        const size_t k = pairing.targetIndex[static_cast<size_t>(col - 1)];
        const std::string type = k < catalogue.types.size() ? catalogue.types[k] : "";
        const InsertColumnUse use =
            k < catalogue.uses.size() ? catalogue.uses[k] : InsertColumnUseOf(typeCode, {"", type});
        if (use == InsertColumnUse::LeftOut) continue;
        columns.push_back(QuoteIdentifier(typeCode, catalogue.names[k], version));
        identity = identity || use == InsertColumnUse::IdentityValue;
        written.push_back(col);
        rules.push_back(InsertColumnRuleOf(typeCode, type));
    }
    const std::string head = InsertHeadText(typeCode, target, columns);
    if (identity) out += "set identity_insert " + target + " on\n";
    std::string values;
    std::vector<size_t> ends;
    bool reserved = false;
    for (int row = 1; row < grid.RowCount(); ++row) {
        if (step && row % kInsertStepRows == 0 && !step(row, out)) return stopped();
        if (grid.CellView(0, row).find("b@") != std::string_view::npos) break;
        // A count, a message or an error the run wrote is no row of the result.
        if (IsMessageRow(grid, row)) continue;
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
        for (size_t i = 0; i < written.size(); ++i) {
            const int col = written[i];
            if (i > 0) values += ',';
            // The grid marks its NULLs: a cell reading "NULL" without the mark is that text.
            const Status written = AppendInsertCellLiteral(values, rules[i], grid.CellView(col, row),
                                                           grid.Mark(col, row) == CellMark::Null);
            if (!written.ok()) {
                out.clear();
                return Status::Error("Row " + std::to_string(row) + ", column " + titles[static_cast<size_t>(col - 1)] +
                                     ": " + written.message() + ". No statement was written.");
            }
            ends.push_back(values.size());
        }
        const size_t before = out.size();
        out += head;
        AppendInsertValuesText(out, typeCode, values, ends);
        // After the first statement, room for the rest at half as much again as it: the text is
        // built in place rather than copied as it grows (room never written costs nothing).
        if (!reserved && !step) {
            reserved = true;
            const size_t rest = static_cast<size_t>(grid.RowCount() - row);
            out.reserve(out.size() + rest * (out.size() - before) * 3 / 2);
        }
    }
    if (identity) out += "set identity_insert " + target + " off\n";
    for (const std::string& line : FrameClose(quoted, false)) out += line + "\n";
    if (step && !step(grid.RowCount(), out)) return stopped();
    return Status::Ok();
}
