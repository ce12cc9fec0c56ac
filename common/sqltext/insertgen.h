// The INSERT statements made from grid rows (the object action window's table export and the SQL
// window's generator): the catalogue query that lists a table's columns with their types, and one
// value of a row as an INSERT writes it by its column type. Names go in as literals with their
// quotes doubled (the database as an identifier); a NULL value is written NULL, not 'NULL'.
//
// Threading: pure; any thread.
#pragma once

#include <cstddef>
#include <string>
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

// A text as a quoted literal of the column: on SQL Server a national type (nchar, nvarchar, ntext,
// sysname) as N'..', so characters outside the database's code page survive.
std::string InsertQuotedLiteral(const std::string& typeCode, const std::string& columnType,
                                const std::string& text);

// One grid cell as the generator writes it: the cell trimmed; "NULL" (any case) is NULL for every
// type; quoted values with their quotes doubled; a blank number 0 and a number column's cell that
// does not read as a number quoted; BIT "1" or "TRUE" 1, else 0; binary as strtobin('..') on ASE
// and Replication Server, as 0x.. on SQL Server; an Oracle DATE keeps its meridian, and the ODBC
// form "YYYY-MM-DD HH:MI:SS[.f]" takes the mask 'YYYY-MM-DD HH24:MI:SS'; the ODBC form of an Oracle
// TIMESTAMP becomes TIMESTAMP '..', of a SQL Server datetime 'YYYY-MM-DDThh:mm:ss[.f]' (a date alone
// 'YYYYMMDD'); other forms are quoted as they are.
std::string InsertCellLiteral(const std::string& typeCode, const std::string& columnType,
                              const std::string& cell);

// The pieces joined by ",", cut into lines only between pieces: a text shorter than `width` is one
// line; otherwise a line ends (with its comma) at the first piece that brings it to `width` or more,
// and a rest shorter than width - 1 is the last line.
std::vector<std::string> CutInsertList(const std::vector<std::string>& pieces, std::size_t width = 255);

// The editor lines of one row's statement: the head "insert into T (..)" over the cut column lines
// (none for Replication Server), then "values  (..)" over the cut value lines, closed by ")" or, on
// Oracle, ");".
std::vector<std::string> InsertStatementLines(const std::string& typeCode, const std::string& table,
                                              const std::vector<std::string>& columns,
                                              const std::vector<std::string>& values);
