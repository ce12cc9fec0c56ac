// The object action window's exports of a loaded table: INSERT statements (through the shared
// builder), an XML document and an HTML page of the selected rows. Markup escapes & < > " ' in
// every text; element names are made valid XML names; the file name is one safe name component.
//
// Threading: pure; any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/sqltext/insertgen.h"

// One selected row as the generators read it: the cells of the data columns (from grid column 1),
// which of them were NULL, and the TEXT and IMAGE values kept for the row's columns (by column
// index).
struct ExportRow {
    std::vector<std::string> cells;
    std::vector<bool> nulls;
    std::function<std::string(int column)> text;  // the whole TEXT value of a column
    // The bytes of a binary value kept beside the grid; none when the column keeps none.
    std::function<std::optional<std::string>(int column)> bytes;
};

std::string EscapeMarkup(const std::string& text);
// Bytes as hex digits, upper case: the text a binary value shows and its literals take.
std::string HexText(std::string_view bytes);
// Letters, digits, "_", "-", "." and non-ASCII characters kept, anything else "_"; a name that does
// not start with a letter or "_" gets "_" in front; empty gives "_".
std::string XmlElementName(const std::string& name);
// The element names of columns, kept apart: a name another column already took gets "_2", "_3"...
std::vector<std::string> XmlElementNames(const std::vector<std::string>& titles);
// The name of an export file: path separators and other unsafe characters become "_", a leading
// "." too; never empty.
std::string SafeExportFileName(const std::string& name);

std::vector<std::string> XmlExport(const std::string& table, const std::vector<std::string>& titles,
                                   const std::vector<ExportRow>& rows);
std::vector<std::string> HtmlExport(const std::vector<std::string>& titles,
                                    const std::vector<ExportRow>& rows);

// INSERT statements: the column names and types from the column query (in column order), one
// statement per row, each value by the shared literal writer (NULL by the row's mark, text whole,
// TEXT and CLOB values whole, kept bytes as the kind's binary literal). An IMAGE or BLOB value that
// was not kept refuses the export (`missing`) rather than write other data. Owner, table and columns are identifiers of the server kind and `version` (the
// normalised one, 0 unknown), with "set quoted_identifier on" first where ASE needs it. A query that
// gave fewer columns than the grid holds is refused (`missing`). `uses` (by column, from the column
// query's rows; none: by the type alone) leaves out what the server fills itself and puts ASE's and
// SQL Server's identity values between "set identity_insert <table> on" and "off".
struct InsertExport {
    std::vector<std::string> lines;
    std::string missing;
};
InsertExport InsertStatements(const std::string& typeCode, int version, const std::string& owner,
                              const std::string& table, const std::vector<std::string>& columnNames,
                              const std::vector<std::string>& columnTypes, int gridDataColumns,
                              const std::vector<ExportRow>& rows, const std::vector<InsertColumnUse>& uses = {});
