// The Threshold tab of the ASE administration window as pure pieces: the OK action (levels in
// megabytes sent as pages of the server's page size), its catalogue reads, and the rebuild of a
// procedure's source lines from the pieces syscomments stores. Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "admin/common/adminaction.h"

struct AseThresholdInput {
    std::string action;  // "Add", "Modify", "Drop"; "" none
    std::string database, segment, procedure;
    std::string level;     // CBTSize: the level of an existing threshold, MB
    std::string newLevel;  // ETSize: the level to add or the new level, MB
    long long pageBytes = 2048;
    // The exact level of the threshold picked from the level list, in pages: the list shows whole
    // megabytes, which a level such as 5200 pages is not.
    std::optional<long long> levelPages = std::nullopt;
};

// Pages of `pageBytes` in `megabytes`.
long long AsePagesOf(long long megabytes, long long pageBytes);

// The Threshold section: sp_addthreshold, sp_modifythreshold or sp_dropthreshold in the session's
// database.
AdminAction AseThresholdAction(const AseThresholdInput& in);

// The server's page size, from 12.5 on (before, pages are 2 KB).
std::vector<std::string> AsePageSizeSql();

std::vector<std::string> AseThresholdProceduresSql();
std::vector<std::string> AseThresholdSegmentsSql();
// The levels set for a procedure on a segment, the last-chance threshold left out: field 0 in MB,
// field 1 in pages.
std::vector<std::string> AseThresholdLevelsSql(int version, const std::string& procedure,
                                               const std::string& segment);
// The status rows of the procedure's text: "1" in the last row means the source is hidden.
std::vector<std::string> AseProcedureHiddenSql(const std::string& procedure);
// The text pieces of the procedure, in order (run through isql, "^" between columns).
std::vector<std::string> AseProcedureTextSql(const std::string& procedure);

// The source lines from isql's output lines: a line split between two stored pieces becomes one.
std::vector<std::string> RebuildProcedureText(const std::vector<std::string>& outputLines);

// Which of Add, Modify and Drop the new level's edit enables: {add, modify, drop}.
struct ThresholdActions {
    bool add = false, modify = false, drop = false;
};
ThresholdActions ThresholdActionsFor(const std::string& chosenLevel, const std::string& newLevel);
