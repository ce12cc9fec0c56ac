// One isql run of the Replication Server administration window against one of its three targets:
// the Replication Server itself, its RSSD (an ASE database) or a primary ASE server. The request is
// plain data, so the exact client request can be compared in tests; the run goes through the shared
// client runner (password on standard input, script 0600, output file checked).
//
// Threading: RunRsClient blocks its thread; the window calls it from a worker. Pure otherwise.
#pragma once

#include <string>
#include <vector>

#include "admin/replication/rsread.h"
#include "admin/replication/rsstatements.h"
#include "common/client/clientrunner.h"

enum class RsRunTarget { RepServer, Rssd, Primary };

struct RsLogin {
    std::string server, login, password;
};

struct RsRunRequest {
    std::string isql;  // IsqlSlot, read at each run
    RsRunTarget target = RsRunTarget::RepServer;
    RsLogin login;
    std::string database;  // RSSD and primary targets: the "use" database
    // With headings the answer is read by its structure (`answer`): every page read and Run. Without,
    // its lines are kept as written (`lines`): the RSSD lookup's "admin rssd_name".
    bool headings = false;
    RsLines statements;
    std::string scriptFile, outputFile;
    bool keepFiles = false;  // "-d": script and output stay for inspection
};

struct RsRunOutcome {
    bool ok = false;      // the client ran and wrote its output
    bool error = false;   // the client or a server reported an error
    std::string message;  // not ok: the runner's "Unable to Execute: ..." text
    RsLines lines;        // without headings: the kept output lines
    RsAnswer answer;      // with headings: the answer read by its structure
    // The error lines; with headings also a line for each row whose cells could not be told apart.
    RsLines errorLines;
    std::string commandLine;
    bool cancelled = false;
};

// The window's output filter: the "^" frame kept, the runner's error words. Without headings the
// heading underlines ("^-...-^", "?-...") and blank lines are dropped, and the clients' count lines
// (a data row holding "selected" stays); with headings every line stays for ReadRsAnswer.
OutputFilter RsOutputFilter(bool headings = false);
// The runner's request: the target's login on the session command, "use" + database and "go" in
// front for the RSSD and primary targets, the window's closing rule.
ClientScriptRequest RsClientRequest(const RsRunRequest& request);
RsRunOutcome RunRsClient(const RsRunRequest& request, const ClientRunOptions& options);
