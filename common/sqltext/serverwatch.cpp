#include "common/sqltext/serverwatch.h"

#include "common/sqltext/sqltext.h"

namespace {

// A waiter and the holder it waits on: same resource, the holder's lock flagged blocking (1, or 2
// for a global lock on a cluster that may block).
const char* kLockPairs =
    "from v$lock w, v$lock h where w.request > 0 and h.block > 0 and h.sid != w.sid "
    "and h.type = w.type and h.id1 = w.id1 and h.id2 = w.id2";

const char* kOracleSessionTail =
    "substr(s.osuser,1,30) OSUSER,substr(s.machine,1,30) MACHINE,substr(s.program,1,30) PROGRAM";

}  // namespace

std::vector<std::string> OracleBlockedSessionsSql(int version) {
    const std::string head =
        "select s.sid,s.serial#," + WholeNameSql("ORA", "s.username") + " USERNAME,s.status,";
    // On a cluster the blocker may be a session of another instance with the same number as a local
    // one: only a blocker on this instance is a local session.
    if (version >= 102)
        return {head + "s.blocking_session BLOCKING_SESSION,s.blocking_instance BLOCKING_INSTANCE,",
                kOracleSessionTail,
                "from v$session s",
                "where s.blocking_session is not null",
                "or s.sid in (select b.blocking_session from v$session b where b.blocking_session is not "
                "null",
                "and b.blocking_instance = userenv('instance'))"};
    return {head + "h.sid BLOCKING_SESSION,userenv('instance') BLOCKING_INSTANCE,",
            kOracleSessionTail,
            "from v$session s, v$lock w, v$lock h",
            "where s.sid = w.sid and w.request > 0 and h.block > 0 and h.sid != w.sid",
            "and h.type = w.type and h.id1 = w.id1 and h.id2 = w.id2",
            "union",
            head + "to_number(null) BLOCKING_SESSION,to_number(null) BLOCKING_INSTANCE,",
            kOracleSessionTail,
            "from v$session s",
            std::string("where s.sid in (select h.sid ") + kLockPairs + ")",
            "and s.sid not in (select sid from v$lock where request > 0)"};
}

namespace {

constexpr const char* kAtRoot = "SYS_CONTEXT('USERENV','CON_NAME') = 'CDB$ROOT'";
constexpr const char* kNotAtRoot = "SYS_CONTEXT('USERENV','CON_NAME') <> 'CDB$ROOT'";

// A tablespace's name in a list of every container's: the container's name before it.
const char* kContainerTablespace = "c.name||'.'||x.tablespace_name";

// "SELECT <name>,Sum(<bytes>) bytes FROM <view> ... GROUP BY <name>": the DBA_ view's rows, or the
// CDB_ view's of every container with their container's name.
std::string SumByTablespace(const std::string& view, const std::string& bytes, bool cdb) {
    if (!cdb) return "SELECT tablespace_name,Sum(" + bytes + ") bytes FROM dba_" + view;
    return std::string("SELECT ") + kContainerTablespace + " tablespace_name,Sum(x." + bytes +
           ") bytes FROM cdb_" + view + " x, v$containers c WHERE x.con_id = c.con_id";
}

// The free bytes of each permanent tablespace, and of them the undo Oracle may reuse: it keeps an
// undo tablespace's expired extents allocated, and without RETENTION GUARANTEE (10g on; 9i has none)
// it takes unexpired ones too when new undo needs the room, so a fixed undo tablespace it fills with
// unexpired undo is not full. Only active undo, and unexpired undo that is guaranteed, is in use.
std::string FreeWithReusableUndo(bool cdb, int version) {
    const std::string guaranteed =
        version >= 90 && version < 100
            ? ""
            : std::string(" AND NOT EXISTS (SELECT 1 FROM ") + (cdb ? "cdb" : "dba") +
                  "_tablespaces g WHERE " + (cdb ? "g.con_id = u.con_id AND " : "") +
                  "g.tablespace_name = u.tablespace_name AND g.retention = 'GUARANTEE')";
    const std::string reusable =
        guaranteed.empty() ? "WHERE u.status in ('EXPIRED','UNEXPIRED')"
                           : "WHERE u.status = 'EXPIRED' OR (u.status = 'UNEXPIRED'" + guaranteed + ")";
    if (!cdb)
        return "SELECT tablespace_name,Sum(bytes) bytes,Sum(expired) expired FROM ("
               "SELECT tablespace_name,bytes,0 expired FROM dba_free_space UNION ALL "
               "SELECT u.tablespace_name,u.bytes,u.bytes FROM dba_undo_extents u " +
               reusable + ")";
    return std::string("SELECT ") + kContainerTablespace +
           " tablespace_name,Sum(x.bytes) bytes,Sum(x.expired) expired FROM ("
           "SELECT con_id,tablespace_name,bytes,0 expired FROM cdb_free_space UNION ALL "
           "SELECT u.con_id,u.tablespace_name,u.bytes,u.bytes FROM cdb_undo_extents u " +
           reusable + ") x, v$containers c WHERE x.con_id = c.con_id";
}

std::string GroupByTablespace(bool cdb) {
    return std::string("                GROUP BY ") + (cdb ? kContainerTablespace : "tablespace_name");
}

// The tablespace's own name without its container: a job naming "USERS" finds it in every
// container when run at the root.
std::string ShortNameColumn(bool containers, bool cdb) {
    if (!containers) return "";
    return cdb ? "x.tablespace_name short_name," : "tablespace_name short_name,";
}

}  // namespace

