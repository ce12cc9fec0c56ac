// Command lines and scripts for the vendors' command-line clients: isql (ASE and Replication Server),
// osql (SQL Server) and sqlplus (Oracle). Everything here is a pure function of plain values, so the
// exact argument vectors and script lines can be compared in tests. A password never goes into an
// argument vector: isql and osql read it from standard input when -P is absent, and sqlplus starts
// with "/nolog" and gets "connect user/"password"@server" on standard input. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text/status.h"

// The client family of a session, from the first three letters of its server-type code.
enum class ClientKind { Sybase, RepServer, SqlServer, Oracle };

// "SYB", "REP", "SQL" or "ORA" at the start of a server-type code ("SYB125", "SQL20050"); none else.
std::optional<ClientKind> ClientKindFromType(const std::string& serverType);

// The login of a session as the client tools need it.
struct ClientLogin {
    ClientKind kind = ClientKind::Sybase;
    std::string program;  // path of isql, osql or sqlplus (from velmora.env)
    std::string login;
    std::string password;
    std::string server;    // server name, or the TNS name for Oracle
    std::string host;      // host of a SQL Server named instance
    bool local = false;    // login flag 1 "L": a named instance on `host` (SQL Server)
    bool trusted = false;  // login flag 2 "Y": trusted connection (SQL Server) or as sysdba (Oracle)
    int version = 0;       // normalised version: 125, 20050, 92 ...
};

// Reads the two login flags of a data source ("LY", "NN", ...) into `login`.
void SetLoginFlags(ClientLogin& login, const std::string& flags);

// The sqlplus logon command (without a line end): connect login/"password"@server[ as sysdba]. The
// password is in double quotes, the form sqlplus takes for one holding "@", "/" or a blank (an
// Oracle password cannot hold a double quote).
std::string SqlPlusConnect(const std::string& login, const std::string& password, const std::string& server,
                           bool sysdba);

// What sqlplus reads before any script of ours: no "&" substitution (a name or value holding "&"
// would be asked for as a variable), blank lines kept inside a statement, and LONG and CLOB text
// shown whole instead of cut at 80 characters. Each a line, without line ends.
std::vector<std::string> SqlPlusSessionSettings();
// The standard input after the connect line that runs `scriptFile`: the settings above, then
// "@<scriptFile>", each line ended by a line feed.
std::string SqlPlusScriptInput(const std::string& scriptFile);

// A client run as a child gets it: program, arguments and what to write to its standard input.
struct ClientInvocation {
    std::string program;
    std::vector<std::string> args;
    std::string stdinText;
};

// Whether a login of the kind asks the server to take its password encrypted: every TDS 5.0 login
// (ASE, Replication Server). A server that requires it ("net password encryption reqd") refuses any
// other login with Msg 1640; one that offers no encryption takes the password as it did before.
bool AsksPasswordEncryption(ClientKind kind);

// How a client's command line asks for that encryption: "-X" for the vendors' isql and bcp of a kind
// that asks. None for FreeTDS's fisql (whose -X does nothing) and freebcp (which has none): their
// login asks through the FreeTDS section the program writes for the server (common/session's
// freetdsconfig.h).
std::vector<std::string> PasswordEncryptionOptions(ClientKind kind, const std::string& program);

// The client command of a session: the login options a module window appends its own to.
// SYB/REP: -U<login> -S<server> and PasswordEncryptionOptions; SQL: by the local and trusted flags and the
// version (-E for a trusted connection, <host>\<server> for a named instance); ORA: /nolog. The password,
// or the connect line, goes to stdinText.
ClientInvocation SessionClientCommand(const ClientLogin& login);

// How a script is handed to the client and where its output goes.
struct ClientScriptOptions {
    std::string scriptFile;
    std::string outputFile;       // -o file; sqlplus spools there through the script instead
    std::string separator = "^";  // column separator (-s)
    int width = 8000;             // isql and osql: line width (-w)
    bool ownLogin = false;        // plain -U/-S login instead of the session command
    bool headings = false;        // keep column headings (isql without -b, osql without -h-1)
    std::string databaseOption;   // own login only: "-D <database>" for isql and osql
    // Stop at the first failed statement: osql -b, isql --retserverror. FreeTDS's fisql has no such
    // option and runs on; sqlplus gets it from its script (ScriptFraming::stopOnError).
    bool stopOnError = false;
    // isql -n (no line numbers or prompts) after the separator; osql always gets it.
    bool noPrompts = false;
};

