#include "common/sqltext/insertgen.h"

#include <regex>

#include "common/sqltext/sqltext.h"

std::vector<std::string> InsertColumnQuery(const std::string& typeCode, const std::string& database,
                                           const std::string& owner, const std::string& table) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "ORA") {
        std::vector<std::string> q = {"select column_name,data_type,column_id", "from all_tab_cols "};
        if (owner.empty()) {
            q.push_back("where table_name =" + QuotedStr(table) + " ");
        } else {
            q.push_back("where owner = " + QuotedStr(owner));
            q.push_back("and table_name =" + QuotedStr(table) + " ");
        }
        q.push_back("order by column_id;");
        return q;
    }
    const std::string db = database.empty() ? "" : QuoteIdentifier("SYB", database) + "..";
    std::vector<std::string> q;
    if (!database.empty()) q = {UseDatabaseSql(type == "SQL" ? "SQL" : "SYB", database), "go"};
    const std::string ownerLine = owner.empty() ? "" : "and user_name(c.uid) = " + QuotedStr(owner);
    auto part = [&](bool typeNames) {
        q.push_back(
            std::string(
                "select distinct 'column'=convert(varchar(30),a.name),'datatype'=convert(char(30),") +
            (typeNames ? "b" : "v") + ".name),a.colid");
        q.push_back("From " + db + "syscolumns a," + db + "systypes b," + db + "sysobjects c" +
                    (typeNames ? " " : ",master..spt_values v "));
        q.push_back("where a.id = c.id and a.usertype = b.usertype");
        if (!ownerLine.empty()) q.push_back(ownerLine);
        q.push_back(
            "and c.name = " + QuotedStr(table) +
            (typeNames ? " and a.usertype <= 100 " : " and b.type = v.low and v.type ='J' order by 3"));
    };
    part(true);
    q.push_back("union");
    part(false);
    return q;
}

namespace {

// Sign, digits with at most one point, an exponent: what a numeric column's cell reads as. By hand,
// as it runs for every numeric cell of a grid (std::regex is slow for that).
bool ReadsAsNumber(const std::string& text) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == n;
}

std::string JoinPieces(const std::vector<std::string>& pieces, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < pieces.size(); ++i) text += (i > from ? "," : "") + pieces[i];
    return text;
}

std::string OracleDateLiteral(const std::string& v) {
    static const std::regex odbc(R"((\d{4}-\d{2}-\d{2})(?: (\d{2}:\d{2}:\d{2})(?:\.\d+)?)?)");
    std::smatch m;
    if (std::regex_match(v, m, odbc)) {
        const std::string time = m[2].matched ? m[2].str() : "00:00:00";
        return "TO_DATE(" + QuotedStr(m[1].str() + " " + time) + ",'YYYY-MM-DD HH24:MI:SS')";
    }
    const std::string upper = UpperCase(v);
    const bool meridian = upper.size() >= 2 && (upper.ends_with("AM") || upper.ends_with("PM"));
    return "TO_DATE(" + QuotedStr(v) +
           (meridian ? ",'MM-DD-YYYY HH:MI:SS AM')" : ",'MM-DD-YYYY HH24:MI:SS')");
}

// SQL Server reads 'YYYY-MM-DD hh:mm:ss' into a datetime by the login's language (day and month
// swapped under British, German or French); the ISO 8601 form with "T", and a date alone as
// YYYYMMDD, are read the same under every language.
std::string SqlServerDateTimeLiteral(const std::string& v) {
    static const std::regex stamp(R"((\d{4}-\d{2}-\d{2}) (\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?))");
    static const std::regex date(R"((\d{4})-(\d{2})-(\d{2}))");
    std::smatch m;
    if (std::regex_match(v, m, stamp)) return QuotedStr(m[1].str() + "T" + m[2].str());
    if (std::regex_match(v, m, date)) return QuotedStr(m[1].str() + m[2].str() + m[3].str());
    return QuotedStr(v);
}

// A plain string goes through the session's NLS_TIMESTAMP_FORMAT (ORA-01843 under the default);
// the ANSI literal is read the same everywhere.
std::string OracleTimestampLiteral(const std::string& v) {
    static const std::regex odbc(
        R"((\d{4}-\d{2}-\d{2})(?: (\d{2}:\d{2}:\d{2}(?:\.\d+)?))?( [+-]\d{2}:\d{2}| [A-Za-z_/]+)?)");
    std::smatch m;
    if (!std::regex_match(v, m, odbc)) return QuotedStr(v);
    const std::string time = m[2].matched ? m[2].str() : "00:00:00";
    return "TIMESTAMP " + QuotedStr(m[1].str() + " " + time + m[3].str());
}

}  // namespace

