#include "design/tablegen.h"

#include <algorithm>

#include "common/sqltext/columntype.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "design/erdlayout.h"
#include "platform/text/strings.h"
#include "schema/ddlframe.h"

namespace {

const std::string kEmpty;

bool Ase(const TableDesign& d) { return d.typeCode == "SYB"; }

std::string Name(const TableDesign& d, const std::string& name) {
    return QuoteIdentifier(d.typeCode, Trim(name), d.version);
}

std::string Qualified(const TableDesign& d) {
    if (Trim(d.owner).empty()) return Name(d, d.table);
    return Name(d, d.owner) + "." + Name(d, d.table);
}

// "varchar(20)", "decimal(10,2)", "nvarchar(max)", "int": what a type needs of Length, Precision
// and Scale, through the shared model.
std::string TypeText(const TableDesign& d, const DesignColumn& c, const std::string& collation = "") {
    ColumnType type;
    type.collation = collation;
    type.base = Trim(c.Cell(2));
    const std::string length = Trim(c.Cell(3));
    int value = 0;
    if (LowerCase(length) == "max")
        type.maxLength = true;
    else if (TryStrToInt(length, value))
        type.length = value;
    if (TryStrToInt(Trim(c.Cell(4)), value)) type.precision = value;
    if (TryStrToInt(Trim(c.Cell(5)), value)) type.scale = value;
    return ColumnTypeSql(d.typeCode, type) + ColumnCollateSql(d.typeCode, type);
}

bool SameCells(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    size_t n = std::max(a.size(), b.size());
    for (size_t i = 1; i < n; ++i) {
        const std::string& x = i < a.size() ? a[i] : kEmpty;
        const std::string& y = i < b.size() ? b[i] : kEmpty;
        if (x != y) return false;
    }
    return true;
}

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Lines of a text that may hold line breaks (a REFERENCES or CHECK part).
void AddLines(std::vector<std::string>& out, const std::string& text) {
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
}

Status CheckOptions(const TableDesign& d) {
    if (d.typeCode != "SYB" && d.typeCode != "SQL")
        return Status::Error("The table designer serves ASE and SQL Server only.");
    // Without it the server takes a length of 1, and cuts every value to it.
    for (const DesignColumn& c : d.columns)
        if (d.mode != DesignMode::Drop && !Trim(c.Cell(1)).empty() && TypeTakesLength(d.typeCode, c.Cell(2)) && Trim(c.Cell(3)).empty())
            return Status::Error("The column " + Trim(c.Cell(1)) + " (" + Trim(c.Cell(2)) +
                                 ") needs a Length.");
    if (!Ase(d)) return Status::Ok();
    const std::string lock = LowerCase(Trim(d.lock));
    if (lock != "allpages" && lock != "datapages" && lock != "datarows")
        return Status::Error("'" + d.lock + "' is not a lock scheme: allpages, datapages or datarows.");
    for (const std::string* v : {&d.maxRowsPerPage, &d.reservePageGap, &d.identityGap})
        if (!Trim(*v).empty() && !AllDigits(Trim(*v)))
            return Status::Error("'" + Trim(*v) + "' is not a valid integer value");
    return Status::Ok();
}

std::vector<std::string> CreateLines(const TableDesign& d) {
    std::vector<std::string> out = {"create table " + Qualified(d), "("};
    std::vector<DesignColumn> columns = ColumnRows(d.columns);
    for (size_t i = 0; i < columns.size(); ++i)
        AddLines(out, (i == 0 ? "" : ",") + ColumnDefinition(d, columns[i], i == 0 ? 31 : 30));
    for (const DesignConstraint& c : ConstraintRows(d.constraints)) {
        std::string clause = ConstraintClause(d, c);
        if (!clause.empty()) out.push_back("," + clause);
    }
    out.push_back(")");
    if (Ase(d)) {
        out.push_back("lock " + LowerCase(Trim(d.lock)));
        std::vector<std::pair<const char*, std::string>> options = {
            {"max_rows_per_page", Trim(d.maxRowsPerPage)},
            {"reservepagegap", Trim(d.reservePageGap)},
            {"identity_gap", Trim(d.identityGap)}};
        std::string with;
        for (const auto& [word, value] : options)
            if (!value.empty()) with += (with.empty() ? "with " : ", ") + std::string(word) + " = " + value;
        if (!with.empty()) out.push_back(with);
    }
    if (!Trim(d.segment).empty() && UpperCase(Trim(d.segment)) != "DEFAULT")
        out.push_back("on " + Name(d, d.segment));
    return out;
}

// The column a rename names: owner, table and column, each part delimited where the dialect needs it
// (on SQL Server always, as sp_rename splits the text at its dots).
std::string RenamedColumn(const TableDesign& d, const std::string& column) {
    const std::string owner = Trim(d.owner), table = Trim(d.table);
    if (!Ase(d))
        return (owner.empty() ? "" : Bracketed(owner) + ".") + Bracketed(table) + "." + Bracketed(column);
    return (owner.empty() ? "" : Name(d, owner) + ".") + Name(d, table) + "." + Name(d, column);
}

// A changed Default/Ref/CheckConstraint cell of a loaded column: a DEFAULT is set; anything else is
// said to be left to the user, so no change goes unmentioned. SQL Server's loaded default has been
// dropped already (DefaultDropped).
std::vector<std::string> PropertyChange(const TableDesign& d, const DesignColumn& now,
                                        const DesignColumn& was, bool defaultDropped) {
    const std::string column = Name(d, now.Cell(1));
    const std::string property = UpperCase(Trim(now.Cell(7)));
    const std::string details = Trim(now.Cell(8));
    const std::string value = details.empty() ? "NULL" : DefaultExpression(details);
    if (property == "DEFAULT") {
        if (Ase(d)) return {"alter table " + Qualified(d), "replace " + column + " default " + value};
        return {"alter table " + Qualified(d), "add default " + value + " for " + column};
    }
    if (UpperCase(Trim(was.Cell(7))) == "DEFAULT" && property.empty()) {
        if (Ase(d)) return {"alter table " + Qualified(d), "replace " + column + " default null"};
        if (defaultDropped) return {};
    }
    return {LineComment(Trim(now.Cell(1)) + ": the change of " +
                        (property.empty() ? UpperCase(Trim(was.Cell(7))) : property) +
                        " on an existing column is not scripted: write it by hand")};
}

// SQL Server's loaded default of a column goes before anything that needs it gone: the drop of the
// column (Msg 5074), a change of its type (ALTER COLUMN is refused while a default names the column)
// or another default (one a column).
bool DefaultDropped(const TableDesign& d, const DesignColumn& now, const DesignColumn& was,
                    const std::string& defaultName, bool typeChanged) {
    if (Ase(d) || Trim(defaultName).empty() || UpperCase(Trim(was.Cell(7))) != "DEFAULT") return false;
    return Trim(now.Cell(1)).empty() || typeChanged || Trim(now.Cell(7)) != Trim(was.Cell(7)) ||
           Trim(now.Cell(8)) != Trim(was.Cell(8));
}

// One ALTER TABLE per kind of change: SQL Server takes no mix, and one column per "alter column".
// What names a column goes before the column's own change: constraint and default drops first, then
// renames, column drops, type changes and added columns, then defaults and constraints.
std::vector<std::string> AlterLines(const TableDesign& d, const TableSnapshot& s) {
    const std::string head = "alter table " + Qualified(d);
    std::vector<std::string> renames, drops, modifies, adds, out, earlyDrops;
    std::vector<std::vector<std::string>> properties;
    // The constraint grid read by position, as the column pass is: a changed row is dropped and, unless
    // it was blanked, written anew, so no edit of it is lost; the drops go first, so a key moved from
    // one row to another is never dropped after its new form was added, and no column a key names is
    // dropped while the key stands.
    std::vector<std::string> constraintAdds;
    for (size_t k = 0; k < s.constraints.size(); ++k) {
        const DesignConstraint current = k < d.constraints.size() ? d.constraints[k] : DesignConstraint{};
        const DesignConstraint& loaded = s.constraints[k];
        if (SameCells(current.cells, loaded.cells)) continue;
        earlyDrops.insert(earlyDrops.end(), {head, "drop constraint " + Name(d, loaded.Cell(2))});
        if (!Trim(current.Cell(1)).empty()) constraintAdds.push_back(ConstraintClause(d, current));
    }
    for (size_t i = s.constraints.size(); i < d.constraints.size(); ++i)
        if (!Trim(d.constraints[i].Cell(1)).empty())
            constraintAdds.push_back(ConstraintClause(d, d.constraints[i]));
    for (size_t k = 0; k < s.columns.size(); ++k) {
        const DesignColumn current = k < d.columns.size() ? d.columns[k] : DesignColumn{};
        const DesignColumn& loaded = s.columns[k];
        if (SameCells(current.cells, loaded.cells)) continue;
        const std::string now = Trim(current.Cell(1)), was = Trim(loaded.Cell(1));
        bool changed = false;
        for (size_t i = 2; i <= 6; ++i) changed = changed || Trim(current.Cell(i)) != Trim(loaded.Cell(i));
        const std::string defaultName = k < s.defaultNames.size() ? s.defaultNames[k] : std::string();
        const bool defaultDropped = DefaultDropped(d, current, loaded, defaultName, changed);
        if (defaultDropped) earlyDrops.insert(earlyDrops.end(), {head, "drop constraint " + Name(d, defaultName)});
        if (now.empty()) {
            drops.push_back(Name(d, was));
            continue;
        }
        if (now != was) {
            // Renamed in place: the column keeps its data.
            renames.push_back("exec sp_rename " + SqlLiteral(d.typeCode, RenamedColumn(d, was)) + ", " +
                              SqlLiteral(d.typeCode, now) + (Ase(d) ? "" : ", 'COLUMN'"));
        }
        // The column keeps the collation it was loaded with, not the database's default.
        const std::string collation = k < s.collations.size() ? s.collations[k] : std::string();
        if (changed)
            modifies.push_back(Name(d, now) + " " + TypeText(d, current, collation) + " " +
                               Trim(current.Cell(6)));
        const bool propertyChanged =
            Trim(current.Cell(7)) != Trim(loaded.Cell(7)) || Trim(current.Cell(8)) != Trim(loaded.Cell(8));
        if (propertyChanged || (defaultDropped && UpperCase(Trim(current.Cell(7))) == "DEFAULT"))
            properties.push_back(PropertyChange(d, current, loaded, defaultDropped));
    }
    // Rows added below the loaded ones: every one with a name, whatever blank rows stand between.
    for (size_t i = s.columns.size(); i < d.columns.size(); ++i)
        if (!Trim(d.columns[i].Cell(1)).empty())
            adds.push_back(ColumnDefinition(d, d.columns[i], adds.empty() ? 31 : 34));

    out = earlyDrops;
    for (const std::string& r : renames) out.push_back(r);
    if (!renames.empty()) out.push_back("go");
    if (!drops.empty()) {
        out.push_back(head);
        for (size_t i = 0; i < drops.size(); ++i)
            out.push_back((i == 0 ? (Ase(d) ? "drop " : "drop column ") : ",") + drops[i]);
    }
    if (!modifies.empty() && Ase(d)) {
        out.push_back(head);
        for (size_t i = 0; i < modifies.size(); ++i)
            out.push_back((i == 0 ? "modify " : ",") + modifies[i]);
    }
    if (!Ase(d)) {
        for (const std::string& m : modifies) {
            out.push_back(head);
            out.push_back("alter column " + m);
        }
    }
    if (!adds.empty()) {
        out.push_back(head);
        for (size_t i = 0; i < adds.size(); ++i) AddLines(out, (i == 0 ? "add " : ",") + adds[i]);
    }
    for (const std::vector<std::string>& lines : properties)
        out.insert(out.end(), lines.begin(), lines.end());
    for (const std::string& clause : constraintAdds) {
        if (clause.empty()) continue;
        out.push_back(head);
        out.push_back("add" + clause);
    }
    // Without a loaded table there is nothing to compare the lock and segment with.
    if (s.segment && !Trim(d.segment).empty() && Trim(d.segment) != Trim(*s.segment)) {
        if (Ase(d))
            out.push_back(
                "exec sp_placeobject " + QuotedStr(Trim(d.segment)) + ", " +
                QuotedStr(Trim(d.owner).empty() ? Trim(d.table) : Trim(d.owner) + "." + Trim(d.table)));
        else
            out.push_back(
                "-- ALTER TABLE moves no table to another filegroup: the filegroup is left as it is");
    }
    if (Ase(d) && s.lock && LowerCase(Trim(d.lock)) != LowerCase(Trim(*s.lock))) {
        out.push_back(head);
        out.push_back("lock " + LowerCase(Trim(d.lock)));
    }
    return out;
}

}  // namespace

