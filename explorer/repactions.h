// The commands of the Replication Server object actions (the pprepobj items on the selected grid
// rows): per folder and action the RCL or system-procedure lines, grouped into runs by the server
// they go to. Pure: the explorer confirms, runs and refreshes.
//
// Every name taken from the grid must be a plain name (letters, digits, "_", "#", "@", "$"), a
// queue number digits; anything else refuses the whole action, so a cell cannot add a command. A
// plain name that is a word of the commands or of the data server is written delimited (RsName).
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "explorer/repfolders.h"

// The item's action, from the item (1 to 3) and its caption.
RsAction RsActionOf(int item, const std::string& caption);

enum class RsTarget {
    RepServer,   // the Replication Server with its login
    Rssd,        // the RSSD's data server, in the RSSD database
    DataServer,  // a registered data server, in a database (maintenance users)
};

struct RsCommandRun {
    RsTarget target = RsTarget::RepServer;
    std::string dataServer, database;  // DataServer runs
    std::vector<std::string> lines;    // ends with "go"
};

struct RsActionPlan {
    std::vector<RsCommandRun> runs;
    std::string error;               // not empty: a refused name; nothing runs
    std::vector<std::string> notes;  // rows left out, and why (said before anything runs)
};

// The runs of a command action. `rows` are the selected grid rows (column 0 the row number), cells
// trimmed. Purging queues sends "sysadmin hibernate_off" as a run of its own after the purges, so
// the server leaves hibernation whatever they answered; maintenance users are dropped by one run
// per data server and database.
RsActionPlan PlanRsAction(const std::string& folder, RsAction action,
                          const std::vector<std::vector<std::string>>& rows);

// The eleven lines of the configuration request for one Configuration row (cells untrimmed).
std::vector<std::string> RsConfigRequest(const std::vector<std::string>& row, const std::string& rssdServer,
                                         const std::string& rssdLogin, const std::string& rssdPassword,
                                         const std::string& rssdDatabase);
