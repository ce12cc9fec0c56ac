// The command-line client login of a window's session: which client runs (from the server type),
// from which path (velmora.env's, as the session record holds it) and with which login.
//
// Threading: pure; reads only its arguments, so a worker may call it with copies.
#pragma once

#include <optional>

#include "common/client/clientcommand.h"
#include "common/session/sessioncopy.h"

// The login for the session's client: isql for ASE and Replication Server, osql for SQL Server,
// sqlplus for Oracle, with the session's login, password, server, host, login flags and version
// (the server type's number, 0 when it reads as none). None for a server type without a client.
std::optional<ClientLogin> SessionClientLogin(const SessionCopy& session, const TFData& data);
