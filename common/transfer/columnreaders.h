// Column readers of the data-transfer windows: the catalogue query that lists a table's columns
// (ListTableColumns) and the one that reads the source columns and gives each a type class for the
// generated INSERTs (ReadColumnTypes), per member and server kind, as pure functions whose text
// tests compare; and the one classing of the rows such a query returns. Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "common/transfer/typemappings.h"
#include "platform/text/status.h"

// Kind codes are "SYB", "SQL" or "ORA" (the words "SYBASE", "SQLSERVER", "ORACLE" too). Owner and
// table go in as literals (quotes doubled), a database as an identifier named as the server of the
// normalised `version` (0 unknown) reads it ("set quoted_identifier on" ahead where ASE before 15.0
// takes it in double quotes). Oracle's columns are the INSERT generator's (InsertColumnQuery): no
// hidden ones, and by that version each one's virtual flag and identity generation type.
std::vector<std::string> ListTableColumnsSql(TransferMember member, const std::string& kind,
                                             const std::string& owner, const std::string& table,
                                             const std::string& database, int version = 0);

std::vector<std::string> ReadColumnTypesSql(TransferMember member, const std::string& kind,
                                            const std::string& owner, const std::string& table,
                                            const std::string& database, int version = 0);

// The one class of a column for the migration, the rebuild and the ETL, by the column's own type and
// the type it maps to: "STRING", "NUMBER", "DATE", "IDENTITY", "TIMESTAMP", "BIT" or "IMAGE". Only the
// row version of ASE and SQL Server ("TIMESTAMP", "ROWVERSION") is left to the server (written as
// NULL); an Oracle TIMESTAMP(n) is a date, money in any form a number, binary data "IMAGE" (each
// target's binary literal, or bytes to a prepared INSERT); the column's name plays no part.
std::string TransferColumnClass(const std::string& sourceType, const std::string& mappedType,
                                long long identityFlag);

struct ColumnTypes {
    std::vector<std::string> names;    // as the catalogue spells them, whole
    std::vector<std::string> classes;  // same positions
    std::vector<std::string> missing;  // MappingNotFoundText lines of the types no pair matched
};

// Classes the rows of a ReadColumnTypesSql query (name, datatype, colid, identity flag). A type no
// pair matches is classed by its own name. A row without a name or a datatype fails the read: no
// column list is built from it.
Status ReadColumnTypes(const std::vector<OdbcRow>& rows, const std::vector<std::string>& mappings,
                       MapMode mode, TransferMember member, ColumnTypes& out);
