#include "common/sqltext/oracleuser.h"

#include <cctype>

#include "common/sqltext/dumploadplan.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

const long long kMegabyte = 1024LL * 1024LL;

std::string Field(const std::vector<std::string>& row, size_t i) { return i < row.size() ? Trim(row[i]) : ""; }

// A control character would end the statement's line; a double quote the quoted name.
bool Unwritable(const std::string& name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) < ' ' || c == '"') return true;
    return false;
}

// Words of the dictionary: capitals, digits, "_" and single blanks ("CREATE ANY TABLE", "YES").
bool DictionaryWords(const std::string& text) {
    if (text.empty() || text.front() == ' ' || text.back() == ' ' || text.find("  ") != std::string::npos)
        return false;
    return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ ") == std::string::npos;
}

// A role or profile: the predefined ones are keywords Oracle takes bare (CONNECT, RESOURCE, DEFAULT),
// so one word of capitals, digits, "_", "$" and "#" stays as it is; any other name is quoted.
std::string RoleName(const std::string& name) {
    bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (const char c : name)
        plain = plain && (std::isupper(static_cast<unsigned char>(c)) ||
                          std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#');
    return plain ? name : QuoteIdentifier("ORA", name);
}

std::string Name(const std::string& name) { return QuoteIdentifier("ORA", name); }

// A password verifier as the server's DDL writes it, quotes and all: one unbroken string of parts
// between ";", each the 10g hash (16 hex digits) or a letter, ":" and hex digits, S (60), H (32) and
// T (160) at their lengths. A value read in pieces has a blank where they were joined, or a part cut
// short: Oracle would refuse it (ORA-02153) after the drop, or take a password no one has.
bool WholeVerifier(const std::string& quoted) {
    if (quoted.size() < 3) return false;
    const std::string value = quoted.substr(1, quoted.size() - 2);
    const auto hex = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
    };
    size_t start = 0;
    while (true) {
        const size_t end = value.find(';', start);
        const std::string part = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.size() > 2 && std::isupper(static_cast<unsigned char>(part[0])) && part[1] == ':') {
            const std::string digits = part.substr(2);
            const size_t want = part[0] == 'S' ? 60 : part[0] == 'H' ? 32 : part[0] == 'T' ? 160 : digits.size();
            if (!hex(digits) || digits.size() != want) return false;
        } else if (part.size() != 16 || !hex(part)) {
            return false;
        }
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// A literal's text: its quotes taken off, doubled ones made single again.
std::string Unquoted(const std::string& literal) {
    std::string text;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        text += literal[i];
        if (literal[i] == '\'' && literal[i + 1] == '\'') ++i;
    }
    return text;
}

// How the user is identified, from the hash and external name columns (up to 10g) or the server's own
// DDL (11g on, where the hash column is empty): "BY VALUES '...'", "EXTERNALLY" with the name it logs
// in as where it has one, "GLOBALLY AS '...'"; empty: unknown.
std::string Identification(int version, const OracleUserRows& rows, bool& brokenVerifier) {
    brokenVerifier = false;
    if (version < 110) {
        const std::vector<std::string>& first = rows.user[0];
        const std::string hash = Field(first, 7);
        // The name is the last column: a "~" in it split it into the fields after the hash.
        std::string name;
        for (size_t i = 8; i < first.size(); ++i) name += (i > 8 ? "~" : "") + first[i];
        // A global user without its distinguished name (before 8i none is read) cannot be made again.
        if (hash.empty() || (hash == "GLOBAL" && name.empty())) return "";
        return OraIdentifiedClause(hash, name, "");
    }
    std::string ddl;
    for (const std::string& line : rows.serverDdl) ddl += " " + Trim(line);
    const std::string upper = UpperCase(ddl);
    // The quoted value after `clause`, its doubled quotes kept as the server wrote them.
    const auto quoted = [&](const std::string& clause) -> std::string {
        const size_t at = upper.find(clause);
        if (at == std::string::npos) return "";
        size_t k = at + clause.size();
        while (k < ddl.size() && ddl[k] == ' ') ++k;
        if (k >= ddl.size() || ddl[k] != '\'') return "";
        size_t end = k + 1;
        while (end < ddl.size()) {
            if (ddl[end] == '\'' && end + 1 < ddl.size() && ddl[end + 1] == '\'') {
                end += 2;
                continue;
            }
            if (ddl[end] == '\'') break;
            ++end;
        }
        return end < ddl.size() ? ddl.substr(k, end - k + 1) : "";
    };
    if (const std::string v = quoted("IDENTIFIED BY VALUES"); v.size() > 2) {
        brokenVerifier = !WholeVerifier(v);
        return brokenVerifier ? "" : "IDENTIFIED BY VALUES " + v;
    }
    // A Kerberos principal or a certificate's name is what the user logs in as: it stays.
    if (const std::string name = quoted("IDENTIFIED EXTERNALLY AS"); name.size() > 2)
        return OraIdentifiedClause("EXTERNAL", Unquoted(name), "");
    if (upper.find("IDENTIFIED EXTERNALLY") != std::string::npos)
        return OraIdentifiedClause("EXTERNAL", "", "");
    if (const std::string dn = quoted("IDENTIFIED GLOBALLY AS"); dn.size() > 2)
        return OraIdentifiedClause("GLOBAL", Unquoted(dn), "");
    return "";
}

