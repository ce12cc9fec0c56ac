// Oracle stored source in the schema window's form: functions, procedures, packages, package bodies
// and types, from all_source. An object's lines are grouped by name in line order and written as
// stored, only its head made "CREATE OR REPLACE kind owner.name".
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

// The source query of a kind ("FUNCTION", "PROCEDURE", "PACKAGE", "PACKAGE BODY", "TYPE"): name and
// text in line order for CREATE, the distinct names otherwise.
std::vector<std::string> OraSourceSql(const std::string& kind, const std::string& owner,
                                      const std::string& name, const std::string& mode);
// The CREATE lines of one object from its stored text (the rows' texts joined): the head line's kind
// and name become "CREATE OR REPLACE " + kind + " " + owner.name, the rest of that line and every
// other line stay as stored; the text's final line feed ends the last line.
std::vector<std::string> OraSourceLines(const std::string& kind, const std::string& owner,
                                        const std::string& name, const std::string& text);

// The schema window's source kinds for an Oracle server: the selection's kind, mode, owner, name and
// grantee.
Status ScriptOraSourceObject(DdlHost& host);
