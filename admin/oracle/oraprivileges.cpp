#include "admin/oracle/oraprivileges.h"

#include "admin/common/adminroles.h"
#include "admin/common/adminrun.h"
#include "admin/oracle/oralines.h"
#include "common/session/roles.h"
#include "platform/text/strings.h"

namespace {

bool LikeAt(const std::string& p, size_t i, const std::string& s, size_t j) {
    while (i < p.size()) {
        if (p[i] == '%') {
            for (size_t k = j; k <= s.size(); ++k)
                if (LikeAt(p, i + 1, s, k)) return true;
            return false;
        }
        if (j >= s.size() || (p[i] != '_' && p[i] != s[j])) return false;
        ++i;
        ++j;
    }
    return j == s.size();
}

// The column naming a privilege's object owner: "owner" in the dba views, "table_schema" in the all
// views.
std::string OwnerColumn(const std::string& prefix) { return prefix == "dba" ? "owner" : "table_schema"; }

void ReportFilters(std::vector<std::string>& sql, const std::string& prefix, const std::string& owner,
                   const std::string& grantee, const std::string& type, const std::string& name) {
    // By owner and name: two owners' objects of one name are two objects.
    sql.push_back("where t.table_name = o.object_name and t." + OwnerColumn(prefix) + " = o.owner");
    if (!owner.empty()) sql.push_back("and o.owner = " + QuotedStr(UpperCase(owner)));
    if (!grantee.empty()) sql.push_back("and t.grantee =" + QuotedStr(UpperCase(grantee)));
    if (!type.empty()) sql.push_back("and o.object_type =" + QuotedStr(UpperCase(type)));
    if (!name.empty()) sql.push_back("and o.object_name =" + QuotedStr(UpperCase(name)));
}

}  // namespace

std::string OraCatalogPrefix(const std::string& windowRole) {
    return HasDbaRole(windowRole) ? "dba" : "all";
}

std::vector<std::string> OraOwnersSql() {
    return {"select distinct username from all_users order by username ;"};
}

std::vector<std::string> OraGranteesSql(bool withRoles) {
    if (withRoles)
        return {"select role from dba_roles", "union", "select username from all_users order by role ;"};
    return {"select username from all_users order by username ;"};
}

std::vector<std::string> OraObjectTypes() {
    return {"Table",     "View",  "Sequence",  "Function", "Package",
            "Procedure", "Mview", "Directory", "Synonym",  "Type"};
}

std::vector<std::string> OraObjectPrivileges(const std::string& objectType) {
    const std::string t = UpperCase(objectType);
    if (t == "TABLE") return {"ALTER", "DELETE", "INSERT", "REFERENCES", "SELECT", "UPDATE"};
    if (t == "VIEW") return {"DELETE", "INSERT", "REFERENCES", "SELECT", "UPDATE"};
    if (t == "SEQUENCE") return {"ALTER", "SELECT"};
    if (t == "PROCEDURE" || t == "FUNCTION" || t == "PACKAGE" || t == "LIBRARY" || t == "TYPE")
        return {"EXECUTE"};
    if (t == "MVIEW") return {"DELETE", "INSERT", "SELECT", "UPDATE"};
    if (t == "DIRECTORY") return {"READ", "WRITE"};
    if (t == "SYNONYM") return {"SELECT"};
    return {};
}

std::vector<std::string> OraObjectNamesSql(const std::string& prefix, const std::string& owner,
                                           const std::string& objectType) {
    if (owner.empty() || objectType.empty()) return {};
    return {"Select object_name from " + prefix + "_objects", "where OWNER = " + QuotedStr(owner),
            "and  OBJECT_TYPE = " + QuotedStr(UpperCase(objectType)), "order by 1 ;"};
}

std::vector<std::string> OraHeldObjectPrivilegesSql(const std::string& prefix, const std::string& owner,
                                                    const std::string& grantee, const std::string& name) {
    // The objects by their owner, whoever granted the privilege (the owner, or a grantee holding it
    // with the grant option); "ALL" every object of the owner, a name holding "%" those it matches.
    std::string byName;
    if (name.find('%') != std::string::npos)
        byName = "and table_name like " + QuotedStr(name) + " ";
    else if (name != "ALL")
        byName = "and table_name = " + QuotedStr(name) + " ";
    const auto part = [&](const std::string& select, const std::string& view) {
        std::vector<std::string> lines{select + " from " + prefix + view,
                                       "where grantee = " + QuotedStr(grantee),
                                       "and " + OwnerColumn(prefix) + " = " + QuotedStr(owner) + " "};
        if (!byName.empty()) lines.push_back(byName);
        return lines;
    };
    // A table privilege and a column privilege stay apart: a column's holds that column only.
    std::vector<std::string> sql = part("select table_name,privilege,null,grantable", "_tab_privs");
    sql.push_back("union");
    for (const std::string& line : part("select table_name,privilege,column_name,grantable", "_col_privs"))
        sql.push_back(line);
    sql.push_back("order by 1,2,3 ;");
    return sql;
}

