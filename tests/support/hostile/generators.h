// Hostile catalogue rows for the DDL generators: what real servers hold and scripts once got wrong.
// Reserved words as table and column names, a column bound to a default object, an identity with a
// seed of its own, fractional-second types, an Oracle column declared in characters with a default,
// a global temporary table, view text holding a blank line, and foreign keys that point forward, at
// their own table and in a circle. Plain rows; the tests wrap them in stub-driver rules. Read-only
// data, safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/hostile/hostile.h"

namespace hostile {

using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// ---- ASE and SQL Server: the table script's column texts --------------------------------------

// The columns of the column-text select: tblname, txt, segmnt, tblowner, colid, sr, cdefault,
// lockscheme.
const std::vector<std::string>& ColumnTextDefs();
// One row of it; the text is "name<TAB>type rest" as the server shapes it.
Row ColumnTextRow(const std::string& table, const std::string& text, const std::string& owner, int colid,
                  int defaultId = 0, const std::string& segment = "PRIMARY", const std::string& lock = "");

// Tables named order, key, user and desc (owner dbo), each with the columns key and desc.
extern const char* const kReservedWordTables[4];
std::vector<Row> ReservedWordTableColumns(const std::string& table);

// SQL Server's dbo.orders: an identity with seed 1000 and increment 5, a column bound to the default
// object dflt_zero (its text starts "create default"), a datetime2(3) column.
std::vector<Row> SqlServerOrdersColumns();
constexpr int kBoundDefaultId = 9001;
// The sp_bindefault row of that column: default name, its owner, the column.
Row BoundDefaultRow();
// The datetime2(3) column as syscolumns gives it: type, length, precision, scale.
struct TypeColumn {
    const char* type;
    long long length, precision, scale;
    const char* text;  // the type as DDL writes it on SQL Server 2008
};
extern const TypeColumn kFractionalSecondColumns[3];

// Foreign keys that cannot stand inside CREATE TABLE in name order: dbo.items referencing
// dbo.orders, dbo.emp referencing itself, dbo.a and dbo.b referencing each other.
struct ForeignKeyCase {
    const char* table;
    const char* constraint;
    const char* column;
    const char* refTable;
    const char* refColumn;
};
extern const ForeignKeyCase kForeignKeys[4];

// ---- Oracle -----------------------------------------------------------------------------------

// all_tab_columns rows: column_name, data_type, data_length, precision, scale, nullable,
// char_length, char_used, data_default. NAME is VARCHAR2(10 CHAR) with a default (the dictionary
// keeps its line break), QTY a NUMBER(5) with a default, NOTE a plain VARCHAR2(40 BYTE).
std::vector<Row> OracleColumns();
// all_tables rows of a global temporary table ON COMMIT PRESERVE ROWS (no tablespace, zero storage
// values, temporary "Y", duration SYS$SESSION) and of one ON COMMIT DELETE ROWS.
Row OracleSessionTemporaryTable();
Row OracleTransactionTemporaryTable();
// A view text holding a blank line, which sqlplus would take for the end of the statement.
extern const char kViewTextWithBlankLine[];

}  // namespace hostile
