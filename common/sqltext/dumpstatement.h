// Dump, load, backup, restore, export and import statements as the backup window's Run and the job
// agent send them from a saved definition: the date suffix in every file the statement names, the
// database or user it acts on, the options of its WITH clause and the compression clause of a
// definition saved with a level. One reading for both, so a scheduled run does what Run does.
// Literals, delimited names and comments are read as the server reads them: a word inside one is no
// keyword.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text/status.h"

// A definition's date suffix: its tokens as saved ("YYMMDD") and their value for this run ("261216").
struct DateSuffixText {
    std::string tokens;
    std::string value;
};

// The suffix put into every file a statement names. ASE and SQL Server ("SYB", "SQL"): each literal
// that follows TO, FROM, STRIPE ON, DISK = or URL = (N'...' too), wherever it stands, but not the
// target file of a MOVE; on ASE a double-quoted text there too, which it reads as a string. Oracle
// ("ORA"): the value of every dump and log file key (FILE=, DUMPFILE=, LOG=, LOGFILE=), each file of
// a list, a quoted one inside its quotes; a data, index or SQL file keeps its name. The placeholder
// "$" + tokens ("$YYMMDD", any case) in a file takes the value in its place; a file without it gets
// "." + value at its end; any other "$" is part of the path. An empty value changes nothing.
std::vector<std::string> PlaceFileSuffix(const std::vector<std::string>& lines,
                                         const DateSuffixText& suffix, const std::string& kind);
// An ASE statement's double-quoted files as single-quoted literals: a session that turned
// quoted_identifier on would read them as names.
std::vector<std::string> SingleQuotedFiles(const std::vector<std::string>& lines);

// The database a dump, load, backup or restore acts on: the name after DUMP, LOAD, BACKUP or RESTORE
// and DATABASE, TRAN, TRANSACTION or LOG, its delimiters taken off. Refused when no statement names
// one, or two name different databases.
Status DumpStatementDatabase(const std::vector<std::string>& lines, const std::string& kind,
                             std::string& database);
// Whether two database names are one on the server: SQL Server compares without regard to case
// (its default collation), ASE as written.
bool SameDatabase(const std::string& kind, const std::string& a, const std::string& b);

// The users an Oracle export or import parameter file acts on, as the dictionary spells them (a bare
// name in upper case, a quoted one as written), each once: an import's TOUSER=, else the targets of
// REMAP_SCHEMA=, else FROMUSER= or SCHEMAS=, else the owners in TABLES=; an export's OWNER= or
// SCHEMAS=, else the owners in TABLES=, else the user of USERID=. Empty when the file names none.
std::vector<std::string> OracleParameterUsers(const std::vector<std::string>& lines, bool import);
// The dump files of a Data Pump parameter file as the server opens them: each DUMPFILE= item's
// directory object (its "dir:" prefix, else DIRECTORY=, else impdp's default DATA_PUMP_DIR) as the
// dictionary spells it, and the file's name without its quotes.
struct DataPumpFile {
    std::string directory, name;
};
std::vector<DataPumpFile> DataPumpDumpFiles(const std::vector<std::string>& lines);
// The value of `key` (upper case: "JOB_NAME") in an Oracle parameter file as written, quotes kept, the
// last where it is given twice (as the tools read it); none where the file does not give it.
std::optional<std::string> OracleParameterValue(const std::vector<std::string>& lines,
                                                const std::string& key);
// Whether an import's parameter file asks that a table already there be left as it is, its rows not
// imported: TABLE_EXISTS_ACTION=SKIP or IGNORE=N written out (both are the tools' defaults, which a
// DBA who did not write them may not know).
bool KeepsExistingTables(const std::vector<std::string>& lines);
// The one user of OracleParameterUsers: empty when the file names none, refused when it names several.
Status OracleParameterUser(const std::vector<std::string>& lines, bool import, std::string& user);

// The database a run acts on: the statement's (DumpStatementDatabase). Refused when the definition's
// database `box` names another: the run would end the sessions of, keep the users of and bring online
// a database it does not load. An empty box takes the statement's.
Status RunDatabase(const std::vector<std::string>& lines, const std::string& kind, const std::string& box,
                   std::string& database);
// The Oracle user a run acts on. An import: the parameter file's one user (OracleParameterUser),
// refused when `box` names another, the file names none or several: its sessions are ended and its
// user may be dropped and re-created. An export, which ends and drops nothing, may name several: the
// box's when the file names none or names it, else the file's first.
Status RunOracleUser(const std::vector<std::string>& lines, bool import, const std::string& box,
                     std::string& user);

// The options of a statement's WITH clauses in lower case, the first word of each item ("listonly"
// of "listonly = full"), in order.
std::vector<std::string> WithOptions(const std::vector<std::string>& lines);
// A load that only lists or reads its dump (WITH listonly, headeronly or nolog): it changes nothing,
// so no session is ended and nothing is kept or brought online around it.
bool OptionOnlyLoad(const std::vector<std::string>& lines);

// The statement of a definition saved with a compression level (cmptype "L"): "compression = <level>"
// in the WITH clause of each dump to a file or device, a clause of its own where it has none; a dump
// whose clause names compression already, or a type other than "L", as it is. A level that is not a
// number of one to three digits is refused.
Status WithCompressionLevel(const std::vector<std::string>& lines, const std::string& cmptype,
                            const std::string& cmplevel, std::vector<std::string>& out);

// The header check of an ASE load: each load from a file or device of the statement alone, with
// headeronly in its own WITH clause (a second clause is refused by the server), nothing else of it.
// Refused when the statement holds no such load.
Status HeaderOnlyStatement(const std::vector<std::string>& lines, std::vector<std::string>& out);

// The header read of a SQL Server restore: "restore headeronly from" and the devices of the first
// restore from a file or device. Refused when the statement holds none.
Status RestoreHeaderOnlyStatement(const std::vector<std::string>& lines, std::vector<std::string>& out);

// The header read of the file an ASE dump writes, before it is written over: the dump as a load
// ("load tran pubs2 from '/d/p.trn'" and its stripes) with headeronly, its dump options left out.
// Refused when the statement holds no dump to a file or device.
Status DumpFileHeaderStatement(const std::vector<std::string>& lines, std::vector<std::string>& out);
// The header read of the file a SQL Server backup writes: "restore headeronly from" and the devices of
// the first backup to a file or device (its mirrors left out). Refused when the statement holds none.
Status BackupHeaderOnlyStatement(const std::vector<std::string>& lines, std::vector<std::string>& out);

// `option` ("INIT", "FILE = 3") in the WITH clause of each statement of `verb` ("BACKUP", "RESTORE",
// "DUMP", "LOAD") that names a file or device, a clause of its own where it has none; a statement
// whose options name one of `unless` (lower case) as it is.
std::vector<std::string> WithStatementOption(const std::vector<std::string>& lines, const char* verb,
                                             const std::string& option,
                                             const std::vector<std::string>& unless);
// The statements of `verb` that name a file or device without the items of their WITH clauses whose
// first word is one of `options` (lower case), each with its value ("standby = '/u/undo.dat'"); a
// clause left with none goes whole.
std::vector<std::string> WithoutStatementOptions(const std::vector<std::string>& lines, const char* verb,
                                                 const std::vector<std::string>& options);
// The value of `option` (lower case: "file") in a WITH clause ("with replace, file = 3" gives "3").
std::optional<std::string> WithOptionValue(const std::vector<std::string>& lines, const std::string& option);
