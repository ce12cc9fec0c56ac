// The statements of the configuration windows and the change dialog: one table of texts keyed by
// server kind, version range and purpose (the listing, the ASE cache listing, the extract of modified
// ASE parameters, the comparison), the change statements of one parameter, and the confval9 request
// a listing row becomes. Pure functions of plain values, so tests compare the exact text.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/session/rssdlookup.h"

enum class ConfigPurpose { Listing, Cache, Extract, Comparison };

// The lines of one purpose for a kind ("SYB", "SQL", "ORA", "REP") and version number; `rssdDatabase`
// stands in for "<db>" (the Replication Server comparison). Empty lines and an `error` when nothing
// may be sent: an unreadable version (0) of a kind whose text depends on it, a kind without that
// purpose, an RSSD database that is not a plain identifier.
struct ConfigStatements {
    std::vector<std::string> lines;
    std::string error;
};
ConfigStatements ConfigSql(ConfigPurpose purpose, const std::string& kind, int version,
                           const std::string& rssdDatabase = "");

// The confval9 request of the change dialog.
struct ConfRequest {
    std::string parameter, defaultValue, runValue, dynamic, value, kind, server, origin, login, password;
    // Line 10: the RSSD database for a Replication Server; for SQL Server the advanced flag.
    std::string database;
    const std::string& advanced() const { return database; }
};
// Lines 8 and 9 are read only for a Replication Server request from "Config": the other kinds run
// the session's own client and their writers leave them empty.
ConfRequest ReadConfRequest(const std::vector<std::string>& lines);

// A listing row turned into confval9 lines. `cells` are the row's values from grid column 1 on.
// `none`: nothing is asked (an Oracle parameter neither the session nor the system may change).
struct ConfigRowRequest {
    std::vector<std::string> lines;
    // A value that must be a whole number is not one, or a value holds a line break.
    std::string error;
    bool none = false;
};
ConfigRowRequest ConfigRequestFromRow(const std::string& kind, int version,
                                      const std::vector<std::string>& cells, const std::string& server,
                                      const RssdLogin& rssd);

// The change of one parameter to `value`, ready for "Execute ?". `error` (nothing to run) for an
// empty value, a value or name that cannot go into the statement safely, a kind or origin without a
// change. ASE takes a value that is no whole number as a character value, quoted; SQL Server takes
// whole numbers only, an advanced one with 'show advanced options' put back as it was. An Oracle
// parameter the system cannot change in memory is changed with SCOPE=SPFILE, and `note` says when it
// takes effect.
struct ConfChange {
    std::vector<std::string> statements;
    std::string error;
    std::string note;
    // SQL Server's advanced option: the batch turns 'show advanced options' on and back off.
    bool showsAdvanced = false;
};
ConfChange ConfChangeStatements(const ConfRequest& request, const std::string& value);

// 'show advanced options' around an advanced change: its value read first ("shown=0" or "shown=1"
// as a line of the answer), and the statements that turn it off again after a change stopped
// between turning it on and off (the server ends a killed batch where it is).
std::vector<std::string> ShowAdvancedReadStatements();
std::optional<bool> ShowAdvancedShown(const std::vector<std::string>& lines);
std::vector<std::string> ShowAdvancedRestoreStatements();

// The extract script from the rows of the client's answer (name, running value): one
// "sp_configure 'name',value" per row, the name a literal, a number as the client printed it and a
// character value as a literal behind a 0 ("sp_configure 'lock scheme',0,'datarows'").
std::vector<std::string> ExtractScript(const std::vector<std::vector<std::string>>& rows);

// "The server version cannot be read ..." for an unreadable version.
std::string UnreadableVersionMessage();
