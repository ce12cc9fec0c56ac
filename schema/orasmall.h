// Oracle sequences, synonyms and database links in the schema window's form: one dictionary read
// each, one statement per object.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

std::vector<std::string> OraSequencesSql(const std::string& owner, const std::string& name,
                                         const std::string& mode);
std::vector<std::string> OraSynonymsSql(const std::string& owner, const std::string& name,
                                        const std::string& mode);
std::vector<std::string> OraDbLinksSql(const std::string& owner, const std::string& name,
                                       const std::string& mode);

// The CREATE lines of one row of each read.
std::vector<std::string> OraSequenceLines(const std::string& owner, const OdbcRow& row);
std::vector<std::string> OraSynonymLines(const std::string& owner, const OdbcRow& row);
std::vector<std::string> OraDbLinkLines(const std::string& owner, const OdbcRow& row,
                                        const std::string& passwordPlaceholder);

// The schema window's "SEQUENCE", "SYNONYM" and "DATABASE LINK" kinds for an Oracle server.
Status ScriptOraSequence(DdlHost& host);
Status ScriptOraSynonym(DdlHost& host);
Status ScriptOraDbLinks(DdlHost& host);