// Whether the client takes an option ("-b", "-w8000" as "-w", "--retserverror"): each client gets only
// the options its usage lists, since one it does not list makes it print the usage and run nothing.
// isql and osql by the vendors' usage, FreeTDS's fisql by its own (no -b, no --retserverror);
// sqlplus takes its connect words and is not filtered.
bool ClientTakesOption(ClientKind kind, const std::string& program, const std::string& option);

// The full invocation for running a script file (-w8000 stands for "-w" + width). Own login:
// Options the client does not take are left out (fisql: -b and --retserverror; its output then
// carries headings, which RunClientScript drops).
//   isql  -s^ -b -w8000 -U<login> [-D db] -S<server> -X -i<script> -o<output>   (no -b with headings;
//         -X as PasswordEncryptionOptions gives it)
//   osql  -s^ -n -h-1 -w8000 -U<login> [-D db] -S<server> -i<script> -o<output>   (no -h-1 with headings)
// Session command: its options, then isql -s^ [-b] -w8000, osql -s^ -n [-h-1] -w8000, then -i and -o.
// With stopOnError, "--retserverror" (isql) or "-b" (osql) follows -w8000.
// sqlplus: /nolog, and "@<script>" after the connect line on standard input.
ClientInvocation ClientScriptCommand(const ClientLogin& login, const ClientScriptOptions& options);

// bcp beside isql: FreeTDS ships it as freebcp beside its fisql. Empty without isql.
std::string BcpBesideIsql(const std::string& isqlPath);

// What makes a bcp take its password from standard input: FreeTDS's freebcp reads it there only
// when its -P says "-" (else it logs in with none); the vendors' bcp asks there by itself.
std::vector<std::string> BcpPasswordOptions(const std::string& bcpProgram);

// The table a bcp run copies: [[database.]owner.]table, each part as the server names it (no
// delimiters). An empty database leaves its part out; an empty owner with a database gives
// "database..table".
struct BcpTableParts {
    std::string database, owner, table;
    bool operator==(const BcpTableParts&) const = default;
};
// The parts of a qualified name as it is written for bcp ("db.owner.table", "db..table",
// "owner.table", "table"); a part in brackets or double quotes is taken whole, its closing
// character doubled inside. An error for an empty table or more than three parts.
Status ReadBcpTableName(const std::string& text, BcpTableParts& parts);

// The table argument of a bcp run as the program reads a qualified name on a server of `typeCode`
// (normalised `version`, 0 unknown), and the options that reading needs:
//  - FreeTDS's freebcp puts the name into its statements as it is: each part as QuoteIdentifier gives
//    it, and where that is in double quotes (ASE before 15.0) "-O" "set quoted_identifier on";
//  - ASE's bcp takes no delimited name: a part that needs one is refused;
//  - SQL Server's bcp reads an owner and a table in brackets; a database that needs delimiting only
//    under -q, where bcp delimits every part itself, so the parts go as they are and one holding a
//    dot or a double quote is refused.
// A refusal names the part and says why; `name` is then empty.
struct BcpTable {
    Status status;
    std::string name;
    std::vector<std::string> options;
};
BcpTable BcpTableName(const std::string& program, const std::string& typeCode, int version,
                      const BcpTableParts& parts);

// sqlplus and the Oracle tools print their own lines ("2 rows selected.", "Export terminated
// successfully") in the language NLS_LANG names, and every reader here knows them in English: the
// NLS_LANG a client runs with, `current` (the environment's) with its language made AMERICAN and its
// territory and character set (the data's) kept. None where `current` is unset or names no language,
// which leaves AMERICAN.
std::optional<std::string> ClientNlsLang(const char* current);

// The command line as shown in messages: the words joined by blanks. Holds no password.
std::string CommandLineText(const ClientInvocation& invocation);

