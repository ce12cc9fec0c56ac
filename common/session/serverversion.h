// What a server says its version is: the statement that asks it over ODBC and the version text of its
// answer, the one reading of the workbench's connect, the registration and the job agent's. Pure
// functions.
#pragma once

#include <optional>
#include <string>

// The statement that asks a server of `typeCode` ("SYB", "SQL", "ORA", "REP") its version, the one
// every reader sends (the connect, the data source registration and its test, the explorer, the job
// agent); empty for another kind.
std::string ServerVersionStatement(const std::string& typeCode);
// ASE's and SQL Server's version text whole, as an expression ("SYB", "SQL"; else empty), for a
// statement that shows it beside other columns.
std::string ServerVersionExpression(const std::string& typeCode);

// The version text of the first result line of the version query, by server group; nothing when
// the text lacks its marker ("/", "SERVER" or "RELEASE").
std::optional<std::string> ParseVersionText(const std::string& serverGroup, const std::string& line);
