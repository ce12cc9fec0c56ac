#include "common/sqltext/sqltext.h"

#include <cctype>
#include <set>
#include <unordered_set>
#include <vector>

#include "common/sqltext/sqlscan.h"

std::string SqlLiteral(const std::string& typeCode, const std::string& text) {
    return (UpperCase(typeCode.substr(0, 3)) == "SQL" ? "N" : "") + QuotedStr(text);
}

std::string ProcArg(const std::string& typeCode, const std::string& name) {
    return !name.empty() && QuoteIdentifier("SYB", name) == name ? name : SqlLiteral(typeCode, name);
}

std::vector<std::string> SqlPlusScriptHead() {
    // 2000000000 is the largest LONG sqlplus takes; its pieces as large, or a long value (a password
    // verifier) comes back cut every 80 characters.
    return {"set define off", "set sqlblanklines on", "set long 2000000000", "set longchunksize 2000000000"};
}

std::string LineComment(const std::string& text, const std::string& lead) {
    std::string out = lead;
    out.reserve(lead.size() + text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\r' || text[i] == '\n')
            out += "\\n";
        else
            out += text[i];
    }
    return out;
}

std::vector<std::string> CommentLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const std::string& line : lines) out.push_back(LineComment(line));
    return out;
}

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

// Transact-SQL reserved words of SQL Server (2000 to 2008 R2 and later) and of ASE (11.9 to 15.7):
// a name so spelt fails bare ("create table dbo.order" is a syntax error). PUBLIC is left out on
// both: it stands bare as the grantee of everyone. Compared in upper case.
bool SqlServerReserved(const std::string& upper) {
    static const std::unordered_set<std::string> words = {
        "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "BACKUP", "BEGIN", "BETWEEN",
        "BREAK", "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHECK", "CHECKPOINT", "CLOSE", "CLUSTERED",
        "COALESCE", "COLLATE", "COLUMN", "COMMIT", "COMPUTE", "CONSTRAINT", "CONTAINS", "CONTAINSTABLE",
        "CONTINUE", "CONVERT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME",
        "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE", "DBCC", "DEALLOCATE", "DECLARE",
        "DEFAULT", "DELETE", "DENY", "DESC", "DISK", "DISTINCT", "DISTRIBUTED", "DOUBLE", "DROP", "DUMMY",
        "DUMP", "ELSE", "END", "ERRLVL", "ESCAPE", "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "EXIT",
        "EXTERNAL", "FETCH", "FILE", "FILLFACTOR", "FOR", "FOREIGN", "FREETEXT", "FREETEXTTABLE", "FROM",
        "FULL", "FUNCTION", "GOTO", "GRANT", "GROUP", "HAVING", "HOLDLOCK", "IDENTITY", "IDENTITY_INSERT",
        "IDENTITYCOL", "IF", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "KEY",
        "KILL", "LEFT", "LIKE", "LINENO", "LOAD", "MERGE", "NATIONAL", "NOCHECK", "NONCLUSTERED", "NOT",
        "NULL", "NULLIF", "OF", "OFF", "OFFSETS", "ON", "OPEN", "OPENDATASOURCE", "OPENQUERY",
        "OPENROWSET", "OPENXML", "OPTION", "OR", "ORDER", "OUTER", "OVER", "PERCENT", "PIVOT", "PLAN",
        "PRECISION", "PRIMARY", "PRINT", "PROC", "PROCEDURE", "RAISERROR", "READ", "READTEXT",
        "RECONFIGURE", "REFERENCES", "REPLICATION", "RESTORE", "RESTRICT", "RETURN", "REVERT", "REVOKE",
        "RIGHT", "ROLLBACK", "ROWCOUNT", "ROWGUIDCOL", "RULE", "SAVE", "SCHEMA", "SECURITYAUDIT",
        "SELECT", "SEMANTICKEYPHRASETABLE", "SEMANTICSIMILARITYDETAILSTABLE", "SEMANTICSIMILARITYTABLE",
        "SESSION_USER", "SET", "SETUSER", "SHUTDOWN", "SOME", "STATISTICS", "SYSTEM_USER", "TABLE",
        "TABLESAMPLE", "TEXTSIZE", "THEN", "TO", "TOP", "TRAN", "TRANSACTION", "TRIGGER", "TRUNCATE",
        "TRY_CONVERT", "TSEQUAL", "UNION", "UNIQUE", "UNPIVOT", "UPDATE", "UPDATETEXT", "USE", "USER",
        "VALUES", "VARYING", "VIEW", "WAITFOR", "WHEN", "WHERE", "WHILE", "WITH", "WITHIN", "WRITETEXT"};
    return words.count(upper) > 0;
}

