// The one reading of a script's lines that every splitter and every rewrite of typed SQL shares: which
// characters are code and which lie inside a string literal, a quoted identifier or a comment, so
// that a "go" line, a closing ";", a "/" line or a rewrite is only ever seen or made in code. On top
// of it, the batches of a script at its "go [N]" lines.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

// How a server kind writes literals and identifiers:
//  - TransactSql (ASE, SQL Server, Replication Server): '...' and "..." (quotes doubled), [...]
//    ("]" doubled), "--" and nested "/* */" comments;
//  - Oracle: '...', "...", q'X...X' literals (X a bracket pair or any other character), "--" and
//    "/* */" comments (not nested);
//  - Standard (any other, PostgreSQL and SQLite among them): '...', E'...' with backslash escapes,
//    "...", $tag$...$tag$ bodies, "--" and nested "/* */" comments.
enum class SqlDialect { TransactSql, Oracle, Standard };

// By the first three letters of a server-type code: "SYB", "SQL", "REP" TransactSql, "ORA" Oracle.
SqlDialect SqlDialectOf(const std::string& typeCode);

struct ScannedLine {
    std::string text;
    // `text` with every character of a comment read as a blank, and of a literal or a quoted
    // identifier (its quotes too) as "_": what is left is the code, at its own positions.
    std::string code;
    bool startsInCode = true;  // the line begins outside any literal, identifier and block comment
    bool endsInCode = true;    // and its line break too (a line comment ends with its line)
};

std::vector<ScannedLine> ScanScript(const std::vector<std::string>& lines, SqlDialect dialect);

// A batch separator as isql, osql and sqlcmd read one: "go" or "go N" (any case, N 1 to 2^31-1) on a
// line that starts in code, followed only by blanks and comments that end on the line ("go -- done",
// "go 3 /* x */"). Returns N (1 for a bare "go"), or 0 for any other line.
int GoLineCount(const ScannedLine& line);
// The same test on a line's text alone, for a line known to start in code.
int GoTextCount(const std::string& text);

struct ScriptBatch {
    std::vector<std::string> lines;
    int count = 1;  // "go N" runs the batch N times
    // The script's line (from 0) the batch starts at: a server's "Line N" counts from it.
    int firstLine = 0;

    bool operator==(const ScriptBatch&) const = default;
};

// The batches of a script: each ends at a go line (the go line itself left out); the lines after the
// last go line form the last batch. Batches of blank lines only are left out, with their count.
std::vector<ScriptBatch> SplitBatches(const std::vector<std::string>& lines, SqlDialect dialect);

// Oracle: whether the statement whose first line is `first` is a PL/SQL unit, which holds ";" inside
// and ends only at its "/" line, as sqlplus reads it. Its first words, read in code across lines and
// comments and after any labels ("<<purge>>"), are "declare", "begin", "with function", "with
// procedure" (a query with PL/SQL of its own), or "create" [or replace] [editionable |
// noneditionable] followed by "procedure", "function", "package", "trigger", "type", "library" or
// "java" (a Java unit may say [and resolve | and compile] [noforce] ahead of "java").
bool PlsqlUnitAt(const std::vector<ScannedLine>& lines, size_t first);

// An Oracle statement of a scanned script: lines [first, end). A plain statement ends after the line
// whose code ends in ";", a PL/SQL unit (PlsqlUnitAt) only at a "/" line; either ends at a "/" line,
// which is part of it. A line that starts with a command of sqlplus's own (SqlPlusCommandAt) is a
// statement of its own, with the lines its "-" ends carry on to. Lines that carry nothing ahead of a
// statement (blank or comment lines, a lone ";" or "/", go lines) belong to none; lines after the
// last end form a last statement, which is open.
struct OracleStatement {
    size_t first = 0;
    size_t end = 0;
    bool unit = false;
    bool closed = false;  // ended by its "/" line
    bool open = false;    // runs to the script's end without its ";" or "/": sqlplus has not run it
    std::string command;  // a sqlplus command: its word as sqlplus knows it ("execute", "exit")
};
std::vector<OracleStatement> OracleStatements(const std::vector<ScannedLine>& lines);

// The sqlplus command a statement starting at line `at` is (its full word, lower case: "execute" for
// "EXEC", "prompt", "set", "@" and "!" for a script and a host call), or empty for SQL and PL/SQL.
// Commands are known by their words and sqlplus's shortest abbreviations; "set transaction", "set
// role" and "set constraint(s)" are SQL.
std::string SqlPlusCommandAt(const ScannedLine& line);

