#include "explorer/dbesql.h"

#include "common/odbc/oraclesql.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

std::string DbeConnectionString(const std::string& connString, bool runInDatabase,
                                const std::string& runDatabase, const std::string& databaseArg) {
    if (!Trim(databaseArg).empty()) return connString + ";database=" + ConnectionStringValue(databaseArg);
    if (runInDatabase) return connString + ";database=" + ConnectionStringValue(runDatabase);
    return connString;
}

std::vector<std::string> UpTimeSql() {
    return {"select 'Days: '+convert(varchar(5),datediff(dd,crdate,getdate())) ",
            "+',Hours: '+convert(varchar(5),datediff(hh,crdate,getdate())%24)  ",
            "+',Minutes: '+convert(varchar(5),datediff(mi,crdate,getdate())%60)",
            "from master..sysdatabases where name = 'tempdb' "};
}

std::vector<std::string> OracleUpTimeSql() {
    return {
        "select 'Days: '||round(sysdate-logon_time,0)||',Hours: '||round((sysdate-logon_time)*24,0)||"
        "',Minutes: '||round((sysdate-logon_time)*60,0) ",
        "from sys.v_$session where  PROGRAM like '%PMON%' and rownum < 2; "};
}

std::vector<std::string> OracleFactsSql(int serverVersion) {
    if (serverVersion < 90) return {"select * from v$DATABASE;"};
    return {
        "select property_name,SubStr(property_value,1,30) property_value,SubStr(description,1,40) "
        "description",
        "from database_properties;"};
}

std::vector<std::string> RssdUpTimeScript(const std::string& rssdDatabase, int version) {
    std::vector<std::string> script = UseDatabaseLines("SYB", rssdDatabase, version);
    script.insert(script.end(),
                  {"select 'UpTime'='Days:'+convert(varchar(5),datediff(dd,dest_commit_time,getdate())) ",
                   "+',Hours:'+convert(varchar(5),datediff(hh,dest_commit_time,getdate())%24)           ",
                   "+',Minutes:'+convert(varchar(5),datediff(mi,dest_commit_time,getdate())%60)         ",
                   "from rs_lastcommit ", "go"});
    return script;
}

std::vector<std::string> DatabaseListSql(const std::string& typePrefix) {
    if (typePrefix == "ORA") return {"select name,'1','1' from V$DATABASE;"};
    return {"select 'DBName'=name,status,status2 from master..sysdatabases"};
}

std::vector<std::string> CompileSql(const std::string& objectKind, const std::string& owner,
                                    const std::string& name) {
    const std::string target = QuoteIdentifier("ORA", owner) + "." + QuoteIdentifier("ORA", name);
    std::string line;
    if (objectKind == "package body") {
        line = "ALTER PACKAGE " + target + " COMPILE BODY";
    } else if (objectKind == "package") {
        line = "ALTER PACKAGE " + target + " COMPILE PACKAGE";
    } else {
        line = "ALTER " + UpperCase(objectKind) + " " + target + " COMPILE";
    }
    return {line, ";"};
}

std::string OraRefreshTypeWord(const std::string& objectKind) {
    if (objectKind == "function") return "Function";
    for (const char* k : {"package", "package body", "procedure", "trigger", "view", "type"})
        if (objectKind == k) return k;
    return "";
}

std::string UpTimeCaption(const std::string& value) { return "UpTime: " + value; }

std::vector<std::string> DbeOdbcStatements(const std::string& typePrefix,
                                           const std::vector<std::string>& lines) {
    auto joined = [](const std::vector<std::string>& part) {
        std::string sql;
        for (size_t i = 0; i < part.size(); ++i) sql += (i ? "\r\n" : "") + part[i];
        return sql;
    };
    if (typePrefix != "ORA") return lines.empty() ? std::vector<std::string>{} : std::vector{joined(lines)};
    std::vector<std::string> out;
    for (const std::vector<std::string>& statement : SplitStatements(lines)) {
        const std::vector<std::string> executable = OracleExecutableLines(statement);
        if (!executable.empty()) out.push_back(joined(executable));
    }
    return out;
}