bool AseReserved(const std::string& upper) {
    static const std::unordered_set<std::string> words = {
        "ADD", "ALL", "ALTER", "AND", "ANY", "ARITH_OVERFLOW", "AS", "ASC", "AT", "AUTHORIZATION", "AVG",
        "BEGIN", "BETWEEN", "BREAK", "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHAR_CONVERT", "CHECK",
        "CHECKPOINT", "CLOSE", "CLUSTERED", "COALESCE", "COMMIT", "COMPUTE", "CONFIRM", "CONNECT",
        "CONSTRAINT", "CONTINUE", "CONTROLROW", "CONVERT", "COUNT", "COUNT_BIG", "CREATE", "CURRENT",
        "CURSOR", "DATABASE", "DBCC", "DEALLOCATE", "DECLARE", "DECRYPT", "DEFAULT", "DELETE", "DESC",
        "DETERMINISTIC", "DISK", "DISTINCT", "DOUBLE", "DROP", "DUMMY", "DUMP", "ELSE", "ENCRYPT", "END",
        "ENDTRAN", "ERRLVL", "ERRORDATA", "ERROREXIT", "ESCAPE", "EXCEPT", "EXCLUSIVE", "EXEC", "EXECUTE",
        "EXISTS", "EXIT", "EXP_ROW_SIZE", "EXTERNAL", "FETCH", "FILLFACTOR", "FOR", "FOREIGN", "FROM",
        "FUNC", "FUNCTION", "GOTO", "GRANT", "GROUP", "HAVING", "HOLDLOCK", "IDENTITY", "IDENTITY_GAP",
        "IDENTITY_START", "IF", "IN", "INDEX", "INOUT", "INSENSITIVE", "INSERT", "INSTALL", "INTERSECT",
        "INTO", "IS", "ISOLATION", "JAR", "JOIN", "KEY", "KILL", "LEVEL", "LIKE", "LINENO", "LOAD", "LOCK",
        "MATERIALIZED", "MAX", "MAX_ROWS_PER_PAGE", "MIN", "MIRROR", "MIRROREXIT", "MODIFY", "NATIONAL",
        "NEW", "NOHOLDLOCK", "NONCLUSTERED", "NONSCROLLABLE", "NON_SENSITIVE", "NOT", "NULL", "NULLIF",
        "NUMERIC_TRUNCATION", "OF", "OFF", "OFFSETS", "ON", "ONCE", "ONLINE", "ONLY", "OPEN", "OPTION",
        "OR", "ORDER", "OUT", "OUTPUT", "OVER", "PARTITION", "PERM", "PERMANENT", "PLAN", "PREPARE",
        "PRIMARY", "PRINT", "PRIVILEGES", "PROC", "PROCEDURE", "PROCESSEXIT", "PROXY_TABLE", "QUIESCE",
        "RAISERROR", "READ", "READPAST", "READTEXT", "RECONFIGURE", "REFERENCES", "REMOVE", "REORG",
        "REPLACE", "REPLICATION", "RESERVEPAGEGAP", "RETURN", "RETURNS", "REVOKE", "ROLE", "ROLLBACK",
        "ROWCOUNT", "ROWS", "RULE", "SAVE", "SCHEMA", "SCROLL", "SCROLLABLE", "SELECT", "SEMI_SENSITIVE",
        "SET", "SETUSER", "SHARED", "SHUTDOWN", "SOME", "STATISTICS", "STRINGSIZE", "STRIPE", "SUM",
        "SYB_IDENTITY", "SYB_RESTREE", "SYB_TERMINATE", "TABLE", "TEMP", "TEMPORARY", "TEXTSIZE", "TO",
        "TRACEFILE", "TRAN", "TRANSACTION", "TRIGGER", "TRUNCATE", "TSEQUAL", "UNION", "UNIQUE",
        "UNPARTITION", "UPDATE", "USE", "USER", "USER_OPTION", "USING", "VALUES", "VARYING", "VIEW",
        "WAITFOR", "WHEN", "WHERE", "WHILE", "WITH", "WORK", "WRITETEXT", "XMLEXTRACT", "XMLPARSE",
        "XMLTEST", "XMLVALIDATE"};
    return words.count(upper) > 0;
}

