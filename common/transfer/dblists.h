// The database (or Oracle tablespace) list of a data-transfer window's box and the text of its
// elapsed-time label. Pure functions; the windows run the query through their own transfer context
// and tick their own timers.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"

// The one statement that lists the databases of an ASE or SQL Server ("SYB", "SQL"), names whole, or
// the tablespaces of an Oracle ("ORA").
std::vector<std::string> ListDatabasesOrTablespacesSql(const std::string& kind);

// The box's items: the first value of each row, trailing blanks removed, in the order returned;
// a row without a value adds nothing.
std::vector<std::string> DatabaseItems(const std::vector<OdbcRow>& rows);

// "Time Elapsed: h:m:s" for a number of seconds (negative counts as 0).
std::string ElapsedTimeText(long long seconds);