// The account lines of a copy; only a user identified by a password has one to expire.
std::vector<std::string> AccountLines(const OraAccountControls& c, bool byPassword) {
    std::vector<std::string> lines = {c.lock ? "ACCOUNT LOCK" : "ACCOUNT UNLOCK"};
    if (c.expire && byPassword) lines.push_back("PASSWORD EXPIRE");
    return lines;
}

}  // namespace

std::string OraSizeText(long long bytes) {
    if (bytes % kMegabyte == 0) return std::to_string(bytes / kMegabyte) + "M";
    return std::to_string(bytes / 1024) + "K";
}

std::string OraQuotaText(long long bytes) { return bytes < 0 ? "UNLIMITED" : OraSizeText(bytes); }

OraAccountControls OraAccountFromStatus(const std::string& status) {
    // The status is its states joined by "&" ("EXPIRED(GRACE) & LOCKED(TIMED)"), each read whole: a
    // password in its grace period still logs in, and a timed lock ends by itself, so neither is
    // given to the account for good.
    OraAccountControls c;
    const std::string s = UpperCase(status);
    size_t begin = 0;
    while (begin <= s.size()) {
        size_t end = s.find('&', begin);
        if (end == std::string::npos) end = s.size();
        const std::string part = Trim(s.substr(begin, end - begin));
        c.lock = c.lock || part == "LOCKED";
        c.expire = c.expire || part == "EXPIRED";
        begin = end + 1;
    }
    return c;
}

std::vector<std::string> OraAccountLines(const std::string& status, const std::string& hash) {
    const std::string identified = Trim(hash);
    return AccountLines(OraAccountFromStatus(status), identified != "EXTERNAL" && identified != "GLOBAL");
}

std::string OraLiveQuotasCondition(int version, const std::string& column, bool outerJoin) {
    if (version != 0 && version < 100) return "";
    return "and " + column + (outerJoin ? " (+)" : "") + " = 'NO'";
}

bool OraUsersHaveExternalName(int version) { return version == 0 || version >= 81; }

std::string OraIdentifiedClause(const std::string& hash, const std::string& externalName,
                                const std::string& placeholder) {
    const std::string value = Trim(hash);
    const std::string as = externalName.empty() ? "" : " AS " + SqlLiteral("ORA", externalName);
    if (value == "EXTERNAL") return "IDENTIFIED EXTERNALLY" + as;
    if (value == "GLOBAL") return "IDENTIFIED GLOBALLY" + as;
    if (value.empty()) return "IDENTIFIED BY " + RoleName(placeholder);
    return "IDENTIFIED BY VALUES " + QuotedStr(value);
}

std::vector<std::string> OraRoleSql(const std::string& role, int version) {
    // Application roles came with 9i, roles mapped to a directory group with 18c.
    if (version != 0 && version < 90)
        return {"select role,password_required", "from dba_roles", "where role = " + QuotedStr(role)};
    const bool mapped = version == 0 || version >= 180;
    return {"select r.role,r.password_required,a.schema,a.package" +
                std::string(mapped ? ",r.external_name" : ""),
            "from dba_roles r, dba_application_roles a", "where a.role (+) = r.role",
            "and r.role = " + QuotedStr(role)};
}