std::string DoubleQuoted(const std::string& name) {
    return "\"" + StringReplace(name, "\"", "\"\"", ReplaceAll) + "\"";
}

// Reserved words of standard SQL, with those PostgreSQL, SQLite and MySQL add: a name so spelt
// fails bare on one of them. Compared in upper case.
bool StandardReserved(const std::string& upper) {
    // clang-format off
    static const std::unordered_set<std::string> words = {
        "ABS", "ALL", "ALLOCATE", "ALTER", "ANALYSE", "ANALYZE", "AND", "ANY", "ARE", "ARRAY", "AS", "ASC",
        "ASENSITIVE", "ASYMMETRIC", "AT", "ATOMIC", "AUTHORIZATION", "AUTOINCREMENT", "AVG", "BEGIN",
        "BETWEEN", "BIGINT", "BINARY", "BLOB", "BOOLEAN", "BOTH", "BY", "CALL", "CALLED", "CARDINALITY",
        "CASCADED", "CASE", "CAST", "CEIL", "CEILING", "CHAR", "CHARACTER", "CHARACTER_LENGTH",
        "CHAR_LENGTH", "CHECK", "CLOB", "CLOSE", "COALESCE", "COLLATE", "COLLECT", "COLUMN", "COMMIT",
        "CONCURRENTLY", "CONDITION", "CONNECT", "CONSTRAINT", "CONVERT", "CORR", "CORRESPONDING", "COUNT",
        "CREATE", "CROSS", "CUBE", "CURRENT", "CURRENT_CATALOG", "CURRENT_DATE", "CURRENT_PATH",
        "CURRENT_ROLE", "CURRENT_ROW", "CURRENT_SCHEMA", "CURRENT_TIME", "CURRENT_TIMESTAMP",
        "CURRENT_USER", "CURSOR", "CYCLE", "DATABASE", "DATE", "DAY", "DEALLOCATE", "DEC", "DECIMAL",
        "DECLARE", "DEFAULT", "DEFERRABLE", "DELETE", "DEREF", "DESC", "DESCRIBE", "DETERMINISTIC",
        "DISCONNECT", "DISTINCT", "DO", "DOUBLE", "DROP", "DYNAMIC", "EACH", "ELEMENT", "ELSE", "END",
        "ESCAPE", "EVERY", "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH",
        "FILTER", "FLOAT", "FLOOR", "FOR", "FOREIGN", "FREE", "FREEZE", "FROM", "FULL", "FUNCTION",
        "FUSION", "GET", "GLOBAL", "GRANT", "GROUP", "GROUPING", "HAVING", "HOLD", "HOUR", "IDENTITY",
        "IF", "ILIKE", "IN", "INDEX", "INDICATOR", "INITIALLY", "INNER", "INOUT", "INSENSITIVE", "INSERT",
        "INT", "INTEGER", "INTERSECT", "INTERSECTION", "INTERVAL", "INTO", "IS", "ISNULL", "JOIN", "KEY",
        "LANGUAGE", "LARGE", "LATERAL", "LEADING", "LEFT", "LIKE", "LIMIT", "LOCAL", "LOCALTIME",
        "LOCALTIMESTAMP", "LOWER", "MATCH", "MAX", "MEMBER", "MERGE", "METHOD", "MIN", "MINUTE", "MOD",
        "MODIFIES", "MODULE", "MONTH", "MULTISET", "NATIONAL", "NATURAL", "NCHAR", "NCLOB", "NEW", "NO",
        "NONE", "NORMALIZE", "NOT", "NOTNULL", "NULL", "NULLIF", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET",
        "OLD", "ON", "ONLY", "OPEN", "OR", "ORDER", "OUT", "OUTER", "OVER", "OVERLAPS", "OVERLAY",
        "PARAMETER", "PARTITION", "PERCENT", "PLACING", "POSITION", "POWER", "PRECISION", "PREPARE",
        "PRIMARY", "PROCEDURE", "RANGE", "RANK", "READS", "REAL", "RECURSIVE", "REF", "REFERENCES",
        "REFERENCING", "RELEASE", "RESULT", "RETURN", "RETURNING", "RETURNS", "REVOKE", "RIGHT", "ROLLBACK",
        "ROLLUP", "ROW", "ROWS", "SAVEPOINT", "SCOPE", "SCROLL", "SEARCH", "SECOND", "SELECT", "SENSITIVE",
        "SESSION_USER", "SET", "SIMILAR", "SMALLINT", "SOME", "SPECIFIC", "SPECIFICTYPE", "SQL",
        "SQLEXCEPTION", "SQLSTATE", "SQLWARNING", "SQRT", "START", "STATIC", "SUBMULTISET", "SUBSTRING",
        "SUM", "SYMMETRIC", "SYSTEM", "SYSTEM_USER", "TABLE", "TABLESAMPLE", "THEN", "TIME", "TIMESTAMP",
        "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "TO", "TRAILING", "TRANSACTION", "TRANSLATE", "TRANSLATION",
        "TREAT", "TRIGGER", "TRIM", "TRUE", "UESCAPE", "UNION", "UNIQUE", "UNKNOWN", "UNNEST", "UPDATE",
        "UPPER", "USER", "USING", "VALUE", "VALUES", "VARBINARY", "VARCHAR", "VARIADIC", "VARYING",
        "VERBOSE", "VIEW", "WHEN", "WHENEVER", "WHERE", "WINDOW", "WITH", "WITHIN", "WITHOUT", "YEAR"};
    // clang-format on
    return words.count(upper) > 0;
}

}  // namespace