std::vector<HeldGrant> OraHeldObjectPrivileges(const std::vector<OdbcRow>& rows) {
    std::vector<HeldGrant> held;
    for (const OdbcRow& row : rows)
        held.push_back({{Trim(AdminValue(row, 1)), Trim(AdminValue(row, 2)),
                         UpperCase(Trim(AdminValue(row, 3))) == "YES" ? "YES" : "NO"},
                        AdminValue(row, 0)});
    return held;
}

std::vector<std::string> OraPrivilegeObjects(const std::string& name,
                                             const std::vector<std::string>& objects) {
    if (name != "ALL" && name.find('%') == std::string::npos) return {name};
    std::vector<std::string> targets;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (i == 0 && objects[i] == "ALL") continue;
        if (objects[i].empty()) continue;
        if (name == "ALL" || OraLikeMatch(name, objects[i])) targets.push_back(objects[i]);
    }
    return targets;
}

std::vector<std::string> OraObjectReportSql(const std::string& prefix, const std::string& owner,
                                            const std::string& grantee, const std::string& objectType,
                                            const std::string& name) {
    const std::string head =
        "select o.object_type,o.owner,o.object_name,t.grantee,t.grantor,t.privilege,t.grantable from " +
        prefix + "_objects o," + prefix;
    std::vector<std::string> sql{head + "_tab_privs t"};
    ReportFilters(sql, prefix, owner, grantee, objectType, name);
    sql.push_back("union ");
    sql.push_back(head + "_col_privs t");
    ReportFilters(sql, prefix, owner, grantee, objectType, name);
    sql.push_back("order by 1 ;");
    return sql;
}

bool OraLikeMatch(const std::string& pattern, const std::string& name) {
    return LikeAt(pattern, 0, name, 0);
}

GrantChange OraObjectPrivilegeStatements(bool grant, const std::vector<GrantListRow>& rows,
                                         const std::vector<HeldGrant>& held, const std::string& owner,
                                         const std::string& name, const std::vector<std::string>& objects,
                                         const std::string& grantee, const std::string& objectType) {
    return GrantChangeStatements(rows, held, OraPrivilegeObjects(name, objects), owner, grantee,
                                 grant ? GrantMode::Grant : GrantMode::Revoke, "ORA", objectType);
}

std::vector<std::string> OraAllSysPrivilegesSql() {
    return {"select distinct privilege from dba_sys_privs", "union",
            "select distinct granted_role from dba_role_privs", "order by 1; "};
}

std::vector<std::string> OraGranteeSysPrivilegesSql(const std::string& grantee) {
    return {"select distinct privilege from dba_sys_privs ",
            "where GRANTEE = " + QuotedStr(grantee),
            "union",
            "select distinct granted_role from dba_role_privs ",
            "where GRANTEE = " + QuotedStr(grantee),
            "order by 1; "};
}

std::vector<std::string> OraBasicSysPrivileges() {
    return {"CREATE LIBRARY", "CREATE PROCEDURE",    "CREATE SEQUENCE", "CREATE SESSION",
            "CREATE SYNONYM", "CREATE TABLE",        "CREATE TRIGGER",  "CREATE TYPE",
            "CREATE VIEW",    "GLOBAL QUERY REWRITE"};
}

std::vector<std::string> OraWithBasicPrivileges(const std::vector<std::string>& grants) {
    std::vector<std::string> out = grants;
    for (const std::string& b : OraBasicSysPrivileges()) {
        bool held = false;
        for (const std::string& g : out)
            if (UpperCase(g) == b) held = true;
        if (!held) out.push_back(b);
    }
    return out;
}

std::vector<std::string> OraSysPrivilegeStatements(bool grant, const std::vector<std::string>& entries,
                                                   const std::string& grantee) {
    std::vector<std::string> out;
    for (const std::string& e : entries) {
        if (Trim(e).empty()) continue;
        out.push_back(grant ? OraGrantLine(OraPrivilegeName(e), OraPickedRoleName(grantee))
                            : OraRevokeLine(OraPrivilegeName(e), OraPickedRoleName(grantee)));
    }
    return out;
}
