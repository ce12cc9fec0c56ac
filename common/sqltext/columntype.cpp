#include "common/sqltext/columntype.h"

#include "platform/text/strings.h"

namespace {

std::string Kind3(const std::string& kind) {
    const std::string k = UpperCase(Trim(kind));
    if (k == "ORACLE") return "ORA";
    if (k == "SQLSERVER") return "SQL";
    return k.substr(0, 3);
}

bool Oracle(const std::string& kind) { return Kind3(kind) == "ORA"; }

bool Has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// A catalogue cell as a number; none for "NULL", empty or text.
std::optional<long long> NumberCell(const std::string& cell) {
    const std::string t = Trim(cell);
    int value = 0;
    if (t.empty() || UpperCase(t) == "NULL" || !TryStrToInt(t, value)) return std::nullopt;
    return value;
}

bool IsNumberText(const std::string& t) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') {
            digits = true;
        } else if (t[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '.';
}

}  // namespace

bool TypeTakesLength(const std::string& kind, const std::string& base) {
    const std::string t = UpperCase(Trim(base));
    if (t.find('(') != std::string::npos) return false;
    if (Oracle(kind)) return Has(t, "CHAR") || t == "RAW";
    return Has(t, "CHAR") || Has(t, "BINARY");
}

bool TypeTakesPrecision(const std::string& kind, const std::string& base) {
    const std::string t = UpperCase(Trim(base));
    if (t.find('(') != std::string::npos) return false;
    if (Oracle(kind)) return t == "NUMBER" || t == "FLOAT" || t == "DECIMAL" || t == "NUMERIC";
    return t == "DECIMAL" || t == "NUMERIC" || t == "DEC";
}

bool TypeTakesFraction(const std::string& kind, const std::string& base) {
    const std::string t = UpperCase(Trim(base));
    return Kind3(kind) == "SQL" && (t == "DATETIME2" || t == "TIME" || t == "DATETIMEOFFSET");
}

std::string ColumnTypeSql(const std::string& kind, const ColumnType& type) {
    const std::string base = Trim(type.base);
    if (TypeTakesFraction(kind, base))
        return type.scale < 0 ? base : base + "(" + std::to_string(type.scale) + ")";
    if (TypeTakesLength(kind, base)) {
        if (type.maxLength) return base + "(max)";
        if (type.length < 0) return base;
        return base + "(" + std::to_string(type.length) + (type.charUnits ? " CHAR" : "") + ")";
    }
    if (!TypeTakesPrecision(kind, base)) return base;
    const bool number = Oracle(kind) && UpperCase(base) == "NUMBER";
    if (type.precision < 0) {
        // NUMBER(*,2): the precision is the most the type holds, the scale the one declared.
        if (number && type.scale >= 0) return base + "(*," + std::to_string(type.scale) + ")";
        return base;
    }
    if (type.scale < 0 || (number && type.scale == 0) || UpperCase(base) == "FLOAT")
        return base + "(" + std::to_string(type.precision) + ")";
    return base + "(" + std::to_string(type.precision) + "," + std::to_string(type.scale) + ")";
}

std::string ColumnCollateSql(const std::string& kind, const ColumnType& type) {
    const std::string t = UpperCase(Trim(type.base));
    const std::string collation = Trim(type.collation);
    if (Kind3(kind) != "SQL" || collation.empty() || UpperCase(collation) == "NULL") return "";
    if (!Has(t, "CHAR") && !Has(t, "TEXT") && t != "SYSNAME") return "";
    for (char c : collation)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return "";
    return " COLLATE " + collation;
}

std::string ColumnTailSql(const std::string& kind, const ColumnType& type) {
    std::string tail;
    const std::string nullability = type.nullable ? "NULL" : "NOT NULL";
    if (Oracle(kind)) {
        if (!type.computed.empty()) return "GENERATED ALWAYS AS (" + type.computed + ") VIRTUAL " + nullability;
        if (type.identity)
            return std::string("GENERATED ") + (type.identityByDefault ? "BY DEFAULT" : "ALWAYS") +
                   " AS IDENTITY NOT NULL";
        if (!type.defaultExpr.empty()) tail = "DEFAULT " + type.defaultExpr + " ";
        if (!type.encrypt.empty()) tail += type.encrypt + " ";
        return tail + nullability;
    }
    if (type.identity) return "identity";
    if (!type.defaultExpr.empty()) tail = "DEFAULT " + type.defaultExpr + " ";
    return tail + nullability;
}

