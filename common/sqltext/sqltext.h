// SQL text per server kind that every window building statements needs, each context quoted by its
// own rule: identifiers of the dialect (QuoteIdentifier), string literals (SqlLiteral), "--" comments
// (LineComment), the "use" line and values of an ODBC connection string. Pure functions of plain
// values; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text/strings.h"

// The literal writer: `text` as a string literal of the server kind, its quotes doubled; on SQL Server
// N'..', so a name or value outside the database's code page (a Chinese name under Latin1) is read as
// itself, never as "??" that names nothing. Every name that catalogue SQL, a procedure's argument or
// a script's print puts between quotes goes through it.
std::string SqlLiteral(const std::string& typeCode, const std::string& text);
// A system procedure's argument naming a principal, a database, a device or an object (sp_addrole,
// sp_changedbowner, sp_renamedb): a plain name as it is, any other as the server's literal
// (SqlLiteral), so a name outside the code page names itself on SQL Server.
std::string ProcArg(const std::string& typeCode, const std::string& name);
// The settings a script for sqlplus assumes, its first lines wherever it is written or run: "&" is
// text, never a substitution variable ("AT&T", "?id=1&lang=en" stay as they are); a blank line stays
// inside its statement; a LONG is read whole.
std::vector<std::string> SqlPlusScriptHead();
// The comment writer: `text` after `lead` as one "--" comment line. A line break of the text is shown
// as "\n", so no part of a name or value leaves the comment to become code of the script.
std::string LineComment(const std::string& text, const std::string& lead = "-- ");
// Each line through LineComment: a block of script shown but not run.
std::vector<std::string> CommentLines(const std::vector<std::string>& lines);

// A value for an ODBC connection string: as it is when plain, else in braces ("}" doubled), so a
// database name cannot add keywords of its own.
std::string ConnectionStringValue(const std::string& value);

// A database or object name for "use", catalogue SQL and generated DDL. A plain identifier (letters,
// digits, "_", "$", "#", "@", not starting with a digit) stays as written; any other name is
// delimited in brackets ("]" doubled) for ASE and SQL Server. Oracle folds unquoted names to upper
// case, so there a name stays plain only when it is also upper case, holds no "@" and is no reserved
// word; every other one goes in double quotes ('"' doubled), or a script would recreate "MixedCase"
// under an upper-case name.
// On ASE and SQL Server a reserved word of the dialect is delimited as well. `version` is the
// normalised server version ("119" -> 119); ASE before 15.0 takes no brackets, so there a name is
// delimited in double quotes ('"' doubled) and the script must say "set quoted_identifier on". A
// version of 0 (unknown) takes brackets. Cost linear in the name's length.
std::string QuoteIdentifier(const std::string& typeCode, const std::string& name);
std::string QuoteIdentifier(const std::string& typeCode, const std::string& name, int version);
// ASE and SQL Server: the statement enabling or disabling one trigger of a table or a view. From
// SQL Server 2005 "ENABLE|DISABLE TRIGGER owner.trigger ON owner.object", which a view's INSTEAD OF
// trigger takes too; before, and on ASE, "alter table ... enable|disable trigger", the trigger named.
std::string TriggerSwitchSql(const std::string& typeCode, int version, const std::string& objectOwner,
                             const std::string& object, const std::string& triggerOwner,
                             const std::string& trigger, bool enable);
// Letters, digits, "_", "$", "#", "@", not starting with a digit: a name no dialect delimits for
// its characters (a reserved word may still need it).
bool IsPlainIdentifier(const std::string& name);
// A name for a server of no dialect known here (PostgreSQL, SQLite, ...): bare when it is lower-case
// letters, digits and "_", not starting with a digit, and no reserved word of standard SQL or of those
// servers, so folding leaves it the name it is; otherwise in double quotes ('"' doubled), so a
// "MixedCase" table is found as itself.
std::string StandardIdentifier(const std::string& name);
// 'owner.name' (the name alone without an owner) as a literal (SqlLiteral) naming an object to
// object_id or index_col on a server of the kind and `version`: each part through QuoteIdentifier, except
// on ASE before 15.0, which reads a reserved word bare inside the literal and knows no double quotes there,
// so only a name of other characters is delimited, in brackets.
std::string ObjectNameLiteral(const std::string& typeCode, int version, const std::string& owner,
                              const std::string& name);