OraRoleIdentity OraRoleIdentityFromText(const std::vector<std::string>& row) {
    // Names and the group's name are taken whole, as a user's external name is.
    const auto value = [&row](size_t i) { return i < row.size() ? row[i] : std::string(); };
    return {UpperCase(Field(row, 1)), value(2), value(3), value(4)};
}

std::string OraRoleIdentifiedClause(const OraRoleIdentity& identity, const std::string& password) {
    // The package decides whatever password_required shows for the role.
    if (!identity.package.empty())
        return "IDENTIFIED USING " +
               (identity.schema.empty() ? "" : QuoteIdentifier("ORA", identity.schema) + ".") +
               QuoteIdentifier("ORA", identity.package);
    if (identity.kind == "NO") return "NOT IDENTIFIED";
    if (identity.kind == "YES") return "IDENTIFIED BY " + password;
    if (identity.kind == "EXTERNAL") return "IDENTIFIED EXTERNALLY";
    if (identity.kind == "GLOBAL")
        return "IDENTIFIED GLOBALLY" +
               (identity.externalName.empty() ? "" : " AS " + SqlLiteral("ORA", identity.externalName));
    return "";
}

// Every release from 8i names the grant columns alike (admin_option, default_role, grantable).
std::vector<std::string> OraGranteeGrantsSql(const std::string& grantee, int) {
    return {"select 'ROLE',granted_role,admin_option,default_role",
            "from dba_role_privs",
            "where grantee = " + QuotedStr(grantee),
            "union all",
            "select 'PRIVILEGE',privilege,admin_option,'NO'",
            "from dba_sys_privs",
            "where grantee = " + QuotedStr(grantee),
            "order by 1 desc,2"};
}

std::vector<std::string> OraRoleDefaultsSql(const std::string& user, int) {
    return {"select 'ROLE',granted_role,'NO',default_role",
            "from dba_role_privs", "where grantee = " + QuotedStr(user), "order by 2"};
}

std::vector<OraHeldGrant> OraGranteeGrantsFromText(const std::vector<std::vector<std::string>>& rows) {
    std::vector<OraHeldGrant> grants;
    for (const std::vector<std::string>& row : rows)
        grants.push_back(
            {Field(row, 0) == "ROLE", Field(row, 1), Field(row, 2) == "YES", Field(row, 3) == "YES"});
    return grants;
}

std::optional<std::vector<std::string>> OraDefaultRoles(const std::vector<OraHeldGrant>& grants) {
    std::vector<std::string> defaults;
    bool any = false, all = true;
    for (const OraHeldGrant& g : grants) {
        if (!g.role) continue;
        any = true;
        all = all && g.isDefault;
        if (g.isDefault) defaults.push_back(g.name);
    }
    if (!any || all) return std::nullopt;
    return defaults;
}

namespace {

// From 10g a dropped table keeps its grants under its recycle bin name, which cannot be given again.
std::vector<std::string> NotRecycled(int version, const std::string& owner, const std::string& object) {
    if (version != 0 && version < 100) return {};
    return {"and not exists (select 1 from dba_recyclebin r where r.owner = " + owner +
            " and r.object_name = " + object + ")"};
}

}  // namespace

std::vector<std::string> OraObjectGrantsSql(const std::string& grantee, int version) {
    // Before 9i dba_tab_privs has no hierarchy option; 12c grants
    // INHERIT PRIVILEGES (and TRANSLATE SQL) on a user: its type says so.
    const bool nine = version == 0 || version >= 90;
    std::vector<std::string> sql = {
        std::string("select p.owner,p.table_name,p.privilege,") +
            (nine ? "p.grantable,p.hierarchy" : "p.grantable,'NO'") +
            (version == 0 || version >= 120 ? ",decode(p.type,'USER','USER',nvl(o.object_type,'-'))"
                                            : ",nvl(o.object_type,'-')"),
        "from dba_tab_privs p, dba_objects o", "where p.grantee = " + QuotedStr(grantee),
        "and o.owner (+) = p.owner and o.object_name (+) = p.table_name and o.object_type (+) = "
        "'DIRECTORY'"};
    for (const std::string& line : NotRecycled(version, "p.owner", "p.table_name")) sql.push_back(line);
    sql.push_back("order by 1,2,3");
    return sql;
}