const std::string& DesignColumn::Cell(size_t i) const { return i < cells.size() ? cells[i] : kEmpty; }
const std::string& DesignConstraint::Cell(size_t i) const { return i < cells.size() ? cells[i] : kEmpty; }

namespace {

// The rows whose cell 1 (Field Name, Constraint Type) holds text.
template <class Row>
std::vector<Row> NamedRows(const std::vector<Row>& grid) {
    std::vector<Row> out;
    for (const Row& r : grid)
        if (!Trim(r.Cell(1)).empty()) out.push_back(r);
    return out;
}

// The first row from `from` on with a blank cell 1 and text in another cell past the row number.
template <class Row>
int UnnamedRow(const std::vector<Row>& grid, size_t from) {
    for (size_t i = from; i < grid.size(); ++i) {
        if (!Trim(grid[i].Cell(1)).empty()) continue;
        for (size_t c = 2; c < grid[i].cells.size(); ++c)
            if (!Trim(grid[i].Cell(c)).empty()) return static_cast<int>(i + 1);
    }
    return 0;
}

}  // namespace

std::vector<DesignColumn> ColumnRows(const std::vector<DesignColumn>& grid) { return NamedRows(grid); }

std::vector<DesignConstraint> ConstraintRows(const std::vector<DesignConstraint>& grid) {
    return NamedRows(grid);
}

