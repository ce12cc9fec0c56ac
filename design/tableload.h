// Loading an existing ASE or SQL Server table into the designer: the catalogue reads of its columns
// and storage options (pure builders, one form per server kind), what their answer rows make of the
// grid and the boxes, and the script pane's Run: the statements before the first result section,
// and the answer appended as a new section.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design/tablegen.h"
#include "schema/ddlhost.h"

// The columns of owner.table with type, length, precision, scale, nullability, identity, segment
// (filegroup) and, on ASE, the lock bits, on SQL Server the collation; in column order.
std::vector<std::string> DesignerColumnsSql(const DdlServer& server, const std::string& owner,
                                            const std::string& table);
// ASE's storage options of owner.table: max rows per page, expected row size, reserve page gap,
// identity gap (from the table's own data row of sysindexes).
std::vector<std::string> DesignerStorageSql(const DdlServer& server, const std::string& owner,
                                            const std::string& table);

// The defaults of owner.table's columns: column, the default's name, the first piece of its text.
std::vector<std::string> DesignerDefaultsSql(const DdlServer& server, const std::string& owner,
                                             const std::string& table);
// The defaults of that answer (rows split at "^") put into the loaded columns of their names:
// Default/Ref/CheckConstraint "DEFAULT" and the value as Details. A default object bound with
// sp_bindefault is no DEFAULT of the column and stays out; on SQL Server the constraint's name is
// kept in `defaultNames` by column.
void ApplyLoadedDefaults(const DdlServer& server, const std::vector<std::vector<std::string>>& rows,
                         std::vector<DesignColumn>& columns, std::vector<std::string>& defaultNames);

// The drop-down lists: owners of objects, data types (every answer line is a type), the owner's
// user tables, and segments (ASE) or filegroups (SQL Server). The first cell of each answer row is
// an item.
std::vector<std::string> DesignerOwnerListSql(const DdlServer& server);
std::vector<std::string> DesignerTypeListSql(const DdlServer& server);
std::vector<std::string> DesignerTableListSql(const DdlServer& server, const std::string& owner);
std::vector<std::string> DesignerSegmentListSql(const DdlServer& server);
// The lock schemes the server kind offers.
std::vector<std::string> LockSchemes(const DdlServer& server);

// What the in-cell choosers of the column grid write: the chosen cell, and for a data type its
// default Length, Precision and Scale and the nullability of the row above; for a property the
// Details template. Cells are given as column -> text.
std::vector<std::pair<int, std::string>> DataTypeChoice(const std::vector<DesignColumn>& grid, int row,
                                                        const std::string& type);
std::string PropertyTemplate(const std::string& property, const std::string& fieldName);

// The fill-down of a selected cell: a blank Data Type or Nullable/Identity cell below row 1 takes the
// text of the cell above when that is not blank. Rows are counted from 1 (grid[0] is row 1); nothing
// when the cell stays as it is.
std::optional<std::string> FillDownText(const std::vector<DesignColumn>& grid, int col, int row);

// The constraint grid's key-column picker: the field names (trimmed) of every named row, as the
// statements take them; a pick adds the column to Key Details after a ","; leaving the picker turns a
// foreign key's columns into its REFERENCES template, the referenced table left for the user to name (a
// foreign key that already has its REFERENCES part keeps its text).
std::vector<std::string> KeyColumnChoices(const std::vector<DesignColumn>& grid);
std::string AddKeyColumn(const std::string& details, const std::string& column);
std::string KeyDetailsOnLeave(const std::string& constraintType, const std::string& details);

struct DesignerTable {
    std::vector<DesignColumn> columns;  // grid rows from 1
    std::string lock;                   // empty: leave the box as it is
    std::string segment;
    std::vector<std::string> collations;  // by column: SQL Server's collation, empty for none
};

// The grid rows of the column answer (rows split at "^"), with the lock scheme and segment of the
// last row.
DesignerTable LoadedColumns(const DdlServer& server, const std::vector<std::vector<std::string>>& rows);

struct StorageOptions {
    std::string maxRowsPerPage, expRowSize, reservePageGap, identityGap;
};
// The boxes' texts from the storage answer: "NULL" or a value below 1 leaves a box empty.
StorageOptions StorageOf(const std::vector<std::string>& fields);

// The pane's result marker and end marker.
inline constexpr const char* kResultMarker = "---------- < Result > --------------";
inline constexpr const char* kEndMarker = "---------- < Execution Complete > --------------";
// The pane holds the scripts run so far, each followed by its answer (a result marker, the answer,
// an end marker), and below the last answer the script not run yet: the one Generate wrote for the
// table and change on screen, or the user's edit of it. Run sends that script and nothing above it,
// so a script goes once. Its lines: those after the last end marker (all of the pane without one),
// none while they are all blank or an answer is still open.
std::vector<std::string> PaneStatements(const std::vector<std::string>& pane);
// The pane with `script` in place of the script not run (Generate: a newer script replaces it).
std::vector<std::string> PaneWithScript(const std::vector<std::string>& pane,
                                        const std::vector<std::string>& script);
// The lines Run appends: the marker, each answer row's first field, then the end marker; error
// lines as they are.
std::vector<std::string> PaneAnswer(const std::vector<std::string>& rows,
                                    const std::vector<std::string>& errors);