std::vector<std::string> OraColumnGrantsSql(const std::string& grantee, int version) {
    std::vector<std::string> sql = {"select c.owner,c.table_name,c.column_name,c.privilege,c.grantable",
                                    "from dba_col_privs c", "where c.grantee = " + QuotedStr(grantee)};
    for (const std::string& line : NotRecycled(version, "c.owner", "c.table_name")) sql.push_back(line);
    sql.push_back("order by 1,2,3,4");
    return sql;
}

std::string OraObjectGrantStatement(const std::vector<std::string>& row, const std::string& grantee) {
    const std::string type = Field(row, 5);
    const std::string on = type == "DIRECTORY" ? "DIRECTORY " + Name(Field(row, 1))
                           : type == "USER"    ? "USER " + Name(Field(row, 1))
                                               : Name(Field(row, 0)) + "." + Name(Field(row, 1));
    std::string option = Field(row, 3) == "YES" ? " WITH GRANT OPTION" : "";
    if (Field(row, 4) == "YES") option += " WITH HIERARCHY OPTION";
    return "GRANT " + Field(row, 2) + " ON " + on + " TO " + grantee + option;
}

std::string OraColumnGrantStatement(const std::vector<std::string>& row, const std::string& grantee) {
    return "GRANT " + Field(row, 3) + " (" + Name(Field(row, 2)) + ") ON " + Name(Field(row, 0)) + "." +
           Name(Field(row, 1)) + " TO " + grantee + (Field(row, 4) == "YES" ? " WITH GRANT OPTION" : "");
}

std::vector<std::vector<std::string>> OracleUserReads(const std::string& user, int version) {
    const std::string u = QuotedStr(user);
    std::vector<std::string> account = {
        "select u.username,u.account_status,u.default_tablespace,",
        "u.temporary_tablespace,u.profile,nvl(q.tablespace_name,'SYSTEM'),nvl(q.max_bytes,0),u.password" +
            std::string(version < 110 && OraUsersHaveExternalName(version) ? ",u.external_name" : ""),
        "from dba_users u, dba_ts_quotas q ", "where u.username = q.username (+) "};
    if (const std::string live = OraLiveQuotasCondition(version, "q.dropped", true); !live.empty())
        account.push_back(live + " ");
    account.insert(account.end(), {"and u.username =" + u, "order by 1 ; "});
    // sqlplus runs each read at its ";".
    std::vector<std::string> objects = OraObjectGrantsSql(user, version);
    objects.back() += ";";
    std::vector<std::string> columns = OraColumnGrantsSql(user, version);
    columns.back() += ";";
    std::vector<std::vector<std::string>> reads = {
        account,
        {"select granted_role,admin_option,default_role",
         "from dba_role_privs", "where grantee = " + u + " order by 1;"},
        {"select privilege,admin_option ", "from dba_sys_privs",
         "where grantee = " + u + " order by 1;"},
        objects, columns};
    if (version >= 110) reads.push_back({"select dbms_metadata.get_ddl('USER'," + u + ") from dual;"});
    return reads;
}