std::string StandardIdentifier(const std::string& name) {
    bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char c : name) {
        // A capital would be folded away by PostgreSQL: "MixedCase" bare names mixedcase.
        if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) &&
            c != '_')
            plain = false;
    }
    if (plain && !StandardReserved(UpperCase(name))) return name;
    return DoubleQuoted(name);
}

std::string QuoteIdentifier(const std::string& typeCode, const std::string& name) {
    return QuoteIdentifier(typeCode, name, 0);
}

std::string QuoteIdentifier(const std::string& typeCode, const std::string& name, int version) {
    const std::string upper = UpperCase(name);
    if (IsOracle(typeCode)) {
        // "@" marks a database link in Oracle: a name holding it was quoted.
        if (PlainIdentifier(name) && upper == name && name.find('@') == std::string::npos &&
            !OracleReserved(name))
            return name;
        return DoubleQuoted(name);
    }
    const bool ase = UpperCase(typeCode.substr(0, 3)) == "SYB";
    if (PlainIdentifier(name) && !(ase ? AseReserved(upper) : SqlServerReserved(upper))) return name;
    // ASE takes brackets from 15.0 on; before, only double quotes under set quoted_identifier on.
    if (ase && version > 0 && version < 150) return DoubleQuoted(name);
    return "[" + StringReplace(name, "]", "]]", ReplaceAll) + "]";
}

bool IsPlainIdentifier(const std::string& name) { return PlainIdentifier(name); }

std::string ObjectNameLiteral(const std::string& typeCode, int version, const std::string& owner,
                              const std::string& name) {
    if (QuotesInDoubleQuotes(typeCode, version)) return ObjectPathArg(typeCode, {owner, name});
    const std::string named = QuoteIdentifier(typeCode, name, version);
    return SqlLiteral(typeCode, owner.empty() ? named : QuoteIdentifier(typeCode, owner, version) + "." + named);
}

std::string ObjectPathArg(const std::string& typeCode, const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!path.empty()) path += '.';
        path += PlainIdentifier(part) ? part : "[" + StringReplace(part, "]", "]]", ReplaceAll) + "]";
    }
    return SqlLiteral(typeCode, path);
}

bool QuotesInDoubleQuotes(const std::string& typeCode, int version) {
    return UpperCase(typeCode.substr(0, 3)) == "SYB" && version > 0 && version < 150;
}

std::vector<std::string> QuotedIdentifierPreamble(const std::string& typeCode, int version,
                                                  const std::vector<std::string>& names) {
    if (!QuotesInDoubleQuotes(typeCode, version)) return {};
    for (const std::string& name : names)
        if (!name.empty() && QuoteIdentifier(typeCode, name, version) != name)
            return {"set quoted_identifier on", "go"};
    return {};
}

std::vector<std::string> QuotedIdentifierOff() { return {"set quoted_identifier off", "go"}; }

SettingsFrame QuotedIdentifierSettings(const std::string& typeCode, int version,
                                       const std::vector<std::string>& names) {
    SettingsFrame frame;
    frame.before = QuotedIdentifierPreamble(typeCode, version, names);
    if (!frame.before.empty()) frame.after = QuotedIdentifierOff();
    return frame;
}

SettingsFrame SessionSettingFrame(const std::string& setting) {
    return {{"SET " + setting + " ON", "go"}, {"SET " + setting + " OFF", "go"}};
}

