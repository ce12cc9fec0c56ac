#include "agent/worker/catalogscripts.h"

#include "common/session/servertype.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/databases.h"

namespace {

std::string LastValue(const CatalogRows& rows) {
    return rows.empty() || rows.back().empty() ? "" : Trim(rows.back().back());
}

}  // namespace

bool AskCatalog(const CatalogQuery& query, const std::string& sql, CatalogRows& rows,
                CatalogScript& script) {
    rows.clear();
    if (query(sql, rows, script.error)) return true;
    script.ok = false;
    script.statement = sql;
    return false;
}

std::string CatalogName(const std::string& serverType, const std::string& name) {
    return IsPlainIdentifier(name) ? name : QuoteIdentifier(serverType, name);
}

std::string OwnerSql(const std::string& serverType, const std::string& db) {
    if (serverType.rfind("SYB", 0) == 0)
        // Only this database's owner: an alias to another database's owner is not this one's.
        return "select distinct suser_name(a.altsuid) \nfrom sysalternates a, master..sysdatabases d\n"
               "where a.altsuid = d.suid and d.name = " +
               SqlLiteral(serverType, db);
    return "select distinct " + WholeNameSql("SQL", "suser_sname(d.sid)") +
           "\nfrom master..sysdatabases d\nwhere d.name =" + SqlLiteral(serverType, db);
}

std::string MasterOwnerSql(const std::string& serverType, const std::string& db) {
    return "select suser_name(d.suid) \nfrom master..sysdatabases d\nwhere d.name =" + SqlLiteral(serverType, db);
}

std::string StatusSql(const std::string& serverType, const std::string& db, const std::string& word) {
    return "select " + word + " from master..sysdatabases where name = " + SqlLiteral(serverType, db);
}

std::string OptionValuesSql(const std::string& serverType, const std::string& type) {
    return "select number, " + WholeNameSql(serverType, "name") +
           " from master..spt_values where type = " + QuotedStr(type) + " order by number desc";
}

CatalogScript BuildOwnerScript(const std::string& serverType, const std::vector<std::string>& databases,
                               const CatalogQuery& query) {
    CatalogScript script;
    CatalogRows rows;
    // A name holding a line the client reads as a command of its own would run it with the job's
    // login: what holds it is left out, a comment naming it.
    const auto refused = [&](const std::string& what, const std::string& name) {
        const Status st = CheckClientScriptName(serverType, name);
        if (!st) script.lines.push_back(LineComment(what + " left out: " + st.message()));
        return !st;
    };
    auto addOwner = [&](const std::string& db, const std::string& owner) {
        if (owner.empty() || refused("the owner of " + db, owner)) return;
        script.lines.insert(script.lines.end(),
                            {"exec sp_changedbowner " + SqlLiteral(serverType, owner), "go"});
    };
    for (const std::string& line : databases) {
        const std::string db = Trim(line);
        if (db.empty() || refused("the database", db)) continue;
        const std::string use = "use " + CatalogName(serverType, db);
        script.lines.insert(script.lines.end(), {use, "go"});
        if (!AskCatalog(query, use, rows, script) ||
            !AskCatalog(query, OwnerSql(serverType, db), rows, script))
            return script;
        std::string owner = LastValue(rows);
        addOwner(db, owner);
        if (owner.empty()) {
            if (!AskCatalog(query, "use master", rows, script) ||
                !AskCatalog(query, MasterOwnerSql(serverType, db), rows, script))
                return script;
            addOwner(db, LastValue(rows));
        }
    }
    return script;
}

CatalogScript BuildOptionsScript(const std::string& serverType, const std::vector<std::string>& databases,
                                 const CatalogQuery& query) {
    const std::string type = UpperCase(serverType.substr(0, 3));
    const int version = ServerTypeVersion(serverType);
    CatalogScript script;
    CatalogRows rows;
    struct Option {
        long long bit;
        std::string name;
    };
    std::vector<Option> options[2];
    const char* types[2] = {"D", "D2"};
    for (int t = 0; t < 2; ++t) {
        if (!AskCatalog(query, OptionValuesSql(serverType, types[t]), rows, script)) return script;
        for (const auto& row : rows) {
            const long long bit = row.empty() ? 0 : CatalogNumber(row[0]);
            // A composite row (several bits) or a zero names no single option.
            if (bit > 0 && (bit & (bit - 1)) == 0)
                options[t].push_back({bit, row.size() > 1 ? Trim(row[1]) : ""});
        }
    }
    for (const std::string& line : databases) {
        const std::string db = Trim(line);
        if (db.empty()) continue;
        std::vector<std::string> names;
        for (int t = 0; t < 2; ++t) {
            if (!AskCatalog(query, StatusSql(serverType, db, t == 0 ? "status" : "status2"), rows, script))
                return script;
            const long long status = rows.empty() || rows[0].empty() ? 0 : CatalogNumber(rows[0][0]);
            for (const Option& o : options[t])
                if ((status & o.bit) == o.bit && o.name.find("trunc.") == std::string::npos)
                    names.push_back(o.name);
        }
        // The schema window's order and forms: read only, single user and offline last, nothing used
        // after offline.
        const DatabaseOptionsLines set =
            DatabaseOptionsScript(type, db, CatalogName(serverType, db), names, version);
        script.lines.insert(script.lines.end(), set.lines.begin(), set.lines.end());
        if (set.checkpoint) script.lines.insert(script.lines.end(), {"use master", "go"});
    }
    return script;
}

long long CatalogNumber(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 18 || t.find_first_not_of("-0123456789") != std::string::npos) return 0;
    try {
        return std::stoll(t);
    } catch (...) {
        return 0;
    }
}
