// Objects kept as source text (procedures, functions, views, triggers): their stored text read over
// ODBC in colid order and joined whole, and the explorer's guarded drop and re-create of one object.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "schema/ddlframe.h"

// The pieces of owner.name of a sysobjects type ("P", "FN", "V", "TR"; "FN" stands for every kind
// of function: 'FN', 'IF' and 'TF'), in colid order, each with its hidden mark (ASE status, SQL
// Server encrypted) and, on SQL Server, the module's IsAnsiNullsOn and IsQuotedIdentOn.
std::vector<std::string> SourceTextSql(const DdlServer& server, const std::string& owner,
                                       const std::string& name, const std::string& typeCode);

struct SourceText {
    bool found = false;   // any piece read
    bool hidden = false;  // ASE status & 1, SQL Server encrypted
    std::vector<std::string> lines;
    // SQL Server: the ANSI_NULLS and QUOTED_IDENTIFIER the module was created under.
    std::optional<bool> ansiNulls, quotedIdentifier;
};
// The pieces joined and split at the text's own line breaks.
SourceText ReadSourceText(const DdlServer& server, const std::vector<OdbcRow>& rows);

// The explorer's script of one object: setuser frame for another owner, the drop guarded by
// OBJECT_ID('owner.name'), the source and "go". With no source read the drop stays commented out.
Status ExtractSourceObject(DdlHost& host, const std::string& typeCode, const std::string& owner,
                           const std::string& name);

// The objects of a type that have stored text (an empty owner or "ALL": every owner; a name of
// "ALL": every name): name, owner, id; ordered by owner and name.
std::vector<std::string> SourceObjectsSql(const DdlServer& server, const std::string& typeCode,
                                          const std::string& owner, const std::string& name);
// Which objects of a type depend on which (object id, id of the object it uses): SQL Server 2008's
// sys.sql_expression_dependencies, else sysdepends.
std::vector<std::string> SourceDependenciesSql(const DdlServer& server, const std::string& typeCode);
// The items 0 .. count-1 ordered so that each follows the items it depends on (pairs of item and
// the item it depends on), otherwise in their own order. A cycle, once nothing outside it is left to
// wait for, is broken at its first listed member; what waits on the cycle still follows it. Linear in
// items and pairs, but for the log of the ready sets.
std::vector<size_t> DependencyOrder(size_t count, const std::vector<std::pair<size_t, size_t>>& dependsOn);
// The strongly connected component of each item over the edges item -> what it depends on (Tarjan's,
// without recursion: a long chain of views must not exhaust the stack). Numbered from 0.
std::vector<size_t> Components(const std::vector<std::vector<size_t>>& dependsOn);
// The schema window's procedures ("P"), views ("V"), triggers ("TR") and functions ("FN") in the
// selection's mode: each object's text read whole, framed by a guarded drop and a creation report,
// then its grants; DROP, GRANT and REVOKE; SHOW lists the names. Each object under its own owner;
// CREATE writes an object after those of its type it uses, DROP before them.
Status ScriptSourceObject(DdlHost& host, const std::string& typeCode);