std::vector<std::string> OracleTablespaceSpaceSql(const std::string& select,
                                                  const std::vector<std::string>& conditions,
                                                  bool temporary, int version) {
    std::vector<std::string> q;
    // From 12c both forms: the one of the root and the one of every other connection, each kept to
    // its own kind of connection.
    const bool containers = version >= 120;
    for (const bool cdb : containers ? std::vector<bool>{true, false} : std::vector<bool>{false}) {
        // x: the files' rows, of every container with the CDB_ views.
        const std::string x = cdb ? "x." : "";
        for (int part = 0; part < (temporary ? 2 : 1); ++part) {
            // A temporary tablespace's header counts an extent once allocated as used for good, even
            // after its sort ended: after one large sort it would read full at every refresh.
            const bool sorts = part == 1 && version < 110;
            // f: the free bytes of each tablespace, or for sorts the bytes in use.
            // Undo is automatic from 9i; an unknown version (0) is taken as one of them.
            const bool undo = part == 0 && (version == 0 || version >= 90);
            const std::string free =
                undo        ? FreeWithReusableUndo(cdb, version)
                : part == 0 ? SumByTablespace("free_space", "bytes", cdb)
                : sorts     ? "SELECT ss.tablespace_name,Sum(ss.used_blocks*t.block_size) bytes "
                              "FROM v$sort_segment ss, dba_tablespaces t WHERE ss.tablespace_name "
                              "= t.tablespace_name"
                            : SumByTablespace("temp_free_space", "free_space", cdb);
            const std::string freeBytes = sorts ? "(d.bytes-nvl(f.bytes,0))" : "nvl(f.bytes,0)";
            // Two tablespaces of one size and free space are two rows.
            if (!q.empty()) q.push_back("union all");
            q.push_back(select);
            q.push_back(std::string("FROM   (SELECT d.tablespace_name,") + (containers ? "d.short_name," : "") +
                        "round((d.bytes/1024/1024),0) size_mb,");
            q.push_back("               round((" + freeBytes + "/1024/1024),0) free_mb,");
            q.push_back("               round((d.max_bytes/1024/1024),0) max_mb," +
                        std::string(undo ? "round((nvl(f.expired,0)/1024/1024),0)" : "0") + " expired_mb,");
            q.push_back("               d.bytes size_bytes," + freeBytes + " free_bytes,d.max_bytes max_bytes");
            q.push_back("        FROM   (SELECT " +
                        (cdb ? std::string(kContainerTablespace) + " tablespace_name" : "tablespace_name") +
                        "," + ShortNameColumn(containers, cdb) + "Sum(" + x + "bytes) bytes,");
            q.push_back("                       Sum(case when " + x + "autoextensible = 'YES' then greatest(" + x +
                        "bytes," + x + "maxbytes) else " + x + "bytes end) max_bytes");
            const std::string files = part == 0 ? "data_files" : "temp_files";
            q.push_back("                FROM " + (cdb ? "cdb_" + files + " x, v$containers c WHERE x.con_id = c.con_id"
                                                       : "dba_" + files));
            q.push_back(GroupByTablespace(cdb) + (containers && cdb ? ",x.tablespace_name" : "") + ") d,");
            q.push_back("               (" + free);
            q.push_back(sorts ? "                GROUP BY ss.tablespace_name) f"
                              : GroupByTablespace(cdb) + ") f");
            q.push_back("        WHERE  d.tablespace_name = f.tablespace_name(+)) a");
            std::vector<std::string> where = conditions;
            if (containers) where.push_back(cdb ? kAtRoot : kNotAtRoot);
            for (size_t i = 0; i < where.size(); ++i) q.push_back((i ? "AND    " : "WHERE  ") + where[i]);
        }
    }
    return q;
}

std::string OracleTablespaceIs(const std::string& test, int version) {
    if (version < 120) return "a.tablespace_name" + test;
    return "(a.tablespace_name" + test + " or a.short_name" + test + ")";
}

std::string OracleTablespacePercent(bool used) {
    // The bytes in use are the files' less their free space; what may still come is the rest of
    // the maximum.
    const std::string free = "(a.max_bytes-a.size_bytes+a.free_bytes)*100/a.max_bytes";
    return "case when a.max_bytes > 0 then round(" + (used ? "100-" + free : free) + ",0) end";
}