ColumnType CatalogueColumnType(const std::string& kind, const std::string& base, const std::string& lengthBytes,
                             const std::string& precision, const std::string& scale, int ncharSize,
                             int uniCharSize) {
    ColumnType type;
    type.base = Trim(base);
    const std::string t = UpperCase(type.base);
    if (TypeTakesLength(kind, t)) {
        if (const std::optional<long long> bytes = NumberCell(lengthBytes)) {
            const bool sqlServer = Kind3(kind) == "SQL";
            if (*bytes < 0 && sqlServer) {
                type.maxLength = true;
            } else {
                int perChar = 1;
                if (t == "NCHAR" || t == "NVARCHAR") perChar = sqlServer ? 2 : ncharSize;
                if (t == "UNICHAR" || t == "UNIVARCHAR") perChar = uniCharSize;
                type.length = perChar > 1 ? *bytes / perChar : *bytes;
            }
        }
    }
    if (TypeTakesPrecision(kind, t)) {
        // No Oracle type has a precision of 0: there it is a NULL read through nvl.
        if (const std::optional<long long> p = NumberCell(precision); p && !(Oracle(kind) && *p == 0))
            type.precision = static_cast<int>(*p);
        if (const std::optional<long long> s = NumberCell(scale)) type.scale = static_cast<int>(*s);
    }
    if (TypeTakesFraction(kind, t))
        if (const std::optional<long long> s = NumberCell(scale)) type.scale = static_cast<int>(*s);
    return type;
}

ColumnType OracleCatalogueType(const std::string& dataType, long long dataLength,
                               std::optional<int> precision, std::optional<int> scale,
                               long long charLength, const std::string& charUsed) {
    ColumnType type;
    type.base = Trim(dataType);
    const std::string t = UpperCase(type.base);
    if (TypeTakesLength("ORA", t)) {
        // National types count characters; the byte length would double them. A type declared in
        // characters keeps its unit: the byte length counts the character set's widest character.
        if (t == "NCHAR" || t == "NVARCHAR2") {
            type.length = charLength;
        } else if ((t == "CHAR" || t == "VARCHAR2") && Trim(charUsed) == "C") {
            type.length = charLength;
            type.charUnits = true;
        } else {
            type.length = dataLength;
        }
    }
    if (TypeTakesPrecision("ORA", t)) {
        type.precision = precision ? *precision : -1;
        type.scale = scale ? *scale : -1;
    }
    return type;
}

std::string DefaultExpression(const std::string& typed) {
    const std::string t = Trim(typed);
    if (t.empty()) return t;
    const std::string u = UpperCase(t);
    if (IsNumberText(t)) return t;
    if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'') return t;
    if ((t.size() >= 3 && (t[0] == 'N' || t[0] == 'n') && t[1] == '\'' && t.back() == '\'')) return t;
    if (t.front() == '(' && t.back() == ')') return t;
    for (const char* word : {"NULL", "CURRENT_TIMESTAMP", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_USER",
                             "SESSION_USER", "SYSTEM_USER", "SYSDATE", "SYSTIMESTAMP", "USER"})
        if (u == word) return t;
    // name(...): a function call.
    size_t i = 0;
    while (i < t.size() && IsWordChar(t[i])) ++i;
    if (i > 0 && i < t.size() && t[i] == '(' && t.back() == ')') return t;
    return QuotedStr(t);
}

OracleColumnView OracleColumnViewOf(int version) {
    if (version < 110) return {"all_tab_columns", "'NO'", "NULL", ""};
    // all_tab_cols names generation types only through all_tab_identity_cols (12c).
    return {"all_tab_cols c", "virtual_column",
            version < 120 ? "NULL"
                          : "(select i.generation_type from all_tab_identity_cols i where i.owner = c.owner "
                            "and i.table_name = c.table_name and i.column_name = c.column_name)",
            "and hidden_column = 'NO'"};
}
