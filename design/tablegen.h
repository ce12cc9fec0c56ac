// The table designer's DDL: CREATE, ALTER and DROP TABLE text for ASE and SQL Server from a plain
// model of the designer's grids and boxes, and the Alter snapshot the differences are taken
// against. Names go through QuoteIdentifier, a DEFAULT value is a literal; types, REFERENCES and
// CHECK details are the user's own DDL and stay as written.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text/status.h"

// One column row of the grid: 0 row number, 1 Field Name, 2 Data Type, 3 Length, 4 Precision,
// 5 Scale, 6 Nullable/Identity, 7 Default/Ref/CheckConstraint, 8 Details.
struct DesignColumn {
    std::vector<std::string> cells = std::vector<std::string>(9);
    const std::string& Cell(size_t i) const;
};

// One constraint row: 0 row number, 1 Constraint Type, 2 Constraint Name, 3 Key Details, 4 IndexType.
struct DesignConstraint {
    std::vector<std::string> cells = std::vector<std::string>(5);
    const std::string& Cell(size_t i) const;
};

// The table as the server answered its load (none when no table was loaded): its rows and
// constraints as they were put in the grids, the lock scheme and segment; Alter compares the grids
// with it row by row, by position.
struct TableSnapshot {
    std::vector<DesignColumn> columns;
    std::vector<DesignConstraint> constraints;
    std::optional<std::string> lock;
    std::optional<std::string> segment;
    // By loaded column: its collation (SQL Server), restated when the column is altered.
    std::vector<std::string> collations;
    // By loaded column: the name of its default constraint (SQL Server), dropped before another
    // default is added; empty for none.
    std::vector<std::string> defaultNames;
};

enum class DesignMode { None, Add, Alter, Drop };

struct TableDesign {
    std::string typeCode = "SYB";  // "SYB" ASE, "SQL" SQL Server
    int version = 0;               // normalised server version (125, 20000, ...)
    std::string owner, table;
    // Grid rows from row 1, by position; a row with a blank Field Name / Constraint Type is none.
    std::vector<DesignColumn> columns;
    std::vector<DesignConstraint> constraints;
    std::string lock = "allpages";
    std::string segment;
    std::string maxRowsPerPage, reservePageGap, identityGap;
    DesignMode mode = DesignMode::None;
};

struct GeneratedDdl {
    Status status;  // bad input: nothing generated, the reason
    std::vector<std::string> lines;
};

// The rows with a Field Name (columns) or a Constraint Type (constraints), in grid order: a blank row
// between them ends nothing.
std::vector<DesignColumn> ColumnRows(const std::vector<DesignColumn>& grid);
std::vector<DesignConstraint> ConstraintRows(const std::vector<DesignConstraint>& grid);
// A row that holds something but no Field Name (no Constraint Type), from `from` (0-based) on: its
// number (from 1), or 0 when there is none; such a row would be lost from the statement.
int UnnamedColumnRow(const std::vector<DesignColumn>& grid, size_t from = 0);
int UntypedConstraintRow(const std::vector<DesignConstraint>& grid, size_t from = 0);

// A column's line of CREATE TABLE or of an added column: name padded to `width`, type, property.
std::string ColumnDefinition(const TableDesign& design, const DesignColumn& column, size_t width);
// " CONSTRAINT n PRIMARY KEY x (k)" or " CONSTRAINT n FOREIGN KEY k"; "" for other types.
std::string ConstraintClause(const TableDesign& design, const DesignConstraint& constraint);

// The statements of Generate Syntax for the mode; Alter compares with `snapshot`, and drops what names
// a column (a constraint, SQL Server's default) before the column's own change. On SQL Server an
// Alter of several statements is one transaction (xact_abort on): a statement the server refuses
// leaves the table as it was, and no later batch runs.
GeneratedDdl GenerateTableDdl(const TableDesign& design, const TableSnapshot& snapshot);
