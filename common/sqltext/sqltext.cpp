#include "common/sqltext/sqltext.h"

#include <cctype>
#include <set>
#include <vector>

std::string ConnectionStringValue(const std::string& value) {
    if (value.find_first_of(";{}=") == std::string::npos && Trim(value) == value) return value;
    std::string quoted = "{";
    for (char c : value) {
        quoted += c;
        if (c == '}') quoted += '}';
    }
    return quoted + "}";
}

namespace {

bool PlainIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '_' && c != '$' && c != '#' && c != '@') return false;
    }
    return true;
}

bool IsOracle(const std::string& typeCode) { return UpperCase(typeCode.substr(0, 3)) == "ORA"; }

// Oracle's reserved words: a column or table so named was created quoted. PUBLIC is left out: it
// stands bare as the grantee of everyone.
bool OracleReserved(const std::string& name) {
    static const std::set<std::string> words = {
        "ACCESS",    "ADD",     "ALL",        "ALTER",      "AND",        "ANY",       "AS",
        "ASC",       "AUDIT",   "BETWEEN",    "BY",         "CHAR",       "CHECK",     "CLUSTER",
        "COLUMN",    "COMMENT", "COMPRESS",   "CONNECT",    "CREATE",     "CURRENT",   "DATE",
        "DECIMAL",   "DEFAULT", "DELETE",     "DESC",       "DISTINCT",   "DROP",      "ELSE",
        "EXCLUSIVE", "EXISTS",  "FILE",       "FLOAT",      "FOR",        "FROM",      "GRANT",
        "GROUP",     "HAVING",  "IDENTIFIED", "IMMEDIATE",  "IN",         "INCREMENT", "INDEX",
        "INITIAL",   "INSERT",  "INTEGER",    "INTERSECT",  "INTO",       "IS",        "LEVEL",
        "LIKE",      "LOCK",    "LONG",       "MAXEXTENTS", "MINUS",      "MLSLABEL",  "MODE",
        "MODIFY",    "NOAUDIT", "NOCOMPRESS", "NOT",        "NOWAIT",     "NULL",      "NUMBER",
        "OF",        "OFFLINE", "ON",         "ONLINE",     "OPTION",     "OR",        "ORDER",
        "PCTFREE",   "PRIOR",   "PRIVILEGES", "RAW",        "RENAME",     "RESOURCE",  "REVOKE",
        "ROW",       "ROWID",   "ROWNUM",     "ROWS",       "SELECT",     "SESSION",   "SET",
        "SHARE",     "SIZE",    "SMALLINT",   "START",      "SUCCESSFUL", "SYNONYM",   "SYSDATE",
        "TABLE",     "THEN",    "TO",         "TRIGGER",    "UID",        "UNION",     "UNIQUE",
        "UPDATE",    "USER",    "VALIDATE",   "VALUES",     "VARCHAR",    "VARCHAR2",  "VIEW",
        "WHENEVER",  "WHERE",   "WITH"};
    return words.count(name) > 0;
}

}  // namespace

std::string QuoteIdentifier(const std::string& typeCode, const std::string& name) {
    if (IsOracle(typeCode)) {
        // "@" marks a database link in Oracle: a name holding it was quoted.
        if (PlainIdentifier(name) && UpperCase(name) == name && name.find('@') == std::string::npos &&
            !OracleReserved(name))
            return name;
        return "\"" + StringReplace(name, "\"", "\"\"", ReplaceAll) + "\"";
    }
    if (PlainIdentifier(name)) return name;
    return "[" + StringReplace(name, "]", "]]", ReplaceAll) + "]";
}

std::string UseDatabaseSql(const std::string& typeCode, const std::string& database) {
    std::string type = UpperCase(typeCode.substr(0, 3));
    if ((type != "SYB" && type != "SQL") || database.empty()) return {};
    return "use " + QuoteIdentifier(type, database);
}

bool PlsqlBlockStart(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (words.size() < 4) {
        while (at < line.size() && static_cast<unsigned char>(line[at]) <= ' ') ++at;
        if (at >= line.size()) break;
        size_t end = at;
        while (end < line.size() && static_cast<unsigned char>(line[end]) > ' ') ++end;
        words.push_back(LowerCase(line.substr(at, end - at)));
        at = end;
    }
    if (words.empty()) return false;
    if (words[0] == "declare" || words[0] == "begin") return true;
    if (words[0] != "create") return false;
    size_t kind = words.size() > 2 && words[1] == "or" && words[2] == "replace" ? 3 : 1;
    if (kind >= words.size()) return false;
    static const std::set<std::string> kinds = {"procedure", "function", "package", "trigger", "type"};
    return kinds.count(words[kind]) > 0;
}
