// The explorer's extractor of ASE and SQL Server rows: the row's folder code and cells go to the DDL
// library's dispatch, which reads through the explorer's ODBC runner and writes to its script.
//
// Threading: user-interface thread, like the Extract action.
#pragma once

#include "explorer/host.h"

// The extractor for one grid row; RegisterTsqlExtractor (host.h) puts it in place.
void ExtractTsqlRow(ExplorerHost& host, int row, StringList& script);
