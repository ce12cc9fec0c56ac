// ASE server roles as scripts: the explorer's one role (create role, its password settings, its
// members with their default marks, and for a user-defined role what it was granted in each
// database) and the database loop the role's grants need, over a host that reads another database.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

// The host of a generator run in `database` instead of the host's own: every call goes to `inner`.
class DatabaseHost : public DdlHost {
  public:
    DatabaseHost(DdlHost& inner, std::string database) : inner_(inner), database_(std::move(database)) {}
    DdlServer Server() const override {
        DdlServer s = inner_.Server();
        s.database = database_;
        return s;
    }
    const DdlSettings& Settings() const override { return inner_.Settings(); }
    DdlSelection Selection() const override { return inner_.Selection(); }
    DdlResult Run(const std::vector<std::string>& batch, const std::string& database) override {
        return inner_.Run(batch, database);
    }
    void Write(const std::string& line) override { inner_.Write(line); }
    void Note(const std::string& line) override { inner_.Note(line); }
    void WorkFile(const std::string& name, const std::vector<std::string>& lines) override {
        inner_.WorkFile(name, lines);
    }
    bool StopRequested() override { return inner_.StopRequested(); }

  private:
    DdlHost& inner_;
    std::string database_;
};

// The role: name, id, whether it has a password (the password itself is never read).
std::vector<std::string> ServerRoleSql(const std::string& role);
// The role's password settings in the password-security class: value, attribute.
std::vector<std::string> RoleAttributesSql(long long securityClass, const std::string& role);
// The logins granted the role: login, sysloginroles status.
std::vector<std::string> RoleMembersSql(const std::string& role);
// "alter role" of one attribute row (0 expiration, 1 minimum length, 2 failed logins); empty for
// any other attribute.
std::string RoleAttributeLine(const DdlServer& server, const std::string& role, long long attribute,
                              const std::string& value);

// The explorer's script of one ASE server role (nothing on SQL Server, nothing for a role that is
// gone); the role password placeholder comes from settings.
Status ExtractServerRole(DdlHost& host, const std::string& role);

// The roles of the database ("ALL": every one): ASE the database's name of a server role and the
// server role; SQL Server the database roles.
std::vector<std::string> DatabaseRolesSql(const DdlServer& server, const std::string& role);
// The schema window's ROLE kind: SHOW, CREATE, DROP.
Status ScriptRole(DdlHost& host);
