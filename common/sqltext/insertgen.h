// The INSERT statements made from grid rows (the object action window's table export and the SQL
// window's generator): the catalogue query that lists a table's columns with their types, and one
// value of a row as an INSERT writes it by its column type. Names go in as literals with their
// quotes doubled (the database as an identifier).
//
// Threading: pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/status.h"

// The column names and types of a table in column order, names whole: ASE and SQL Server from the
// catalogue of `database` (the current one when empty; named as the server of `version` reads it)
// restricted to `owner` when given, with each column's identity flag (128 for identity) fourth; Oracle
// without hidden columns, from 11g (by the normalised `version`, 0 unknown) with the virtual flag fourth
// and from 12c the identity's generation type fifth (OracleColumnViewOf).
std::vector<std::string> InsertColumnQuery(const std::string& typeCode, const std::string& database,
                                           const std::string& owner, const std::string& table, int version);

// What an INSERT does with a column, from the column query's row (name, type, then the flags above):
// a column the server fills itself is left out (ASE's and SQL Server's timestamp and rowversion,
// Oracle's virtual columns and identities GENERATED ALWAYS, which refuse a value); an ASE or SQL
// Server identity takes its value inside "set identity_insert"; the rest, Oracle's identities BY
// DEFAULT too, take their values.
enum class InsertColumnUse { Value, IdentityValue, LeftOut };
InsertColumnUse InsertColumnUseOf(const std::string& typeCode, const std::vector<std::string>& cells);

// The SQL window's generator: the database's user tables for its picker as "owner.table", names
// whole (ASE and SQL Server from sysobjects, Oracle and Replication Server from all_tables), and a
// picked entry's owner and table (split at the first "."; no owner without one). The owner is the
// schema on SQL Server 2005 and later (`version`).
std::vector<std::string> InsertTableListQuery(const std::string& typeCode, int version);
std::pair<std::string, std::string> SplitInsertTableChoice(const std::string& chosen);

// Where Generate Insert puts its statements, the one rule of the SQL window's generator and the
// object action window's: the statements of up to kInsertRowsForEditor rows go to a SQL window's
// editor; more would only hold the window while it fills, and go to a file instead.
inline constexpr std::size_t kInsertRowsForEditor = 5000;
bool InsertsGoToFile(std::size_t rows);

// The one literal writer of the generators (Generate Insert, the explorer's INSERT export, the row
// copies): how a value is written per server kind, by the class of its column's type (compared in
// upper case): numbers unquoted, BIT as 1 or 0, binary as the kind's binary literal, an Oracle DATE
// through TO_DATE, an Oracle TIMESTAMP as a TIMESTAMP literal, a SQL Server datetime in a form
// every login language reads alike, the rest quoted. A column without a type (more grid columns
// than the table has) counts as a number.
enum class InsertValueClass { Number, Quoted, Bit, Binary, OracleDate, OracleTimestamp, SqlServerDateTime };
InsertValueClass InsertValueClassOf(const std::string& typeCode, const std::string& columnType);

// How the values of one column are written, decided once from its type: its value class, the kind
// ("SYB", "SQL", "ORA", "REP", "POS"...), and on SQL Server national text (nchar, nvarchar, ntext,
// sysname, xml) as N'..'.
struct InsertColumnRule {
    InsertValueClass valueClass = InsertValueClass::Number;
    std::string kind;
    bool sqlServer = false;
    bool national = false;
    bool temporal = false;  // a date or time: an empty cell is no date, never '' (1900-01-01)
    std::string oracleLob;  // Oracle CLOB and NCLOB: "TO_CLOB", "TO_NCLOB", what joins its pieces
};
InsertColumnRule InsertColumnRuleOf(const std::string& typeCode, const std::string& columnType);

// A text as a quoted literal of the column, its quotes doubled, nothing trimmed: on SQL Server as
// N'..' for a national type or for any text beyond ASCII, so characters outside the database's code
// page survive. isql, osql and sqlplus read a script line by line whatever the quotes, and a "go",
// "!!" or ";" line of a value would end the statement there and run the rest: a line break before a
// line the client reads as a command (after one ending in ";" for sqlplus) goes as a piece of its own
// outside the quotes, joined to the rest as the kind joins strings (ASE and SQL Server
// 'a'+char(10)+'go', nchar(10) between N'..' pieces, Oracle 'a;'||CHR(10)||'b'). Other line breaks
// stay in the literal, so a long text of harmless lines keeps its length. A rule without a kind (a
// row copy over ODBC, which no client reads) keeps every line break in the literal.
// False, with nothing written, where the value cannot be written so: joined, on SQL Server longer than the
// 8,000 bytes (4,000 characters of N'..') it keeps of a joined string, on ASE than 16,384 bytes, and
// on Replication Server, which joins no strings, a value with a line its client reads as a command
// (CheckClientScriptName).
std::string InsertQuotedLiteral(const std::string& typeCode, const std::string& columnType,
                                const std::string& text);
bool AppendInsertQuotedLiteral(std::string& out, const InsertColumnRule& rule, std::string_view text);
bool HasNonAscii(std::string_view text);
// 'text' with its quotes doubled.
void AppendQuotedText(std::string& out, std::string_view text);

