#include "explorer/tsqlextractor.h"

#include "explorer/explorerddlhost.h"
#include "schema/tsqlextract.h"

void ExtractTsqlRow(ExplorerHost& host, int row, StringList& script) {
    if (row <= 0 || row >= host.Grid().RowCount()) return;
    TsqlExtractRow extract{host.Context().FolderCode, host.Grid().Rows(row)};
    host.Context().ObjectName = extract.Col(1);
    host.Context().ObjectOwner = extract.Col(2);
    ExplorerDdlHost ddl(host, script);
    // Failures are in the message log already, noted by the generators.
    (void)ExtractTsqlObject(ddl, extract);
}

void RegisterTsqlExtractor() {
    RegisterExtractor("SYB", ExtractTsqlRow);
    RegisterExtractor("SQL", ExtractTsqlRow);
}