std::vector<std::string> FrameClose(const SettingsFrame& frame, bool batchEnded) {
    if (frame.after.empty()) return {};
    std::vector<std::string> out;
    if (!batchEnded) out.push_back("go");
    out.insert(out.end(), frame.after.begin(), frame.after.end());
    return out;
}

std::vector<std::string> Framed(const SettingsFrame& frame, const std::vector<std::string>& lines) {
    std::vector<std::string> out = frame.before;
    out.insert(out.end(), lines.begin(), lines.end());
    bool batchEnded = false;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (Trim(*line).empty()) continue;
        batchEnded = GoTextCount(*line) > 0;
        break;
    }
    const std::vector<std::string> close = FrameClose(frame, batchEnded);
    out.insert(out.end(), close.begin(), close.end());
    return out;
}

std::vector<std::string> QuotedIdentifierFrame(const std::string& typeCode, int version,
                                               const std::vector<std::string>& names,
                                               const std::vector<std::string>& lines) {
    return Framed(QuotedIdentifierSettings(typeCode, version, names), lines);
}

SettingsFrame ModuleSettingsFrame(std::optional<bool> ansiNulls, std::optional<bool> quotedIdentifier) {
    SettingsFrame frame;
    const std::pair<const char*, std::optional<bool>> settings[] = {
        {"ANSI_NULLS", ansiNulls}, {"QUOTED_IDENTIFIER", quotedIdentifier}};
    for (const auto& [name, on] : settings) {
        if (!on) continue;
        frame.before.push_back(std::string("SET ") + name + (*on ? " ON" : " OFF"));
        if (!*on) frame.after.push_back(std::string("SET ") + name + " ON");
    }
    if (!frame.before.empty()) frame.before.push_back("go");
    if (!frame.after.empty()) frame.after.push_back("go");
    return frame;
}

std::vector<std::string> WithQuotedIdentifiers(const std::string& typeCode, int version,
                                               const std::vector<std::string>& names,
                                               const std::vector<std::string>& batch) {
    std::vector<std::string> lines = QuotedIdentifierPreamble(typeCode, version, names);
    if (!lines.empty()) lines.pop_back();  // its "go": the setting stays in this batch
    lines.insert(lines.end(), batch.begin(), batch.end());
    return lines;
}

std::string UseDatabaseSql(const std::string& typeCode, const std::string& database, int version) {
    std::string type = UpperCase(typeCode.substr(0, 3));
    if ((type != "SYB" && type != "SQL") || database.empty()) return {};
    return "use " + QuoteIdentifier(type, database, version);
}

std::vector<std::string> UseDatabaseLines(const std::string& typeCode, const std::string& database,
                                          int version) {
    const std::string use = UseDatabaseSql(typeCode, database, version);
    if (use.empty()) return {};
    std::vector<std::string> lines = QuotedIdentifierPreamble(typeCode, version, {database});
    lines.push_back(use);
    lines.push_back("go");
    return lines;
}

std::string AsePagesPerMegabyteSql(int version) {
    return version >= 125 ? "(1048576/@@maxpagesize)" : "512";
}

std::string WholeNameType(const std::string& typeCode) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "SQL") return "nvarchar(128)";
    if (type == "ORA") return "varchar2(128)";
    // ASE, and the RSSD of a Replication Server, which lives on one.
    return "varchar(255)";
}

std::string MssDynamicStatusTest(const std::string& statusColumn) { return statusColumn + " & 1 = 1"; }

std::string WholeNameSql(const std::string& typeCode, const std::string& expression) {
    if (IsOracle(typeCode)) return expression;
    return "convert(" + WholeNameType(typeCode) + "," + expression + ")";
}

std::string ClientNullMarkedSql(const std::string& expression) {
    return "case when " + expression + " is null then null else '=' + " + expression + " end";
}

std::optional<std::string> ClientNullMarkedValue(const std::string& cell) {
    const std::string kept = TrimRight(cell);
    if (Trim(kept) == "NULL") return std::nullopt;
    return kept.rfind('=', 0) == 0 ? kept.substr(1) : kept;
}

bool OwnerIsSchema(const std::string& typeCode, int version) {
    return UpperCase(typeCode.substr(0, 3)) == "SQL" && version > 20000;
}

bool SetuserFramesOwner(const std::string& typeCode, int version, const std::string& owner) {
    const std::string o = Trim(owner);
    return !o.empty() && o != "dbo" && !OwnerIsSchema(typeCode, version);
}

