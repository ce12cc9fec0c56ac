#include "schema/rsdefinition.h"

#include <set>

#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

std::vector<std::string> ReplicationDefinitionQuery(RsDefinitionKind kind, const std::string& rssd,
                                                    const std::string& server, const std::string& name,
                                                    const std::string& dataServer,
                                                    const std::string& database, bool nullMarks) {
    const bool table = kind == RsDefinitionKind::Table;
    const std::string delivered = nullMarks ? ClientNullMarkedSql("c.repl_colname") : "c.repl_colname";
    std::vector<std::string> q;
    if (table) {
        q.push_back(
            "select distinct d.dsname,d.dbname,o.objname,o.phys_objowner,o.phys_tablename,"
            "o.repl_objowner,o.deliver_as_name,c.colname,c.primary_col,");
        q.push_back("case when c.status & 1 = 1 then 'identity' else v.name end,c.length,");
    } else {
        q.push_back(
            "select distinct d.dsname,d.dbname,o.objname,o.phys_objowner,o.phys_tablename,"
            "o.repl_objowner,o.deliver_as_name,c.colname,c.primary_col,v.name,c.length,");
    }
    q.push_back(
        "'mincol'=(o.attributes &4), 'asstandby'=(o.attributes &128),'standbycol'=(o.attributes "
        "&256),'replicate_if_changed'=(c.status &8),");
    q.push_back("'column_defined_as_UDD'=(o.attributes &32768),c.searchable," + delivered +
                (table ? ",c.status & 16" : ""));
    std::string from = "from ";
    const std::string prefix = rssd.empty() ? "" : rssd + "..";
    for (const char* t :
         {"rs_columns c,", "rs_objects o,", "rs_databases d,", "rs_tvalues v,", "rs_sites s"})
        from += prefix + t;
    q.push_back(from);
    if (table) {
        q.push_back("where 1=1 --o.prsid = c.prsid ");
        q.push_back("and o.objid = c.objid ");
        q.push_back("and o.dbid = d.dbid ");
    } else {
        q.push_back("where o.prsid = c.prsid ");
        q.push_back("and o.objid = c.objid ");
        q.push_back("and  o.dbid = d.dbid ");
    }
    q.push_back("and c.coltype = v.value");
    q.push_back("and v.type='DT'");
    q.push_back(table ? "and o.objtype ='R'" : "and o.objtype ='F'");
    q.push_back("and d.prsid = s.id ");
    q.push_back("and s.name = " + QuotedStr(server));
    q.push_back("and o.objname =" + QuotedStr(name));
    if (dataServer.empty() && database.empty()) {
        q.push_back("order by c.colnum");
        return q;
    }
    q.push_back("and d.dsname =" + QuotedStr(dataServer));
    q.push_back("and d.dbname =" + QuotedStr(database) + " order by c.colnum");
    return q;
}

namespace {

// Words of the commands written by the window and Extract that their parser reads as its own.
bool RclKeyword(const std::string& word) {
    static const std::set<std::string> words = {"ACTIVATE",
                                                "ADD",
                                                "ALL",
                                                "ALTER",
                                                "ALWAYS_REPLICATE",
                                                "AND",
                                                "ARTICLE",
                                                "AS",
                                                "AT",
                                                "CLASS",
                                                "COLUMNS",
                                                "CONNECTION",
                                                "CREATE",
                                                "DATABASE",
                                                "DDL",
                                                "DEFINE",
                                                "DEFINITION",
                                                "DELIVER",
                                                "DROP",
                                                "ERROR",
                                                "FOR",
                                                "FUNCTION",
                                                "FUNCTIONS",
                                                "GRANT",
                                                "IN",
                                                "KEY",
                                                "LANGUAGE",
                                                "LOGICAL",
                                                "MATERIALIZATION",
                                                "MINIMAL",
                                                "NAMED",
                                                "NEXT",
                                                "NOT",
                                                "NULL",
                                                "ON",
                                                "OR",
                                                "OUTPUT",
                                                "PARAMETERS",
                                                "PARTITION",
                                                "PASSWORD",
                                                "PRIMARY",
                                                "PROCEDURES",
                                                "PUBLICATION",
                                                "PURGE",
                                                "REPLICATE",
                                                "REPLICATE_IF_CHANGED",
                                                "REPLICATION",
                                                "ROUTE",
                                                "SEARCHABLE",
                                                "SEND",
                                                "SET",
                                                "SITE",
                                                "SIZE",
                                                "STANDBY",
                                                "STRING",
                                                "SUBSCRIBE",
                                                "SUBSCRIPTION",
                                                "SYSTEM",
                                                "TABLE",
                                                "TABLES",
                                                "TO",
                                                "TRANSACTIONS",
                                                "TRUNCATE",
                                                "USER",
                                                "USERNAME",
                                                "VALIDATE",
                                                "WHERE",
                                                "WITH",
                                                "WITHOUT"};
    return words.count(UpperCase(word)) > 0;
}

}  // namespace

