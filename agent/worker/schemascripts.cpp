#include "agent/worker/schemascripts.h"

#include <cstdio>
#include <cstdlib>

#include "common/sqltext/oracleuser.h"
#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"

namespace {

std::string TrimmedField(const std::vector<std::string>& row, size_t i) { return i < row.size() ? Trim(row[i]) : ""; }

double Real(const std::string& text) { return std::strtod(Trim(text).c_str(), nullptr); }

std::string Shortest(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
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

std::string GrantsSql(const std::string& user) {
    std::string sql;
    for (const std::string& line : OraGranteeGrantsSql(user, 0)) sql += (sql.empty() ? "" : "\n") + line;
    return sql;
}

std::string TablespaceDetailSql(const std::string& tablespace) {
    const std::string l1 =
        "select t.tablespace_name,t.status,t.logging,t.extent_management,t.allocation_type,";
    const std::string l2 =
        "t.initial_extent/1024,nvl(t.next_extent/1024,0),nvl(t.min_extents,0),nvl(t.max_extents,0),";
    const std::string l4 =
        "nvl(d.maxbytes/1024/1024,0),t.segment_space_management,(t.block_size*d.increment_by)";
    const std::string files =
        "nvl(t.pct_increase,0),t.contents,d.file_name,d.bytes/1024/1024,d.autoextensible,d.increment_by,";
    const std::string name = "and t.tablespace_name = " + QuotedStr(tablespace);
    return l1 + "\n" + l2 + "\n" + files + "'P',\n" + l4 + "\nfrom dba_tablespaces t, dba_data_files d\n" +
           "where t.tablespace_name = d.tablespace_name \n" + name + "\nunion\n" + l1 + "\n" + l2 + "\n" +
           files + "'T',\n" + l4 +
           "\nfrom dba_tablespaces t, dba_temp_files d\nwhere t.tablespace_name = d.tablespace_name\n" +
           name;
}

CatalogScript BuildSchemaScript(const std::vector<std::string>& userRows, const CatalogQuery& query,
                                const std::string& placeholder) {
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
        // "BY VALUES ''" is no password Oracle takes, and "BY VALUES 'EXTERNAL'" no OS login.
        add({"CREATE USER " + u + " " + OraIdentifiedClause(TrimmedField(f, 5), placeholder),
             "DEFAULT TABLESPACE " + OracleName(TrimmedField(f, 2)), "TEMPORARY TABLESPACE " + OracleName(TrimmedField(f, 3))});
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
                                    const CatalogQuery& query) {
    CatalogScript script;
    CatalogRows rows;
    for (const std::string& line : tablespaceRows) {
        const std::string name = TrimmedField(SplitFields(line, "~", FieldTrim::All), 0);
        if (name.empty()) continue;
        if (!AskCatalog(query, TablespaceDetailSql(name), rows, script)) return script;
        for (size_t k = 0; k < rows.size(); ++k) {
            const auto& r = rows[k];
            const bool temp = TrimmedField(r, 15) == "T";
            if (k == 0)
                script.lines.push_back(std::string("CREATE ") + (temp ? "TEMPORARY " : "") +
                                       " TABLESPACE " + OracleName(TrimmedField(r, 0)));
            const std::string keyword = k == 0 ? (temp ? "TEMPFILE" : "DATAFILE") : "    ";
            const std::string separator = k + 1 == rows.size() ? " " : ",";
            const std::string file =
                keyword + " " + QuotedStr(TrimmedField(r, 11)) + " SIZE " + TrimmedField(r, 12) + "M AUTOEXTEND ";
            if (TrimmedField(r, 13) == "NO") {
                script.lines.push_back(file + " OFF " + separator);
            } else {
                // The file's own maximum decides, not the tablespace's next extent.
                const double max = Real(TrimmedField(r, 16));
                const std::string maxText = max == 0 ? " UNLIMITED " : Shortest(max) + "M";
                const long long next = static_cast<long long>(Real(TrimmedField(r, 18)) / 1024);
                script.lines.push_back(file + " ON  NEXT " + std::to_string(next) + "K MAXSIZE " + maxText +
                                       separator);
            }
        }
        if (rows.empty()) continue;
        const auto& last = rows.back();
        const std::string management = TrimmedField(last, 3), allocation = TrimmedField(last, 4), next = TrimmedField(last, 6);
        if (management == "LOCAL" && allocation == "UNIFORM")
            script.lines.push_back("EXTENT MANAGEMENT " + management + " " + allocation + " SIZE " + next +
                                   "K");
        else if (management == "LOCAL")
            script.lines.push_back("EXTENT MANAGEMENT " + management + " AUTOALLOCATE ");
        else
            script.lines.push_back("EXTENT MANAGEMENT " + management);
        const bool data = TrimmedField(last, 15) == "P";
        if (next != "0" && data) {
            const std::string pad(18, ' ');
            script.lines.push_back("DEFAULT STORAGE ( INITIAL " + TrimmedField(last, 5) + "K");
            script.lines.push_back(pad + "NEXT " + next + "K");
            script.lines.push_back(pad + "MINEXTENTS " + TrimmedField(last, 7));
            if (TrimmedField(last, 8) != "0") script.lines.push_back(pad + "MAXEXTENTS " + TrimmedField(last, 8));
            script.lines.push_back(pad + "PCTINCREASE " + TrimmedField(last, 9) + " )");
            script.lines.push_back(TrimmedField(last, 10));
        }
        if (data) script.lines.insert(script.lines.end(), {TrimmedField(last, 2), TrimmedField(last, 1)});
        script.lines.insert(script.lines.end(), {"SEGMENT SPACE MANAGEMENT " + TrimmedField(last, 17), "/"});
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
