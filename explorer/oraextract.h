// The explorer's Extract for Oracle rows: the generator of the listed folder scripts the object of
// one selected grid row (name in column 1, owner in column 2) as CREATE, and a "/" line closes it.
// Users and tablespaces are scripted only for a login holding the DBA role.
//
// Threading: user-interface thread, inside the Extract action.
#pragma once

#include <string>

#include "explorer/host.h"

// The generator kind a folder key selects ("TABLE", "FUNCTION", "PRIMARY KEY" ...), empty when the
// key has none; `dbaOnly` tells whether it needs the DBA role.
std::string OraExtractKind(const std::string& folderKey, bool* dbaOnly = nullptr);

// Appends the script of grid row `row` to `script`, then "/".
void ExtractOraObject(ExplorerHost& host, int row, StringList& script);

// Registers ExtractOraObject as the extractor of "ORA" rows.
void RegisterOraExtractor();
