#include "agent/worker/schemascripts.h"

#include <cstdlib>

#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"
#include "schema/ddlframe.h"
#include "schema/orausers.h"

namespace {

std::string TrimmedField(const std::vector<std::string>& row, size_t i) { return i < row.size() ? Trim(row[i]) : ""; }

std::vector<OdbcRow> AsOdbcRows(const CatalogRows& rows) {
    std::vector<OdbcRow> out;
    for (const auto& r : rows) out.push_back(OdbcRow(r.begin(), r.end()));
    return out;
}

// A statement's lines as one text.
std::string Joined(const std::vector<std::string>& lines) {
    std::string sql;
    for (const std::string& line : lines) sql += (sql.empty() ? "" : "\n") + line;
    return sql;
}

}  // namespace

std::string TablespaceDetailSql(const std::string& tablespace, int version) {
    return Joined(OraTablespaceFilesSql(tablespace, version));
}

CatalogScript BuildSchemaScript(const CatalogQuery& query, const std::string& placeholder, int version) {
    CatalogScript script;
    CatalogRows rows;
    // The users as the schema window reads them, over the session: each name and external name whole,
    // where the first run's listing cuts its columns at each "~" and at its line's width.
    if (!AskCatalog(query, Joined(OraUsersSql("ALL", "CREATE", version)), rows, script)) return script;
    const std::vector<OdbcRow> users = AsOdbcRows(rows);
    for (const OdbcRow& user : users) {
        const std::string name = CellRight(user, 0);
        // The database's own accounts are made with it: the job leaves them out, as its listing does.
        if (name.empty() || name == "SYS" || name == "SYSTEM") continue;
        const OraUserReads reads = OraUserReadsSql(name, version);
        OraUserDetails details;
        for (auto [sql, answer] :
             {std::pair{&reads.quotas, &details.quotas}, std::pair{&reads.grants, &details.grants},
              std::pair{&reads.objectPrivileges, &details.objectPrivileges},
              std::pair{&reads.columnPrivileges, &details.columnPrivileges}}) {
            if (!AskCatalog(query, Joined(*sql), rows, script)) return script;
            *answer = AsOdbcRows(rows);
        }
        // The schema window's statements, each run by its own "/"; a text sqlplus would read as a
        // command of its own goes commented out, as the window writes it.
        for (const std::vector<std::string>& statement :
             OraUserStatements(DdlForm::Schema, user, details, placeholder)) {
            for (const std::string& text : statement) {
                std::string refusal;
                for (const std::string& line : ClientScriptLines("ORA", text, refusal))
                    script.lines.push_back(line);
            }
            script.lines.push_back("/");
        }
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
        const std::vector<std::string> lines = OraTablespaceLines(DdlForm::Schema, AsOdbcRows(rows));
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
