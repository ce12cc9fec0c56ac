// Logins as scripts: the explorer's one login of a grid row (guarded drop, add, its server roles)
// and the schema window's logins in its modes; the placeholder passwords come from settings.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

// The passwords written where a script needs one, for the user to replace before running it:
// values LoginPlaceholder, RolePlaceholder and LinkPlaceholder of
// HKEY_LOCAL_MACHINE\SOFTWARE\Velmora2.0, by default "MARBLEOX" (explorer logins), "quintfen" (roles,
// schema logins) and the login's (Oracle database links, roles and users without a stored password).
struct Placeholders {
    std::string login = "MARBLEOX";
    std::string role = "quintfen";
    std::string link = "MARBLEOX";
};
Placeholders ReadPlaceholders();

// A login as the explorer's grid row gives it.
struct LoginRow {
    std::string name;
    std::string defaultDatabase;
    std::string fullName;  // ASE
    bool windows = false;  // SQL Server: a Windows login (also when the name holds "\")
};

// A server role granted to a login; `isDefault` from sysloginroles' status.
struct LoginRole {
    std::string role;
    bool isDefault = false;
};

// What a login's row says of its state beyond its password: locked or with its password expired
// (ASE), denied its connection or disabled (SQL Server; disabled from 2005).
struct LoginState {
    bool locked = false;
    bool expired = false;
    bool denied = false;
    bool disabled = false;
};
// The state of a LoginsSql row.
LoginState LoginStateOf(const DdlServer& server, const OdbcRow& row);
// The statements that give a login just added its state, each followed by "go"; `refusal` says why
// a state cannot be written (an expired ASE password, a SQL Server login denied before 2005), and
// the login is then left out with that note rather than created open.
struct LoginStateScript {
    std::vector<std::string> lines;
    std::string refusal;
};
LoginStateScript LoginStateLines(const DdlServer& server, const std::string& login, bool windows,
                                 const LoginState& state);

// The explorer's lines of one login; `state` follows its add.
std::vector<std::string> ExplorerLoginLines(const DdlServer& server, const LoginRow& login,
                                            const std::vector<LoginRole>& roles,
                                            const std::string& password, const LoginState& state = {});
// The server roles of a login: role name, status.
std::vector<std::string> LoginRolesSql(const std::string& login);
Status ExtractLogin(DdlHost& host, const LoginRow& login);

// The schema window's logins ("ALL": every one): name, default database, language, full name (ASE)
// or Windows mark (SQL Server), then the state: ASE's status; SQL Server's denylogin, hasaccess and
// (from 2005) is_disabled.
std::vector<std::string> LoginsSql(const DdlServer& server, const std::string& name);
// sp_addlogin (or sp_grantlogin) of one schema row; an empty language or full name is null.
std::string SchemaLoginLine(const DdlServer& server, const OdbcRow& row, const std::string& password);
// SHOW, CREATE and DROP of the selection's logins.
Status ScriptLogin(DdlHost& host);