// Transact-SQL text (a default, a check, a rule, a computed column as the catalogue keeps it) for a
// script that runs with quoted_identifier on, where "N" would be read as a name: each string literal
// in double quotes becomes one in single quotes (its '' doubled, its "" pairs one "). Comments, single-
// quoted literals and bracketed names are left as they are; a span may run across lines. A text was
// created under one setting, so its spans are judged together: when every one is exactly one of
// `names` (a check's own columns, which it could only name in double quotes under that setting) they
// all stay names in double quotes; one span naming no column makes them all strings.
std::vector<std::string> DoubleQuotedStringsAsSingle(const std::vector<std::string>& lines,
                                                     const std::vector<std::string>& names = {});

// A line that is "/" alone in code: the end of an Oracle statement or unit, in a literal or comment
// just text.
bool IsSlashLine(const ScannedLine& line);

// What sqlplus makes of one line of a statement it is reading, a PL/SQL unit where `unit`. sqlplus
// reads commands of its own only at a statement's start; inside one, a "/" or "." line ends the
// statement (EndsStatement), as does a blank line outside a unit where `blankEnds` (sqlblanklines
// off), and outside a unit a line ending in ";", inside a literal or a comment too (EndsAtSemicolon);
// a line starting with "#" (the SQL prefix) it runs at once as a command (Command). Every other line
// is the statement's text, "host", "@" and "!" lines among them.
enum class SqlPlusLine { Text, EndsStatement, EndsAtSemicolon, Command };
SqlPlusLine SqlPlusReadsLine(const std::string& line, bool unit, bool blankEnds);

// How a text stands in the statement sqlplus reads it in.
struct SqlPlusText {
    bool unit = false;            // a PL/SQL unit's text, which holds ";" ends
    bool blankEnds = false;       // the script may run without sqlblanklines
    bool firstStartsLine = true;  // false: the statement's text comes before the first line on it
    bool lastEndsLine = true;     // false: the statement's rest follows the last line on it
};
struct SqlPlusTextStop {
    size_t line = std::string::npos;  // from 0, at the text's line breaks
    SqlPlusLine read = SqlPlusLine::Text;
    std::string text;  // that line
    explicit operator bool() const { return read != SqlPlusLine::Text; }
    // Why, for a message: "is one where sqlplus would end the statement ...".
    std::string Why() const;
};
// The one reading of where sqlplus stops taking a text (a stored text, a name, a value; its values
// may hold line breaks) as the statement it stands in: the first line that SqlPlusReadsLine does not
// read as text, or none. A ";" ends only where more of the text follows it: one on the text's last
// filled line, or where the statement's rest follows the last line, on that line, ends the statement
// where it would end anyway.
SqlPlusTextStop SqlPlusTextEnd(const std::vector<std::string>& lines, const SqlPlusText& how);

// A line a command-line client reads as a command of its own wherever it stands in a statement, not
// as SQL: for isql and osql (TransactSql) a batch end ("go [N]"), a shell escape ("!!"), "reset",
// "quit", "exit", "vi", "ed" or a ":" command; for sqlplus (Oracle) a line that ends the statement or
// runs at once (SqlPlusReadsLine with blank lines ending it): "/", ".", blank, or starting with "#".
bool ClientReadsAsCommand(SqlDialect dialect, const std::string& line);
// A name (or any value) bound for a client script of the kind `typeCode`: refused, naming it, when a
// line after one of its line breaks (the last one too, which the statement's rest follows) is read as
// a command of the client's own, since that line would end the statement and the rest would run as
// one of its own; for sqlplus, read as a plain statement's text (SqlPlusTextEnd): also when a line of
// it ends in ";" before a line break, where sqlplus ends the statement.
Status CheckClientScriptName(const std::string& typeCode, const std::string& name);

// Lines a writer composed of its own words and of names or values the server holds: each line that
// holds a line break (a name's or a value's, since the writer's own words hold none) is read as
// CheckClientScriptName reads a name; the first refusal, or ok.
Status CheckComposedLines(const std::string& typeCode, const std::vector<std::string>& lines);

// The one guard of a script a command-line client is about to read, line by line whatever the
// quotes: refused, naming the line (from 1) and what it holds, where a line that starts inside a
// literal, a quoted name or a comment is one the client reads as a command of its own
// (ClientReadsAsCommand, for sqlplus SqlPlusReadsLine: a value or a name holding a "go", "!!", "/"
// or "#" line), or, for sqlplus, where a line of a statement that is no PL/SQL unit ends in ";" inside
// one (sqlplus ends the statement there and reads the rest as statements and commands of their own).
// A blank line is no command here: every sqlplus session of ours reads scripts with sqlblanklines on.
// Scripts of other dialects pass. Cost linear in the script's length.
Status CheckClientScript(SqlDialect dialect, const std::vector<std::string>& lines);
