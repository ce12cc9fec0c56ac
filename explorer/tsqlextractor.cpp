#include "explorer/tsqlextractor.h"

#include <string>
#include <vector>

#include "explorer/explorerddlhost.h"
#include "schema/tsqlextract.h"

void ExtractTsqlRow(ExplorerHost& host, int row, StringList& script) {
    if (row <= 0 || row >= host.Grid().RowCount()) return;
    const ListColumns& columns = host.Context().Columns;
    TsqlExtractRow extract{host.Context().FolderCode, host.Grid().Rows(row),
                           static_cast<size_t>(columns.name), static_cast<size_t>(columns.owner)};
    host.Context().ObjectName = extract.Col(extract.nameCol);
    host.Context().ObjectOwner = extract.Col(extract.ownerCol);
    std::vector<std::string> foreignKeys = TakeDeferredBlock(script);
    ExplorerDdlHost ddl(host, script);
    // Failures are in the message log already, noted by the generators.
    (void)ExtractTsqlObject(ddl, extract);
    foreignKeys.insert(foreignKeys.end(), ddl.DeferredLines().begin(), ddl.DeferredLines().end());
    AppendDeferredBlock(script, foreignKeys);
}

void RegisterTsqlExtractor() {
    RegisterExtractor("SYB", ExtractTsqlRow);
    RegisterExtractor("SQL", ExtractTsqlRow);
}
