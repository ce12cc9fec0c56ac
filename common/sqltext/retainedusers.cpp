#include "common/sqltext/retainedusers.h"

std::string MssRetainedUsersProblem(int version) {
    if (version < kMssReadOnlySystemTables) return "";
    return "Retain Users/Group and Retain Grants write sysusers and syspermissions, which SQL Server 2005 "
           "and later keep read-only: untick them to restore (the restored database keeps the users and "
           "grants of its backup)";
}
