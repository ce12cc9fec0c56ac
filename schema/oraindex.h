// Oracle indexes in the schema window's form: the "INDEX" kind (indexes of an owner, listed as
// index->table) and the "TBLINDEX" kind (the indexes of a table), CREATE with physical attributes
// and storage, or DROP. The indexes of primary and unique keys are scripted with their constraint;
// a function-based or descending key is written with its expression and order.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

// The index list of `owner`; `name` is "ALL", an "index->table" item (kind "INDEX") or a table name
// (kind "TBLINDEX"). SHOW never filters by name. The index of a primary or unique key is left out:
// from 9i (`version` 90 on, 0 unknown) told by the constraint's index_name, before by its name; from
// 10g so is one in the recycle bin. Columns 0-19 as ever, 20 partitioned, 21 visibility ("VISIBLE"
// before 11g), 22 the compressed prefix's length.
std::vector<std::string> OraIndexesSql(const std::string& kind, const std::string& owner,
                                       const std::string& name, const std::string& mode, int version = 0);
// The index's columns in key order: 0 column name, 1 descend ("ASC", "DESC"), 2 position.
std::vector<std::string> OraIndexColumnsSql(const std::string& owner, const std::string& table,
                                            const std::string& index);
// A function-based index's expressions: 0 position, 1 expression.
std::vector<std::string> OraIndexExpressionsSql(const std::string& owner, const std::string& table,
                                                const std::string& index);
// The key list: each column by name, or by its expression where the index has one for its position
// (a descending column is kept as its quoted name there), followed by " DESC" where it descends.
std::string OraIndexKeys(const std::vector<OdbcRow>& columns, const std::vector<OdbcRow>& expressions);
// True for index kinds the table makes itself or the dictionary does not describe (LOB, domain,
// cluster, index-organized table's top): no CREATE is written for them.
bool OraUnscriptableIndex(const std::string& indexType);
// Why an index row (OraIndexesSql) gets a note instead of a CREATE: an unscriptable kind, or a
// partitioned index, whose storage its partitions hold; empty for one that is scripted.
std::string OraUnscriptableIndexRow(const OdbcRow& index);
// The CREATE statement of an index row (see OraIndexesSql) with its key list, without "/".
std::vector<std::string> OraIndexLines(const std::string& owner, const OdbcRow& index,
                                       const std::string& keys, DdlForm form = DdlForm::Schema);

// The schema window's "INDEX" and "TBLINDEX" kinds for an Oracle server: the selection's kind, mode,
// owner and name.
Status ScriptOraIndex(DdlHost& host);