std::vector<std::string> OracleTablespaceNamesSql(int version) {
    if (version < 120) return {"SELECT tablespace_name FROM dba_tablespaces ", "order by 1 ;"};
    return {std::string("SELECT ") + kContainerTablespace + " FROM cdb_tablespaces x, v$containers c",
            std::string("WHERE  x.con_id = c.con_id AND ") + kAtRoot,
            "union",
            "SELECT tablespace_name FROM dba_tablespaces",
            std::string("WHERE  ") + kNotAtRoot,
            "order by 1 ;"};
}

std::string ProcessBlockedCondition(const std::string& alias) {
    const std::string p = alias.empty() ? "" : alias + ".";
    return "(" + p + "blocked > 0 or " + p +
           "spid in (select bp.blocked from master..sysprocesses bp where bp.blocked > 0))";
}

std::string AseFreePagesSql(const std::string& alias) {
    return "curunreservedpgs(" + alias + ".dbid," + alias + ".lstart," + alias + ".unreservedpgs)";
}

std::vector<std::string> SqlServerSpaceFrom(const std::string& database, int version) {
    const std::string db = QuoteIdentifier("SQL", database);
    const bool catalog = version >= 20050;
    const std::string data = catalog ? "type = 0" : "status & 0x40 = 0";
    const std::string log = catalog ? "type = 1" : "status & 0x40 = 0x40";
    const std::string max = catalog ? "max_size" : "maxsize";
    const std::string size = "convert(bigint,size)";
    // A file that grows may reach its maximum (its size where it was made larger by hand); one that
    // does not, its size. One growing without a limit can always take more.
    return {"from (select sum(case when " + data + " then " + size + " else 0 end) pages,",
            "             sum(case when not (" + data + ") then 0 when growth = 0 then " + size + " when " + max +
                " > size then convert(bigint," + max + ") else " + size + " end) max_pages,",
            "             sum(case when " + data + " and growth <> 0 and " + max + " = -1 then 1 else 0 end) unlimited,",
            "             sum(case when " + log + " then " + size + " else 0 end) log_pages",
            "      from " + db + (catalog ? ".sys.database_files) f," : "..sysfiles) f,"),
            catalog ? "     (select isnull(sum(convert(bigint,used_pages)),0) pages from " + db + ".sys.allocation_units) u"
                    : "     (select isnull(sum(convert(bigint,used)),0) pages from " + db +
                          "..sysindexes where indid in (0,1,255)) u"};
}

std::string SqlServerMaxPagesSql() { return "case when f.unlimited > 0 then null else f.max_pages end"; }

std::vector<std::string> SqlServerDataSpaceSql(const std::string& database, int version) {
    const std::string max = SqlServerMaxPagesSql();
    // The name as a Unicode literal: one outside the database's code page would read as "?".
    std::vector<std::string> q = {"select N" + QuotedStr(database) + "," + SqlServerPagesToMb("f.pages") + "," +
                                      SqlServerPagesToMb("f.pages-u.pages") + "," +
                                      SqlServerPagesPercent("u.pages", "nullif(" + max + ",0)") + "," +
                                      SqlServerPagesToMb(max)};
    const std::vector<std::string> from = SqlServerSpaceFrom(database, version);
    q.insert(q.end(), from.begin(), from.end());
    return q;
}

std::string SqlServerDatabaseOpensSql(const std::string& name) {
    // Offline, restoring (a mirror, a standby between restores), suspect or held by one user: any
    // read of it fails the batch it stands in.
    return "case when databasepropertyex(" + name + ",'Status') = 'ONLINE' and databasepropertyex(" + name +
           ",'UserAccess') <> 'SINGLE_USER' and has_dbaccess(" + name + ") = 1 then 'Y' else 'N' end";
}

std::vector<std::string> SqlServerWatchedDatabasesSql(const std::string& condition) {
    // The name last: a client's line holds it whole after the other columns, whatever it holds.
    std::vector<std::string> q = {"select " + SqlServerDatabaseOpensSql("name") + ",dbid,crdate," +
                                      WholeNameSql("SQL", "name"),
                                  "from master..sysdatabases"};
    if (!condition.empty()) q.push_back("where " + condition);
    q.push_back("order by name");
    return q;
}

std::vector<std::string> UserSessionCountSql(const std::string& kind, int version) {
    if (kind == "SYB") return {"select count(*) from master..sysprocesses where suid > 0"};
    if (kind == "SQL" && version >= 20050)
        return {"select count(*) from sys.dm_exec_sessions where is_user_process = 1"};
    if (kind == "SQL") return {"select count(*) from master..sysprocesses where spid > 50 and ecid = 0"};
    if (kind == "ORA") return {"select count(*) from v$session"};
    return {};
}

std::string SqlServerPagesToKb(const std::string& pages) { return "convert(bigint," + pages + ")*8"; }

std::string SqlServerPagesToMb(const std::string& pages) { return SqlServerPagesToKb(pages) + "/1024"; }

std::string SqlServerPagesPercent(const std::string& part, const std::string& whole) {
    return "convert(bigint," + part + ")*100/" + whole;
}
