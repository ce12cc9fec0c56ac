#include "common/transfer/typemappings.h"

#include <algorithm>

#include "platform/text/strings.h"

namespace {

// Positions of each T-SQL-source pair in the members' lists; 0: absent.
struct TsqlPair {
    const char* pair;
    int etl, migration, installer, rebuildWindow, rebuildRun;
};

const TsqlPair kTsqlPairs[] = {
    {"CHAR,VARCHAR2", 1, 1, 1, 1, 1},
    {"DATETIME,DATE", 2, 2, 2, 2, 2},
    {"DATE,DATE", 0, 0, 0, 0, 3},
    {"DECIMAL,DECIMAL", 3, 3, 3, 3, 4},
    {"FLOAT,FLOAT", 4, 4, 4, 4, 5},
    {"INT,NUMBER(10)", 5, 5, 5, 5, 6},
    {"INTN,NUMBER(10)", 0, 0, 0, 6, 7},
    {"MONEY,NUMBER", 6, 6, 6, 7, 8},
    {"NUMERIC,NUMBER", 7, 7, 7, 8, 9},
    {"NUMERICN,FLOAT", 0, 0, 0, 0, 10},
    {"REAL,REAL", 8, 8, 8, 9, 11},
    {"SMALLDATETIME,DATE", 9, 9, 9, 10, 12},
    {"SMALLINT,SMALLINT", 10, 10, 10, 11, 13},
    {"SMALLMONEY,NUMBER", 11, 11, 11, 12, 14},
    {"VARCHAR,VARCHAR2", 12, 12, 12, 13, 15},
    {"BINARY,RAW(8)", 0, 0, 0, 14, 16},
    {"VARBINARY,RAW(8)", 13, 13, 13, 15, 17},
    {"TEXT,LONG", 14, 14, 0, 16, 18},
    {"TEXT,CLOB", 0, 0, 14, 20, 22},
    {"TINYINT,NUMBER", 15, 15, 15, 17, 19},
    {"TIMESTAMP,RAW(8)", 16, 16, 16, 18, 20},
    {"BIT,BIT", 0, 17, 17, 19, 21},
    {"BIT,VARCHAR2(1)", 17, 0, 0, 0, 0},
    {"IMAGE,BLOB", 0, 0, 0, 21, 23},
};

int PositionOf(const TsqlPair& p, TransferMember member, MappingTable table) {
    switch (member) {
        case TransferMember::Etl:
            return p.etl;
        case TransferMember::Migration:
            return p.migration;
        case TransferMember::Installer:
            return p.installer;
        case TransferMember::Rebuild:
            return table == MappingTable::Run ? p.rebuildRun : p.rebuildWindow;
    }
    return 0;
}

std::vector<std::string> OracleSource(TransferMember member, MappingTable table) {
    if (member == TransferMember::Installer) return {};
    if (member == TransferMember::Etl) {
        return {"VARCHAR2,VARCHAR", "VARCHAR,VARCHAR",  "CHAR,CHAR",   "DATE,DATETIME",
                "DECIMAL,DECIMAL",  "FLOAT,FLOAT",      "INTEGER,INT", "NUMBER,NUMERIC",
                "REAL,REAL",        "RAW(8),TIMESTAMP", "LONG,TEXT"};
    }
    std::vector<std::string> pairs = {
        "VARCHAR2,VARCHAR2", "VARCHAR,VARCHAR", "VARCHAR,CHAR",     "DATETIME,DATE", "CHAR,VARCHAR",
        "DATE,DATE",         "DECIMAL,DECIMAL", "FLOAT,FLOAT",      "INT,INTEGER",   "NUMERIC,NUMBER",
        "NUMBER,NUMERIC",    "REAL,REAL",       "TIMESTAMP,RAW(8)", "TEXT,LONG"};
    if (member == TransferMember::Rebuild && table == MappingTable::Run) pairs[3] = "DATE,DATETIME";
    return pairs;
}

std::string Side(const std::string& pair, int item) {
    const size_t comma = pair.find(',');
    if (comma == std::string::npos) return item == 0 ? pair : std::string();
    return item == 0 ? pair.substr(0, comma) : pair.substr(comma + 1);
}

}  // namespace

