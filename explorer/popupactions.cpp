#include "explorer/popupactions.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

// The kind and version a record's names are quoted for: ASE before 15.0 takes no brackets.
struct Kind {
    std::string type;
    int version = 0;
};

Kind KindOf(const PopupRecord& r) {
    int version = 0;
    TryStrToInt(Trim(r.ServerVersion), version);
    return {r.ServerTypeCode, version};
}

std::string Q(const Kind& k, const std::string& name) {
    if (name.empty()) return name;
    return QuoteIdentifier(k.type == "ORA" ? "ORA" : k.type == "SQL" ? "SQL" : "SYB", name, k.version);
}

std::string Qualified(const Kind& k, const std::string& owner, const std::string& name) {
    return owner.empty() ? Q(k, name) : Q(k, owner) + "." + Q(k, name);
}

std::string Use(const Kind& k, const std::string& database) {
    return UseDatabaseSql(k.type == "SQL" ? "SQL" : "SYB", database, k.version);
}

// "set quoted_identifier on" and "go" where ASE before 15.0 gets one of `names` in double quotes.
std::vector<std::string> Preamble(const Kind& k, const std::vector<std::string>& names) {
    return k.type == "SYB" ? QuotedIdentifierPreamble("SYB", k.version, names) : std::vector<std::string>{};
}

// An ASE object sp_rename finds by its bare name: no owner given, the Database Owner's, or the login's
// own (as the login's user of that name).
bool AseOwnName(const PopupRecord& r) {
    return r.ObjectOwner.empty() || r.ObjectOwner == "dbo" || r.ObjectOwner == r.LoginName;
}

std::string Terminator(const std::string& type) { return type == "ORA" ? "/" : "go"; }

// The words of Oracle's DROP for an object kind of the folders, which name some kinds in one word.
std::string OracleKindWords(const std::string& kind) {
    if (kind == "mview") return "materialized view";
    if (kind == "javasource") return "java source";
    if (kind == "typebody") return "type body";
    return kind;
}

// A database link's name as DROP takes it: a name with its domain ("sales.example.com") bare.
std::string LinkName(const Kind& k, const std::string& name) {
    const bool bare =
        !name.empty() && UpperCase(name) == name && std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
                   c == '.' || c == '@';
        });
    return bare ? name : Q(k, name);
}

std::string Field(const std::vector<std::string>& lines, size_t i) {
    return i < lines.size() ? lines[i] : "";
}

// PopupRecordField read back; a backslash before any other character stands for itself.
std::string RecordField(const std::vector<std::string>& lines, size_t i) {
    const std::string line = Field(lines, i);
    std::string value;
    for (size_t k = 0; k < line.size(); ++k) {
        if (line[k] != '\\' || k + 1 == line.size()) {
            value += line[k];
            continue;
        }
        const char next = line[++k];
        value += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return value;
}

// A number as SQL writes one: sign, digits, a fraction, an exponent.
bool IsNumberLiteral(const std::string& v) {
    size_t i = 0, digits = 0;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
    for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i) ++digits;
    if (i < v.size() && v[i] == '.')
        for (++i; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i) ++digits;
    if (digits == 0) return false;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
        const size_t start = i;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i;
        if (i == start) return false;
    }
    return i == v.size();
}

