// What the schema window offers per server family: the object kinds, which have an owner, their
// file extensions and modes, the list queries of the selection boxes, and the generator that scripts a
// kind in a mode. One table per family; pure functions, any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/text/status.h"
#include "schema/ddlhost.h"

struct SchemaKind {
    std::string kind;
    std::string extension;     // put into the extension box; empty: left as it is
    bool grantRevoke = false;  // choosing it enables Grant and Revoke
    bool compareDdl = false;   // choosing it enables CompareDDL
    bool compare = true;       // Oracle: choosing it enables Compare (false disables it)
};

// "SYB" ASE, "ORA" Oracle; any other code takes the SQL Server list (with ROLE and SCHEMA, without
// FUNCTION unless it is "SQL").
bool IsOracleKind(const std::string& serverKind);
// The kind words offered to a session of this kind, sorted as the box shows them.
std::vector<std::string> SchemaKindNames(const std::string& serverKind);
// The row of a kind offered to that session (exact, case-sensitive); nullptr for any other text.
const SchemaKind* FindSchemaKind(const std::string& serverKind, const std::string& kind);
// The 24 kinds, of either family, that have an owner.
bool KindHasOwner(const std::string& kind);

// The lists read names whole and switch to the database as the server of `version` reads its name
// (UseDatabaseLines).
// The owner list of a kind with an owner; empty when the kind has no owner query (the box is emptied
// then, never filled from an earlier run).
std::vector<std::string> OwnerListSql(const std::string& serverKind, const std::string& kind,
                                      const std::string& database, int version = 0);
// The table list of TABLE and TBLINDEX (ASE and SQL Server); "ALL" or an empty owner: every owner.
std::vector<std::string> TableNamesSql(const std::string& serverKind, const std::string& database,
                                       const std::string& owner, int version = 0);
// The databases of an ASE or SQL Server, as a compare's other side offers them.
std::vector<std::string> CompareDatabasesSql(const std::string& serverKind);
// Groups, users and roles of the session database, or the Oracle users.
std::vector<std::string> GranteeListSql(const std::string& serverKind, const std::string& database,
                                        int version = 0);

// The generator of a kind in a script mode ("SHOW", "CREATE", "DROP", "GRANT", "REVOKE"); an empty
// function where the kind is not offered or the mode writes nothing for it. The generator reads the
// rest of the choice from its host's Selection().
using SchemaGenerator = std::function<Status(DdlHost&)>;
SchemaGenerator SchemaGeneratorFor(const std::string& serverKind, const std::string& kind,
                                   const std::string& mode);
