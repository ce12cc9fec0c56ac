// The column finder's search: the names, list or pattern typed in its entry turned into the catalogue
// query of the session's server kind (names and pattern as literals, quotes doubled), its connection
// string and the numbered grid of what the server answered. Pure functions; any thread.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/scriptrunner.h"

// The names of an entry split as a comma text: at commas and blanks, a double-quoted name whole.
std::vector<std::string> FindColumnNames(const std::string& entry);

// The statement for a kind code ("ORA"; every other code gets the ASE and SQL Server catalogue): a
// LIKE over the whole entry when it holds "%", else an IN over its names. Oracle's without the
// closing ";" its drivers refuse.
// The owner is the schema on SQL Server 2005 and later (`version`).
std::vector<std::string> FindColumnSql(const std::string& kind, int version, const std::string& entry);

// The session's connection string, with its database for ASE and SQL Server.
std::string FindColumnConnection(const std::string& kind, const std::string& connectionString,
                                 const std::string& database);

// The grid rows: a title row with "Sr#" and the result's column names whole, then each row numbered
// from 1 with its values, a NULL kept as one; at least one row below the titles.
std::vector<std::vector<ScriptCell>> FindColumnGrid(const ScriptRunResult& result);
