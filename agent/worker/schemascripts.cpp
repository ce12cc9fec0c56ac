#include "agent/worker/schemascripts.h"

#include <cstdlib>

#include "common/sqltext/oracleuser.h"
#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"
#include "schema/orausers.h"

namespace {

std::string TrimmedField(const std::vector<std::string>& row, size_t i) { return i < row.size() ? Trim(row[i]) : ""; }

// A statement's lines as one text.
std::string Joined(const std::vector<std::string>& lines) {
    std::string sql;
    for (const std::string& line : lines) sql += (sql.empty() ? "" : "\n") + line;
    return sql;
}

}  // namespace

std::string OracleName(const std::string& name) {
    return IsPlainIdentifier(name) ? name : QuoteIdentifier("ORA", name);
}

std::string QuotaSql(const std::string& user) {
    return "select nvl(q.tablespace_name,'SYSTEM'),nvl(q.max_bytes,0)\nfrom dba_ts_quotas q\nwhere "
           "q.username = " +
           QuotedStr(user) + " order by 1";
}

std::string GrantsSql(const std::string& user) { return Joined(OraGranteeGrantsSql(user, 0)); }

std::string TablespaceDetailSql(const std::string& tablespace, int version) {
    return Joined(OraTablespaceFilesSql(tablespace, version));
}

CatalogScript BuildSchemaScript(const std::vector<std::string>& userRows, const CatalogQuery& query,
                                const std::string& placeholder, int version) {
    CatalogScript script;
    CatalogRows rows;
    std::string previous;
    auto add = [&](std::initializer_list<std::string> lines) {
        script.lines.insert(script.lines.end(), lines);
    };
    for (const std::string& line : userRows) {
        const std::vector<std::string> f = SplitFields(line, "~", FieldTrim::All);
        const std::string user = TrimmedField(f, 0);
        if (user.empty() || user == previous) continue;
        previous = user;
        const std::string u = OracleName(user);
        // The name a Kerberos, certificate or directory user logs in as, by the schema window's read
        // over the session: the listing's rows are split at each "~", which a DN may hold.
        std::string externalName;
        const std::string hash = TrimmedField(f, 5);
        if ((hash == "EXTERNAL" || hash == "GLOBAL") && OraUsersHaveExternalName(version)) {
            if (!AskCatalog(query, Joined(OraUsersSql(user, "CREATE", version)), rows, script))
                return script;
            if (!rows.empty() && rows[0].size() > 6) externalName = rows[0][6];
        }
        // "BY VALUES ''" is no password Oracle takes, and "BY VALUES 'EXTERNAL'" no OS login.
        add({"CREATE USER " + u + " " + OraIdentifiedClause(hash, externalName, placeholder),
             "DEFAULT TABLESPACE " + OracleName(TrimmedField(f, 2)),
             "TEMPORARY TABLESPACE " + OracleName(TrimmedField(f, 3))});
        if (!AskCatalog(query, QuotaSql(user), rows, script)) return script;
        for (const auto& r : rows) {
            const std::string tablespace = TrimmedField(r, 0);
            if (tablespace.empty()) continue;
            // In its own unit: a quota of less than a megabyte is no "0M".
            add({"QUOTA " + OraQuotaText(std::atoll(TrimmedField(r, 1).c_str())) + " ON " +
                 OracleName(tablespace)});
        }
        add({"PROFILE " + OracleName(TrimmedField(f, 4))});
        // The account as the dictionary holds it: locked only when locked, an expired password expired.
        for (const std::string& line : OraAccountLines(TrimmedField(f, 1), TrimmedField(f, 5))) add({line});
        add({"/"});
        // The roles and privileges with their admin options, and the default roles as the user holds
        // them (nothing under ALL); each statement ended by its own "/".
        if (!AskCatalog(query, GrantsSql(user), rows, script)) return script;
        const std::vector<OraHeldGrant> grants = OraGranteeGrantsFromText(rows);
        for (const OraHeldGrant& g : grants)
            if (g.role)
                add({"GRANT " + OracleName(g.name) + " TO " + u + (g.admin ? " WITH ADMIN OPTION" : ""),
                     "/"});
        if (const auto defaults = OraDefaultRoles(grants)) {
            std::string list;
            for (const std::string& role : *defaults) list += (list.empty() ? "" : ",") + OracleName(role);
            add({"ALTER USER " + u + " DEFAULT ROLE " + (list.empty() ? "NONE" : list), "/"});
        }
        for (const OraHeldGrant& g : grants)
            if (!g.role) add({"GRANT " + g.name + " TO " + u + (g.admin ? " WITH ADMIN OPTION" : ""), "/"});
    }
    return script;
}

CatalogScript BuildTablespaceScript(const std::vector<std::string>& tablespaceRows,
                                    const CatalogQuery& query, int version) {
    CatalogScript script;
    CatalogRows rows;
    for (const std::string& line : tablespaceRows) {
        const std::string name = TrimmedField(SplitFields(line, "~", FieldTrim::All), 0);
        if (name.empty()) continue;
        if (!AskCatalog(query, TablespaceDetailSql(name, version), rows, script)) return script;
        // The schema window's writer: the same tablespace comes back the same from either.
        std::vector<OdbcRow> files;
        for (const auto& r : rows) files.push_back(OdbcRow(r.begin(), r.end()));
        const std::vector<std::string> lines = OraTablespaceLines(DdlForm::Schema, files);
        if (lines.empty()) continue;
        script.lines.insert(script.lines.end(), lines.begin(), lines.end());
        script.lines.push_back("/");
    }
    return script;
}

CatalogScript BuildFileList(const std::vector<std::string>& fileRows, const CatalogQuery& query) {
    CatalogScript script;
    CatalogRows rows;
    for (const std::string& line : fileRows) {
        const std::vector<std::string> f = SplitFields(line, "~", FieldTrim::All);
        script.lines.push_back(TrimmedField(f, 0) + "\t" + TrimmedField(f, 1) + "\t" + TrimmedField(f, 2) + " MB");
    }
    if (!AskCatalog(query, "select group#,round(bytes/1024/1024,2) from v$log \norder by 1", rows, script))
        return script;
    const CatalogRows groups = rows;
    for (const auto& group : groups) {
        const long long number = std::atoll(TrimmedField(group, 0).c_str());
        if (!AskCatalog(query, "select member from v$logfile\nwhere group# = " + std::to_string(number),
                        rows, script))
            return script;
        for (const auto& member : rows)
            script.lines.push_back("logfile \t" + TrimmedField(member, 0) + "\t" + TrimmedField(group, 1) + " MB");
    }
    return script;
}
