// Dump, load, backup, restore, export and import statements as the backup window's Run and the job
// agent send them from a saved definition: the date suffix in every file the statement names, the
// database or user it acts on, the options of its WITH clause and the compression clause of a
// definition saved with a level. One reading for both, so a scheduled run does what Run does.
// Literals, delimited names and comments are read as the server reads them: a word inside one is no
// keyword.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

// The suffix put into every file a statement names. ASE and SQL Server ("SYB", "SQL"): each literal
// that follows TO, FROM, STRIPE ON or DISK = (N'...' too), wherever it stands, but not the target file
// of a MOVE; Oracle ("ORA"): the value of every parameter whose key ends in FILE (FILE=, DUMPFILE=),
// each file of a list, a quoted one inside its quotes. A "$" in such a file takes the suffix in its
// place and over as many characters, never past the file's end; any other file gets "." + suffix at
// its end. An empty suffix changes nothing.
std::vector<std::string> PlaceFileSuffix(const std::vector<std::string>& lines, const std::string& suffix,
                                         const std::string& kind);

// The database a dump, load, backup or restore acts on: the name after DUMP, LOAD, BACKUP or RESTORE
// and DATABASE, TRAN, TRANSACTION or LOG, its delimiters taken off. Refused when no statement names
// one, or two name different databases.
Status DumpStatementDatabase(const std::vector<std::string>& lines, const std::string& kind,
                             std::string& database);
// Whether two database names are one on the server: SQL Server compares without regard to case
// (its default collation), ASE as written.
bool SameDatabase(const std::string& kind, const std::string& a, const std::string& b);

// The user an Oracle export or import parameter file acts on, as the dictionary spells it (a bare
// name in upper case, a quoted one as written): an import's TOUSER=, else the target of
// REMAP_SCHEMA=, else FROMUSER= or SCHEMAS=, else the owner in TABLES=; an export's OWNER= or
// SCHEMAS=, else the owner in TABLES=, else the user of USERID=. Empty when the file names none;
// refused when it names several.
Status OracleParameterUser(const std::vector<std::string>& lines, bool import, std::string& user);

// The database a run acts on: the statement's (DumpStatementDatabase). Refused when the definition's
// database `box` names another: the run would end the sessions of, keep the users of and bring online
// a database it does not load. An empty box takes the statement's.
Status RunDatabase(const std::vector<std::string>& lines, const std::string& kind, const std::string& box,
                   std::string& database);
// The Oracle user a run acts on: the parameter file's (OracleParameterUser), for an export that names
// none the box's. An import is refused when `box` names another user or the file names none: its
// sessions are ended and its user may be dropped and re-created.
Status RunOracleUser(const std::vector<std::string>& lines, bool import, const std::string& box,
                     std::string& user);

// The options of a statement's WITH clauses in lower case, the first word of each item ("listonly"
// of "listonly = full"), in order.
std::vector<std::string> WithOptions(const std::vector<std::string>& lines);
// A load that only lists or reads its dump (WITH listonly, headeronly or nolog): it changes nothing,
// so no session is ended and nothing is kept or brought online around it.
bool OptionOnlyLoad(const std::vector<std::string>& lines);

// The statement of a definition saved with a compression level (cmptype "L"): its lines with
// "compression = <level>" in the WITH clause, a clause of its own when there is none; as it is when
// the clause names compression already or the type is not "L". A level that is not a number of one
// to three digits is refused.
Status WithCompressionLevel(const std::vector<std::string>& lines, const std::string& cmptype,
                            const std::string& cmplevel, std::vector<std::string>& out);
