// Oracle line pieces the pages share: a password as CREATE/ALTER USER, ROLE and DATABASE LINK take
// it, and a database link's name. Pure.
#pragma once

#include <string>

// The password as it stands after IDENTIFIED BY: plain when it is a plain identifier (a letter,
// then letters, digits, "_", "$" or "#"), else in double quotes. One that holds a double quote (or
// a line break) cannot be written: empty, and `problem` says why.
std::string OraPasswordText(const std::string& password, std::string& problem);

// A database link's name: each dot-separated part through QuoteIdentifier("ORA"), so an ordinary
// name ("REMOTE.EXAMPLE.COM") stays as it is.
std::string OraLinkName(const std::string& name);

// A name the DBA typed for a new object, for a statement: bare when Oracle would take it bare in
// upper case (it folds it, as a DBA expects), else in double quotes as written.
std::string OraTypedName(const std::string& name);

// The name the catalogue will hold for a typed one: upper case where OraTypedName leaves it bare.
std::string OraStoredName(const std::string& typed);

// A name as the catalogue holds it (picked from a list of existing objects): bare only when it is
// what Oracle folds an unquoted name to, else in double quotes, so "scott" never reaches SCOTT.
std::string OraPickedName(const std::string& stored);