int UnnamedColumnRow(const std::vector<DesignColumn>& grid, size_t from) { return UnnamedRow(grid, from); }
int UntypedConstraintRow(const std::vector<DesignConstraint>& grid, size_t from) {
    return UnnamedRow(grid, from);
}

std::string ColumnDefinition(const TableDesign& design, const DesignColumn& column, size_t width) {
    std::string name = Name(design, column.Cell(1));
    name = name.size() >= width ? name + " " : PadToWidth(name, width);
    const std::string property = UpperCase(Trim(column.Cell(7)));
    const std::string details = Trim(column.Cell(8));
    std::string text = name + PadToWidth(TypeText(design, column), 15);
    // The nullability is the user's own choice, a default or not.
    if (property == "DEFAULT")
        text += " DEFAULT " + (details.empty() ? std::string("NULL") : DefaultExpression(details)) +
                (Trim(column.Cell(6)).empty() ? "" : " " + Trim(column.Cell(6)));
    else if (property == "PRIMARY KEY")
        text += " PRIMARY KEY";
    else
        text += " " + Trim(column.Cell(6));
    if (property == "REFERENCES") text += "\n REFERENCES " + details;
    if (property == "CHECK CONSTRAINT") text += "\n CONSTRAINT " + details;
    return text;
}

