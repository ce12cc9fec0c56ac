// The table designer's one road to its server: a statement list run through the session's
// command-line client (isql for ASE, osql for SQL Server) in the session's database, headings off,
// fields separated by "^", the password on standard input. The client's rows come back apart from
// its error lines, so an error never becomes a list item or a grid row.
//
// Threading: RunDesignerScript blocks until the client has ended; windows call it on a worker.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/client/clientrunner.h"
#include "platform/text/status.h"

struct DesignerRun {
    // Not ok: the run failed ("Unable to Execute: ..."), the client reported errors, or the server
    // kind has no designer.
    Status status;
    std::vector<std::string> rows;    // data lines, as the client wrote them
    std::vector<std::string> errors;  // the client's error lines, each starting "Error:"
    bool cancelled = false;
};

// The request of one designer run; none for a server kind the designer does not serve (Oracle,
// Replication Server): the caller says so and runs nothing. On ASE before 15.0 statements that name
// something in double quotes (a reserved word, a name with a blank) start with "set quoted_identifier
// on": the framing's switch leaves the setting off.
std::optional<ClientScriptRequest> DesignerScriptRequest(const ClientLogin& login,
                                                         const std::string& database,
                                                         const std::vector<std::string>& statements,
                                                         const std::string& scriptFile,
                                                         const std::string& outputFile);

// Splits a run's result into rows and errors: each server message with the lines that say why, or
// what the client said on its console when its output named no error.
DesignerRun DesignerRunOf(const ClientRunResult& result);

DesignerRun RunDesignerScript(const ClientScriptRequest& request, const ClientRunOptions& options);

// The fields of one client row ("^a^b^" or "a^b").
std::vector<std::string> DesignerFields(const std::string& row);
