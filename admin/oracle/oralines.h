// Line writers the Oracle administration pages share: names as Oracle takes them in generated DDL,
// passwords, GRANT and REVOKE lines, and the cut of a script into its statements. Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A user, tablespace, owner or object name the DBA typed: OraTypedName, so an ordinary name stays
// bare (Oracle folds it) and any other one is double-quoted.
std::string OraName(const std::string& name);

// A role or profile name. The predefined ones are keywords (CONNECT, RESOURCE, DEFAULT) that Oracle
// takes bare, so one word of capitals, digits, "_", "$" and "#" stays bare; anything else is OraName.
std::string OraRoleName(const std::string& name);
// A role as the catalogue holds it: bare when one word of capitals (as above), else OraPickedName.
std::string OraPickedRoleName(const std::string& name);

// What GRANT and REVOKE name: a system or object privilege (words of capitals with single blanks
// between them, "CREATE ANY TABLE") bare, a role as OraRoleName.
std::string OraPrivilegeName(const std::string& name);

// A password for IDENTIFIED BY as OraPasswordText writes it (bare when a plain identifier, else
// double-quoted); nullopt, with the message in `problem`, for one that cannot be written.
std::optional<std::string> OraPassword(const std::string& password, std::string& problem);

// "GRANT what TO grantee;" (" WITH ADMIN OPTION" before ";" when asked) and "REVOKE what FROM
// grantee;", from names already written.
std::string OraGrantLine(const std::string& what, const std::string& grantee, bool adminOption = false);
std::string OraRevokeLine(const std::string& what, const std::string& grantee);

// The values joined with `separator`.
std::string JoinLines(const std::vector<std::string>& values, const std::string& separator);

// The fields of one "^" result line, each trimmed (SplitFields); Field reads one, "" past the end.
std::vector<std::string> OraFields(const std::string& row);
std::string Field(const std::vector<std::string>& fields, size_t i);
