// The object action window's statements as pure functions: the request file popup9 read into
// records, the statements of every action word per server kind (ASE "SYB", SQL Server "SQL",
// Oracle "ORA"), the input panel of the actions that ask for a value, and the catalogue queries of
// the dependency, parameter, device and drop-down lists. Names built into statements go through
// QuoteIdentifier; names in predicates are literals with their quotes doubled; a name handed to a
// system procedure is written as it is when it is a plain identifier, else as a literal. Plain
// names therefore give the statements exactly as the server kinds have always been sent them.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct PopupRecord {
    std::string ActionWord, ObjectName, ObjectOwner, ParentName, ServerTypeCode, ServerName, DatabaseName,
        SessionPassword, ObjectKind, LoginName, ServerVersion;
};

inline constexpr int kPopupRecordLines = 11;

// A record's field as its line of popup9: a backslash doubled, and the line breaks an Oracle quoted
// name may hold written as backslash-r and backslash-n, so a name can never shift the records after it.
std::string PopupRecordField(const std::string& value);

// Records of eleven lines from line 0 (each field read back from PopupRecordField); lines past the
// end read as empty.
std::vector<PopupRecord> ReadPopupRecords(const std::vector<std::string>& lines);

// The words whose every record adds statements.
bool IsPerRecordAction(const std::string& action);
// The input actions (Proceed, then OK).
bool IsInputAction(const std::string& action);

struct ActionStatements {
    std::vector<std::string> lines;
    std::optional<bool> useMaster;  // "use master" (true) or "use <database>" (false) in front
    std::string refusal;            // not empty: nothing is prepared, this message is shown
    // "set quoted_identifier on" and "go" where ASE before 15.0 gets a name in double quotes: once
    // in front of the statements of all records.
    std::vector<std::string> preamble;
};

// A record whose names cannot be sent through the client script: the message (CheckClientScriptName),
// else empty. Every action of the window runs through isql, osql or sqlplus.
std::string RecordRefusal(const PopupRecord& record);

// Table A: the statements one record of a per-record action adds.
ActionStatements RecordStatements(const PopupRecord& record);

// The device query of a database drop; a version that is not a whole number is refused.
ActionStatements DropDbDeviceQuery(const PopupRecord& record);
// Table B: "setonline", "map" and "dropdb" (with the devices the query found).
ActionStatements LastRecordStatements(const PopupRecord& record,
                                      const std::vector<std::string>& devices = {});

// What the input panel shows for an input action.
struct InputPanel {
    std::string mainLabel, label1, edit1, label2, edit2, label3;
    bool dropDown = false;
};
std::optional<InputPanel> InputPanelFor(const PopupRecord& record);

struct InputValues {
    std::string edit1, edit2, edit3, dropDown;
};
// The check and the statements of Proceed (without the terminator the window adds); a failed check
// gives its message in `refusal`.
ActionStatements InputStatements(const PopupRecord& record, const InputValues& values);
// Rename on Oracle: a table by ALTER TABLE with its owner; a view, synonym or sequence by RENAME,
// which works in the login's own schema only (refused for another owner); other kinds refused.
ActionStatements OracleRenameStatements(const PopupRecord& record, const std::string& oldName,
                                        const std::string& newName);

// The ASE password change names the explorer's login password; the view shows this in its place and
// the run puts the password in.
inline constexpr const char* kLoginPasswordPlaceholder = "'<login password>'";
std::vector<std::string> FillLoginPassword(const std::vector<std::string>& lines,
                                           const std::string& password);

// Step 6 of the show: "use master" / "use <database>" (UseDatabaseLines of the kind and version) and
// "go" in front for ASE and SQL Server.
std::vector<std::string> StatementView(const std::vector<std::string>& lines, const std::string& typeCode,
                                       bool useMaster, const std::string& database, int version = 0);

// The catalogue queries.
std::vector<std::string> DependsQuery(const PopupRecord& record);
std::string DependsTypeWord(const std::string& type);
std::vector<std::string> ParameterQuery(const PopupRecord& record);
std::vector<std::string> DropDownQuery(const std::string& action);

// The execute statement from the parameter grid's rows (name, datatype, operator, value).
std::vector<std::string> ExecuteText(const PopupRecord& record,
                                     const std::vector<std::vector<std::string>>& rows);
// A parameter's value as the statement writes it: NULL for an empty value or a typed NULL; bare a
// number for a numeric type (or a type left empty) and a 0x literal for a binary one; any other
// value quoted, whatever the type.
std::string ParameterValue(const std::string& type, const std::string& value);

// The table of an "open" request: database, owner and table.
struct OpenTarget {
    std::string database, owner, table;
};
OpenTarget OpenTargetOf(const PopupRecord& record);
// The SELECT of a table load: "select * from db.owner.table" (Oracle "owner.table" and ";").
std::vector<std::string> OpenTableSql(const PopupRecord& record);
