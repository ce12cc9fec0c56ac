// The Oracle window's Compare tab as plain data: the schema, kind and object reads of either side
// and the grid that matches the target's names to the source's. Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

// Schemas of a server.
std::vector<std::string> OraSchemaNamesSql();
// Object kinds of a schema.
std::vector<std::string> OraObjectKindsSql(const std::string& schema);
// The names of one kind in a schema (tables with their row counts; indexes of primary keys left out).
std::vector<std::string> OraCompareSql(const std::string& kind, const std::string& schema, int version);

struct OraCompareGrid {
    std::vector<std::vector<std::string>> rows;  // rows[r][c]; row 0 the titles
    std::vector<int> colWidths;                  // columns 1 on; column 0 keeps its width
};

// The titles alone ("Sr#", the source server, ..., the target): the grid a failed read leaves.
OraCompareGrid OraCompareTitles(const std::string& kind, const std::string& sourceServer,
                                const std::string& target);
// One row per source name in source order with the target's name (and row count) beside it when
// the target holds it (case ignored), then the names found on the target only, numbered on.
OraCompareGrid OraCompareObjects(const std::string& kind, const std::string& sourceServer,
                                 const std::string& target, const std::vector<std::string>& sourceRows,
                                 const std::vector<std::string>& targetRows);
