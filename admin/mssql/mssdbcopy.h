// The script that recreates a database of the session's SQL Server on another one: the schema
// library's copy form run with the administration window's ODBC runs as its host.
//
// Threading: blocks its thread with one ODBC run per catalogue read; the window calls it from a
// worker. Only the cancel may be touched from another thread.
#pragma once

#include <string>
#include <vector>

#include "admin/mssql/mssrun.h"
#include "platform/text/status.h"

struct MssCopyScript {
    Status status;                   // a failed read: its note; the script is then not to be run
    std::vector<std::string> lines;  // create database, options, use, owner; batches end in "go"
    std::vector<std::string> traceLines;
};

// The options are written in the form the target's `targetVersion` takes (0 unknown: the source's).
MssCopyScript BuildDatabaseCopy(const MssOdbcSettings& settings, int sessionVersion,
                                const std::string& database, OdbcCancel* cancel, int targetVersion = 0);