std::string ObjectOwnerSql(const std::string& typeCode, int version, const std::string& uid) {
    return (OwnerIsSchema(typeCode, version) ? "schema_name(" : "user_name(") + uid + ")";
}

std::string ObjectOwnerIsSql(const std::string& typeCode, int version, const std::string& uid,
                             const std::string& owner) {
    return ObjectOwnerSql(typeCode, version, uid) + " = " + SqlLiteral(typeCode, owner);
}

std::string ObjectOwnerIdSql(const std::string& typeCode, int version, const std::string& database,
                             const std::string& owner) {
    if (OwnerIsSchema(typeCode, version))
        return "(select schema_id from " + (database.empty() ? "" : database + ".") +
               "sys.schemas where name = " + SqlLiteral(typeCode, owner) + ")";
    return "(select uid from " + (database.empty() ? "" : database + "..") +
           "sysusers where name = " + SqlLiteral(typeCode, owner) + ")";
}

std::string DropIndexTarget(const std::string& typeCode, int version, const std::string& owner,
                            const std::string& table, const std::string& index) {
    auto q = [&](const std::string& name) { return QuoteIdentifier(typeCode, name, version); };
    const std::string qualified = owner.empty() ? q(table) : q(owner) + "." + q(table);
    if (OwnerIsSchema(typeCode, version)) return q(index) + " ON " + qualified;
    return qualified + "." + q(index);
}

bool IsDeclaredDefaultText(const std::string& typeCode, const std::string& text) {
    const std::string t = UpperCase(Trim(text));
    if (UpperCase(typeCode.substr(0, 3)) == "SQL") return !t.empty() && t[0] == '(';
    return t.rfind("DEFAULT", 0) == 0;
}

std::string CreatedDefaultSql(const std::string& typeCode, const std::string& object,
                              const std::string& text) {
    if (UpperCase(typeCode.substr(0, 3)) == "SQL") return object + ".parent_obj = 0";
    return "upper(ltrim(" + text + ")) not like 'DEFAULT%'";
}

std::string DeclaredDefaultSql(const std::string& typeCode, const std::string& object,
                               const std::string& text) {
    if (UpperCase(typeCode.substr(0, 3)) == "SQL") return object + ".parent_obj != 0";
    return "upper(ltrim(" + text + ")) like 'DEFAULT%'";
}

std::string CreatedRuleSql(const std::string& typeCode, const std::string& object) {
    if (UpperCase(typeCode.substr(0, 3)) == "SQL") return {};
    return "not exists (select 1 from sysconstraints k where k.constrid = " + object + ".id)";
}

std::string DefaultExpressionText(const std::string& text) {
    std::string t = Trim(text);
    while (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
        // The code of the text at its own positions: literals and quoted names read as "_".
        std::vector<std::string> lines(1);
        for (char c : t) {
            if (c == '\n')
                lines.emplace_back();
            else
                lines.back() += c;
        }
        std::string code;
        for (const ScannedLine& line : ScanScript(lines, SqlDialect::TransactSql))
            code += (code.empty() ? "" : "\n") + line.code;
        if (code.size() != t.size()) break;
        int depth = 0;
        size_t closing = std::string::npos;
        for (size_t i = 0; i < code.size(); ++i) {
            if (code[i] == '(') ++depth;
            if (code[i] == ')' && --depth == 0) {
                closing = i;
                break;
            }
        }
        if (closing != t.size() - 1) break;
        t = Trim(t.substr(1, t.size() - 2));
    }
    return t;
}

std::string TriggerSwitchSql(const std::string& typeCode, int version, const std::string& objectOwner,
                             const std::string& object, const std::string& triggerOwner,
                             const std::string& trigger, bool enable) {
    const auto qualified = [&](const std::string& owner, const std::string& name) {
        return owner.empty() ? QuoteIdentifier(typeCode, name, version)
                             : QuoteIdentifier(typeCode, owner, version) + "." + QuoteIdentifier(typeCode, name, version);
    };
    if (typeCode == "SQL" && version >= 20050)
        return std::string(enable ? "ENABLE" : "DISABLE") + " TRIGGER " + qualified(triggerOwner, trigger) + " ON " +
               qualified(objectOwner, object);
    return "alter table " + qualified(objectOwner, object) + (enable ? " enable" : " disable") + " trigger " +
           QuoteIdentifier(typeCode, trigger, version);
}
