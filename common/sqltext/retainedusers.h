// Whether a SQL Server restore can keep the database's users and grants the way the backup window and
// the job agent keep them: by writing the copies back into sysusers and syspermissions. One rule for
// both, so a scheduled load refuses what Run refuses.
//
// Threading: pure; any thread.
#pragma once

#include <string>

// From this SQL Server version on sysusers and syspermissions are read-only catalogue views.
inline constexpr int kMssReadOnlySystemTables = 20050;

// Why users and grants cannot be kept across a restore on a server of `version` (normalised, 20050
// for 2005); empty when they can. Said before anything runs, so no restore is followed by an
// epilogue that fails.
std::string MssRetainedUsersProblem(int version);
