// Source texts kept in syscomments: a default's text for a column line, a check constraint's text.
// The pieces come in colid order and are joined before the text is split at its own line breaks, so
// a text longer than one row is neither cut nor repeated. Pure builders and readers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "schema/ddlframe.h"

// The pieces of one object's text, in order; `idExpression` is a number or an object_id(...) call.
std::vector<std::string> ObjectTextSql(const std::string& idExpression);
// The pieces joined and split at the text's own line breaks; no rows give no lines.
std::vector<std::string> ReadObjectText(const DdlResult& result);

// A column default's text for its column line: ASE as stored, SQL Server without the parentheses
// it is stored in; empty for a created default object on both (bound, scripted by sp_bindefault),
// told from a declared one as IsDeclaredDefaultText tells them. Empty when the object has no such
// text; nothing when the read failed.
std::optional<std::string> DefaultTextOf(const DdlServer& server, const std::vector<std::string>& lines);
std::optional<std::string> ScriptObjectText(DdlRun& run, long long objectId);