// A text value whole, as its column takes it (AppendInsertQuotedLiteral). Oracle takes a literal of
// at most 4000 bytes (ORA-01704): a longer CLOB or NCLOB is written as pieces, TO_CLOB('..') || ..,
// each within it and cut between characters, its line breaks as AppendInsertQuotedLiteral writes
// them; a longer value of any other Oracle type is refused, as is one AppendInsertQuotedLiteral cannot
// write.
Status AppendInsertTextLiteral(std::string& out, const InsertColumnRule& rule, std::string_view text);
// Bytes given as hex digits, as the column's kind reads them (BinaryLiteral); on Oracle more than
// 2000 bytes are refused: a RAW literal holds no more, and SQL joins no BLOB pieces.
Status AppendInsertBinaryLiteral(std::string& out, const InsertColumnRule& rule, std::string_view hex);

// Bytes given as hex digits, as the kind reads them: 0x.. on ASE, Replication Server and SQL Server,
// HEXTORAW('..') on Oracle, decode('..','hex') on PostgreSQL, X'..' elsewhere.
std::string BinaryLiteral(const std::string& kind, const std::string& hex);

// A float's special values as the kind writes them. Negative zero ("-0", "-0.0", "-0e0"...) is no
// integer -0, which every server reads as 0: "-0e0" on ASE, SQL Server and other servers,
// TO_BINARY_DOUBLE('-0') on Oracle, '-0' on PostgreSQL ("POS"), typed by its column. NaN and the
// infinities ("NaN", "Infinity", "inf", any case, a sign on the infinities): Oracle's
// TO_BINARY_DOUBLE('NaN'), ('INF'), ('-INF'), PostgreSQL's 'NaN', 'Infinity', '-Infinity'; ASE,
// SQL Server and servers not known here hold none of them: Refused. Any other text: None.
enum class FloatSpecial { None, Written, Refused };
FloatSpecial AppendFloatSpecialLiteral(std::string& out, const std::string& kind, std::string_view text);

// A date and time of the ODBC form "YYYY-MM-DD[ hh:mm[:ss[.f]]]" as SQL Server reads it under every
// login language: 'YYYY-MM-DDThh:mm:ss[.f]', a date alone 'YYYYMMDD'; another form quoted as it is.
void AppendSqlServerDateTimeLiteral(std::string& out, std::string_view value);

// One value as the generators write it. NULL when `isNull` (the grid's mark, the driver's
// indicator), and for an empty or blank cell of any column but text (a saved file holds NULL as an
// empty cell): the text "NULL" is text. A quoted value is kept whole, blanks included; the other
// classes read the text trimmed: a float's special value as AppendFloatSpecialLiteral writes it
// (quoted where the kind refuses it, for the server to say so), and a number column's value that
// does not read as a number quoted; BIT "TRUE" or any number but 0 1, "FALSE" or 0 0, any other text
// quoted for the server to refuse;
// binary (hex digits, bare or after "0x" or "\x")
// as AppendInsertBinaryLiteral writes it, text as AppendInsertTextLiteral does. An Oracle DATE is
// written as printed, with the mask that reads it whole: the ODBC form "YYYY-MM-DD HH:MI:SS[.f]"
// 'YYYY-MM-DD HH24:MI:SS' (the fraction dropped), a native run's 'DD-MON-YYYY HH24:MI:SS', and
// 'MM-DD-YYYY HH24:MI:SS' (or with its meridian 'MM-DD-YYYY HH:MI:SS AM'); an Oracle TIMESTAMP's
// ODBC form becomes TIMESTAMP '..', a native run's TO_TIMESTAMP(.., 'DD-MON-YYYY HH.MI.SSXFF AM')
// (TO_TIMESTAMP_TZ with " TZR" where a zone follows); any other Oracle date, one with a two-digit
// year among them, is refused, since the server would guess its century. A SQL Server datetime as
// above. A refusal says why; the caller names the column and row.
std::string InsertCellLiteral(const std::string& typeCode, const std::string& columnType,
                              const std::string& cell, bool isNull = false, Status* refused = nullptr);
// The same for a column whose rule is known, appended to `out`. A value of another class holding a
// line break is written as text is.
Status AppendInsertCellLiteral(std::string& out, const InsertColumnRule& rule, std::string_view cell,
                               bool isNull);

// The pieces joined by ",", cut into lines only between pieces: a text shorter than `width` is one
// line; otherwise a line ends (with its comma) at the first piece that brings it to `width` or more,
// and a rest shorter than width - 1 is the last line.
std::vector<std::string> CutInsertList(const std::vector<std::string>& pieces, std::size_t width = 255);
// The same over pieces already joined by "," (`ends`: where each piece ends in `joined`), each line
// appended to `out` followed by a line break, `open` before the first and `close` after the last.
void AppendCutInsertList(std::string& out, std::string_view joined, const std::vector<std::size_t>& ends,
                         std::string_view open, std::string_view close, std::size_t width = 255);

// The editor lines of one row's statement: the head "insert into T (..)" over the cut column lines
// (none for Replication Server), then "values  (..)" over the cut value lines, closed by ")" or, on
// Oracle, ");".
std::vector<std::string> InsertStatementLines(const std::string& typeCode, const std::string& table,
                                              const std::vector<std::string>& columns,
                                              const std::vector<std::string>& values);
// The head of those lines as text, each line followed by a line break (empty for Replication
// Server): the same for every row of a table, so it is made once.
std::string InsertHeadText(const std::string& typeCode, const std::string& table,
                           const std::vector<std::string>& columns);
// The value lines of one row as text, from the literals joined by "," (`ends` as above), appended.
void AppendInsertValuesText(std::string& out, const std::string& typeCode, std::string_view joined,
                            const std::vector<std::size_t>& ends);
