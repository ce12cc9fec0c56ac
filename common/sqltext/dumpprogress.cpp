#include "common/sqltext/dumpprogress.h"

#include "common/sqltext/dumpstatement.h"
#include "platform/text/strings.h"

std::vector<std::string> WithProgressReports(const std::string& kind,
                                             const std::vector<std::string>& lines) {
    if (UpperCase(kind.substr(0, 3)) != "SQL") return lines;
    std::vector<std::string> out = WithStatementOption(lines, "BACKUP", "stats = 10", {"stats"});
    return WithStatementOption(out, "RESTORE", "stats = 10", {"stats"});
}

std::string ServerProgressSql(const std::string& kind, int version) {
    if (UpperCase(kind.substr(0, 3)) != "SQL") return {};
    if (version > 0 && version < 20050)
        return "select count(*), sum(convert(numeric(19,0), cpu)), sum(convert(numeric(19,0), "
               "physical_io)) "
               "from master..sysprocesses where spid <> @@spid and loginame = suser_sname() "
               "and (cmd like 'BACKUP%' or cmd like 'RESTORE%')";
    return "select count(*), sum(convert(bigint, r.percent_complete * 1000)), sum(r.reads), sum(r.writes), "
           "sum(convert(bigint, r.cpu_time)) from sys.dm_exec_requests r join sys.dm_exec_sessions s on "
           "s.session_id = r.session_id where r.session_id <> @@spid and s.login_name = suser_sname() "
           "and (r.command like 'BACKUP%' or r.command like 'RESTORE%')";
}

std::vector<std::string> WithToolProgress(const std::vector<std::string>& lines, bool dataPump) {
    std::vector<std::string> out = lines;
    const char* key = dataPump ? "STATUS" : "FEEDBACK";
    if (!OracleParameterValue(lines, key)) out.push_back(std::string(key) + (dataPump ? "=60" : "=1000"));
    return out;
}