// An object or column as a system procedure takes it inside its argument ('owner.table.column' of
// sp_bindrule, sp_bindefault, sp_settriggerorder), a literal (SqlLiteral): the parts joined by ".", a
// part that is no plain identifier (a dot, a blank, a quote inside) in brackets ("]" doubled), so the
// procedure splits the name where its parts end; a reserved word stays bare, as the procedure reads
// it there. Empty parts (an owner not known) are left out.
std::string ObjectPathArg(const std::string& typeCode, const std::vector<std::string>& parts);
// True where QuoteIdentifier delimits in double quotes on ASE (before 15.0).
bool QuotesInDoubleQuotes(const std::string& typeCode, int version);
// "set quoted_identifier on" and "go" where a script naming `names` needs them (ASE before 15.0 and
// one of the names delimited), else nothing: without it ASE reads "key" as a string.
std::vector<std::string> QuotedIdentifierPreamble(const std::string& typeCode, int version,
                                                  const std::vector<std::string>& names);
// "set quoted_identifier off" and "go": the end of a part that turned the setting on.
std::vector<std::string> QuotedIdentifierOff();
// The lines a part of a script runs under: its settings before it, each batch ended by "go", and
// after it what puts them back, so no later part (a procedure printing "done") runs under a setting
// only this one needed. Every setting a script turns on for a part goes through one of these.
struct SettingsFrame {
    std::vector<std::string> before, after;
};
// The quoted_identifier frame of a part naming `names`: QuotedIdentifierPreamble before it and, where
// that turned the setting on, "set quoted_identifier off" and "go" after it.
SettingsFrame QuotedIdentifierSettings(const std::string& typeCode, int version,
                                       const std::vector<std::string>& names);
// A session setting a statement needs and a client leaves off: "SET <setting> ON" and "go" before
// it, "SET <setting> OFF" and "go" after it.
SettingsFrame SessionSettingFrame(const std::string& setting);
// The lines that end a frame after its part: a "go" first where the part ended no batch of its own
// (`batchEnded` false; the setting would otherwise change inside the batch it served), then the
// frame's after lines; nothing for a frame with none.
std::vector<std::string> FrameClose(const SettingsFrame& frame, bool batchEnded);
// `lines` inside the frame; the part ends its batch when its last line that is not blank is a go line.
std::vector<std::string> Framed(const SettingsFrame& frame, const std::vector<std::string>& lines);
// `lines` inside QuotedIdentifierSettings of `names`.
std::vector<std::string> QuotedIdentifierFrame(const std::string& typeCode, int version,
                                               const std::vector<std::string>& names,
                                               const std::vector<std::string>& lines);
// A SQL Server module (procedure, view, trigger, function) keeps the ANSI_NULLS and QUOTED_IDENTIFIER
// it was created under: "SET ANSI_NULLS ON|OFF", "SET QUOTED_IDENTIFIER ON|OFF" and "go" before its
// CREATE (a batch of their own, as the server reads them when it parses the next one), and after it
// the ON of each setting the frame turned OFF. A setting not known (nullopt) is not written.
SettingsFrame ModuleSettingsFrame(std::optional<bool> ansiNulls, std::optional<bool> quotedIdentifier);

// `batch` with "set quoted_identifier on" at its head, in the same batch, where one of `names` needs it
// (QuotedIdentifierPreamble): for a connection that runs every batch on its own, where a setting sent
// in an earlier batch is gone.
std::vector<std::string> WithQuotedIdentifiers(const std::string& typeCode, int version,
                                               const std::vector<std::string>& names,
                                               const std::vector<std::string>& batch);

// "use <database>" of the dialect, the name through QuoteIdentifier of the kind and version (ASE before
// 15.0 then needs QuotedIdentifierPreamble ahead); empty for Oracle and Replication Server or without
// a database.
std::string UseDatabaseSql(const std::string& typeCode, const std::string& database, int version);
// The lines of a client script that switch to `database`: QuotedIdentifierPreamble where the name needs
// it, then UseDatabaseSql and "go"; none where UseDatabaseSql gives none.
std::vector<std::string> UseDatabaseLines(const std::string& typeCode, const std::string& database,
                                          int version);

// Pages of an ASE server in a megabyte, as SQL: from 12.5 on pages of the server's own size
// ("(1048576/@@maxpagesize)"), before (or with the version unknown) 2 KB pages ("512"). Sizes in
// sysusages and free-page counts are in these pages; sysdevices' ranges always count 2 KB pages.
std::string AsePagesPerMegabyteSql(int version);

// A catalogue name (object, owner, login, user, group, role, database, device, segment, cache, column,
// type, parameter) as a select-list expression that comes back whole: on ASE varchar(255) (names reach
// 255 characters from 15.0, 30 before), on SQL Server nvarchar(128) (sysname); on Oracle the expression
// itself, as the dictionary holds it (128 characters from 12.2). A shorter convert shows a prefix, and
// an action fed from it names another object, or none.
std::string WholeNameSql(const std::string& typeCode, const std::string& expression);

