// Oracle user and tablespace scripts and the file list from the dictionary, asked over the worker's session
// for the users, and for each tablespace the first run listed. Statements are pure functions; the scripts
// are built over a query callback. Any thread.
#pragma once

#include <string>
#include <vector>

#include "agent/worker/catalogscripts.h"

// The files of a tablespace with its attributes as the schema window reads them (OraTablespaceFilesSql).
std::string TablespaceDetailSql(const std::string& tablespace, int version);

// Every user but SYS and SYSTEM as the schema window's user script writes it (OraUserStatements), read
// over the session on a server of `version` as that window reads it, each statement followed by "/";
// a user without a password hash in the dictionary (11g on keeps none there) is identified by
// `placeholder`, for the user to replace.
CatalogScript BuildSchemaScript(const CatalogQuery& query, const std::string& placeholder, int version);
// The schema window's CREATE TABLESPACE statement (OraTablespaceLines) for each tablespace row on a
// server of `version`, each followed by "/"; one without files writes nothing.
CatalogScript BuildTablespaceScript(const std::vector<std::string>& tablespaceRows,
                                    const CatalogQuery& query, int version);

// The file list: one tab-separated line per control, data and temp file row, then the members of
// the redo log groups with their group's size.
CatalogScript BuildFileList(const std::vector<std::string>& fileRows, const CatalogQuery& query);
