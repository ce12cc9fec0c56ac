// The owner and option scripts of a server's databases, asked of the catalogue over the worker's
// own session: the statements are pure functions, the scripts are built over a query callback so
// they run alike on a server and in tests. Any thread (the callback's session is the caller's).
#pragma once

#include <functional>
#include <string>
#include <vector>

using CatalogRows = std::vector<std::vector<std::string>>;
// Runs one statement; rows as text (null as empty). False with the error text.
using CatalogQuery = std::function<bool(const std::string& sql, CatalogRows& rows, std::string& error)>;

struct CatalogScript {
    bool ok = true;
    std::string error, statement;  // the failed query and its error
    std::vector<std::string> lines;
};

// Runs `sql` into `rows`; on failure marks `script` failed with the statement and its error.
bool AskCatalog(const CatalogQuery& query, const std::string& sql, CatalogRows& rows,
                CatalogScript& script);

// A database name in a statement: a plain identifier as it is, any other delimited.
std::string CatalogName(const std::string& serverType, const std::string& name);

// Owner of `db` through an alias to its owner (ASE, in the database) or from sysdatabases.
std::string OwnerSql(const std::string& serverType, const std::string& db);
// Owner of `db` from master..sysdatabases (ASE, when no alias row answered).
std::string MasterOwnerSql(const std::string& serverType, const std::string& db);
// The status word ("status" or "status2") of `db`.
std::string StatusSql(const std::string& serverType, const std::string& db, const std::string& word);
// The option rows of one lookup type ("D" or "D2").
std::string OptionValuesSql(const std::string& serverType, const std::string& type);

// "use" and "exec sp_changedbowner" for each database.
CatalogScript BuildOwnerScript(const std::string& serverType, const std::vector<std::string>& databases,
                               const CatalogQuery& query);
// The options set in each database's two status words (single-bit rows only, names holding
// "trunc." left out), written by the schema window's writer (DatabaseOptionsScript): in an order the
// server takes them (read only, single user and offline last), as the server's version sets them
// (sp_dboption, from SQL Server 2012 on "alter database ... set"), then "use", a checkpoint and "use
// master" where one was set and the database is not left offline. `serverType` carries the version
// ("SQL20190"); one without ("SQL") is taken as the oldest.
CatalogScript BuildOptionsScript(const std::string& serverType, const std::vector<std::string>& databases,
                                 const CatalogQuery& query);

// A catalogue cell as a whole number: digits and a sign only, else 0.
long long CatalogNumber(const std::string& text);
