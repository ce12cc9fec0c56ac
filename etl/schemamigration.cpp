#include "etl/schemamigration.h"

#include "common/sqltext/oracledictionary.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

std::vector<std::string> SourceOwnersSql(const std::string& sessionType, const std::string& database,
                                         int version) {
    if (sessionType == "ORA") return {"select username from dba_users", "ORDER BY 1;"};
    return WithQuotedIdentifiers(
        sessionType, version, {database},
        {"select distinct 'uname'=" + ObjectOwnerSql(sessionType, version, "uid") + " from " +
             QuoteIdentifier(sessionType, database, version) + "..sysobjects",
         "where type = 'U' ORDER BY 1"});
}

std::vector<std::string> SourceTablesSql(const std::string& sessionType, const std::string& database,
                                         const std::string& owner, bool indexed, int version) {
    const std::string o = QuotedStr(owner);
    if (sessionType == "ORA") {
        // Indexed tables, not the index names: the list holds tables to script.
        // Live tables only: one in the recycle bin (10g on) is dropped.
        if (indexed)
            return {"select distinct table_name from all_indexes",
                    "where table_owner=" + o + OracleLiveObjects("", version) + " ", "order by 1;"};
        return {"select table_name from all_tables",
                "where owner =" + o + OracleLiveObjects("", version) + " ORDER BY 1;"};
    }
    const std::string db = QuoteIdentifier(sessionType, database, version);
    if (indexed)
        return WithQuotedIdentifiers(
            sessionType, version, {database},
            {"select distinct 'name'=o.name from " + db + "..sysobjects o," + db + "..sysindexes i",
             "where o.type ='U' and " + ObjectOwnerSql(sessionType, version, "o.uid") + " =" + o + " ",
             "and i.id = o.id and i.indid > 0 order by 1"});
    return WithQuotedIdentifiers(
        sessionType, version, {database},
        {"select 'name'=name from " + db + "..sysobjects",
         "where type ='U' and " + ObjectOwnerSql(sessionType, version, "uid") + " =" + o + " ORDER BY 1"});
}

std::vector<std::string> TargetUsersSql() {
    return {"select DISTINCT USERNAME,default_tablespace from dba_USERS order by 1;"};
}

std::vector<std::string> TargetTablespacesSql() {
    return {"select tablespace_name from dba_tablespaces order by 1;"};
}

std::vector<std::string> TargetDatabasesSql() {
    return {"select 'name'=name from master..sysdatabases order by 1"};
}

std::vector<std::string> TargetOwnersSql(const std::string& targetType, const std::string& database,
                                         int version) {
    if (targetType == "ORA") return {"select username from dba_users ", "order by 1;"};
    const std::string db = QuoteIdentifier(targetType, database, version);
    if (targetType == "SYB")
        return WithQuotedIdentifiers(
            targetType, version, {database},
            {"select 'name'=s.name from master..syslogins l," + db + "..sysusers s",
             "where s.suid = l.suid order by 1"});
    return {"select 'name'=s.name from " + db + "..sysusers s", "order by 1"};
}

std::vector<std::string> TargetAttributeLines(const std::string& targetType) {
    if (targetType == "ORA") return {"LOGGING", "PCTFREE 10", "INITRANS 2", "MAXTRANS 255", "NOPARALLEL"};
    if (targetType == "SYB") return {"LOCK DATAROWS", "ON SEGMENT "};
    return {};
}

std::string AffixedName(const std::string& table, const std::string& affix, bool prefix) {
    return prefix ? affix + table : table + affix;
}

std::string MapRefusal(const std::string& targetOwner, const std::string& tablespace,
                       const std::string& tableBox) {
    if (targetOwner.empty()) return "No Target Owner ?";
    if (tablespace.empty()) return "No Tablespace ?";
    if (!tableBox.empty())
        return "For Mapping , remove table from the dropdown list and select table from the List ";
    return {};
}

ScriptBatches SplitTargetScript(const std::vector<std::string>& lines, bool oracleTarget) {
    ScriptBatches out;
    std::vector<std::string> current;
    for (const ScannedLine& scanned :
         ScanScript(lines, oracleTarget ? SqlDialect::Oracle : SqlDialect::TransactSql)) {
        const std::string& line = scanned.text;
        const bool end = oracleTarget ? scanned.startsInCode && line == ";" : GoLineCount(scanned) > 0;
        if (!end) {
            current.push_back(line);
            continue;
        }
        bool blank = true;
        for (const std::string& l : current) blank = blank && Trim(l).empty();
        if (!blank) out.batches.push_back(current);
        current.clear();
    }
    bool blank = true;
    for (const std::string& l : current) blank = blank && Trim(l).empty();
    if (blank) return out;
    // An ASE or SQL Server script's last batch needs no "GO"; an Oracle statement without its ";"
    // line is left as the user left it.
    if (oracleTarget)
        out.rest = current;
    else
        out.batches.push_back(current);
    return out;
}

bool BatchFailureCounts(const std::vector<std::string>& batch, const std::vector<std::string>& errorLines,
                        bool oracleTarget) {
    if (errorLines.empty()) return true;
    if (!oracleTarget || batch.empty()) return true;
    if (UpperCase(Trim(batch.front())).rfind("DROP TABLE", 0) != 0) return true;
    for (const std::string& e : errorLines)
        if (e.find("ORA-00942") == std::string::npos) return true;
    return false;
}

std::vector<std::string> DroppedTables(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        const std::string t = Trim(line);
        if (UpperCase(t).rfind("DROP TABLE ", 0) == 0) out.push_back(Trim(t.substr(11)));
    }
    return out;
}
