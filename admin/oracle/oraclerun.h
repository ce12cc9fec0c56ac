// The Oracle administration window's runs without the window: the connection string of a registered
// target, and one ODBC run giving the result lines, the run status and the message boxes the window
// shows.
//
// Threading: RunOracleScript blocks its thread (the window calls it from a worker); only the
// OdbcCancel may be touched from another thread meanwhile. The rest is pure.
#pragma once

#include <string>
#include <vector>

#include "admin/common/adminrun.h"
#include "common/odbc/odbc.h"
#include "platform/text/stringlist.h"

struct OracleRunSettings {
    std::string sessionConnectionString;  // ConnStrSlot, used unchanged
    std::string oraDriver;                // OraDriverSlot, for target runs
    int loginTimeout = 0;
    bool trace = false;  // "-d": "odbadmin " + statement + "->" + connection string, masked
};

struct OracleRunOutcome {
    int status = 0;  // 0 not failed, 1 failed
    // "^" rows (AdminLinesOf), the names line ahead when asked for; a failed run's errors after them.
    std::vector<std::string> resultLines;
    std::vector<std::vector<std::string>> resultCells;  // the same for the grids
    std::vector<OdbcRow> rows;                          // the rows alone as values, every result set's
    std::vector<std::string> boxes;  // one per refused-connection record, or "Error:1> " + text
    std::vector<std::string> traceLines;
    bool cancelled = false;
    bool ran = false;  // something was sent
};

// One run of a statement list as one execution (the caller splits statements first), on the
// session's connection or on `target` when onTarget.
OracleRunOutcome RunOracleScript(const OracleRunSettings& settings, const std::vector<std::string>& lines,
                                 bool withNames, bool onTarget, const AdminTarget& target,
                                 OdbcCancel* cancel = nullptr);