// SQL Server 2000's test that a configuration option is dynamic, on a status column of sysconfigures
// or syscurconfigs: the status is a bit map (1 dynamic, 2 advanced), so a dynamic advanced option has
// 3 and is dynamic all the same.
std::string MssDynamicStatusTest(const std::string& statusColumn);
// The column type of a work table or variable that keeps such a name whole.
std::string WholeNameType(const std::string& typeCode);

// isql prints a NULL as the text "NULL", as it prints a value "NULL". A character expression read
// through it where the two differ is selected marked: a value after a leading "=", a NULL as NULL.
std::string ClientNullMarkedSql(const std::string& expression);
// A cell of such an expression as the client printed it, padding and all: the value (its padding
// trimmed at the right only, so a leading blank of the value stays), or none for the NULL. A cell
// without the mark is taken as it stands.
std::optional<std::string> ClientNullMarkedValue(const std::string& cell);

// The owner rule. On SQL Server 2005 and later (a version above 20000) an object's owner is its
// schema: sysobjects.uid and systypes.uid hold a schema id there, which user_name() reads as the user
// that happens to have that number (another one, or none). On ASE and on SQL Server 2000 and before the
// owner is a user. A version of 0 (unknown) takes the older form.
bool OwnerIsSchema(const std::string& typeCode, int version);
// Whether an object of `owner` is made, or written into, as that owner under "setuser": on ASE and on
// SQL Server before 2005 an owner other than dbo is a user the Database Owner may become. Where the
// owner is a schema (OwnerIsSchema) there is no user to become (setuser fails, Msg 15157, or becomes
// another principal of the name): the object is named by its schema instead.
bool SetuserFramesOwner(const std::string& typeCode, int version, const std::string& owner);
// The owner's name from an owner id column (`uid`, as "o.uid"): "schema_name(uid)" where the owner is a
// schema, else "user_name(uid)". Every catalogue read of an object's or a type's owner goes through it.
std::string ObjectOwnerSql(const std::string& typeCode, int version, const std::string& uid);
// The condition that the owner is `owner`: ObjectOwnerSql + " = " + the owner as a literal (SqlLiteral).
std::string ObjectOwnerIsSql(const std::string& typeCode, int version, const std::string& uid,
                             const std::string& owner);
// Defaults and rules made by create default and create rule, told from a column's declared default and
// from ASE's check constraints, which the catalogue keeps as objects of the same types. Never by the
// words of their own text: it is stored as typed, in any case, and may open with a comment.
// Whether `text` (a syscomments text) is a declared default's: ASE keeps the column's clause from its
// keyword ("DEFAULT  'N'"), SQL Server a default constraint's expression in parentheses ("((0))").
bool IsDeclaredDefaultText(const std::string& typeCode, const std::string& text);
// The condition that default object `object` (a sysobjects alias) was made by create default: on SQL
// Server it belongs to no table (parent_obj 0); on ASE its first text piece `text` is no DEFAULT
// clause.
std::string CreatedDefaultSql(const std::string& typeCode, const std::string& object,
                              const std::string& text);
// The opposite: a column's declared default.
std::string DeclaredDefaultSql(const std::string& typeCode, const std::string& object,
                               const std::string& text);
// The condition that rule object `object` was made by create rule: on ASE no check constraint row of
// sysconstraints names it; empty on SQL Server, whose checks are objects of a type of their own.
std::string CreatedRuleSql(const std::string& typeCode, const std::string& object);
// A column default's expression as the catalogue keeps it, made comparable between versions: SQL
// Server 2000 keeps "(0)" and 2005 on "((0))" for one DEFAULT 0, so parentheses that enclose the whole
// text are taken off as often as they do ("(1)+(2)" keeps its own); one inside a literal, a quoted
// name or a comment counts for nothing. Blanks at either end go too.
std::string DefaultExpressionText(const std::string& text);

// What "drop index" names for index `index` of owner.table on a server of the kind and `version`, each
// name through QuoteIdentifier: "index ON owner.table" on SQL Server 2005 and later, whose older form
// finds the table in the login's default schema (under setuser another schema's table of that name);
// owner.table.index elsewhere, table.index without an owner (ASE under setuser).
std::string DropIndexTarget(const std::string& typeCode, int version, const std::string& owner,
                            const std::string& table, const std::string& index);

// The owner id an object of `owner` carries, looked up in the catalogue of `database` (a qualified
// name, or empty for the current one), for a read that runs in another database: there schema_name()
// and user_name() would read that database's ids. "(select schema_id from db.sys.schemas where name =
// 'owner')" where the owner is a schema, else "(select uid from db..sysusers where name = 'owner')".
std::string ObjectOwnerIdSql(const std::string& typeCode, int version, const std::string& database,
                             const std::string& owner);
