// The explorer's command-line client runs, as pure functions: the script it writes to kvodbe9.sql
// and the client's argument vector per server kind and title mode, and the reading of the output
// file (separator, blank and row-count lines dropped, error lines found). The password goes to the
// client's standard input, never into its arguments.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/client/clientcommand.h"

struct DbeClientInput {
    std::string dbmsName;  // "SYBASE", "REPSYBASE", "SQLSERVER" or "ORACLE"
    // 0 no column titles, 1 titles, 2 isql on the RSSD server with its login, 3 the caller's command.
    int titleMode = 1;
    std::string database;  // ASE and SQL Server: "use" in front when not blank
    std::vector<std::string> buffer;
    std::string isql, osql, sqlplus;
    std::string login, password, server;
    std::string rssdLogin, rssdPassword, rssdServer;
    int serverVersion = 0;  // normalised; SQL Server 7.0 and older run isql from osql's folder
    std::string scriptFile = "kvodbe9.sql";
    std::string outputFile = "kvodbe9.sql.out";
};

// The lines saved as the script: isql and osql get a final "go" when the buffer has more than one
// line and does not end with one, and "use" + "go" in front for a database; sqlplus gets the spool
// and set lines (head on or off) in front and "exit" at the end.
std::vector<std::string> DbeClientScript(const DbeClientInput& in);

// The client of a run; none for title mode 3 (the caller's command) or an unknown kind. Options the
// client does not list are left out (fisql has no -b).
std::optional<ClientInvocation> DbeClientInvocation(const DbeClientInput& in);

// Whether a run without column titles still gets them, from a client that has no option for it:
// the output filter then drops the line above each dash line.
bool DbeHeadingsLeftIn(const DbeClientInput& in);

// isql beside osql for SQL Server 7.0 and older, osql otherwise.
std::string SqlServerClientProgram(const std::string& osqlPath, int serverVersion);

// The client family of a server group name.
std::optional<ClientKind> ClientKindOfGroup(const std::string& dbmsName);

struct DbeClientOutput {
    std::vector<std::string> lines;       // the kept lines, as written
    std::vector<std::string> errorLines;  // each error line with the lines of its message that say why
};

// Reads the output lines: isql's framed dash lines ("^-...-^", "?-...") or the others' dash lines
// dropped, blank lines dropped unless kept, row-count lines dropped; every kept line is checked for
// the error words of the client unless `watchErrors` is false; with `dropHeadings` the line above
// each dash line goes too.
DbeClientOutput FilterDbeClientOutput(const std::vector<std::string>& raw, const std::string& dbmsName,
                                      bool keepBlankLines, bool watchErrors, bool dropHeadings = false);
