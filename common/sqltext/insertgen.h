// The INSERT statements made from grid rows (the object action window's table export and the SQL
// window's generator): the catalogue query that lists a table's columns with their types, and one
// value of a row as an INSERT writes it by its column type. Names go in as literals with their
// quotes doubled (the database as an identifier); a NULL value is written NULL, not 'NULL'.
//
// Threading: pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The column names and types of a table in column order: ASE and SQL Server from the catalogue of
// `database` (the current one when empty) restricted to `owner` when given; Oracle from all_tab_cols.
std::vector<std::string> InsertColumnQuery(const std::string& typeCode, const std::string& database,
                                           const std::string& owner, const std::string& table);

// The SQL window's generator: the database's user tables for its picker (ASE and SQL Server from
// sysobjects, Oracle and Replication Server from all_tables).
std::vector<std::string> InsertTableListQuery(const std::string& typeCode);

// How a column's values are written, by the class of its type (compared in upper case): numbers
// unquoted, BIT as 1 or 0, binary as a hex literal, an Oracle DATE through TO_DATE, an Oracle
// TIMESTAMP as a TIMESTAMP literal, a SQL Server datetime in a form every login language reads
// alike, the rest quoted. A column without a type (more grid columns than the table has) counts as a
// number.
enum class InsertValueClass { Number, Quoted, Bit, Binary, OracleDate, OracleTimestamp, SqlServerDateTime };
InsertValueClass InsertValueClassOf(const std::string& typeCode, const std::string& columnType);

// How the values of one column are written, decided once from its type: its value class, and on
// SQL Server binary as 0x.. and national text as N'..'.
struct InsertColumnRule {
    InsertValueClass valueClass = InsertValueClass::Number;
    bool sqlServer = false;
    bool national = false;
};
InsertColumnRule InsertColumnRuleOf(const std::string& typeCode, const std::string& columnType);

// A text as a quoted literal of the column: on SQL Server a national type (nchar, nvarchar, ntext,
// sysname) as N'..', so characters outside the database's code page survive.
std::string InsertQuotedLiteral(const std::string& typeCode, const std::string& columnType,
                                const std::string& text);
void AppendInsertQuotedLiteral(std::string& out, const InsertColumnRule& rule, std::string_view text);

// One grid cell as the generator writes it: the cell trimmed; "NULL" (any case) is NULL for every
// type; quoted values with their quotes doubled; a blank number 0 and a number column's cell that
// does not read as a number quoted; BIT "1" or "TRUE" 1, else 0; binary as strtobin('..') on ASE
// and Replication Server, as 0x.. on SQL Server; an Oracle DATE keeps its meridian, and the ODBC
// form "YYYY-MM-DD HH:MI:SS[.f]" takes the mask 'YYYY-MM-DD HH24:MI:SS'; the ODBC form of an Oracle
// TIMESTAMP becomes TIMESTAMP '..', of a SQL Server datetime 'YYYY-MM-DDThh:mm:ss[.f]' (a date alone
// 'YYYYMMDD'); other forms are quoted as they are.
std::string InsertCellLiteral(const std::string& typeCode, const std::string& columnType,
                              const std::string& cell);
// The same for a column whose rule is known, appended to `out`.
void AppendInsertCellLiteral(std::string& out, const InsertColumnRule& rule, std::string_view cell);

// The pieces joined by ",", cut into lines only between pieces: a text shorter than `width` is one
// line; otherwise a line ends (with its comma) at the first piece that brings it to `width` or more,
// and a rest shorter than width - 1 is the last line.
std::vector<std::string> CutInsertList(const std::vector<std::string>& pieces, std::size_t width = 255);
// The same over pieces already joined by "," (`ends`: where each piece ends in `joined`), each line
// appended to `out` followed by a line break, `open` before the first and `close` after the last.
void AppendCutInsertList(std::string& out, std::string_view joined, const std::vector<std::size_t>& ends,
                         std::string_view open, std::string_view close, std::size_t width = 255);

// The editor lines of one row's statement: the head "insert into T (..)" over the cut column lines
// (none for Replication Server), then "values  (..)" over the cut value lines, closed by ")" or, on
// Oracle, ");".
std::vector<std::string> InsertStatementLines(const std::string& typeCode, const std::string& table,
                                              const std::vector<std::string>& columns,
                                              const std::vector<std::string>& values);
// The head of those lines as text, each line followed by a line break (empty for Replication
// Server): the same for every row of a table, so it is made once.
std::string InsertHeadText(const std::string& typeCode, const std::string& table,
                           const std::vector<std::string>& columns);
// The value lines of one row as text, from the literals joined by "," (`ends` as above), appended.
void AppendInsertValuesText(std::string& out, const std::string& typeCode, std::string_view joined,
                            const std::vector<std::size_t>& ends);
