// Typed cell texts of ODBC values as result grids and result lines show them: NULL as "NULL",
// integer columns right-aligned in a width taken from the column, other texts with trailing blanks
// removed. The pieces are here apart for sinks that format many rows from views into their buffers.
//
// Threading: pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/odbc/odbc.h"

// By SQL type, or by the whole words of the driver's type name ("int4", "bigserial"), so "POINT" or
// "INTERVAL" are not taken for integers.
bool IsIntegerColumn(const ColumnInfo& column);

// A fixed-length character column (CHAR, NCHAR): the server fills its values with blanks.
bool IsFixedCharColumn(const ColumnInfo& column);

// The cell width of an integer column: the larger of the column size and the name's length; "%5d"
// up to 5, that width up to 14, "%18d" beyond.
int IntegerColumnWidth(const ColumnInfo& column);

// Decimal text of n right-aligned in `width` into `out` (room for 20 characters or `width`, the
// larger); returns its length. snprintf's "%*lld" without its cost per cell.
size_t FormatIntegerText(long long n, int width, char* out);

// Digits with an optional sign, blanks around allowed; false on anything else or overflow.
bool ParseIntegerText(std::string_view text, long long& value);

// An integer value's cell text: `text` right-aligned in `width` into `out` (room for 20 characters or
// `width`, the larger); its length. Only a text in the integer's written form (a driver's text of an
// integer: "-12", "0") is aligned; any other gives 0 and is shown as the driver gave it, since a
// column that takes any value (SQLite's) may hold the texts '007' or '+5'.
size_t AlignIntegerText(std::string_view text, int width, char* out);

// The cell text of one value.
std::string FormatCell(const ColumnInfo& column, const OdbcValue& value);
