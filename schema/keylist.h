// The primary-key and unique-key constraints of a database (every owner, one owner or one table) with
// their key columns, index kind and segment or filegroup: one select of the constraint indexes, then
// the key columns of each through ListIndexKeyColumns, so every key gets its own columns. The
// explorer's key-constraint folders list them; the key scripts read the same rows. Pure builders and
// one gatherer; the gatherer runs on the caller's thread.
#pragma once

#include <string>
#include <vector>

#include "schema/constraints.h"
#include "schema/ddlframe.h"

enum class KeyConstraintKind { Primary, Unique };

// Which constraints a listing takes; an empty field takes every value.
struct KeyConstraintScope {
    std::string owner;
    std::string table;
};

// Rows: 0 owner, 1 table, 2 constraint (index) name, 3 index id, 4 segment or filegroup ("" for
// ASE's unique keys), 5 status2 (ASE) or status (SQL Server); ordered by name and owner.
std::vector<std::string> KeyConstraintListSql(const DdlServer& server, KeyConstraintKind kind,
                                              const KeyConstraintScope& scope);

// "CLUSTERED" for index id 1 and for an ASE index whose status2 has bit 512, else "NONCLUSTERED".
std::string KeyIndexType(const DdlServer& server, long long indexId, long long status2);

// Every listed constraint with its key text ("" when no key column was found).
std::vector<KeyConstraintRow> GatherKeyConstraints(DdlRun& run, KeyConstraintKind kind,
                                                   const KeyConstraintScope& scope);
