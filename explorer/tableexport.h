// The object action window's exports of a loaded table: INSERT statements (through the shared
// builder), an XML document and an HTML page of the selected rows, each of the values the load kept.
// Markup escapes & < > " ' in every text; element names are made valid XML names; the file name is
// one safe name component.
//
// Threading: pure; any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/export/exportrun.h"
#include "common/sqltext/insertgen.h"

// One selected row as the generators read it: the cells of the data columns (from grid column 1),
// which of them were NULL, how each column is kept, and the values set aside (by column index).
struct ExportRow {
    std::vector<std::string> cells;
    std::vector<bool> nulls;
    std::vector<ValueKeep> keeps;  // by column; none given: every value is its cell
    // The whole TEXT value set aside for a column; none when it could not be read back.
    std::function<std::optional<std::string>(int column)> text;
    // The bytes of a binary value set aside; none when they could not be read back.
    std::function<std::optional<std::string>(int column)> bytes;

    ValueKeep KeepOf(int column) const;
};

// A column's value in one row as the load kept it (ExportValue), the one source every export reads:
// NULL by the row's mark; text whole (a TEXT value set aside read back, not the word the grid shows);
// a binary value as the hex digits of its bytes. `missing` when a value set aside cannot be read back.
ExportValue ExportValueOf(const ExportRow& row, int column);

std::string EscapeMarkup(const std::string& text);
// Bytes as hex digits, upper case: the text a binary value shows and its literals take.
std::string HexText(std::string_view bytes);
// Letters, digits, "_", "-", "." and non-ASCII characters kept, anything else "_"; a name that does
// not start with a letter or "_" gets "_" in front; empty gives "_".
std::string XmlElementName(const std::string& name);
// The element names of columns, kept apart: a name another column already took gets "_2", "_3"...
std::vector<std::string> XmlElementNames(const std::vector<std::string>& titles);

// The values of a row's first `columns` columns (ExportValueOf).
std::vector<ExportValue> ExportValuesOf(const ExportRow& row, size_t columns);

// The formats of the documents below.
std::unique_ptr<ExportFormat> XmlFormat(const std::string& table, const std::vector<std::string>& titles);
std::unique_ptr<ExportFormat> HtmlFormat(const std::vector<std::string>& titles);
// None, with the refusal in `missing`, when a title pairs with no column. `scriptFile`: the statements
// go to a file the DBA runs with the server's client, which for sqlplus starts with the settings it
// assumes (SqlPlusScriptHead), or "&" in a value would be read as a variable.
std::unique_ptr<ExportFormat> InsertFormat(const std::string& typeCode, int version,
                                           const std::string& owner, const std::string& table,
                                           const std::vector<std::string>& columnNames,
                                           const std::vector<std::string>& columnTypes,
                                           const std::vector<std::string>& titles,
                                           const std::vector<InsertColumnUse>& uses, std::string& missing,
                                           bool scriptFile = false);

// The rows as an XML document: one element per row named after the table, in it one element per
// column named after its title. A value is written whole, as the load kept it (ExportValueOf);
// binary values, and a text XML 1.0 cannot carry (EscapeXmlText), are their bytes in hex with
// encoding="hex"; a NULL is an empty element with xsi:nil="true", apart from the text "NULL"; a CR
// stays a CR. `missing` is set (and no lines) when a value set aside cannot be read back.
struct MarkupDocument {
    std::vector<std::string> lines;
    std::string missing;
};
MarkupDocument XmlExport(const std::string& table, const std::vector<std::string>& titles,
                         const std::vector<ExportRow>& rows);
// The rows as an HTML table of the same values: a NULL is an empty cell of class "null", apart from
// an empty text and from the text "NULL"; bytes, and a text the page cannot carry, are hex digits in
// a cell of class "hex"; `missing` as for XML.
MarkupDocument HtmlExport(const std::vector<std::string>& titles, const std::vector<ExportRow>& rows);

// INSERT statements: the column names and types from the column query (in column order), each grid
// column (`titles`) paired with the column of its name by the one pairing rule (PairColumnsByName);
// a title with no column of its name refuses the export (`missing`). One statement per row, each
// value by the shared literal writer: NULL by the row's mark, a cell's text whole, a value the load
// set aside whole (a TEXT value as text, an IMAGE value's bytes as the kind's binary literal),
// whatever the type is called; a value set aside that cannot be read back refuses the export rather
// than write other data. Owner, table and columns are identifiers of the server kind and `version`
// (the normalised one, 0 unknown), with "set quoted_identifier on" first where ASE needs it. `uses`
// (by column of the query, from its rows; none: by the type alone) leaves out what the server fills
// itself and puts ASE's and SQL Server's identity values between "set identity_insert <table> on"
// and "off".
struct InsertExport {
    std::vector<std::string> lines;
    std::string missing;
};
InsertExport InsertStatements(const std::string& typeCode, int version, const std::string& owner,
                              const std::string& table, const std::vector<std::string>& columnNames,
                              const std::vector<std::string>& columnTypes,
                              const std::vector<std::string>& titles, const std::vector<ExportRow>& rows,
                              const std::vector<InsertColumnUse>& uses = {});
