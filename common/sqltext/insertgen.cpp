#include "common/sqltext/insertgen.h"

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

std::string InsertValueItem(const std::string& typeCode, const std::string& columnType,
                            const std::string& value, bool isNull) {
    if (isNull) return "NULL";
    const std::string t = UpperCase(columnType);
    auto has = [&](const char* w) { return t.find(w) != std::string::npos; };
    if (has("CHAR") || has("DATE") || has("RAW") || has("TIME")) {
        if (UpperCase(typeCode.substr(0, 3)) == "ORA" && has("DATE")) {
            std::string v = value;
            if (v.find('M') != std::string::npos && v.size() >= 3) v = v.substr(0, v.size() - 3);
            return "TO_DATE(" + QuotedStr(v) + ",'MM-DD-YYYY HH:MI:SS AM')";
        }
        return QuotedStr(value);
    }
    if (has("BIT")) {
        const std::string v = UpperCase(Trim(value));
        if (v == "TRUE" || v == "T") return "1";
        if (v == "FALSE" || v == "F") return "0";
        return Trim(value).empty() ? "0" : Trim(value);
    }
    if (has("BINARY")) return "strtobin(" + QuotedStr(value) + ")";
    if (Trim(value).empty()) return "0";
    return value;
}