bool IsHexLiteral(const std::string& v) {
    if (v.size() < 2 || v[0] != '0' || (v[1] != 'x' && v[1] != 'X')) return false;
    return std::all_of(v.begin() + 2, v.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string PopupRecordField(const std::string& value) {
    std::string line;
    for (char c : value) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    return line;
}

std::vector<PopupRecord> ReadPopupRecords(const std::vector<std::string>& lines) {
    std::vector<PopupRecord> records;
    for (size_t i = 0; i < lines.size(); i += kPopupRecordLines) {
        PopupRecord r;
        r.ActionWord = RecordField(lines, i);
        r.ObjectName = RecordField(lines, i + 1);
        r.ObjectOwner = RecordField(lines, i + 2);
        r.ParentName = RecordField(lines, i + 3);
        r.ServerTypeCode = RecordField(lines, i + 4);
        r.ServerName = RecordField(lines, i + 5);
        r.DatabaseName = RecordField(lines, i + 6);
        r.SessionPassword = RecordField(lines, i + 7);
        r.ObjectKind = RecordField(lines, i + 8);
        r.LoginName = RecordField(lines, i + 9);
        r.ServerVersion = RecordField(lines, i + 10);
        records.push_back(r);
    }
    return records;
}

bool IsPerRecordAction(const std::string& a) {
    return IsOneOf(a, {"enabletrigger", "disabletrigger", "dropdev", "droplogin", "dropobj", "lockunlock",
                     "truncate"});
}

bool IsInputAction(const std::string& a) {
    return IsOneOf(a, {"renamedb", "changepassword", "renameobj", "changedbowner", "changedefaulttablespace",
                     "changetemptablespace"});
}


std::string RecordRefusal(const PopupRecord& r) {
    for (const std::string* name : {&r.ObjectName, &r.ObjectOwner, &r.ParentName, &r.DatabaseName})
        if (Status st = CheckClientScriptName(r.ServerTypeCode, *name); !st) return st.message();
    return {};
}

ActionStatements RecordStatements(const PopupRecord& r) {
    ActionStatements s;
    const std::string& t = r.ServerTypeCode;
    const Kind k = KindOf(r);
    const std::string& kind = r.ObjectKind;
    const bool ora = t == "ORA";
    const std::string& a = r.ActionWord;
    if (a == "enabletrigger" || a == "disabletrigger") {
        const std::string word = a == "enabletrigger" ? "enable" : "disable";
        s.useMaster = false;
        if (ora) {
            s.lines = {"alter trigger " + Qualified(k, r.ObjectOwner, r.ObjectName) + " " + word, "/"};
        } else {
            // The trigger is named: without it ASE switches every trigger of the table and SQL Server
            // refuses the statement.
            s.lines = {TriggerSwitchSql(k.type == "SQL" ? "SQL" : "SYB", k.version, r.ObjectOwner, r.ParentName,
                                        r.ObjectOwner, r.ObjectName, word == "enable"),
                       "go"};
        }
    } else if (a == "dropdev") {
        s.useMaster = true;
        s.lines = {"exec sp_dropdevice " + ProcArg(t, r.ObjectName), "go"};
    } else if (a == "droplogin") {
        s.useMaster = true;
        if (ora) {
            s.lines = {"drop user " + Q(k, r.ObjectName) + " cascade", "/"};
        } else {
            s.lines = {"exec sp_droplogin " + ProcArg(t, r.ObjectName), "go"};
        }
    } else if (a == "lockunlock") {
        s.useMaster = true;
        const std::string word = UpperCase(r.ObjectOwner) == "LOCKED" ? "unlock" : "lock";
        if (ora) {
            s.lines = {"alter user " + Q(k, r.ObjectName) + " account " + word, "/"};
        } else if (t == "SYB") {
            s.lines = {"exec sp_locklogin " + ProcArg(t, r.ObjectName) + ",'" + word + "'", "go"};
        } else if (t == "SQL") {
            int version = 0;
            TryStrToInt(Trim(r.ServerVersion), version);
            if (version >= 20050) {
                s.lines = {"ALTER LOGIN " + QuoteIdentifier("SQL", r.ObjectName) +
                               (word == "lock" ? " DISABLE" : " ENABLE"),
                           "go"};
            } else {
                s.lines = {(word == "lock" ? "exec sp_denylogin " : "exec sp_grantlogin ") +
                               SqlLiteral(r.ServerTypeCode, r.ObjectName),
                           "go"};
            }
        }
    } else if (a == "truncate") {
        s.useMaster = false;
        s.lines = {"truncate " + kind + " " + Qualified(k, r.ObjectOwner, r.ObjectName), Terminator(t)};
    } else if (a == "dropobj") {
        s.useMaster = false;
        const bool cons = kind.find("cons") != std::string::npos;
        std::string line;
        if (!ora) {
            if (kind == "alias") {
                line = "exec sp_dropalias " + ProcArg(t, r.ObjectName);
            } else if (kind == "datatype") {
                line = "exec sp_droptype " + ProcArg(t, r.ObjectName);
            } else if (kind == "index") {
                // With its owner: without it both servers take the login's own table (SQL Server 2005
                // on: its default schema's).
                line = "drop index " + DropIndexTarget(k.type == "SQL" ? "SQL" : "SYB", k.version,
                                                       r.ObjectOwner, r.ParentName, r.ObjectName);
            } else if (kind == "user") {
                line = "exec sp_dropuser " + ProcArg(t, r.ObjectName);
            } else if (kind == "group") {
                line = "exec sp_dropgroup " + ProcArg(t, r.ObjectName);
            } else if (kind == "segment") {
                line = "exec sp_dropsegment " + ProcArg(t, r.ObjectName);
            } else if (!cons) {
                line = "drop " + kind + " " + Qualified(k, r.ObjectOwner, r.ObjectName);
            } else {
                line = "alter table " + Qualified(k, r.ObjectOwner, r.ParentName) + " drop constraint " +
                       Q(k, r.ObjectName);
            }
        } else {
            if (kind == "table" || kind == "view") {
                line = "drop " + kind + " " + Qualified(k, r.ObjectOwner, r.ObjectName) +
                       " cascade constraints ";
            } else if (kind == "user") {
                line = "drop " + kind + " " + Q(k, r.ObjectOwner) + " cascade ";
            } else if ((kind == "synonym" || kind == "database link") &&
                       UpperCase(r.ObjectOwner) == "PUBLIC") {
                line = "drop public " + kind + " " +
                       (kind == "synonym" ? Q(k, r.ObjectName) : LinkName(k, r.ObjectName));
            } else if (kind == "database link") {
                // A private link takes no owner: only its owner can drop it, by its bare name.
                if (UpperCase(Trim(r.LoginName)) != UpperCase(Trim(r.ObjectOwner))) {
                    s.refusal =
                        "A database link can be dropped only by its owner: connect as " + r.ObjectOwner;
                    return s;
                }
                line = "drop database link " + LinkName(k, r.ObjectName);
            } else if (!cons) {
                line = "drop " + OracleKindWords(kind) + " " + Qualified(k, r.ObjectOwner, r.ObjectName);
            } else if (kind == "pkcons") {
                line = "alter table " + Qualified(k, r.ObjectOwner, r.ParentName) + " drop constraint " +
                       Q(k, r.ObjectName) + " cascade ";
            } else {
                line = "alter table " + Qualified(k, r.ObjectOwner, r.ParentName) + " drop constraint " +
                       Q(k, r.ObjectName);
            }
        }
        s.lines = {line, Terminator(t)};
    }
    s.preamble = Preamble(k, {r.ObjectName, r.ObjectOwner, r.ParentName});
    return s;
}

ActionStatements DropDbDeviceQuery(const PopupRecord& r) {
    ActionStatements s;
    int version = 0;
    if (!TryStrToInt(Trim(r.ServerVersion), version)) {
        s.refusal = "The server version \"" + r.ServerVersion + "\" is not a whole number; database " +
                    r.ObjectName + " is not dropped";
        return s;
    }
    s.lines = {"select distinct d.name from master..sysdevices d, master..sysusages u",
               "where db_name(u.dbid)=" + SqlLiteral(r.ServerTypeCode, r.ObjectName),
               version > 125 ? "and u.vdevno = d.vdevno " : "and u.vstart between d.low and d.high",
               "and d.cntrltype = 0"};
    return s;
}

ActionStatements LastRecordStatements(const PopupRecord& r, const std::vector<std::string>& devices) {
    ActionStatements s;
    const std::string& t = r.ServerTypeCode;
    const Kind k = KindOf(r);
    if (r.ActionWord == "setonline") {
        s.useMaster = true;
        s.lines = {(UpperCase(r.ObjectOwner) == "ONLINE" ? "OFFLINE database " : "ONLINE database ") +
                   Q(k, r.ObjectName)};
    } else if (r.ActionWord == "map") {
        s.useMaster = false;
        const bool ase = t == "SYB";
        if (!ase && k.version <= 0) {
            s.refusal = "The server version \"" + r.ServerVersion + "\" is not a whole number; user " +
                        r.ObjectName + " is not mapped";
        } else if (!ase && k.version >= 20080) {
            // No ad hoc catalogue update from 2005 on (Msg 259), nor sysxlogins (Msg 208).
            s.lines = {"alter user " + Q(k, r.ObjectName) + " with login = " + Q(k, r.ObjectName), "go"};
        } else if (!ase && k.version >= 20050) {
            // 2005 before its second service pack has no ALTER USER ... WITH LOGIN.
            s.lines = {"exec sp_change_users_login 'Update_One'," + SqlLiteral(t, r.ObjectName) + "," +
                           SqlLiteral(t, r.ObjectName),
                       "go"};
        } else {
            s.lines = {
                "update sysusers",
                ase ? "set suid = l.suid " : "set sid = l.sid ",
                ase ? "from sysusers u, master..syslogins l" : "from sysusers u, master..sysxlogins l",
                "where u.name = l.name ",
                "and u.name =" + SqlLiteral(r.ServerTypeCode, r.ObjectName),
                "go"};
        }
    } else if (r.ActionWord == "dropdb") {
        s.useMaster = true;
        s.lines = {"drop database " + Q(k, r.ObjectName), "go"};
        for (const std::string& d : devices) {
            s.lines.push_back("exec sp_dropdevice " + ProcArg(t, d));
            s.lines.push_back("go");
        }
    }
    s.preamble = Preamble(KindOf(r), {r.ObjectName});
    return s;
}

std::optional<InputPanel> InputPanelFor(const PopupRecord& r) {
    const std::string& a = r.ActionWord;
    if (a == "renamedb") return InputPanel{a, "Database", r.ObjectName, "New Name", "", "", false};
    if (a == "changepassword") return InputPanel{a, "User", r.ObjectName, "New Password", "", "", false};
    if (a == "renameobj") return InputPanel{a, "Object", r.ObjectName, "New Name", "", "", false};
    if (a == "changedbowner")
        return InputPanel{a, "Database", r.ObjectName, "From", r.ObjectOwner, "To", true};
    if (a == "changedefaulttablespace")
        return InputPanel{
            "Change Default Tablespace", "Schema ", r.ObjectName, "From", r.ObjectOwner, "To", true};
    if (a == "changetemptablespace")
        return InputPanel{
            "Change Temporary Tablespace", "Schema ", r.ObjectName, "From", r.ObjectOwner, "To", true};
    return std::nullopt;
}

ActionStatements InputStatements(const PopupRecord& r, const InputValues& v) {
    ActionStatements s;
    for (const std::string* value : {&v.edit1, &v.edit2, &v.edit3, &v.dropDown})
        if (Status st = CheckClientScriptName(r.ServerTypeCode, *value); !st)
            return {{}, {}, st.message(), {}};
    const std::string& t = r.ServerTypeCode;
    const Kind k = KindOf(r);
    const std::string& a = r.ActionWord;
    if (a == "renamedb") {
        if (v.edit2.empty()) return {{}, {}, "Enter new database name", {}};
        if (t == "SQL" && k.version <= 0)
            return {{},
                    {},
                    "The server version \"" + r.ServerVersion + "\" is not a whole number; database " +
                        v.edit1 + " is not renamed",
                    {}};
        if (t == "SQL" && k.version >= 20050) {
            // sp_dboption is gone from 2012: the database's own settings, from 2005 on. Whether the
            // rename took or not, the database under its name then is open to all again.
            s.lines = {"use master",
                       "go",
                       "alter database " + Q(k, v.edit1) + " set single_user with rollback immediate",
                       "go",
                       "alter database " + Q(k, v.edit1) + " modify name = " + Q(k, v.edit2),
                       "go",
                       "if db_id(" + SqlLiteral(t, v.edit1) + ") is not null",
                       "  alter database " + Q(k, v.edit1) + " set multi_user",
                       "else",
                       "  alter database " + Q(k, v.edit2) + " set multi_user",
                       "go",
                       "use master"};
        } else {
            const std::string oldName = ProcArg(t, v.edit1), newName = ProcArg(t, v.edit2);
            s.lines = {"use master",
                       "go",
                       "exec sp_dboption " + oldName + ",'single user',true",
                       "go",
                       Use(k, v.edit1),
                       "go",
                       "checkpoint",
                       "go",
                       "use master",
                       "go",
                       "exec sp_renamedb " + oldName + "," + newName,
                       "go",
                       "use master",
                       "go",
                       "exec sp_dboption " + newName + ",'single user',false",
                       "go",
                       Use(k, v.edit2),
                       "go",
                       "checkpoint",
                       "go",
                       "use master"};
        }
    } else if (a == "changepassword") {
        if (v.edit2.empty()) return {{}, {}, "Enter new password", {}};
        if (t == "ORA") {
            if (v.edit2.find('"') != std::string::npos)
                return {{}, {}, "A password cannot hold a double quote", {}};
            s.lines = {"alter user " + Q(k, r.ObjectName) + " IDENTIFIED BY \"" + v.edit2 + "\""};
        } else if (t == "SYB") {
            s.lines = {"use master", "go",
                       std::string("exec sp_password ") + kLoginPasswordPlaceholder + "," +
                           SqlLiteral(r.ServerTypeCode, v.edit2) + "," +
                           SqlLiteral(r.ServerTypeCode, r.ObjectName)};
        } else {
            s.lines = {"use master", "go",
                       "exec sp_password null," + SqlLiteral(r.ServerTypeCode, v.edit2) + "," +
                           SqlLiteral(r.ServerTypeCode, r.ObjectName)};
        }
    } else if (a == "renameobj") {
        if (v.edit2.empty()) return {{}, {}, "Incomplete info", {}};
        if (t == "ORA") return OracleRenameStatements(r, v.edit1, v.edit2);
        s.lines = {Use(k, r.DatabaseName), "go"};
        // An index is named through its table, with its kind: as owner.object both servers refuse it.
        const bool index = r.ObjectKind == "index";
        if (index && r.ParentName.empty()) return {{}, {}, "The index's table is not known", {}};
        if (t == "SQL") {
            // sp_rename takes schema.object (schema.table.index); the new name stays one part.
            const std::string object = index
                                           ? Qualified(k, r.ObjectOwner, r.ParentName) + "." + Q(k, v.edit1)
                                           : Qualified(k, r.ObjectOwner, v.edit1);
            s.lines.push_back("exec sp_rename " + SqlLiteral(r.ServerTypeCode, object) + "," +
                              SqlLiteral(r.ServerTypeCode, v.edit2) + (index ? ",'INDEX'" : ""));
        } else if (index) {
            // ASE finds table.index in the renaming user's objects: another owner's as that user.
            const std::vector<std::string> rename = {
                "exec sp_rename " + SqlLiteral(r.ServerTypeCode, r.ParentName + "." + v.edit1) + "," +
                SqlLiteral(r.ServerTypeCode, v.edit2) + ",'index'"};
            if (AseOwnName(r)) {
                s.lines.insert(s.lines.end(), rename.begin(), rename.end());
            } else {
                s.lines.insert(s.lines.end(), {"setuser " + SqlLiteral(t, r.ObjectOwner), "go"});
                s.lines.insert(s.lines.end(), rename.begin(), rename.end());
                s.lines.insert(s.lines.end(), {"go", "setuser"});
            }
        } else if (!AseOwnName(r)) {
            // ASE's sp_rename reads "a.b" as table.column: another user's object is renamed as that
            // user (setuser, which the Database Owner may do).
            s.lines.insert(s.lines.end(), {"setuser " + SqlLiteral(r.ServerTypeCode, r.ObjectOwner), "go",
                                           "exec sp_rename " + SqlLiteral(r.ServerTypeCode, v.edit1) + "," +
                                               SqlLiteral(r.ServerTypeCode, v.edit2),
                                           "go", "setuser"});
        } else {
            s.lines.push_back("exec sp_rename " + SqlLiteral(r.ServerTypeCode, v.edit1) + "," +
                              SqlLiteral(r.ServerTypeCode, v.edit2));
        }
    } else if (a == "changedbowner") {
        if (v.edit3.empty()) return {{}, {}, "Enter new Owner", {}};
        s.lines = {Use(k, v.edit1), "go", "exec sp_changedbowner " + ProcArg(t, v.edit3)};
    } else if (a == "changedefaulttablespace" || a == "changetemptablespace") {
        const char* which =
            a == "changedefaulttablespace" ? " Default Tablespace " : " temporary Tablespace ";
        s.lines = {"alter user " + Q(Kind{"ORA"}, v.edit1) + which + Q(Kind{"ORA"}, v.dropDown)};
    }
    if (a == "renamedb" || a == "renameobj" || a == "changedbowner") {
        const std::vector<std::string> pre = Preamble(k, {v.edit1, v.edit2, r.DatabaseName});
        s.lines.insert(s.lines.begin(), pre.begin(), pre.end());
    }
    return s;
}

ActionStatements OracleRenameStatements(const PopupRecord& r, const std::string& oldName,
                                        const std::string& newName) {
    // RENAME takes no owner (ORA-01765) and acts in the login's own schema only.
    const std::string& kind = r.ObjectKind;
    if (kind == "table")
        return {{"alter table " + Qualified(Kind{"ORA"}, r.ObjectOwner, oldName) + " rename to " + Q(Kind{"ORA"}, newName)},
                {},
                {},
                {}};
    if (kind == "view" || kind == "synonym" || kind == "sequence") {
        if (UpperCase(Trim(r.LoginName)) != UpperCase(Trim(r.ObjectOwner)))
            return {{}, {}, "A " + kind + " can be renamed only by its owner: connect as " + r.ObjectOwner, {}};
        return {{"rename " + Q(Kind{"ORA"}, oldName) + " to " + Q(Kind{"ORA"}, newName)}, {}, {}, {}};
    }
    return {{}, {}, "A " + (kind.empty() ? std::string("object of this kind") : kind) + " cannot be renamed", {}};
}

std::vector<std::string> FillLoginPassword(const std::vector<std::string>& lines,
                                           const std::string& password) {
    std::vector<std::string> out = lines;
    for (std::string& l : out)
        l = StringReplace(l, kLoginPasswordPlaceholder, QuotedStr(password), ReplaceAll);
    return out;
}

std::vector<std::string> StatementView(const std::vector<std::string>& lines, const std::string& typeCode,
                                       bool useMaster, const std::string& database, int version) {
    std::vector<std::string> view = lines;
    if (typeCode == "ORA") return view;
    const std::vector<std::string> use =
        useMaster ? std::vector<std::string>{"use master", "go"}
                  : UseDatabaseLines(typeCode == "SQL" ? "SQL" : "SYB", database, version);
    // Without a database the view keeps its empty first line.
    if (use.empty()) view.insert(view.begin(), {"", "go"});
    view.insert(view.begin(), use.begin(), use.end());
    return view;
}

std::vector<std::string> DependsQuery(const PopupRecord& r) {
    const std::string& t = r.ServerTypeCode;
    const Kind k = KindOf(r);
    const std::string name = SqlLiteral(r.ServerTypeCode, r.ObjectName),
                      owner = SqlLiteral(r.ServerTypeCode, r.ObjectOwner);
    // Names whole (a convert to char(30) cuts longer ones); the owner filter is the one of the object
    // named: the referenced table's for a table, the object's own otherwise.
    if (t != "ORA") {
        if (r.ObjectKind == "table")
            return {Use(k, r.DatabaseName),
                    "go",
                    "select distinct o.name,o.type,o1.name",
                    "from sysdepends s,sysobjects o, sysobjects o1 where s.id = o.id ",
                    "and o1.id = s.depid",
                    "and o1.name =" + name,
                    "and " + ObjectOwnerIsSql(k.type, k.version, "o1.uid", r.ObjectOwner) + " ",
                    "order by 2"};
        return {Use(k, r.DatabaseName),
                "go",
                "select distinct o.name,o.type,o1.name",
                "from sysdepends s,sysobjects o, sysobjects o1 where s.id = o.id ",
                "and o.name =" + name,
                "and " + ObjectOwnerIsSql(k.type, k.version, "o.uid", r.ObjectOwner) + " ",
                "and o1.id = s.depid",
                "order by 2"};
    }
    if (r.ObjectKind == "table" || r.ObjectKind == "type")
        return {"select distinct name,type,referenced_name",
                "from dba_dependencies",
                "where referenced_name =" + name,
                "and referenced_owner = " + owner + " ",
                "order by 2",
                ";"};
    return {"select distinct name,type,referenced_name",
            "from dba_dependencies",
            "where name =" + name,
            "and owner = " + owner + " ",
            "order by 2",
            ";"};
}

std::string DependsTypeWord(const std::string& type) {
    const std::string t = Trim(type);
    if (t == "P") return "Procedure";
    if (t == "V") return "View";
    if (t == "TR") return "Trigger";
    if (t == "U") return "Table";
    return type;
}

std::vector<std::string> ParameterQuery(const PopupRecord& r) {
    std::vector<std::string> q = {
        Use(KindOf(r), r.DatabaseName),
        "go",
        "select a.name,b.name,a.length,a.prec,a.scale",
        "from syscolumns a,systypes b,sysobjects c",
        "where 1=1",
        "and   c.type in ( 'P') ",
        "and   a.id   = c.id ",
        "and   a.usertype = b.usertype",
        "and c.name =" + SqlLiteral(r.ServerTypeCode, r.ObjectName),
        "and " + ObjectOwnerIsSql(KindOf(r).type, KindOf(r).version, "c.uid", r.ObjectOwner)};
    if (r.ServerTypeCode == "SQL") q.push_back("and   a.xtype = b.xtype ");
    q.push_back("order by a.colid ");
    return q;
}

std::vector<std::string> DropDownQuery(const std::string& action) {
    if (action == "changedbowner") return {"select name from master..syslogins order by name"};
    if (action == "changedefaulttablespace" || action == "changetemptablespace")
        return {"select tablespace_name from dba_tablespaces order by 1;"};
    return {};
}

std::vector<std::string> ExecuteText(const PopupRecord& r,
                                     const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> out = {r.ActionWord + " " +
                                    Qualified(KindOf(r), r.ObjectOwner, r.ObjectName)};
    bool first = true;
    for (const std::vector<std::string>& row : rows) {
        const std::string name = Trim(Field(row, 0));
        if (name.empty()) continue;
        const std::string line = name + " = " + ParameterValue(Field(row, 1), Field(row, 3));
        out.push_back(first ? line : "," + line);
        first = false;
    }
    return out;
}

std::string ParameterValue(const std::string& type, const std::string& value) {
    const std::string v = Trim(value);
    // Left empty, or NULL chosen: a character parameter would get the text 'NULL' quoted.
    if (v.empty() || UpperCase(v) == "NULL") return "NULL";
    const std::string t = LowerCase(Trim(type.substr(0, type.find('('))));
    static const std::set<std::string> numbers = {"int",
                                                  "integer",
                                                  "smallint",
                                                  "tinyint",
                                                  "bigint",
                                                  "unsigned int",
                                                  "numeric",
                                                  "decimal",
                                                  "dec",
                                                  "float",
                                                  "real",
                                                  "double precision",
                                                  "money",
                                                  "bit",
                                                  "smallmoney",
                                                  "unsigned smallint",
                                                  "unsigned bigint"};
    static const std::set<std::string> binaries = {"binary", "varbinary", "image", "timestamp"};
    // Only a literal of the parameter's kind goes bare: anything else is a quoted string the server
    // converts or refuses, never text that changes the statement.
    if ((t.empty() || numbers.count(t)) && IsNumberLiteral(v)) return v;
    if (binaries.count(t) && IsHexLiteral(v)) return v;
    return QuotedStr(value);
}

OpenTarget OpenTargetOf(const PopupRecord& r) {
    OpenTarget t;
    t.database = r.ObjectOwner;
    const std::string::size_type dot = r.ObjectName.find('.');
    t.owner = dot == std::string::npos ? "" : r.ObjectName.substr(0, dot);
    t.table = dot == std::string::npos ? r.ObjectName : r.ObjectName.substr(dot + 1);
    if (r.ServerTypeCode == "SQL" && t.table.size() >= 2 && t.table.front() == '[' && t.table.back() == ']')
        t.table = t.table.substr(1, t.table.size() - 2);
    return t;
}

std::vector<std::string> OpenTableSql(const PopupRecord& r) {
    const OpenTarget t = OpenTargetOf(r);
    const std::string& type = r.ServerTypeCode;
    const Kind k = KindOf(r);
    if (type == "ORA") return {"select * from " + Qualified(k, t.owner, t.table), ";"};
    std::string table =
        type == "SQL" ? "[" + StringReplace(t.table, "]", "]]", ReplaceAll) + "]" : Q(k, t.table);
    std::string from = Q(k, t.database) + "." + (t.owner.empty() ? "" : Q(k, t.owner)) + "." + table;
    std::vector<std::string> sql = Preamble(k, {t.database, t.owner, t.table});
    // The open runs as one ODBC batch: no "go" inside it.
    std::erase(sql, std::string("go"));
    sql.push_back("select * from " + from);
    return sql;
}
