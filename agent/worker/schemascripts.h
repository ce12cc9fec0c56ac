// Oracle user and tablespace scripts and the file list from the dictionary, asked over the worker's session
// for each user or tablespace the first run listed. Statements are pure functions; the scripts are built
// over a query callback. Any thread.
#pragma once

#include <string>
#include <vector>

#include "agent/worker/catalogscripts.h"

// An Oracle name in a statement: a plain identifier as it is, any other in double quotes.
std::string OracleName(const std::string& name);

std::string QuotaSql(const std::string& user);
// The user's roles and system privileges with their options, one read (OraGranteeGrantsSql).
std::string GrantsSql(const std::string& user);
// The files of a tablespace with its attributes as the schema window reads them (OraTablespaceFilesSql).
std::string TablespaceDetailSql(const std::string& tablespace, int version);

// "CREATE USER" blocks for the user rows (name, status, default and temporary tablespace, profile,
// password hash) of a server of `version`, each identified as the hash says (OraIdentifiedClause): an
// external or global user as such, under the name it logs in as where dba_users has one (read by the
// schema window's OraUsersSql), one without a hash in the dictionary (11g on keeps none there) by
// `placeholder`, for the user to replace.
CatalogScript BuildSchemaScript(const std::vector<std::string>& userRows, const CatalogQuery& query,
                                const std::string& placeholder, int version);
// The schema window's CREATE TABLESPACE statement (OraTablespaceLines) for each tablespace row on a
// server of `version`, each followed by "/"; one without files writes nothing.
CatalogScript BuildTablespaceScript(const std::vector<std::string>& tablespaceRows,
                                    const CatalogQuery& query, int version);

// The file list: one tab-separated line per control, data and temp file row, then the members of
// the redo log groups with their group's size.
CatalogScript BuildFileList(const std::vector<std::string>& fileRows, const CatalogQuery& query);
