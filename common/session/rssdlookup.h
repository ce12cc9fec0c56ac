// The login of a Replication Server's system database (RSSD): from the Replication Server's answer
// to "admin rssd_name" (the RSSD's data server and database) and the registered data source of that
// data server, the values the RSSD windows connect with. One routine for the explorer, the
// configuration window, the monitors and the Replication Server administration window; each runs
// the command through its own client run and hands the answer here.
//
// Pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/text/stringlist.h"

struct RssdLogin {
    bool ok = false;
    std::string error;     // when not ok: what is missing, naming the server
    std::string server;    // the registered entry's server line (else the answered name)
    std::string database;  // the RSSD database, trimmed
    std::string login, password, host, port;
    int version = 0;               // the data server's registered version, normalised (0: not readable)
    std::string connectionString;  // ASE form for `aseDriver`; holds the password, never to be logged
};

// The command whose answer ReadRssdLogin reads.
inline const char* kRssdNameCommand = "admin rssd_name";

// `answer`: the client's output lines of "admin rssd_name" (isql frames the row with "^", headings
// off). Fewer than two values, or a data server that is not registered, is a failure that names the
// Replication Server `repServer` or the data server; the login values are then empty.
RssdLogin ReadRssdLogin(const std::vector<std::string>& answer, const StringList& dataSrc,
                        const std::string& aseDriver, const std::string& repServer);
