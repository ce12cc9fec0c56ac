// Oracle indexes in the schema window's form: the "INDEX" kind (indexes of an owner, listed as
// index->table) and the "TBLINDEX" kind (the indexes of a table), CREATE with physical attributes
// and storage, or DROP. Indexes of primary keys are scripted with their constraint.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

// The index list of `owner`; `name` is "ALL", an "index->table" item (kind "INDEX") or a table name
// (kind "TBLINDEX"). SHOW never filters by name.
std::vector<std::string> OraIndexesSql(const std::string& kind, const std::string& owner,
                                       const std::string& name, const std::string& mode);
// The index's columns in key order.
std::vector<std::string> OraIndexColumnsSql(const std::string& owner, const std::string& table,
                                            const std::string& index);
// True for index kinds whose columns the dictionary lists as hidden or not at all (function-based,
// LOB, domain): no CREATE can be written from them.
bool OraUnscriptableIndex(const std::string& indexType);
// The CREATE statement of an index row (see OraIndexesSql) and its column rows, without "/".
std::vector<std::string> OraIndexLines(const std::string& owner, const OdbcRow& index,
                                       const std::vector<OdbcRow>& columns, DdlForm form = DdlForm::Schema);

// The schema window's "INDEX" and "TBLINDEX" kinds for an Oracle server: the selection's kind, mode,
// owner and name.
Status ScriptOraIndex(DdlHost& host);
