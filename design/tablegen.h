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

// The table as loaded, kept when Alter is chosen: rows and constraints as they stood, and the lock
// scheme and segment the load read (none when no table was loaded).
struct TableSnapshot {
    std::vector<DesignColumn> columns;
    std::vector<DesignConstraint> constraints;
    std::optional<std::string> lock;
    std::optional<std::string> segment;
    // By loaded column: its collation (SQL Server), restated when the column is altered.
    std::vector<std::string> collations;
};

enum class DesignMode { None, Add, Alter, Drop };

struct TableDesign {
    std::string typeCode = "SYB";  // "SYB" ASE, "SQL" SQL Server
    int version = 0;               // normalised server version (125, 20000, ...)
    std::string owner, table;
    // Grid rows from row 1; the rows end at the first blank Field Name / Constraint Type.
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

// Rows up to the first blank Field Name (columns) or Constraint Type (constraints).
std::vector<DesignColumn> ColumnRows(const std::vector<DesignColumn>& grid);
std::vector<DesignConstraint> ConstraintRows(const std::vector<DesignConstraint>& grid);

// A column's line of CREATE TABLE or of an added column: name padded to `width`, type, property.
std::string ColumnDefinition(const TableDesign& design, const DesignColumn& column, size_t width);
// " CONSTRAINT n PRIMARY KEY x (k)" or " CONSTRAINT n FOREIGN KEY k"; "" for other types.
std::string ConstraintClause(const TableDesign& design, const DesignConstraint& constraint);

// The statements of Generate Syntax for the mode; Alter compares with `snapshot`.
GeneratedDdl GenerateTableDdl(const TableDesign& design, const TableSnapshot& snapshot);