std::string ConstraintClause(const TableDesign& design, const DesignConstraint& constraint) {
    const std::string type = UpperCase(Trim(constraint.Cell(1)));
    const std::string name = Name(design, constraint.Cell(2));
    const std::string keys = Trim(constraint.Cell(3));
    if (type == "PRIMARY KEY" || type == "UNIQUE") {
        std::string index = Trim(constraint.Cell(4));
        return " CONSTRAINT " + name + " " + type + (index.empty() ? "" : " " + index) + " (" + keys + ")";
    }
    if (type == "FOREIGN KEY") return " CONSTRAINT " + name + " " + type + " " + keys;
    return "";
}

namespace {

// The statements among generated lines: each begins "alter table" or "exec".
size_t StatementCount(const std::vector<std::string>& lines) {
    size_t count = 0;
    for (const std::string& line : lines) {
        const std::string lower = LowerCase(line);
        if (lower.rfind("alter table ", 0) == 0 || lower.rfind("exec ", 0) == 0) ++count;
    }
    return count;
}

// Every name the statements of the mode may carry.
std::vector<std::string> NamesOf(const TableDesign& d, const TableSnapshot& s) {
    std::vector<std::string> names = {Trim(d.owner), Trim(d.table)};
    if (d.mode == DesignMode::Drop) return names;
    for (const std::vector<DesignColumn>* rows : {&d.columns, &s.columns})
        for (const DesignColumn& c : *rows) names.push_back(Trim(c.Cell(1)));
    for (const std::vector<DesignConstraint>* rows : {&d.constraints, &s.constraints})
        for (const DesignConstraint& c : *rows) names.push_back(Trim(c.Cell(2)));
    names.push_back(Trim(d.segment));
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    return names;
}

}  // namespace