std::string TransferKind(const std::string& kind) {
    const std::string k = UpperCase(kind);
    if (k == "SYBASE") return "SYB";
    if (k == "SQLSERVER") return "SQL";
    if (k == "ORACLE") return "ORA";
    return k.substr(0, 3);
}

std::vector<std::string> InitTypeMappings(TransferMember member, const std::string& sourceKind,
                                          MappingTable table) {
    if (member != TransferMember::Installer && TransferKind(sourceKind) == "ORA")
        return OracleSource(member, table);
    std::vector<std::pair<int, std::string>> placed;
    for (const TsqlPair& p : kTsqlPairs) {
        const int at = PositionOf(p, member, table);
        if (at > 0) placed.emplace_back(at, p.pair);
    }
    std::sort(placed.begin(), placed.end());
    std::vector<std::string> pairs;
    for (auto& [at, pair] : placed) pairs.push_back(pair);
    return pairs;
}

bool MapDataType(const std::vector<std::string>& mappings, const std::string& type, MapMode mode,
                 std::string& result) {
    const int compared = mode == MapMode::Reverse ? 1 : 0;
    const int returned = mode == MapMode::Forward ? 1 : 0;
    bool matched = false;
    for (const std::string& pair : mappings) {
        if (Side(pair, compared) == type) {
            result = Side(pair, returned);
            matched = true;
        }
    }
    return matched;
}

MapMode MappingModeFor(TransferMember member, const std::string& sourceKind,
                       const std::string& targetKind) {
    const bool sourceOra = TransferKind(sourceKind) == "ORA";
    const bool targetOra = TransferKind(targetKind) == "ORA";
    if (member == TransferMember::Installer) return MapMode::Forward;
    if (sourceOra == targetOra) return MapMode::Validate;
    if (member == TransferMember::Migration && sourceOra) return MapMode::Reverse;
    return MapMode::Forward;
}

std::string MappingNotFoundText(TransferMember member, const std::string& type) {
    const std::string text = "Mapping not found for datatype " + type;
    return member == TransferMember::Rebuild ? "----" + text : text;
}

