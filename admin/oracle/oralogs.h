// The Database page's statements: the overview of the core files, the database name, the file lists
// of each kind, and the redo log groups and members added or dropped. Pure functions.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> OraCoreFilesSql(int version);
std::vector<std::string> OraDatabaseNameSql();

enum class OraFileKind { System, Undo, Temp, Log };
std::vector<std::string> OraFileKindSql(OraFileKind kind);

// One row of the parameter grid (columns 1 to 3).
struct OraLogRow {
    std::string group, member, sizeMB;
};

// The rows below the "Add Below" marker as statements, each "ALTER DATABASE" + its clause: the first
// row of a new group number creates the group, later ones add members, and a row of a group listed
// above the marker (one the database has) adds a member to it. Empty without a marker or a row.
std::vector<std::string> OraLogAdd(const std::string& database, const std::vector<OraLogRow>& rows,
                                   std::string& problem);
std::vector<std::string> OraLogDrop(const std::string& database, const std::string& member);

// The row of the "Add Below" marker (grid rows from 1); 0 when there is none.
int OraLogMarkerRow(const std::vector<OraLogRow>& rows);
