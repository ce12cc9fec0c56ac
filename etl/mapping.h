// Schema and column mappings of the ETL as plain data: the records a SchMapping or ColMapping tab
// saves, the grid a column mapping lays out (source tables with their aliases, lookups, target
// tables, Link, date formats), the catalogue lists those tabs read, and the load of a stored column
// mapping into what the conditions and the run need: one select item per mapped column, each with
// the type, class and date format of the column its expression names, so positions never shift.
//
// Threading: pure functions; any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "etl/definitions.h"
#include "platform/text/status.h"

// The class a value of a source datatype is written by: the one classification of the data-transfer
// windows (TransferColumnClass) of the type as it stands, so an Oracle TIMESTAMP(n) is a date, RAW
// and the binary types binary, any MONEY a number, and only the T-SQL row version NULL.
std::string EtlTypeClass(const std::string& type);

// True when the text names a lookup table as a qualifier: "L1." to "L9." at a word start, in any
// case. "LTRIM(A.x)" or a column named like "COL1" is no lookup reference.
bool IsLookupReference(const std::string& text);

// One row of the ColMapping grid, columns 0 to 6.
struct MappingGridRow {
    std::string serial, source, sourceType, target, targetType, expression, dateFormat;
};

// An expression and its date format in the one field they share: "expression~format", read apart at
// the last "~", since a date format holds none and an expression may ("A.flags & ~4").
std::string ExpressionFormatField(const std::string& expression, const std::string& dateFormat);
std::pair<std::string, std::string> ExpressionAndFormat(const std::string& field);

// The stored records of a grid and the grid of stored records. An expression and its date format
// share one field: together they must stay within its width (the store refuses longer ones). A date
// format holding "~" is refused, naming its row, since it would be read back cut there.
Status RecordsFromGrid(const std::vector<MappingGridRow>& grid, const std::string& mapname,
                       const std::string& colmapname, const DefinitionScope& scope,
                       std::vector<ColumnMapRecord>& records);
std::vector<MappingGridRow> GridFromRecords(const std::vector<ColumnMapRecord>& records);

// A table of a schema mapping with its columns (name, datatype) as the column readers gave them.
struct MappedTable {
    std::string owner;  // "FF->" for a flat-file definition
    std::string table;  // for a flat file its "FF->" entry
    std::vector<std::pair<std::string, std::string>> columns;
};

// Lays the source tables (aliases "A" to "K") and then the lookups ("L1" to "L9") out from row 1
// down, and the target tables from row 1 down beside them. A table listed twice in a row is laid
// out once. More source tables or lookups than aliases are refused with a message; the grid is then
// left as it was. Flat files' placeholder rows ("--") are not shown as columns.
Status LayOutMapping(const std::vector<MappedTable>& sources, const std::vector<MappedTable>& lookups,
                     const std::vector<MappedTable>& targets, std::vector<MappingGridRow>& grid);

// Link: every target row's Expression becomes the source column entry whose column name (or whole
// entry) equals the target's text, case aside; the lowest match wins, rows without one keep theirs.
void LinkExpressions(std::vector<MappingGridRow>& grid);

// The date formats offered for a target column ("ORA": eight with HH24, others twelve).
std::vector<std::string> TargetDateFormats(const std::string& targetType);

// "OTO", "OTM", "MTO", "MTM", or empty without a source table.
std::string SchemaCardinality(size_t sourceTables, size_t targetTables);

// The records a SchMapping tab saves; many to many is refused with the tab's message.
struct SchemaMapSide {
    std::string server, kind, owner, database;
    std::vector<std::string> tables;
};
Status BuildSchemaMapRecords(const std::string& mapname, const DefinitionScope& scope,
                             const SchemaMapSide& source, const SchemaMapSide& target,
                             std::vector<SchemaMapRecord>& records);

// The two ends of a stored schema mapping in one scope; `found` false when none is stored.
struct SchemaMapEnds {
    bool found = false;
    std::string sourceKind, sourceDatabase;
    std::string targetServer, targetKind, targetDatabase, targetOwner;
    std::vector<std::pair<std::string, std::string>> sourceTables, targetTables;  // (owner, table)
};
SchemaMapEnds ReadSchemaMapEnds(const std::vector<SchemaMapRecord>& records, const std::string& mapname,
                                const DefinitionScope& scope);

// Catalogue lists of the SchMapping tab per server kind ("ORA" or the T-SQL form). Owners go in
// as literals (quotes doubled), databases as identifiers named as the server of the normalised
// `version` reads them (ASE before 15.0: set quoted_identifier on ahead).
enum class SchemaList { SourceOwners, SourceTables, TargetDatabases, TargetOwners, TargetTables };
std::vector<std::string> SchemaListSql(SchemaList list, const std::string& kind,
                                       const std::string& database, const std::string& owner,
                                       int version = 0);

// One select item of a loaded column mapping.
struct SelectItem {
    std::string text;        // as it goes into the SELECT (a lookup reference in quotes)
    std::string sourceType;  // datatype of the column the expression names, empty when none
    std::string columnClass;
    std::string dateFormat;
    bool lookup = false;
    std::string targetColumn;  // the target column of the row the expression stands in
};

// A stored column mapping as the conditions and the run use it.
struct LoadedColumnMapping {
    std::string schemaMapping;
    std::vector<SelectItem> items;
    std::vector<std::string> sourceTables;  // FROM items: "owner.table A" or "FF->name A"
    std::vector<std::string> lookupTables;
    std::vector<std::string> lookupExpressions;
    std::vector<std::string> targetTables;      // "owner.table"
    std::vector<std::string> sourceColumns;     // "A.column" entries of source column rows
    std::vector<std::string> conditionColumns;  // pairs: entry, datatype
};
LoadedColumnMapping LoadColumnMapping(const std::vector<ColumnMapRecord>& rows);

// The lines of map.txt: one class per select item.
std::vector<std::string> ColumnClassLines(const LoadedColumnMapping& mapping);
