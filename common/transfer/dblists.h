// The database (or Oracle tablespace) list of a data-transfer window's box and the text of its
// elapsed-time label. Pure functions; the windows run the query through their own transfer context
// and tick their own timers.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"

// The one statement that lists the databases, or with `oracle` the tablespaces.
std::vector<std::string> ListDatabasesOrTablespacesSql(bool oracle);

// The box's items: the first value of each row, trailing blanks removed, in the order returned;
// a row without a value adds nothing.
std::vector<std::string> DatabaseItems(const std::vector<OdbcRow>& rows);

// "Time Elapsed: h:m:s" for a number of seconds (negative counts as 0).
std::string ElapsedTimeText(long long seconds);
