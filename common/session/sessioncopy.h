// A module window's own copy of the current session, taken from the session record when the window
// opens or starts an action, so each action runs with the session of the window that acts.
//
// Threading: LoadSessionParams reads FData and belongs to the user-interface thread; the copy itself
// is a plain value that a worker thread may take along.
#pragma once

#include <string>

#include "common/session/sessionrecord.h"

struct SessionCopy {
    std::string WorkSqlFile;  // window key followed by "9.sql"
    std::string WorkOutFile;  // WorkSqlFile followed by ".out"
    std::string ClientCmd;
    std::string ConnStr;
    std::string Server;
    std::string Login;
    std::string Password;
    std::string Database;
    std::string TypeCode;  // first three characters of ServerTypeSlot
    std::string Version;   // ServerTypeSlot from its fourth character on
    std::string Role;
    std::string ConfirmAction;
    std::string Host;
    std::string Port;
    // LoginFlagsSlot: the client runner needs the named-instance and trusted flags.
    std::string LoginFlags;
    // Why the session's server cannot be reached now (its client entry gone, or without an
    // address); ConnStr is then empty, so nothing reaches the address the session had.
    std::string AddressRefusal;
};

// The work file names of a window key: "SQL2" -> "SQL29.sql".
std::string WorkSqlFileOf(const std::string& windowKey);

// Fills a copy for the window with the given key from the record, at the address the server's client
// entry names now (SessionWhereNow, which reads that file).
SessionCopy LoadSessionParams(const TFData& data, const std::string& windowKey);
// The same from the global FData.
SessionCopy LoadSessionParams(const std::string& windowKey);
