// Oracle tables in the schema window's form: CREATE TABLE with columns, inline checks and keys, key
// index storage and table attributes, the foreign keys of every table after the last one; DROP;
// GRANT and REVOKE of the recorded privileges. The shared Oracle
// helpers (dictionary filters, 64-bit K sizes, the ordered column-list reader) sit here too.
#pragma once

#include <string>
#include <vector>

#include "common/sqltext/columntype.h"
#include "common/sqltext/referential.h"
#include "schema/ddlframe.h"

// ---- shared Oracle helpers ---------------------------------------------------------------------

// A byte size as the storage clauses write it: whole kilobytes when above 0, else as read. 64-bit,
// so sizes past 2 GB keep their value; NULL and unreadable cells count 0.
long long OraKilobytes(long long bytes);
// owner.name of generated DDL: each part as it stands when plain upper case, otherwise quoted.
std::string OraQualified(const std::string& owner, const std::string& name);
// The grantee of a GRANT or REVOKE line as an identifier; empty stays empty.
std::string OraGrantee(const std::string& grantee);
// Key-column names of one constraint: "select table_name,column_name,owner from all_cons_columns",
// filtered by owner and name, in key order.
std::vector<std::string> OraConsColumnsSql(const std::string& owner, const std::string& constraint);
// The column names of those rows joined with ",", each as an identifier.
std::string OraColumnList(const std::vector<OdbcRow>& rows, size_t column);

// The end of one statement: "/" in the schema window's script; the explorer writes its own.
void OraEndStatement(DdlRun& run);

// A foreign key as a statement of its own: "ALTER TABLE owner.table", "ADD CONSTRAINT name",
// "FOREIGN KEY (columns)", "REFERENCES owner.table(columns)" and the lines of its action and deferral
// ("ON DELETE SET NULL", "DEFERRABLE"), its key columns read from the dictionary. Returns why it
// cannot be written (key or referenced columns not read; `lines` then holds what was made so far),
// else empty.
std::string OraForeignKeyLines(DdlRun& run, const std::string& owner, const std::string& table,
                               const std::string& name, const ReferentialRule& rule,
                               const std::string& refOwner, const std::string& refName,
                               std::vector<std::string>& lines);

// ---- tables ------------------------------------------------------------------------------------

// The table list: the name, tablespace and storage attributes of each table of `owner`; `name`
// "ALL" (or a SHOW run) lists them all.
// Cells 17 and 18: temporary ("Y" for a global temporary table) and duration (SYS$SESSION: on
// commit preserve rows, SYS$TRANSACTION: delete rows); 19 partitioned, 20 iot_type. An
// index-organized table's overflow and mapping tables are left out, and from 10g (`version` 100 on)
// the recycle bin's dropped tables.
std::vector<std::string> OraTablesSql(const std::string& owner, const std::string& name,
                                      const std::string& mode, int version = 0);
// Why a table row cannot be scripted as this generator writes tables (partitioned, index-organized),
// else empty: it is left out with that note rather than written as a plain heap table.
std::string OraUnscriptableTable(const OdbcRow& table);
// The columns of a table (cells as OraColumnModel reads them); `version` the normalised server
// version (10g Release 2 reads encrypted columns, 11g virtual ones, 12c identity ones; 0: none of
// them). Cells 11 and 12: an encrypted column's algorithm and salt.
std::vector<std::string> OraTableColumnsSql(const std::string& owner, const std::string& table,
                                            int version = 0);
// The constraints of a table: 0 name, 1 type, 2 delete rule, 3 status, 4 validated, 5 referenced
// constraint, 6 its owner, 7 search condition, 8 index, 9 deferrable, 10 deferred.
std::vector<std::string> OraTableConstraintsSql(const std::string& owner, const std::string& table);
// The delete rule and deferral of an OraTableConstraintsSql row.
ReferentialRule OraConstraintRule(const OdbcRow& constraint);
std::vector<std::string> OraKeyIndexSql(const std::string& owner, const std::string& index,
                                        const std::string& table);

// A column row (column_name, data_type, data_length, data_precision, data_scale, nullable,
// char_length, char_used, data_default, virtual_column "YES"/"NO", identity generation type or
// NULL) as the shared column model: NULL measures kept as none.
ColumnType OraColumnModel(const OdbcRow& column);
// The ENCRYPT clause of a column all_encrypted_columns lists with `algorithm` ("AES 192 bits key")
// and `salt` (YES/NO); empty for a column in clear (no algorithm).
std::string OraEncryptClause(const std::string& algorithm, const std::string& salt);
// Its type text: "VARCHAR2(10 CHAR)" when declared in characters, "NUMBER(*,2)", "NUMBER".
std::string OraColumnType(const OdbcRow& column);
// What follows the type: "DEFAULT <text> NOT NULL", "GENERATED ALWAYS AS (<e>) VIRTUAL NULL",
// "GENERATED BY DEFAULT AS IDENTITY NOT NULL".
std::string OraColumnTail(const OdbcRow& column);
// A table row of a global temporary table, and its "ON COMMIT ... ROWS" line.
bool OraTemporary(const OdbcRow& table);
std::string OraOnCommitLine(const OdbcRow& table);
// sqlplus ends a SQL statement at a blank line unless told otherwise: lines holding one get
// "SET SQLBLANKLINES ON" in front; others stay as they are.
std::vector<std::string> OraBlankLinesAllowed(std::vector<std::string> lines);
// The aligned column lines of a table, every one but the last ending with ",".
std::vector<std::string> OraColumnLines(const std::vector<OdbcRow>& columns);
// True for the check a NOT NULL column carries: `"COL" IS NOT NULL` and nothing else.
bool OraIsNotNullCheck(const std::string& condition);
// The USING INDEX block of a key from its index row, then the state line.
std::vector<std::string> OraKeyIndexLines(const OdbcRow& index, const std::string& state);
// The lines after the closing parenthesis, from the table row (a temporary table: its ON COMMIT).
std::vector<std::string> OraTableClauseLines(const OdbcRow& table);

// The schema window's "TABLE" kind for an Oracle server: the selection's mode, owner and name.
Status ScriptOraTable(DdlHost& host);
