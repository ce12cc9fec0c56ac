// The RSSD query that reads a replication definition's columns (a table replication definition) or
// parameters (a function replication definition), one result row per column in column order with
// the definition's flag cells (minimal columns, warm standby, replicate_if_changed, searchable). The
// explorer's Extract and the Replication Server administration window script definitions from it.
//
// Pure; any thread. Names go between quotes with their quotes doubled; the RSSD database name must
// be checked by the caller (it stands before "..").
#pragma once

#include <string>
#include <vector>

enum class RsDefinitionKind { Table, Function };

// The query lines (without the "set nocount on" / "go" frame). Cells of a row, from 0: dsname,
// dbname, objname, phys_objowner, phys_tablename, repl_objowner, deliver_as_name, colname,
// primary_col, datatype ("identity" for an identity column of a table), length, mincol, asstandby,
// standbycol, replicate_if_changed, column_defined_as_UDD, searchable, repl_colname and, for a
// table, the null bit (status & 16). An empty `rssd` names the tables without a database (the
// caller's "use" chose it); with both `dataServer` and `database` empty the query reads the
// definition of that name whatever its primary database. Read through isql (`nullMarks`), where a
// NULL prints as the text "NULL", repl_colname is selected marked (ClientNullMarkedSql): a column
// delivered under its own name (NULL) is told from one delivered as a column named "NULL".
std::vector<std::string> ReplicationDefinitionQuery(RsDefinitionKind kind, const std::string& rssd,
                                                    const std::string& server, const std::string& name,
                                                    const std::string& dataServer,
                                                    const std::string& database, bool nullMarks = false);

// ---- RCL written by the administration window and the explorer's Extract -----------------------

// A name in a Replication Server command (a user, route, data server, database, connection, class,
// definition, subscription, publication, article, partition or column): bare when it is a plain
// identifier and no keyword of the data server or of the commands, so today's scripts keep their
// plain names; else in double quotes with '"' doubled, as the command grammar delimits identifiers.
// Never cut. An empty name stays empty. A line break is left to RsCheckedStatement.
std::string RsName(const std::string& name);
// The name always in double quotes ('"' doubled), where a writer delimits every name of a list.
std::string RsQuotedName(const std::string& name);
// A function string's name, [definition.]function[;string]: each part an RsName, the "." and ";"
// kept.
std::string RsFunctionStringName(const std::string& name);
// "server.database", each part an RsName.
std::string RsAt(const std::string& server, const std::string& database);

// "with <kind> named [owner.]'table'" ("primary table", "replicate table", "all tables"): the table
// as a literal (quotes doubled), after `owner` (an RsName) and "." only when there is one, since the
// command takes no empty owner.
std::string RsTableNamedClause(const std::string& kind, const std::string& owner, const std::string& table);

// A password of a Replication Server command ("set password [to] X"): bare where it is one word the
// command reads whole, else in double quotes ('"' doubled), so a password holding blanks or
// punctuation ("night shift") is read back whole and hidden whole by the log's mask, and one that
// spells null is not taken for the keyword null. Empty when no
// form carries it: a line break would make a line of its own of the client's script.
std::string RsPasswordValue(const std::string& password);
// `statement` (lines naming the password) as it may be written: as it is when `written` is the
// password's value (RsPasswordValue), else every line commented out and a line saying why.
std::vector<std::string> RsPasswordStatement(const std::vector<std::string>& statement,
                                             const std::string& written);

// RCL lines a writer composed of its own words and of names and values from a box or a server (the
// window's Generate, the explorer's Extract), as isql may be handed them: as they are, or, where a
// name or value holds a line break after which isql reads a line as a command of its own ("go",
// "reset", "!!": CheckComposedLines), every line commented out and a line saying which and why, since
// that line would end the batch and send the rest as a batch of its own.
std::vector<std::string> RsCheckedStatement(const std::vector<std::string>& statement);

// Lines of one unit of text the server stores (a logged transaction, a queue's transaction, a
// function string's template), one stored line an element, as a script may carry them: as they are,
// or, where one of them is a line isql reads as a command of its own ("go", "reset", "!!": it would
// end the batch and run the rest apart), every line commented out and a "-- left out:" line naming
// it. Lines holding a line break are read as RsCheckedStatement reads them.
std::vector<std::string> RsStoredText(const std::vector<std::string>& lines);
