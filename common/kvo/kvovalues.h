// Values that go into repository statements and counts read back from the engine's answers: the
// check that keeps a typed value from changing what a statement does, and the "Rows Affected: n"
// count. Pure functions; safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

// A value goes between double quotes into a statement and is stored in "~"-separated rows: a double
// quote, "~", a line break or NUL would change the statement or the row. The message names the field.
Status CheckStatementValue(const std::string& field, const std::string& value);

// A value the repository must find again through a condition (a data source's server, name, user
// and group): CheckStatementValue, and no blank or parenthesis, which the engine's condition values
// cannot hold ("prod 1", "a and b", "like x", "p(1)" could be stored but never found, changed or
// deleted). The message names the field and the rule.
Status CheckConditionValue(const std::string& field, const std::string& value);

// The number after the first ":" of a line; -1 when there is none.
int CountOfLine(const std::string& line);
// The number of the last line (the count line), or -1.
int AffectedRows(const std::vector<std::string>& lines);