namespace {

ColumnType Sized(const ColumnType& from, const std::string& base, long long length = -1, int precision = -1,
                 int scale = -1) {
    ColumnType t = from;
    t.base = base;
    t.length = length;
    t.maxLength = false;
    t.charUnits = false;
    t.precision = precision;
    t.scale = scale;
    t.collation.clear();
    return t;
}

// 0: not known, read as the newest server.
bool AtLeast(int version, int least) { return version == 0 || version >= least; }

bool Refused(std::string& why, const std::string& text) {
    why = text;
    return false;
}

// The n of "TIMESTAMP(n)" (6 without one).
int FractionOf(const std::string& type) {
    const size_t open = type.find('(');
    int n = 6;
    if (open != std::string::npos && !TryStrToInt(type.substr(open + 1, type.find(')') - open - 1), n))
        n = 6;
    return n;
}

bool TsqlToOracle(const std::string& kind, const ColumnType& s, int version, ColumnType& t,
                  std::string& why) {
    const std::string b = UpperCase(Trim(s.base));
    const long long n = s.length;
    const bool unbounded = s.maxLength || n < 0;
    if (b == "CHAR" || b == "VARCHAR") {
        t = unbounded || n > 4000 ? Sized(s, "CLOB")
                                  : Sized(s, b == "CHAR" && n <= 2000 ? "CHAR" : "VARCHAR2", n);
        // The source counts characters of its code page: a length in bytes would refuse ten letters
        // beyond ASCII in a varchar(10) of a multi-byte (AL32UTF8) database. Character semantics
        // came with 9i.
        if (t.base != "CLOB" && AtLeast(version, 90)) t.charUnits = true;
    } else if (b == "NCHAR" || b == "UNICHAR") {
        // NCHAR holds 1000 characters of AL16UTF16 (ORA-00910), NVARCHAR2 2000.
        t = unbounded || n > 2000 ? Sized(s, "NCLOB") : Sized(s, n <= 1000 ? "NCHAR" : "NVARCHAR2", n);
    } else if (b == "NVARCHAR" || b == "UNIVARCHAR")
        t = unbounded || n > 2000 ? Sized(s, "NCLOB") : Sized(s, "NVARCHAR2", n);
    else if (b == "SYSNAME" || b == "LONGSYSNAME")
        t = kind == "SQL" ? Sized(s, "NVARCHAR2", 128) : Sized(s, "VARCHAR2", 255);
    else if (b == "TEXT" || b == "XML")
        t = Sized(s, "CLOB");
    else if (b == "NTEXT" || b == "UNITEXT")
        t = Sized(s, "NCLOB");
    else if (b == "BINARY" || b == "VARBINARY")
        t = unbounded || n > 2000 ? Sized(s, "BLOB") : Sized(s, "RAW", n);
    else if (b == "IMAGE")
        t = Sized(s, "BLOB");
    else if (b == "TIMESTAMP" || b == "ROWVERSION")
        t = Sized(s, "RAW", 8);
    else if (b == "TINYINT")
        t = Sized(s, "NUMBER", -1, 3, 0);
    else if (b == "SMALLINT" || b == "UNSIGNED SMALLINT")
        t = Sized(s, "NUMBER", -1, 5, 0);
    else if (b == "INT" || b == "INTEGER" || b == "UNSIGNED INT")
        t = Sized(s, "NUMBER", -1, 10, 0);
    else if (b == "BIGINT")
        t = Sized(s, "NUMBER", -1, 19, 0);
    else if (b == "UNSIGNED BIGINT")
        t = Sized(s, "NUMBER", -1, 20, 0);
    else if (b == "NUMERIC" || b == "DECIMAL" || b == "DEC") {
        if (s.precision < 1 || s.precision > 38) return Refused(why, "its precision is not known");
        t = Sized(s, "NUMBER", -1, s.precision, std::max(s.scale, 0));
    } else if (b == "MONEY")
        t = Sized(s, "NUMBER", -1, 19, 4);
    else if (b == "SMALLMONEY")
        t = Sized(s, "NUMBER", -1, 10, 4);
    else if (b == "FLOAT" || b == "DOUBLE PRECISION" || b == "REAL") {
        // NUMBER holds no NaN, no infinity and no magnitude past 1e125: the binary types from 10g.
        if (!AtLeast(version, 100)) return Refused(why, "Oracle before 10g holds no binary float");
        t = Sized(s, b == "REAL" ? "BINARY_FLOAT" : "BINARY_DOUBLE");
    } else if (b == "BIT")
        t = Sized(s, "NUMBER", -1, 1, 0);
    else if (b == "DATETIME")
        t = Sized(s, "TIMESTAMP(3)");
    else if (b == "SMALLDATETIME" || b == "DATE")
        t = Sized(s, "DATE");
    else if (b == "DATETIME2")
        t = Sized(s, "TIMESTAMP(" + std::to_string(s.scale < 0 ? 7 : s.scale) + ")");
    else if (b == "BIGDATETIME")
        t = Sized(s, "TIMESTAMP(6)");
    else if (b == "DATETIMEOFFSET")
        t = Sized(s, "TIMESTAMP(" + std::to_string(s.scale < 0 ? 7 : s.scale) + ") WITH TIME ZONE");
    else if (b == "UNIQUEIDENTIFIER")
        t = Sized(s, "CHAR", 36);
    else if (b == "TIME" || b == "BIGTIME")
        return Refused(why, "Oracle holds no time of day without its date");
    else
        return Refused(why, "no type of Oracle is known to hold every value of it");
    return true;
}

bool OracleToTsql(const std::string& kind, const ColumnType& s, int version, ColumnType& t,
                  std::string& why) {
    const std::string b = UpperCase(Trim(s.base));
    const bool sql = kind == "SQL";
    const long long n = s.length;
    // Oracle's text is Unicode wherever its database is: the targets' Unicode types keep every
    // character, where their plain ones would write "?" for what their code page lacks.
    if (b == "CHAR" || b == "NCHAR" || b == "VARCHAR2" || b == "VARCHAR" || b == "NVARCHAR2") {
        const bool fixed = b == "CHAR" || b == "NCHAR";
        if (n < 0) return Refused(why, "its length is not known");
        if (sql && n > 4000)
            t = AtLeast(version, 20050) ? Sized(s, "NVARCHAR", -1) : Sized(s, "NTEXT");
        else
            t = Sized(s, sql ? (fixed ? "NCHAR" : "NVARCHAR") : (fixed ? "UNICHAR" : "UNIVARCHAR"), n);
        if (sql && n > 4000 && AtLeast(version, 20050)) t.maxLength = true;
    } else if (b == "CLOB" || b == "NCLOB" || b == "LONG") {
        if (sql) {
            t = AtLeast(version, 20050) ? Sized(s, "NVARCHAR") : Sized(s, "NTEXT");
            t.maxLength = AtLeast(version, 20050);
        } else {
            if (!AtLeast(version, 150))
                return Refused(why, "ASE before 15.0 holds no Unicode text of its size");
            t = Sized(s, "UNITEXT");
        }
    } else if (b == "RAW") {
        if (n < 0) return Refused(why, "its length is not known");
        t = Sized(s, "VARBINARY", n);
    } else if (b == "BLOB" || b == "LONG RAW") {
        t = sql && AtLeast(version, 20050) ? Sized(s, "VARBINARY") : Sized(s, "IMAGE");
        t.maxLength = sql && AtLeast(version, 20050);
    } else if (b == "NUMBER") {
        if (s.precision < 0 && s.scale < 0)
            return Refused(why,
                           "a NUMBER without precision holds 38 digits wherever its point stands, which "
                           "no exact type fixes and a float rounds");
        const int p = s.precision < 0 ? 38 : s.precision;
        const int sc = std::max(s.scale, -38);
        // NUMBER(3,5) holds values below 0.001; NUMBER(5,-2) whole hundreds.
        const int digits = sc > p ? sc : sc < 0 ? p - sc : p;
        if (digits > 38) return Refused(why, "it holds more digits than 38");
        t = Sized(s, "NUMERIC", -1, digits, std::max(sc, 0));
    } else if (b == "FLOAT") {
        const int bits = s.precision < 0 ? 126 : s.precision;
        if ((bits * 30103 + 99999) / 100000 > 15)
            return Refused(why, "it holds more digits than a float keeps");
        t = Sized(s, "FLOAT");
    } else if (b == "BINARY_FLOAT")
        t = Sized(s, "REAL");
    else if (b == "BINARY_DOUBLE")
        t = Sized(s, "FLOAT");
    else if (b == "DATE")
        t = sql && AtLeast(version, 20080) ? Sized(s, "DATETIME2", -1, -1, 0) : Sized(s, "DATETIME");
    else if (b.rfind("TIMESTAMP", 0) == 0) {
        const int f = FractionOf(b);
        const bool zone = b.find("WITH TIME ZONE") != std::string::npos;
        if (zone) {
            if (!sql || !AtLeast(version, 20080) || f > 7)
                return Refused(why, sql ? "SQL Server before 2008 holds no time zone offset"
                                        : "ASE holds no time zone offset");
            t = Sized(s, "DATETIMEOFFSET", -1, -1, f);
        } else if (sql && AtLeast(version, 20080)) {
            if (f > 7) return Refused(why, "its fraction of a second is finer than datetime2 keeps");
            t = Sized(s, "DATETIME2", -1, -1, f);
        } else if (!sql && AtLeast(version, 155) && f <= 6) {
            t = Sized(s, "BIGDATETIME");
        } else if (f <= 2) {
            t = Sized(s, "DATETIME");
        } else {
            return Refused(why, "its fraction of a second is finer than datetime keeps");
        }
    } else
        return Refused(why, std::string("no type of ") + (sql ? "SQL Server" : "ASE") +
                                " is known to hold every value of it");
    return true;
}

bool TsqlToTsql(const std::string& sourceKind, const std::string& kind, const ColumnType& s, int version,
                ColumnType& t, std::string& why) {
    const std::string b = UpperCase(Trim(s.base));
    const bool sql = kind == "SQL";
    t = s;
    t.base = b;
    t.collation.clear();
    if (sql) {
        if (b == "UNICHAR" || b == "UNIVARCHAR") t.base = b == "UNICHAR" ? "NCHAR" : "NVARCHAR";
        if (b == "UNITEXT") {
            t = AtLeast(version, 20050) ? Sized(s, "NVARCHAR") : Sized(s, "NTEXT");
            t.maxLength = AtLeast(version, 20050);
        }
        if (b == "TEXT" || b == "IMAGE") {
            t = AtLeast(version, 20050) ? Sized(s, b == "TEXT" ? "VARCHAR" : "VARBINARY") : Sized(s, b);
            t.maxLength = AtLeast(version, 20050);
        }
        if (b == "UNSIGNED SMALLINT") t = Sized(s, "INT");
        if (b == "UNSIGNED INT") t = Sized(s, "BIGINT");
        if (b == "UNSIGNED BIGINT") t = Sized(s, "NUMERIC", -1, 20, 0);
        if (b == "LONGSYSNAME") t = Sized(s, "VARCHAR", 255);
        if (b == "DATE" && !AtLeast(version, 20080)) t = Sized(s, "DATETIME");
        if (b == "BIGDATETIME" || b == "BIGTIME" || b == "TIME") {
            if (!AtLeast(version, 20080)) return Refused(why, "SQL Server before 2008 holds no such time");
            const bool day = b == "BIGDATETIME";
            t = Sized(s, day ? "DATETIME2" : "TIME", -1, -1, b == "TIME" ? 3 : 6);
        }
        return true;
    }
    // Into ASE.
    const bool maxText = s.maxLength;
    if (b == "NCHAR" || b == "NVARCHAR") {
        if (maxText) {
            if (!AtLeast(version, 150))
                return Refused(why, "ASE before 15.0 holds no Unicode text of its size");
            t = Sized(s, "UNITEXT");
        } else {
            t.base = b == "NCHAR" ? "UNICHAR" : "UNIVARCHAR";
        }
    } else if (b == "NTEXT") {
        if (!AtLeast(version, 150))
            return Refused(why, "ASE before 15.0 holds no Unicode text of its size");
        t = Sized(s, "UNITEXT");
    } else if (maxText && (b == "VARCHAR" || b == "VARBINARY")) {
        t = Sized(s, b == "VARCHAR" ? "TEXT" : "IMAGE");
    } else if (b == "XML") {
        t = Sized(s, "TEXT");
    } else if (b == "BIGINT" && !AtLeast(version, 150)) {
        t = Sized(s, "NUMERIC", -1, 19, 0);
    } else if (b == "UNIQUEIDENTIFIER") {
        t = Sized(s, "CHAR", 36);
    } else if (b == "DATETIME2" || b == "TIME") {
        const int f = s.scale < 0 ? 7 : s.scale;
        if (f <= 2) {
            t = Sized(s, b == "TIME" ? "TIME" : "DATETIME");
        } else if (f <= 6 && AtLeast(version, 155)) {
            t = Sized(s, b == "TIME" ? "BIGTIME" : "BIGDATETIME");
        } else {
            return Refused(why, "its fraction of a second is finer than ASE keeps");
        }
    } else if (b == "DATETIMEOFFSET") {
        return Refused(why, "ASE holds no time zone offset");
    } else if (b == "SQL_VARIANT" || b == "HIERARCHYID" || b == "GEOMETRY" || b == "GEOGRAPHY") {
        return Refused(why, "no type of ASE is known to hold every value of it");
    }
    (void)sourceKind;
    // ASE before 15.0 numbers its rows only in numeric identities.
    if (t.identity && !AtLeast(version, 150)) {
        const std::string u = UpperCase(t.base);
        const int digits = u == "TINYINT"    ? 3
                           : u == "SMALLINT" ? 5
                           : u == "INT"      ? 10
                           : u == "BIGINT"   ? 19
                                             : 0;
        if (digits > 0) t = Sized(t, "NUMERIC", -1, digits, 0);
    }
    return true;
}

bool IsNumberLiteral(const std::string& t) {
    size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            digits = true;
        else if (t[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

}  // namespace

bool FaithfulColumnType(const std::string& sourceKind, const ColumnType& source,
                        const std::string& targetKind, int targetVersion, ColumnType& target,
                        std::string& why) {
    const std::string sk = TransferKind(Trim(sourceKind)), tk = TransferKind(Trim(targetKind));
    why.clear();
    if (sk == tk) {
        target = source;
        target.base = UpperCase(Trim(source.base));
        return true;
    }
    if (tk == "ORA") {
        if (!TsqlToOracle(sk, source, targetVersion, target, why)) return false;
        // An identity takes the copied rows' values: BY DEFAULT, from 12c.
        if (target.identity) target.identityByDefault = true;
        return true;
    }
    if (sk == "ORA") return OracleToTsql(tk, source, targetVersion, target, why);
    return TsqlToTsql(sk, tk, source, targetVersion, target, why);
}

std::string CatalogueDefault(const std::string& text) {
    std::string t = Trim(text);
    const std::string u = UpperCase(t);
    if (u.rfind("CREATE DEFAULT", 0) == 0) {
        const size_t as = u.find(" AS ");
        t = as == std::string::npos ? std::string() : Trim(t.substr(as + 4));
    } else if (u.rfind("DEFAULT", 0) == 0 && (u.size() == 7 || u[7] <= ' ' || u[7] == '(')) {
        t = Trim(t.substr(7));
    }
    // SQL Server's "((0))": the parentheses that wrap the whole expression.
    while (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
        int depth = 0;
        bool wraps = true;
        for (size_t i = 0; i < t.size() && wraps; ++i) {
            depth += t[i] == '(' ? 1 : t[i] == ')' ? -1 : 0;
            if (depth == 0 && i + 1 < t.size()) wraps = false;
        }
        if (!wraps) break;
        t = Trim(t.substr(1, t.size() - 2));
    }
    return t;
}

bool CarriedDefault(const std::string& sourceKind, const std::string& expression,
                    const std::string& targetKind, std::string& carried) {
    const std::string e = Trim(expression);
    const std::string u = UpperCase(e);
    carried = e;
    const std::string sk = TransferKind(Trim(sourceKind)), tk = TransferKind(Trim(targetKind));
    // ASE and SQL Server share their expressions' syntax; a function one lacks, the script's
    // CREATE says so.
    const bool tsql = (sk == "SYB" || sk == "SQL") && (tk == "SYB" || tk == "SQL");
    if (sk == tk || tsql || e.empty()) return true;
    if (IsNumberLiteral(e) || u == "NULL") return true;
    const bool quoted =
        e.size() >= 2 && e.back() == '\'' &&
        (e.front() == '\'' || (e.size() >= 3 && (e[0] == 'N' || e[0] == 'n') && e[1] == '\''));
    if (quoted) return true;
    const bool now = u == "GETDATE()" || u == "CURRENT_TIMESTAMP" || u == "SYSDATE" ||
                     u == "SYSTIMESTAMP" || u == "CURRENT_DATE";
    if (!now) return false;
    carried = TransferKind(Trim(targetKind)) == "ORA" ? "SYSDATE" : "getdate()";
    return true;
}
