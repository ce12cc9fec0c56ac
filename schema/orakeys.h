// Oracle key constraints in the schema window's form: the "PRIMARY KEY", "UNIQUE KEY" and
// "FOREIGN KEY" kinds as ALTER TABLE statements with their index attributes or REFERENCES clause.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

// The constraint type letter of a kind: "P", "U", "R"; empty for other kinds.
std::string OraKeyType(const std::string& kind);
// The constraints of `owner` of the kind; SHOW and "ALL" never filter by name.
std::vector<std::string> OraKeyConstraintsSql(const std::string& kind, const std::string& owner,
                                              const std::string& name, const std::string& mode);
// The key's index, looked up under the constraint's own name.
std::vector<std::string> OraKeyConstraintIndexSql(const std::string& owner, const std::string& constraint);

// The schema window's key-constraint kinds for an Oracle server: the selection's kind, mode, owner
// and name.
Status ScriptOraKeyConstraint(DdlHost& host);