GeneratedDdl GenerateTableDdl(const TableDesign& design, const TableSnapshot& snapshot) {
    GeneratedDdl out;
    if (design.mode == DesignMode::None) return out;
    out.status = CheckOptions(design);
    if (!out.status.ok()) return out;
    // A row with cells but no name would be left out of the statement without a word.
    if (design.mode == DesignMode::Add || design.mode == DesignMode::Alter) {
        const size_t loadedColumns = design.mode == DesignMode::Alter ? snapshot.columns.size() : 0;
        const size_t loadedConstraints = design.mode == DesignMode::Alter ? snapshot.constraints.size() : 0;
        if (const int row = UnnamedColumnRow(design.columns, loadedColumns)) {
            out.status = Status::Error("Row " + IntToStr(row) +
                                       " of the columns has no Field Name: name it or clear it.");
            return out;
        }
        if (const int row = UntypedConstraintRow(design.constraints, loadedConstraints)) {
            out.status =
                Status::Error("Row " + IntToStr(row) +
                              " of the constraints has no Constraint Type: choose one or clear the row.");
            return out;
        }
    }
    switch (design.mode) {
        case DesignMode::Add:
            if (ColumnRows(design.columns).empty()) {
                out.status = Status::Error("The table has no columns: enter at least one Field Name.");
                return out;
            }
            out.lines = CreateLines(design);
            break;
        case DesignMode::Alter:
            out.lines = AlterLines(design, snapshot);
            // One change, whole or not at all: a statement SQL Server refuses rolls back the ones
            // before it. ASE takes no ALTER TABLE inside a transaction.
            if (!Ase(design) && StatementCount(out.lines) > 1) {
                // A batch after a go would run outside the transaction a refused statement rolled
                // back: it goes on only while the transaction stands. The setting goes off in a batch
                // of its own, reached whatever came before.
                std::vector<std::string> body{"set xact_abort on", "begin tran"};
                for (const std::string& line : out.lines) {
                    body.push_back(line);
                    if (GoTextCount(line) > 0) body.push_back("if @@trancount = 0 return");
                }
                body.insert(body.end(), {"commit tran", "go", "set xact_abort off", "go"});
                out.lines = body;
            }
            break;
        case DesignMode::Drop:
            out.lines = {"drop table " + Qualified(design)};
            break;
        case DesignMode::None:
            break;
    }
    // ASE before 15.0 reads a name in double quotes as a name only under this setting.
    if (!out.lines.empty())
        out.lines =
            QuotedIdentifierFrame(design.typeCode, design.version, NamesOf(design, snapshot), out.lines);
    return out;
}