Status OracleUserRebuild(const std::string& user, int version, const OracleUserRows& rows,
                         std::vector<std::string>& ddl, std::vector<std::string>& grants) {
    ddl.clear();
    grants.clear();
    if (rows.user.empty())
        return Status::Error("The definition of user " + user + " could not be read: the user is not dropped.");
    bool brokenVerifier = false;
    const std::string identified = Identification(version, rows, brokenVerifier);
    if (brokenVerifier)
        return Status::Error("The password verifier of user " + user +
                             " did not read back as one whole value: the user is not dropped.");
    if (identified.empty())
        return Status::Error("User " + user +
                             " cannot be identified again as before (no password hash, or a global user "
                             "without its name): the user is not dropped.");
    const auto refused = [&user](const std::string& what, const std::string& value) {
        return Status::Error("The " + what + " \"" + value + "\" of user " + user +
                             " cannot go into a statement: the user is not dropped.");
    };
    if (Unwritable(user)) return refused("name", user);
    // Everything is checked before a line is written.
    std::vector<std::string> quotas;
    for (const std::vector<std::string>& row : rows.user) {
        for (const size_t i : {size_t(2), size_t(3), size_t(4), size_t(5)})
            if (Unwritable(Field(row, i))) return refused(i == 4 ? "profile" : "tablespace", Field(row, i));
        if (Field(row, 5).empty()) continue;
        long long bytes = 0;
        if (!ReadWholeNumber(Field(row, 6), bytes)) return refused("quota", Field(row, 6));
        quotas.push_back("QUOTA " + OraQuotaText(bytes) + " ON " + Name(Field(row, 5)));
    }
    for (const std::vector<std::string>& row : rows.roles)
        if (Unwritable(Field(row, 0))) return refused("role", Field(row, 0));
    for (const std::vector<std::string>& row : rows.systemPrivileges)
        if (!DictionaryWords(Field(row, 0))) return refused("privilege", Field(row, 0));
    for (const std::vector<std::string>& row : rows.objectPrivileges) {
        if (Unwritable(Field(row, 0)) || Unwritable(Field(row, 1)))
            return refused("object", Field(row, 0) + "." + Field(row, 1));
        if (!DictionaryWords(Field(row, 2))) return refused("privilege", Field(row, 2));
    }
    for (const std::vector<std::string>& row : rows.columnPrivileges) {
        if (Unwritable(Field(row, 0)) || Unwritable(Field(row, 1)) || Unwritable(Field(row, 2)))
            return refused("column", Field(row, 0) + "." + Field(row, 1) + "." + Field(row, 2));
        if (!DictionaryWords(Field(row, 3))) return refused("privilege", Field(row, 3));
    }
    const std::vector<std::string>& first = rows.user[0];
    const std::string u = Name(user);
    // Past the drop (a user already gone is no failure), an error ends the script: no grant goes to a
    // user that was not made again.
    ddl = {"drop user " + u + " cascade ;", "whenever sqlerror exit failure", "CREATE USER " + u + " " + identified,
           "DEFAULT TABLESPACE " + Name(Field(first, 2)), "TEMPORARY TABLESPACE " + Name(Field(first, 3))};
    ddl.insert(ddl.end(), quotas.begin(), quotas.end());
    ddl.push_back("PROFILE " + RoleName(Field(first, 4)));
    // The account as it was, by the rule every copy of a user follows.
    const bool byPassword = identified.rfind("IDENTIFIED BY", 0) == 0;
    for (const std::string& line : AccountLines(OraAccountFromStatus(Field(first, 1)), byPassword))
        ddl.push_back(line);
    ddl.push_back(";");
    // The grants run apart, each on its own: one Oracle refuses (a SYS object the login may not grant)
    // costs that grant alone, never the user or the import of its schema.
    std::vector<OraHeldGrant> roles;
    for (const std::vector<std::string>& row : rows.roles) {
        if (Field(row, 0).empty()) continue;
        const std::string role = RoleName(Field(row, 0));
        grants.push_back("GRANT " + role + " TO " + u +
                         (Field(row, 1) == "YES" ? " WITH ADMIN OPTION ;" : ";"));
        roles.push_back({true, Field(row, 0), Field(row, 1) == "YES", Field(row, 2) == "YES"});
    }
    // Only the user's own defaults are on at its logins, none when it had none; under ALL nothing is
    // said, as the new user has it and a list would keep the roles granted later from it.
    if (const auto defaults = OraDefaultRoles(roles)) {
        std::string list;
        for (const std::string& role : *defaults) list += (list.empty() ? "" : ",") + RoleName(role);
        grants.push_back("ALTER USER " + u + " DEFAULT ROLE " + (list.empty() ? "NONE" : list) + ";");
    }
    for (const std::vector<std::string>& row : rows.systemPrivileges)
        if (!Field(row, 0).empty())
            grants.push_back("GRANT " + Field(row, 0) + " TO " + u +
                             (Field(row, 1) == "YES" ? " WITH ADMIN OPTION ;" : " ;"));
    // What other users granted it: the drop takes these with it.
    for (const std::vector<std::string>& row : rows.objectPrivileges)
        grants.push_back(OraObjectGrantStatement(row, u) + ";");
    for (const std::vector<std::string>& row : rows.columnPrivileges)
        grants.push_back(OraColumnGrantStatement(row, u) + ";");
    return Status::Ok();
}
