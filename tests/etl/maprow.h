// One stored column-mapping row for the ETL tests, of schema mapping "sch".
#pragma once

#include <string>

#include "etl/definitions.h"

// Sets each field from its argument, except the mapping name, which is fixed.
inline ColumnMapRecord MapRow(const DefinitionScope& scope, const std::string& colmap,
                              const std::string& src, const std::string& srcType, const std::string& tgt,
                              const std::string& tgtType, const std::string& expr,
                              const std::string& format = "") {
    ColumnMapRecord r;
    r.mapname = "sch";
    r.colmapname = colmap;
    r.scope = scope;
    r.srccol = src;
    r.srctype = srcType;
    r.tgtcol = tgt;
    r.tgttype = tgtType;
    // The separator is written even when both parts are empty, so a row without expression or
    // format stores "~", as RecordsFromGrid does.
    r.exprfmt = expr + "~" + format;
    return r;
}
