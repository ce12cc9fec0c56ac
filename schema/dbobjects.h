// Database-level objects of ASE and SQL Server that are neither tables, keys nor source objects:
// aliases, groups (roles on SQL Server), user datatypes, defaults and rules with their bindings, and
// segments. Each kind has one reader and one writer for the explorer's one object (a guarded drop,
// then the re-create) and, where the schema window scripts the kind, its modes. Owners and the
// objects of "ALL" come from each generator's own listing, never from a window's list.
// Pure builders; the generators run on the caller's thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "schema/ddlframe.h"

// ---- aliases and groups --------------------------------------------------------------------------

// The aliases of the database ("ALL": every one, else one login): login, the user it is aliased to.
std::vector<std::string> AliasesSql(const DdlServer& server, const std::string& login);
// The groups (ASE) or roles (SQL Server) of the database ("ALL": every one).
std::vector<std::string> GroupsSql(const DdlServer& server, const std::string& group);

// The explorer's alias of a login to a database user, and its group or role.
Status ExtractAlias(DdlHost& host, const std::string& login, const std::string& user);
Status ExtractGroup(DdlHost& host, const std::string& group);
// The schema window's ALIAS (SHOW, CREATE, DROP) and GROUP (also GRANT, REVOKE) kinds.
Status ScriptAlias(DdlHost& host);
Status ScriptGroup(DdlHost& host);

// ---- user datatypes --------------------------------------------------------------------------------

struct UserDatatype {
    std::string name;
    std::string owner;
    std::string baseType;
    long long length = 0, precision = 0, scale = 0;
    bool allowsNulls = false;
    std::string defaultName, defaultOwner;  // the default bound to the type, empty when none
    int ncharSize = 1, unicharSize = 2;
    std::string ruleName, ruleOwner;  // the rule bound to the type, empty when none
};

// The user datatypes ("ALL": every one): name, owner, base type, length, prec, scale, allownulls,
// bound default, @@ncharsize, @@unicharsize (ASE; 1 and 2 on SQL Server), the default's owner, the
// bound rule and its owner.
std::vector<std::string> UserDatatypesSql(const DdlServer& server, const std::string& name);
UserDatatype UserDatatypeOf(const OdbcRow& row);
// "exec sp_addtype name,'type text','NULL'"; `quoted` makes the name a literal whatever it is.
std::string AddTypeLine(const DdlServer& server, const UserDatatype& type, bool quoted);

Status ExtractUserDatatype(DdlHost& host, const std::string& name);
// The schema window's DATATYPE kind: SHOW, CREATE, DROP.
Status ScriptDatatype(DdlHost& host);

// ---- defaults and rules ----------------------------------------------------------------------------

// The stored texts of the defaults ("D") or rules ("R") chosen: name, owner, text piece, colid;
// ordered by owner, name and colid. An empty owner: every owner; "ALL": every name.
std::vector<std::string> TextObjectsSql(const DdlServer& server, const std::string& typeCode,
                                        const std::string& owner, const std::string& name);

struct TextObject {
    std::string owner, name;
    std::vector<std::string> lines;  // the pieces joined in colid order, split at line breaks
};
// The objects of the rows, less the declared defaults of ASE's columns (stored as defaults too, no
// objects of their own), told as IsDeclaredDefaultText tells them; a text opening with a comment or
// in capitals is kept.
std::vector<TextObject> ReadTextObjects(const DdlServer& server, const std::vector<OdbcRow>& rows);

// The user-table columns (owner, table, column) and the user datatypes (name) a default or rule is
// bound to (the table script's ScriptDefaultBindings and ScriptRuleBindings go the other way: what is
// bound to one table).
std::vector<std::string> ColumnBindingsOfSql(const DdlServer& server, bool isDefault, const std::string& owner,
                                             const std::string& name);
std::vector<std::string> TypeBindingsOfSql(const DdlServer& server, bool isDefault, const std::string& owner,
                                           const std::string& name);

// Defaults ("DEFAULT") and rules ("RULE"). Explorer: the objects of that name (of `owner` when
// given): unbinds, a guarded drop, the text, one "go", the bindings to datatypes, then to columns.
// Schema: SHOW, CREATE (the text, then the bindings) and DROP (unbinds first) of the selection.
Status ScriptDefaultsAndRules(DdlHost& host, const std::string& kind, const std::string& owner = "",
                              const std::string& name = "");
Status ExtractRule(DdlHost& host, const std::string& name);

// ---- segments --------------------------------------------------------------------------------------

// The devices of `database` holding the segment numbered `segment`.
std::vector<std::string> SegmentDevicesSql(const DdlServer& server, const std::string& database,
                                           long long segment);
// sp_addsegment on the first device, sp_extendsegment on the others, each with "go"; pairs of
// segment and device in order.
std::vector<std::string> SegmentLines(const std::string& database,
                                      const std::vector<std::pair<std::string, std::string>>& devices);
// The explorer's segment of a Segments row (name, number as listed); nothing on SQL Server.
Status ExtractSegment(DdlHost& host, const std::string& segment, const std::string& number);
// The user segments of the database ("ALL": every one) on their devices: segment, device; a segment
// on several devices gives one row per device, next to each other.
std::vector<std::string> SegmentsSql(const DdlServer& server, const std::string& segment);
// The database's devices and the segments each carries (its sysusages segmap, the device's fragments
// together): device, segmap.
std::vector<std::string> DeviceSegmentMapsSql(const DdlServer& server);
// "exec sp_dropsegment" of 'system' and 'default' from each data device of the rows that no longer
// carries them: a new database has both on every data device, so tables would go back there.
std::vector<std::string> SystemSegmentDropLines(const std::string& database, const std::vector<OdbcRow>& rows);
// The schema window's SEGMENT kind (ASE): SHOW, CREATE (add and extend, then the system and default
// segments taken off a device), DROP (once per segment).
Status ScriptSegment(DdlHost& host);

// ---- user messages ---------------------------------------------------------------------------------

// The user messages of the database ("ALL": every one, else one number): number, text whole.
std::vector<std::string> UserMessagesSql(const DdlServer& server, const std::string& number);
// The schema window's MESSAGE kind: SHOW, CREATE, DROP; texts as literals with quotes doubled.
Status ScriptUserMessage(DdlHost& host);
