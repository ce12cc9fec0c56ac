// ListServerNames: the server names the installed client tools know, for the login panel and every
// window that offers server names: sections of the Sybase interfaces file sql.ini, aliases of
// tnsnames.ora, and the SQL Server client keys of the registry.
//
// Threading: any thread; reads files and the registry.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"
#include "platform/text/stringlist.h"

// Sections of sql.ini lines ("[SYB125]" gives SYB125; "_MS", "_BS", "_XP" sections skipped).
void AddSqlIniNames(const std::vector<std::string>& lines, StringList& list);
// The names of tnsnames.ora lines as the server-entry editor reads them: each alias of a line that
// starts an entry (an entry of one line, one with blank lines inside, "A, A.WORLD =" as two names).
void AddTnsNames(const std::vector<std::string>& lines, StringList& list);

// The installer's lists: blank sql.ini sections kept; tnsnames.ora by the editor's reader too; SQL
// Server from the TDS key alone, whose read error is "error reading registry...". Both read
// tnsnames.ora with the files its IFILE lines name.
enum class ServerListRules { Workbench, Installer };

// Empties the list and fills it for the server group ("SYBASE", "REPSYBASE", "ORACLE",
// "SQLSERVER"; any other leaves it empty). clientLocations: line 0 sql.ini, line 2 tnsnames.ora.
// An error listing a registry key carries "Unable to read registry, ErrorN: " and the reason.
Status ListServerNames(const std::string& serverGroup, StringList& list,
                       const std::vector<std::string>& clientLocations,
                       ServerListRules rules = ServerListRules::Workbench);
