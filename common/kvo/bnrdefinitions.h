// Saved dump and load definitions in the repository tables qj_bnr_sqlsyb (ASE and SQL Server) and
// qj_bnr_ora (Oracle): the statements that select, save and delete them, the checks every value
// passes before it is sent, and the rows read back by position. The backup window, the job front end
// and the job agent read the same rows through it, so columns, codes and row order stay as stored.
// A definition is one row per non-blank line of its command text, in line order. The engine refuses a
// value that ends with a single quote, as a dump line's file literal does: such a line of
// qj_bnr_sqlsyb is stored followed by " --", a comment to isql and osql, and read back without it.
// An Oracle definition's password is kept apart, scrambled by the caller, in one row of qj_bnr_orapw
// (name, dltype, srvrname, orapass); a repository made before that table existed keeps the
// definitions without it.
//
// Threading: the statement builders and readers are pure; the runs block their thread (RunKvoSql).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/kvo/kvorunner.h"
#include "platform/text/status.h"

enum class BnrTable { SqlSyb, Ora };

// "qj_bnr_sqlsyb" or "qj_bnr_ora".
const char* BnrTableName(BnrTable table);
inline constexpr const char* kBnrPasswordTable = "qj_bnr_orapw";
// Oracle's longest password; its stored form takes six digits a character.
inline constexpr int kMaxDefinitionPasswordLength = 30;
// The table of a server kind: "ORA" gives qj_bnr_ora, every other kind qj_bnr_sqlsyb.
BnrTable BnrTableOf(const std::string& serverKind);

struct DumpLoadDefinition {
    BnrTable table = BnrTable::SqlSyb;
    std::string name;
    std::string dltype;    // "DD", "LD", "DT", "LT"; Oracle "E", "I"
    std::string srvrtype;  // "SYB", "SQL", "ORA"
    std::string srvrname;
    std::string dbname;                                    // Oracle: tabname
    std::string devtype;                                   // "F", "D", "T"; Oracle "A", "T"
    std::string onlinedb, agu, suffix, cmptype, cmplevel;  // qj_bnr_sqlsyb (suffix in both)
    std::string orauser, orapass, orafuser;                // qj_bnr_ora
    // Oracle: the scrambled password of its qj_bnr_orapw row; empty: none kept there.
    std::string storedPassword;
    std::vector<std::string> lines;  // the cmd column, one per row
};

// The values of one row in the table's column order.
std::vector<std::string> DefinitionRowValues(const DumpLoadDefinition& def, const std::string& cmd);

// Every value against its column: no character that changes a statement or a row
// (CheckStatementValue), not wider than the column, not empty where the column is not null; name and
// server also as condition values (no blank, no parenthesis), since they must be found again; each
// row within the engine's record size. At least one line. The message names the field or line.
Status CheckDefinition(const DumpLoadDefinition& def);

// One insert per line, each written on the lines the engine continues ("insert into <table>
// values(" and the quoted values).
std::vector<std::string> DefinitionInsertStatements(const DumpLoadDefinition& def);
// The definitions of one operation of a server kind; `server` empty: of every server. The rows a
// modify stopped half-way left retired come with them (ListDefinitions reads them as the kind's
// where the kind has none of that name); a reader of names alone takes both.
std::vector<std::string> DefinitionSelectStatements(BnrTable table, const std::string& server,
                                                    const std::string& dltype, const std::string& srvrtype);
// The deletion of one definition, retired rows included.
std::vector<std::string> DefinitionDeleteStatements(BnrTable table, const std::string& server,
                                                    const std::string& dltype, const std::string& srvrtype,
                                                    const std::string& name);

// An Oracle definition keeps the "USERID=user/password@server" line of its parameter file with the
// password masked; the password goes in only when the parameter file (0600) is written.
inline constexpr const char* kMaskedPassword = "********";
// The lines with the password of every "USERID=" line (any case) replaced by the mask; `clear` gets
// each user ("SCOTT", or "\"sales-2024\"" as written) whose password was in clear, with it.
std::vector<std::string> MaskUseridLines(const std::vector<std::string>& lines,
                                         std::vector<std::pair<std::string, std::string>>* clear = nullptr);
// The parameter file's lines: each masked "USERID=" password filled, in double quotes (a password
// may hold "@", "/" or a blank), with `loginPassword` for the user `login` (compared without regard to
// case unless quoted), else with `userPassword`. Refused, naming the user, when that is empty or holds a
// double quote or a line break. A password written in clear stays as it is.
Status FillUseridPasswords(const std::vector<std::string>& lines, const std::string& login,
                           const std::string& loginPassword, const std::string& userPassword,
                           std::vector<std::string>& out);

// The password row of an Oracle definition: its deletion, and the insert of `def.storedPassword`.
std::vector<std::string> PasswordDeleteStatements(const std::string& server, const std::string& dltype,
                                                  const std::string& name);
std::vector<std::string> PasswordInsertStatements(const DumpLoadDefinition& def);

// The definitions in select answer rows (header and count lines already left out), consecutive rows
// of one name and server making one definition. Rows with fewer fields than the table has columns
// (another query's answer) are passed over.
std::vector<DumpLoadDefinition> DefinitionsFromRows(BnrTable table, const std::vector<std::string>& rows);

struct BnrStoreOptions {
    KvoRunOptions kvo;
    std::string dbFile = "velmora.sdb";
    std::string scriptFile;  // the caller's work script name (made unique for each run)
};

// Reads the definitions of one operation (server empty: of every server); Oracle definitions with
// their storedPassword, read in a second run (none when the repository lacks qj_bnr_orapw).
Status ListDefinitions(BnrTable table, const std::string& server, const std::string& dltype,
                       const std::string& srvrtype, const BnrStoreOptions& options,
                       std::vector<DumpLoadDefinition>& found);

// Saves a definition after CheckDefinition. Without `replace` a name already saved for that server,
// kind and operation is refused (Modify replaces). The new rows go in first under a staging server
// kind no reader asks for; only when all of them are in does a second run retire the old rows (with
// `replace`), give the new ones their kind and delete the retired ones, so the stored definition is
// always the old one or the new one, whole, wherever a run stops. The engine's counts must match the rows
// sent, else its answer is the error. `saved` tells how many rows went in. An Oracle definition's password
// row is updated in place (inserted where there was none, deleted for an empty storedPassword) in a run
// after the definition is in; `passwordKept` tells whether the repository took it: false, with the
// definition saved, where qj_bnr_orapw is missing.
Status SaveDefinition(const DumpLoadDefinition& def, bool replace, const BnrStoreOptions& options,
                      int* saved = nullptr, bool* passwordKept = nullptr);

// An Oracle definition's password row goes with it.
Status DeleteDefinition(BnrTable table, const std::string& server, const std::string& dltype,
                        const std::string& srvrtype, const std::string& name,
                        const BnrStoreOptions& options);