// How a statement list is completed into a script for its client.
struct ScriptFraming {
    ClientKind kind = ClientKind::Sybase;
    std::string outputFile;        // Oracle: the spool target
    std::string separator = "^";   // Oracle: headsep and colsep
    std::optional<bool> headings;  // Oracle: "set head on" / "set head off"; none: no such line
    // isql/osql: the database switched to in front (UseDatabaseLines: the name as it is, quoted here
    // for the kind and `version`). Oracle: the version tells whether the session has TIMESTAMP
    // formats to set (0 unknown: it has).
    std::string database;
    int version = 0;
    std::string rowLimit;          // isql/osql: a set command (and "go") after the use lines
    // isql/osql with a database: a batch printing this text follows the use and row-limit lines, so a
    // reader tells what the framing's "use" printed (osql's "Changed database context to 'pubs'.")
    // from the results (OutputFilter::startMark).
    std::string startMark;
    // isql/osql: "go" only when the last line is not already one. (sqlplus scripts end alike
    // either way: see FrameClientScript.)
    bool terminateOnlyWhenOpen = false;
    // Oracle: "whenever sqlerror exit failure" after the set lines, so no statement runs after a
    // failed one (isql and osql take an option instead, ClientScriptOptions::stopOnError).
    bool stopOnError = false;
};

// The text a framing's start mark prints (ScriptFraming::startMark) where RunClientScript sets one.
inline constexpr const char* kFramingStartMark = "[the script starts here]";

// sqlplus's largest line size, which every sqlplus framing sets: a value narrower comes on one line,
// a wider one wraps at exactly this many characters (SqlPlusLineJoiner puts it back together).
inline constexpr int kSqlPlusLineSize = 32767;

// The framing RunClientScript uses: isql/osql "go" at the end ("use" + "go" in front with a
// database); Oracle the spool and set lines (head on/off) in front and "exit" last.
ScriptFraming RunScriptFraming(ClientKind kind, const std::string& outputFile, bool headings,
                               const std::string& database);

// A sqlplus framing: spooled to `outputFile`, columns between `separator`, and "set head on" or
// "off" where `headings` says.
ScriptFraming SqlPlusFraming(const std::string& outputFile, const std::string& separator,
                             std::optional<bool> headings);

// The framing of a SQL window's native run: ASE and SQL Server "use", the row limit, "go" only when
// missing; Replication Server "go" only when missing; Oracle the window's separator and "set head on".
ScriptFraming NativeScriptFraming(ClientKind kind, const std::string& outputFile,
                                  const std::string& separator, const std::string& database,
                                  const std::string& rowLimit);

// The script a client reads: the statements as they are, with the framing's lines around them.
// sqlplus: "set feed off" and the session's date formats (DATE as 'DD-MON-RRRR HH24:MI:SS', TIMESTAMP
// as 'DD-MON-RRRR HH.MI.SSXFF AM', with " TZR" for a time zone: whole years and times, a script's own
// literals read as under the defaults) ahead of the spool, the set lines (the line size
// kSqlPlusLineSize, wrapped rather than cut, and no blank line after a wrapped row, which would read
// as a row of its own), then the statements, the framing's spool opened again (appending) after each
// of their own SPOOL lines and each script they start, so no statement's output goes elsewhere. Where
// the script's last statement (OracleStatements) is still open, a PL/SQL unit without its "/" or SQL
// without its ";", one "/" runs it; a closed one gets none, whatever blank or comment lines follow
// it, and so does a command of sqlplus's own. "exit" ends the script unless its last statement is
// an exit or quit.
std::vector<std::string> FrameClientScript(const std::vector<std::string>& statements,
                                           const ScriptFraming& framing);

// The lines FrameClientScript puts in front of an isql or osql script to switch to the framing's
// database (UseDatabaseLines of the kind and version), which leave the session's settings as they
// were: where the name needed "set quoted_identifier on", "set quoted_identifier off" and "go" follow
// the "use", and a script that needs the setting sets it itself. None for sqlplus or without a
// database.
std::vector<std::string> FramingUseLines(const ScriptFraming& framing);

// The program's own database switch a script starts with: its first lines up to the go line that
// ends a run of "use" lines (with "set quoted_identifier on" or "off", go and blank lines among them),
// as UseDatabaseLines and FramingUseLines write them; empty when the script starts otherwise.
std::vector<std::string> LeadingDatabaseSwitch(const std::vector<std::string>& statements);

// Whether the client ends a script at its first failed statement by itself: asked to (stopOnError)
// and taking the option (osql -b, isql --retserverror; sqlplus from its script). FreeTDS's fisql runs
// on.
bool ClientStopsOnError(ClientKind kind, const std::string& program, bool stopOnError);
