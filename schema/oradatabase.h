// The CREATE DATABASE statement that rebuilds the layout of the connected Oracle database (redo log
// groups, character sets, SYSTEM files, undo and default temporary tablespace), for the explorer's
// Extract of an Oracle database row. Reads the v$ and DBA views.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

std::vector<std::string> OraLogMembersSql();
std::vector<std::string> OraCharacterSetsSql();
std::vector<std::string> OraSystemFilesSql();
std::vector<std::string> OraUndoFilesSql();
std::vector<std::string> OraTempFileSql();

// The LOGFILE group lines from member rows (group#, member, bytes) ordered by group: every member of
// a group named, the last group without a trailing comma.
std::vector<std::string> OraLogGroupLines(const std::vector<OdbcRow>& members);

// The selection's name is the database's; nothing is written when the log members cannot be read.
Status ScriptOraDatabase(DdlHost& host);
