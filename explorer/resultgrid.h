// The explorer's result grid and row splitting: a result list shown in SG1 with row numbers,
// columns sized to their longest text and the count label, and the splitters of client output rows.
// Rows arrive as cell vectors (ODBC) or as "^"-framed client lines; a value holding "^" or a line
// break never shifts the columns of an ODBC row.
//
// Threading: user-interface thread (the grid); the splitters are pure.
#pragma once

#include <string>
#include <vector>

#include "platform/text/stringlist.h"
#include "platform/ui/stringgrid.h"

namespace explorer {

struct GridFillOptions {
    std::string listKind;
    std::string typePrefix;
    std::string nodeText;
    int fontSize = 9;  // points of the grid's font
};

struct GridFillResult {
    int lineCount = 0;  // lines written, the title line included
    bool labelChanged = false;
    std::string countLabel;  // " Number Of <node>: <n> " when labelChanged
};

// Fills the grid from rows whose first row is the title row. A SQL Server Tables listing shows
// table names without the brackets the listing puts around them.
GridFillResult FillResultGrid(StringGrid& grid, const std::vector<std::vector<std::string>>& rows,
                              const GridFillOptions& options);

// One client output row into its fields: a leading "^" dropped, fields trimmed when `trim`, a last
// rest of "^" or "?" not added.
void SplitDbeRow(const std::string& line, StringList& fields, bool trim);

// Client output lines as grid rows (the first line the heading), each split as above without
// trimming.
std::vector<std::vector<std::string>> ClientLineRows(const std::vector<std::string>& lines);

}  // namespace explorer