std::string RsQuotedName(const std::string& name) {
    return "\"" + StringReplace(name, "\"", "\"\"", ReplaceAll) + "\"";
}

std::string RsName(const std::string& name) {
    if (name.empty()) return name;
    if (QuoteIdentifier("SYB", name) == name && !RclKeyword(name)) return name;
    return RsQuotedName(name);
}

std::string RsFunctionStringName(const std::string& name) {
    std::string written;
    size_t start = 0;
    for (size_t end = name.find_first_of(".;"); end != std::string::npos;
         start = end + 1, end = name.find_first_of(".;", start))
        written += RsName(name.substr(start, end - start)) + name[end];
    return written + RsName(name.substr(start));
}

std::string RsAt(const std::string& server, const std::string& database) {
    return RsName(server) + "." + RsName(database);
}

std::string RsTableNamedClause(const std::string& kind, const std::string& owner,
                               const std::string& table) {
    const std::string o = Trim(owner);
    return "with " + kind + " named " + (o.empty() ? "" : RsName(o) + ".") + QuotedStr(table);
}

std::string RsPasswordValue(const std::string& password) {
    if (password.find_first_of("\r\n") != std::string::npos) return {};
    bool bare = !password.empty();
    for (char c : password) {
        const unsigned char u = static_cast<unsigned char>(c);
        // A blank ends the word; a quote, comma, semicolon or bracket is the command's own.
        if (u <= ' ' || u == 0x7f || c == '"' || c == '\'' || c == ',' || c == ';' || c == '(' || c == ')')
            bare = false;
    }
    // A bare null is the command's keyword (no password), not a password of that text.
    if (bare && !SameText(password, "null")) return password;
    return "\"" + StringReplace(password, "\"", "\"\"", ReplaceAll) + "\"";
}

std::vector<std::string> RsPasswordStatement(const std::vector<std::string>& statement,
                                             const std::string& written) {
    if (!written.empty()) return statement;
    std::vector<std::string> out = CommentLines(statement);
    out.push_back(
        "-- the password holds a line break, which the client would read as a line of its own: "
        "set it by hand");
    return out;
}

std::vector<std::string> RsCheckedStatement(const std::vector<std::string>& statement) {
    const Status st = CheckComposedLines("REP", statement);
    if (st.ok()) return statement;
    std::vector<std::string> out = CommentLines(statement);
    out.push_back(LineComment("left out: " + st.message()));
    return out;
}

std::vector<std::string> RsStoredText(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!ClientReadsAsCommand(SqlDialect::TransactSql, lines[i])) continue;
        std::vector<std::string> out = CommentLines(lines);
        out.push_back(LineComment("left out: stored line " + std::to_string(i + 1) + " (\"" +
                                  Trim(lines[i]) +
                                  "\") is one isql reads as a command of its own, which would end the "
                                  "batch and run the rest apart"));
        return out;
    }
    return RsCheckedStatement(lines);
}
