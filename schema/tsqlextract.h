// The explorer's extraction of one grid row of an ASE or SQL Server folder: a pure dispatch from the
// folder code, the server kind and the row's cells to the generator of that kind and its permission
// step. The row's cells are those the grid shows (cell 0 the row number); the folder lists put the
// name in cell 1 and the owner in cell 2, and the cells further right per kind.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"
#include "schema/ddlhost.h"

struct TsqlExtractRow {
    std::string folderCode;
    std::vector<std::string> cells;
    // The cells of the object's name and owner (the Rules list shows its owner in cell 4).
    size_t nameCol = 1;
    size_t ownerCol = 2;
    // Cell i trimmed; "" when the row has no such cell.
    std::string Col(size_t i) const;
};

// The folder code as the dispatch knows it: the list's own code ("Procedures"), also when the
// explorer's tree expansion has left its code for that folder ("GetProcs"). Codes compare exactly.
std::string DispatchFolderCode(const std::string& folderCode);

// What the dispatch runs for a row: the generator's name ("" when the folder writes nothing on this
// server kind) and the permission step ("", "object" or "principal").
struct TsqlExtraction {
    std::string generator;
    std::string permissions;
};
TsqlExtraction TsqlExtractionOf(const DdlServer& server, const std::string& folderCode);

// Appends the script of the row's object and its permissions to the host's script. A generator's
// failure has been noted; the permission step still runs. The first failure is returned.
Status ExtractTsqlObject(DdlHost& host, const TsqlExtractRow& row);
