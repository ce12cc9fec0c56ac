#include "explorer/tsqlextractor.h"

#include <string>
#include <vector>

#include "explorer/explorerddlhost.h"
#include "schema/tsqlextract.h"

namespace {

// The foreign keys of the tables extracted so far stand at the end of the script under this line,
// so the script creates every table, in any order, before a key references one.
const char kForeignKeyHead[] = "-- Foreign keys, after every table";

// Takes the foreign-key block off the end of the script.
std::vector<std::string> TakeForeignKeyBlock(StringList& script) {
    int head = script.Count() - 1;
    while (head >= 0 && script[head] != kForeignKeyHead) --head;
    std::vector<std::string> block;
    if (head < 0) return block;
    for (int i = head + 1; i < script.Count(); ++i) block.push_back(script[i]);
    while (script.Count() > head) script.Delete(script.Count() - 1);
    return block;
}

}  // namespace

void ExtractTsqlRow(ExplorerHost& host, int row, StringList& script) {
    if (row <= 0 || row >= host.Grid().RowCount()) return;
    TsqlExtractRow extract{host.Context().FolderCode, host.Grid().Rows(row)};
    host.Context().ObjectName = extract.Col(1);
    host.Context().ObjectOwner = extract.Col(2);
    std::vector<std::string> foreignKeys = TakeForeignKeyBlock(script);
    ExplorerDdlHost ddl(host, script);
    // Failures are in the message log already, noted by the generators.
    (void)ExtractTsqlObject(ddl, extract);
    foreignKeys.insert(foreignKeys.end(), ddl.DeferredLines().begin(), ddl.DeferredLines().end());
    if (foreignKeys.empty()) return;
    script.Add(kForeignKeyHead);
    for (const std::string& line : foreignKeys) script.Add(line);
}

void RegisterTsqlExtractor() {
    RegisterExtractor("SYB", ExtractTsqlRow);
    RegisterExtractor("SQL", ExtractTsqlRow);
}
