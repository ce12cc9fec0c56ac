#include "admin/oracle/oralinks.h"

#include "admin/oracle/oratext.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

std::vector<std::string> OraLinkListSql() {
    return {"select owner," + WholeNameSql("ORA", "db_link") +
                " dblink,username,substr(host,1,30) Host,created",
            "from all_db_links ;"};
}

std::vector<std::string> OraLinkNamesSql() { return {"Select DB_LINK from all_db_links order by 1 ;"}; }

std::vector<std::string> OraLinkUsersSql() { return {"Select username from all_users order by 1 ;"}; }

std::vector<std::string> OraLinkLookupSql(const std::string& name) {
    // The boxes these fill recreate the link: every value whole.
    return {"select " + WholeNameSql("ORA", "username") + ",host," + WholeNameSql("ORA", "owner"),
            "from all_db_links ", "where DB_LINK = " + QuotedStr(name) + ";"};
}

std::vector<std::string> OraLinkCreate(const OraLinkValues& v, std::string& problem) {
    const std::string password = OraPasswordText(v.password, problem);
    if (!problem.empty()) return {};
    return {std::string(v.isPublic ? "CREATE PUBLIC DATABASE LINK " : "CREATE DATABASE LINK ") +
                OraLinkName(v.name),
            "CONNECT TO " + OraTypedName(Trim(v.user)) + " IDENTIFIED BY " + password,
            "USING " + QuotedStr(v.service) + ";"};
}

std::vector<std::string> OraLinkDrop(const OraLinkValues& v, std::string& problem) {
    problem.clear();
    if (v.isPublic) return {"DROP PUBLIC DATABASE LINK " + OraLinkName(v.name), ";"};
    const std::string owner = Trim(v.owner);
    if (!owner.empty() && UpperCase(owner) != "PUBLIC" && UpperCase(owner) != UpperCase(Trim(v.login))) {
        problem = "Only its owner " + owner + " can drop the database link " + Trim(v.name);
        return {};
    }
    return {"DROP DATABASE LINK " + OraLinkName(v.name), ";"};
}