std::string InsertQuotedLiteral(const std::string& typeCode, const std::string& columnType,
                                const std::string& text) {
    const std::string t = UpperCase(Trim(columnType));
    // Without N a literal is converted to the database's code page first: "?" for what it lacks.
    const bool national = t == "SYSNAME" || (t.rfind("N", 0) == 0 && (t.find("CHAR") != std::string::npos ||
                                                                      t.find("TEXT") != std::string::npos));
    if (UpperCase(typeCode.substr(0, 3)) == "SQL" && national) return "N" + QuotedStr(text);
    return QuotedStr(text);
}

std::vector<std::string> InsertTableListQuery(const std::string& typeCode) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "ORA" || type == "REP") return {"select table_name from all_tables order by 1"};
    return {"select 'table'=convert(varchar(40),name) from sysobjects where type = 'U' order by 1"};
}

InsertValueClass InsertValueClassOf(const std::string& typeCode, const std::string& columnType) {
    const std::string t = UpperCase(Trim(columnType));
    auto has = [&](const char* w) { return t.find(w) != std::string::npos; };
    if (t.empty()) return InsertValueClass::Number;
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "ORA" && has("DATE")) return InsertValueClass::OracleDate;
    if (type == "ORA" && has("TIMESTAMP")) return InsertValueClass::OracleTimestamp;
    if (type == "SQL" && has("DATETIME")) return InsertValueClass::SqlServerDateTime;
    if (has("BIT")) return InsertValueClass::Bit;
    if (t == "BINARY_FLOAT" || t == "BINARY_DOUBLE") return InsertValueClass::Number;
    if (has("BINARY") || t == "IMAGE") return InsertValueClass::Binary;
    if ((has("INT") && !has("INTERVAL")) || has("NUMERIC") || has("DECIMAL") || has("NUMBER") ||
        has("FLOAT") || has("REAL") || has("DOUBLE") || has("MONEY"))
        return InsertValueClass::Number;
    return InsertValueClass::Quoted;
}

std::string InsertCellLiteral(const std::string& typeCode, const std::string& columnType,
                              const std::string& cell) {
    const std::string v = Trim(cell);
    if (UpperCase(v) == "NULL") return "NULL";
    switch (InsertValueClassOf(typeCode, columnType)) {
        case InsertValueClass::Number:
            if (v.empty()) return "0";
            return ReadsAsNumber(v) ? v : QuotedStr(v);
        case InsertValueClass::Bit:
            return v == "1" || UpperCase(v) == "TRUE" ? "1" : "0";
        case InsertValueClass::Binary: {
            std::string hex = v;
            if (hex.size() >= 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex = hex.substr(2);
            const bool isHex = hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
            // SQL Server has no strtobin (Msg 195): a 0x literal there.
            if (UpperCase(typeCode.substr(0, 3)) == "SQL" && isHex) return "0x" + hex;
            return "strtobin(" + QuotedStr(isHex ? hex : v) + ")";
        }
        case InsertValueClass::OracleDate:
            return OracleDateLiteral(v);
        case InsertValueClass::OracleTimestamp:
            return OracleTimestampLiteral(v);
        case InsertValueClass::SqlServerDateTime:
            return SqlServerDateTimeLiteral(v);
        case InsertValueClass::Quoted:
            break;
    }
    return InsertQuotedLiteral(typeCode, columnType, v);
}

std::vector<std::string> CutInsertList(const std::vector<std::string>& pieces, std::size_t width) {
    const std::string text = JoinPieces(pieces, 0);
    if (text.size() < width) return {text};
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        current += pieces[i] + (last ? "" : ",");
        if (last || current.size() < width) continue;
        lines.push_back(current);
        current.clear();
        const std::string rest = JoinPieces(pieces, i + 1);
        if (rest.size() + 1 < width) {
            lines.push_back(rest);
            return lines;
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

std::vector<std::string> InsertStatementLines(const std::string& typeCode, const std::string& table,
                                              const std::vector<std::string>& columns,
                                              const std::vector<std::string>& values) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    std::vector<std::string> out;
    auto add = [&](const std::vector<std::string>& lines, const std::string& open,
                   const std::string& close) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            out.push_back((i == 0 ? open : "") + lines[i] + (i + 1 == lines.size() ? close : ""));
    };
    if (type != "REP") add(CutInsertList(columns), "insert into " + table + " (", ")");
    add(CutInsertList(values), "values  (", type == "ORA" ? ");" : ")");
    return out;
}
