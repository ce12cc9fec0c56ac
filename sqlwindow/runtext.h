// Texts the SQL window reads around a run: the editor line a server message refers to.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/gridrun.h"

// The line number of a message's "Line N" reference: isql's "Line N:", osql's header ending in
// "Line N", or 0.
int ErrorLineNumber(const std::string& cellText);

// The script line each grid row's batch starts at, for rows 0 to rowCount - 1: a row belongs to the
// last batch that began at or before it. Rows ahead of every batch, and all rows when no batch is
// known, get `otherwise`.
std::vector<int> RowBatchLines(const std::vector<GridRunSummary::BatchRow>& batchRows, int rowCount,
                               int otherwise);

// The editor line (from 1) a message's "Line N" names: the server counts from the first line of the
// failed batch, which is line `batchFirstLine` (from 0) of the run text, which starts at the editor's
// line `runFirstLine` (from 0; a selection's first line). 0 when the text names no line, or the
// batch is not known (`batchFirstLine` below 0): a jump to a guessed line would mislead.
int ErrorEditorLine(const std::string& cellText, int runFirstLine, int batchFirstLine);
