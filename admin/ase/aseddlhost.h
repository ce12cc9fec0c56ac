// The ASE administration window as a host of the DDL generators: each read is one ODBC run on the
// session's server in the database the generator names (the window database when it names none),
// script lines and notes are kept for the window to take once the generator has finished.
//
// Threading: built on the user-interface thread, then used by one worker thread while the window
// waits; only the cancel may be touched from another thread meanwhile.
#pragma once

#include <string>

#include "schema/odbcddlhost.h"

// The ASE server of the session with the database the window names.
class AseAdminDdlHost : public OdbcDdlHost {
  public:
    // `version`: the session's normalised version ("150"); `connectionString` without a database.
    AseAdminDdlHost(std::string connectionString, std::string version, std::string database,
                    int loginTimeout, DdlSettings settings, OdbcCancel* cancel = nullptr)
        : OdbcDdlHost(std::move(connectionString),
                      DdlServer{"SYB", std::move(version), std::move(database)}, loginTimeout,
                      std::move(settings), cancel) {}
};
