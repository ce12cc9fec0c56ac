#include "admin/oracle/oralogs.h"

#include <set>

#include "admin/common/adminaction.h"
#include "admin/oracle/oratext.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

std::vector<std::string> OraCoreFilesSql(int version) {
    std::vector<std::string> sql = {
        "select file_name filename,round(bytes/1048576,0) "
        "SizeMB,autoextensible,tablespace_name",
        "from dba_data_files where tablespace_name = 'SYSTEM'"};
    if (version >= 90)
        sql.insert(sql.end(),
                   {"union",
                    "select distinct df.file_name filename,round(df.bytes/1048576,0) "
                    "SizeMB,df.autoextensible,due.tablespace_name",
                    "from dba_data_files df, dba_undo_extents due where df.tablespace_name = "
                    "due.tablespace_name"});
    sql.insert(sql.end(), {"union",
                           "select file_name filename,round(bytes/1048576,0) "
                           "SizeMB,autoextensible,tablespace_name",
                           "from dba_temp_files where file_id = 1", "order by 1", ";"});
    return sql;
}

std::vector<std::string> OraDatabaseNameSql() { return {"select name,log_mode from v$database ;"}; }

std::vector<std::string> OraFileKindSql(OraFileKind kind) {
    const std::string plain =
        "select file_name filename,round(bytes/1048576,0) "
        "SizeMB,autoextensible,tablespace_name";
    switch (kind) {
        case OraFileKind::System:
            return {plain, "from dba_data_files where TABLESPACE_NAME = 'SYSTEM';"};
        case OraFileKind::Undo:
            return {
                "select distinct df.file_name filename,round(df.bytes/1048576,0) "
                "SizeMB,df.autoextensible,due.tablespace_name",
                "from dba_data_files df, dba_undo_extents due where df.tablespace_name = "
                "due.tablespace_name;"};
        case OraFileKind::Temp:
            return {plain, "from dba_temp_files;"};
        default:
            return {
                "select substr(lf.group#,1,8) Group#,lf.member as member,"
                "round(l.bytes/1048576,0) sizeMB,l.status",
                "from v$logfile lf, v$log l where lf.group# = l.group#;"};
    }
}

int OraLogMarkerRow(const std::vector<OraLogRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (Trim(rows[i].group).find("Add Below") != std::string::npos) return static_cast<int>(i) + 1;
    return 0;
}

std::vector<std::string> OraLogAdd(const std::string& database, const std::vector<OraLogRow>& rows,
                                   std::string& problem) {
    problem.clear();
    std::vector<std::string> lines;
    std::set<long long> created;
    const std::string alter = "ALTER DATABASE " + OraTypedName(Trim(database));
    const size_t marker = static_cast<size_t>(OraLogMarkerRow(rows));
    // The groups listed above the marker exist: a row of theirs below it is a new member.
    for (size_t i = 0; i + 1 < marker && i < rows.size(); ++i) {
        std::string why;
        if (const auto listed = NumberInRange("Group#", rows[i].group, 1, 2147483647LL, why))
            created.insert(*listed);
    }
    for (size_t i = marker; i > 0 && i < rows.size(); ++i) {
        const OraLogRow& r = rows[i];
        if (Trim(r.group).empty()) continue;
        std::string why;
        const auto group = NumberInRange("Group#", r.group, 1, 2147483647LL, why);
        if (!group) {
            problem = why;
            return {};
        }
        lines.push_back(alter);
        if (created.insert(*group).second) {
            const auto size = NumberInRange("SizeMB", r.sizeMB, 1, 2147483647LL, why);
            if (!size) {
                problem = why;
                return {};
            }
            lines.push_back("ADD LOGFILE GROUP " + std::to_string(*group) + " (" + QuotedStr(r.member) +
                            ") SIZE " + std::to_string(*size) + "M;");
        } else {
            lines.push_back("ADD LOGFILE MEMBER " + QuotedStr(r.member) + " TO GROUP " +
                            std::to_string(*group) + ";");
        }
    }
    return lines;
}

std::vector<std::string> OraLogDrop(const std::string& database, const std::string& member) {
    return {"ALTER DATABASE " + OraTypedName(Trim(database)),
            "DROP LOGFILE MEMBER " + QuotedStr(member) + ";"};
}
