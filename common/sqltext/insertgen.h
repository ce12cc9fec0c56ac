// The INSERT statements made from grid rows (the object action window's table export and the SQL
// window's generator): the catalogue query that lists a table's columns with their types, and one
// value of a row as an INSERT writes it by its column type. Names go in as literals with their
// quotes doubled (the database as an identifier); a NULL value is written NULL, not 'NULL'.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

// The column names and types of a table in column order: ASE and SQL Server from the catalogue of
// `database` (the current one when empty) restricted to `owner` when given; Oracle from all_tab_cols.
std::vector<std::string> InsertColumnQuery(const std::string& typeCode, const std::string& database,
                                           const std::string& owner, const std::string& table);

// One value by its column type (compared in upper case): character, date, raw and time types quoted
// (an Oracle DATE through TO_DATE); BIT as stored (1 or 0, TRUE and FALSE read as 1 and 0); BINARY
// through strtobin; a blank number 0; other values as they are. NULL is NULL whatever the type.
std::string InsertValueItem(const std::string& typeCode, const std::string& columnType,
                            const std::string& value, bool isNull);
