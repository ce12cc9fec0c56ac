// Flat files, condition sets and transformations of the ETL as plain data: the records their tabs
// save, the condition builder, the split of stored conditions into the WHERE clause and lookup
// terms, the source SELECT of a column mapping, the run parameters and their checks, the tree of
// column mappings, and the reading of a delimited file as rows.
//
// Threading: pure functions and a file reader; any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "etl/definitions.h"
#include "etl/mapping.h"
#include "platform/text/status.h"

// The delimiter words offered, and the operators of the condition builder.
std::vector<std::string> DelimiterWords();
std::vector<std::string> ConditionOperators();

// A flat-file tab's records: one per grid row with a column name (names and types trimmed). The
// first missing value is refused with the tab's message ("no ffname ", "no fname ", "no Delimeter ").
struct FlatFileColumn {
    std::string name, type;
};
Status BuildFlatFileRecords(const std::string& ffname, const std::string& fname,
                            const std::string& delimiter, const std::vector<FlatFileColumn>& columns,
                            std::vector<FlatFileRecord>& records);

std::vector<ConditionRecord> BuildConditionRecords(const std::string& colmapname,
                                                   const DefinitionScope& scope,
                                                   const std::vector<std::string>& lines);

// The four run parameters as the grid shows them (defaults "1000", "Y", "N", "Y").
struct RunParameters {
    std::string rowCount = "1000", truncate = "Y", del = "N", constraints = "Y";
};
std::vector<TransformRecord> BuildTransformRecords(const std::string& tfname, const DefinitionScope& scope,
                                                   const std::vector<std::string>& mappings,
                                                   const RunParameters& parameters);
// The mappings of a stored transformation in stored order and its parameters (the last record's).
void ReadTransform(const std::vector<TransformRecord>& records, std::vector<std::string>& mappings,
                   RunParameters& parameters);

// Rows per batch: Row Count must be a whole number from 1.
Status BatchSizeOf(const RunParameters& parameters, long long& batchSize);

// The condition the builder appends: the right operand in quotes (doubled inside) when the left
// column's datatype holds CHAR or DATE and the right operand is a typed value, not a listed column.
std::string BuildConditionLine(const std::string& column1, const std::string& op,
                               const std::string& column2, const std::vector<std::string>& conditionColumns,
                               const std::vector<std::string>& pickableColumns);

// Stored conditions split for the run: lines naming a lookup table ("L1." to "L9." as a qualifier)
// become lookup terms, the other non-blank lines the WHERE clause.
struct SplitConditions {
    std::vector<std::string> where;
    std::vector<std::string> lookupLines;
    std::vector<std::string> lookupJoinTerms;
};
SplitConditions SplitStoredConditions(const std::vector<std::string>& conditions);

// "SELECT", the items, "FROM", the tables, then "WHERE"/"AND" lines. A table's owner and name are
// delimited where the source server (`sourceType` "SYB", "SQL" or "ORA", of the normalised `version`)
// needs it (a reserved word), with "set quoted_identifier on" first where ASE before 15.0 takes one
// in double quotes; the items and conditions stay as typed.
std::vector<std::string> BuildSourceSelect(const LoadedColumnMapping& mapping,
                                           const std::vector<std::string>& where,
                                           const std::string& sourceType, int version = 0);

// The flat-file definition a FROM entry names ("FF->name A" gives "name"), empty when none.
std::string FlatFileNameOf(const std::string& fromEntry);

// The tree of column mappings: names of the scope, a mapping's tables ("entry<" for a source,
// "entry>" for a target table, sources first), and a table's columns with their datatypes.
std::vector<std::string> MappingTreeTables(const std::vector<ColumnMapRecord>& records);
std::vector<std::pair<std::string, std::string>> MappingTreeColumns(
    const std::vector<ColumnMapRecord>& records, const std::string& tableNode);

// Reads a delimited file record by record: the first non-blank record is its header, the titles of
// its columns, given to `header`; every later record is split at the delimiter, values kept whole,
// and given to `row` with the line it starts on. In a wider file a blank line is no row; in a file
// of one column every line is one (an empty line its NULL, blanks its blanks). A ",", ";", tab or
// blank-separated file is read as the workbench writes it (DelimitedRecords: quoted values hold the
// separator, quotes and line breaks; "" is an empty text, an empty field without quotes NULL). Either
// callback returns false to stop. Memory stays one record whatever the file's size. A file that ends inside
// a quoted value has no last record, and a quote followed by text where a separator or the line's end must
// be breaks its record (the lines a stray opening quote took in, to that quote's line): `unclosed` is told
// why (where the value began, the lines it held), or without it the read fails so, as it does when that
// record would be the header.
Status ReadDelimitedFile(const std::string& path, const std::string& delimiter,
                         const std::function<bool(const std::vector<std::string>& titles)>& header,
                         const std::function<bool(const OdbcRow& values, size_t line)>& row,
                         const std::function<void(const std::string& why)>& unclosed = {});
// The rows alone.
Status ReadDelimitedFile(const std::string& path, const std::string& delimiter,
                         const std::function<bool(const OdbcRow&)>& row);
// The titles alone, as the run reads them (a byte order mark, quotes and UTF-16 decoded), without
// reading further; none for a file without a line.
Status ReadDelimitedTitles(const std::string& path, const std::string& delimiter,
                           std::vector<std::string>& titles);
