#include "admin/oracle/oramonitor.h"

namespace {

std::vector<std::string> SessionMemory(const char* which) {
    return {"SELECT username,name,round(sum(value/1024/1024),0) MB",
            "from v$statname n,v$session s,v$sesstat t",
            "where s.sid = t.sid ",
            "and n.statistic# = t.statistic#",
            "and s.type ='USER'              ",
            std::string("and n.name = '") + which + "'",
            "group by username,name"};
}

const OraMonitor* Find(const std::string& name) {
    for (const OraMonitor& m : OraMonitors())
        if (name == m.name) return &m;
    return nullptr;
}

}  // namespace

const std::vector<OraMonitor>& OraMonitors() {
    static const std::vector<OraMonitor> monitors = {
        {"BUFFER_POOL_STAT",
         {"SELECT *", "FROM v$buffer_pool_statistics"},
         "if more waits then increase DB_CAHCE_SIZE"},
        {"CACHE_HIT_RATIO",
         {"SELECT a.username,", "b.consistent_gets,", "b.block_gets,", "b.physical_reads,",
          "a.SID,a.SERIAL#,a.status,",
          "round(100 *(b.consistent_gets + b.block_gets - b.physical_reads)/(b.consistent_gets+ "
          "b.block_gets),2)",
          "Hit_Ratio_pct", "FROM v$session a,v$sess_io b", "WHERE  a.sid = b.sid     ",
          "AND    (b.consistent_gets + b.block_gets) > 0 ", "AND    a.username IS NOT NULL  "},
         ""},
        {"DB_CACHE_ADVICE",
         {"SELECT size_for_estimate cache_size_MB,buffers_for_estimate Buffers,",
          "estd_physical_read_factor,estd_physical_reads", "FROM v$DB_CACHE_ADVICE ",
          "where name = 'DEFAULT' and block_size = (select value from v$parameter where "
          "name='db_block_size')",
          "and advice_status = 'ON'"},
         ""},
        {"DICTIONARY_CACHE",
         {"SELECT parameter,gets,getmisses,round(getmisses*100/gets,0) pct_missed",
          "FROM v$rowcache where gets > 0"},
         ""},
        {"FILE_IO",
         {"SELECT d.tablespace_name,Substr(d.file_name,1,50) File_Name,", "f.phyrds Physical_Read,",
          "f.phywrts Physical_Write", "FROM   v$filestat f,dba_data_files d ",
          "WHERE  d.file_id = f.file# ", "union",
          "SELECT d.tablespace_name,Substr(d.file_name,1,50) File_Name,", "f.phyrds Physical_Read,",
          "f.phywrts Physical_Write", "FROM   v$tempstat f,dba_temp_files d ",
          "WHERE  d.file_id = f.file# "},
         ""},
        {"LIB_CACHE_HITRATIO",
         {"select namespace,round(gethitratio*100,2) GetHitRatio", "from v$librarycache"},
         "if Ratio < 90 then improve sql code"},
        {"LIB_CACHE_RELOAD",
         // The hint's ratio is a percent: reloads per hundred executions.
         {"select sum(pins) Executions,sum(reloads) Cache_MIsses,"
          "round(sum(reloads)*100/decode(sum(pins),0,null,sum(pins)),2) Ratio",
          "from v$librarycache"},
         "if Ratio > 1 then increase SHARED_POOL_SIZE"},
        // An operation that has not counted its work yet has TOTALWORK 0 (ORA-01476 for the view).
        {"LONG_RUNNING",
         {"select sid,serial#,username,opname", ",to_char(start_time,'HH24:MI:SS') Started",
          ",to_char(last_update_time,'HH24:MI:SS') Finished",
          ",(sofar/decode(totalwork,0,null,totalwork))*100 PCT_COMPLETE ",
          ",elapsed_seconds", "from v$session_longops "},
         ""},
        {"PGA_ADVICE",
         {"select round(pga_target_for_estimate/1024/1024) target_mb",
          ",estd_pga_cache_hit_percentage cache_hit_pct", ",estd_overalloc_count",
          "from v$pga_target_advice "},
         ""},
        {"SESSION_EVENT", {"SELECT sid,event,total_waits,average_wait", "from v$session_event"}, ""},
        {"SESSION_PGA", SessionMemory("session pga memory"), ""},
        {"SESSION_UGA", SessionMemory("session uga memory"), ""},
        {"SESSION_WAIT",
         {"SELECT sid,seq#,event,wait_time,state from v$session_wait", "where wait_time > 0"},
         ""},
        {"SGA_STAT", {"SELECT * from v$sgastat"}, ""},
        {"SHARED_POOL_ADVICE",
         {"SELECT shared_pool_size_for_estimate pool_size,estd_lc_size,estd_lc_time_saved",
          "from v$shared_pool_advice"},
         ""},
        {"SHARED_MEMORY",
         {"SELECT 'Defined ',sum(sharable_mem) Bytes", "from v$db_object_cache", "union",
          "SELECT 'Used ',sum(sharable_mem) Bytes", "from v$sqlarea "},
         ""},
        {"SORT",
         // No sort in memory yet is no ratio, not ORA-01476.
         {"SELECT d.value Disk,m.value Memory,round(d.value*100/decode(m.value,0,null,m.value),0) ratio",
          "from v$sysstat m, v$sysstat d", "where m.name = 'sorts (memory)'",
          "and d.name = 'sorts (disk)'"},
         "if Ratio > 5 then increase pga_aggregate"},
        {"SQL_AREA",
         {"SELECT substr(sql_text,1,250) SQLText,users_executing,executions,loads,cpu_time,elapsed_time "
          "from "
          "v$sqlarea"},
         ""},
        {"SYS_STAT", {"SELECT * from v$sysstat"}, ""},
        {"SYSTEM_EVENT", {"SELECT event,total_waits,time_waited", "from v$system_event"}, ""},
        {"UGA_USED",
         {"SELECT round((sum(value) /1024),0) KBytes", "from v$sesstat, v$statname",
          "where name = 'session uga memory max' and v$sesstat.statistic# = v$statname.statistic#"},
         ""},
    };
    return monitors;
}

std::vector<std::string> OraMonitorSql(const std::string& name) {
    const OraMonitor* m = Find(name);
    if (!m) return {};
    std::vector<std::string> lines = m->lines;
    lines.push_back("order by 1;");
    return lines;
}

std::string OraMonitorHint(const std::string& name) {
    const OraMonitor* m = Find(name);
    return m ? m->hint : "";
}
