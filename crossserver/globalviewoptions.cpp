#include "crossserver/globalviewoptions.h"

#include <algorithm>

#include "common/sqltext/serverwatch.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

std::vector<std::string> AseCounter(const std::string& heading, const std::string& parameter) {
    return {"select '" + heading +
                "'=b.name,'config_value'=b.value,'run_value'=isnull(convert(char(30),c."
                "value2),'0')",
            "from master..sysconfigures b, master..syscurconfigs c ",
            "where b.config = c.config and b.parent != 19 and b.config != 19 ",
            "and b.name = '" + parameter + "' "};
}

std::vector<std::string> SqlCounter(const std::string& heading, const std::string& last, bool padded) {
    return {"select '" + heading +
                "'=v.name,'config_value'=b.value,'run_value'=isnull(convert(char(20),c."
                "value),'0')",
            "from master..sysconfigures b, master..syscurconfigs c,master..spt_values v ",
            "where v.type ='C' and b.config = c.config       ",
            padded ? "and v.number = b.config             " : "and v.number = b.config", last};
}

std::vector<std::string> DirectQuery(const std::string& kind, int version, const std::string& word) {
    const bool ase = kind == "SYB", mss = kind == "SQL";
    if (word == "LockedUser") {
        if (ase || mss) return {"select name from master..syslogins where status&2=2 order by 1"};
        return {"select username from dba_users where account_status like '%LOCKED%'"};
    }
    if (ase) {
        if (word == "Connections") return AseCounter("connections", "number of user connections");
        if (word == "Locks") return AseCounter("locks", "number of locks");
        if (word == "OpenObjects") return AseCounter("OpenObjects", "number of open objects");
        if (word == "OpenIndexes") return AseCounter("OpenIndexes", "number of open indexes");
        if (word == "DataCache")
            return {"select distinct 'data_cache_MB'=convert(varchar(60),c.value/1024) ",
                    "from sysconfigures f,syscurconfigs c ", "where 1=1 ", "and c.config = f.config",
                    "and c.config=19 and c.comment = 'default data cache'"};
        if (word == "DatabaseOffline")
            return {
                "select name from master..sysdatabases where status2&16=16 or status&32=32 or "
                "status&256=256 "
                "order by 1"};
        if (word == "DBSpace") {
            // Usages count pages of the server's own size.
            const std::string mb = AsePagesPerMegabyteSql(version);
            return {
                "declare @totsize int, @dsize int , @dfree int ,@dused int , @lsize int , @lfree int",
                "Select @totsize=sum(b.size/" + mb + ")",
                "from master..sysusages b                                                ",
                "Select @dsize=sum(b.size/" + mb + "),@dfree=sum(" + AseFreePagesSql("b") + "/" + mb + ")",
                "from  master..sysusages b                                               ",
                "where b.segmap != 4                                                     ",
                "Select @lsize=sum(b.size/" + mb + "),@lfree=sum(" + AseFreePagesSql("b") + "/" + mb + ")",
                "from  master..sysusages b                                               ",
                "where b.segmap = 4                                                      ",
                "select "
                "'total_MB'=@totsize,'datasize_MB'=@dsize,'datafree_MB'=@dfree,'dataused_MB'=@dsize-@dfree,"
                "'logsize_MB'=@lsize,'logfree_MB'=@lfree "};
        }
        if (word == "Devices")
            return {"declare @s varchar(60),@i int , @j char(10), @k int",
                    "select @s=b.name,@i=b.value,@j=isnull(convert(char(30),c.value2),'0')",
                    "from master..sysconfigures b, master..syscurconfigs c ",
                    "where b.config = c.config and b.parent != 19 and b.config != 19 ",
                    "and b.name = 'number of devices' ",
                    "select @k = count(*) from master..sysdevices where cntrltype = 0",
                    "select 'Devices'=@s,'config_value'=@i,'run_value'=@j,'Used'=@k"};
        if (word == "Memory")
            return {"select 'total_memory_MB'=convert(varchar(60),c.value/512)",
                    "from sysconfigures f,syscurconfigs c ", "where f.name = 'total physical memory'",
                    "and c.config = f.config "};
        if (word == "OpenDatabases")
            return {"declare @a int ,  @b varchar(10), @c int, @s varchar(60) ",
                    "select @s=b.name,@a=b.value,@b=isnull(convert(char(30),c.value2),'0')",
                    "from master..sysconfigures b, master..syscurconfigs c ",
                    "where b.config = c.config and b.parent != 19 and b.config != 19 ",
                    "and b.name = 'number of open databases' ",
                    "select @c = count(*) from master..sysdatabases",
                    "select 'OpenDatabases'=@s,'config_value'=@a,'run_value'=@b,'DatabaseCount'=@c"};
        if (word == "ProcedureCache")
            return {"select 'procedure_cache_MB'=convert(varchar(60),c.value/512)",
                    "from sysconfigures f,syscurconfigs c", "where f.name = 'procedure cache size'",
                    "and c.config = f.config "};
    }
    if (mss) {
        if (word == "Connections")
            return SqlCounter("connections", "and v.name like '%user connection%' ", false);
        if (word == "Locks") return SqlCounter("locks", "and v.name like '%locks' ", true);
        if (word == "OpenObjects")
            return {
                "select 'OpenObjects'=dv.name,'config_value'=b.value,"
                "'run_value'=isnull(convert(char(20),c.value),'0')",
                "from master..sysconfigures b, master..syscurconfigs c,master..spt_values dv",
                "where dv.type = 'C'          ",
                "and dv.number = c.config     ",
                "and dv.number = b.config     ",
                "and dv.name = 'open objects' "};
    }
    if (kind == "ORA" && word == "Connections")
        return {"select " + WholeNameSql("ORA", "name") + " processes,substr(value,1,50) Value",
                "from v$parameter where name = 'processes'"};
    return {};
}

std::vector<std::string> ListQuery(const std::string& kind, int version, const std::string& word,
                                   const std::string& database) {
    const bool ase = kind == "SYB", mss = kind == "SQL", ora = kind == "ORA";
    // Catalogue names of the session's database, delimited where they need it.
    const std::string db = QuoteIdentifier(kind, database, version);
    if (word == "Alias") return {"select name from master..syslogins order by 1"};
    if (word == "Configuration") {
        if (ase && version < 125)
            return {"select 'Parameter'=b.name", "from master..sysconfigures b, master..syscurconfigs c",
                    "where b.config = c.config order by 1"};
        if (ase)
            return {"select 'parameter'=b.name", "from master..sysconfigures b, master..syscurconfigs c",
                    "where b.config = c.config and b.parent != 19 and b.config != 19",
                    "and c.type is not NULL order by 1"};
        if (mss && version > 20000)
            return {"select 'parameter'=" + WholeNameSql("SQL", "name"), "from sys.configurations",
                    "order by 1"};
        if (mss)
            return {"select 'parameter'=dv.name",
                    "from master..sysconfigures b, master..syscurconfigs c,master..spt_values dv",
                    "where dv.type = 'C' ",
                    " and dv.number = c.config",
                    " and dv.number = b.config",
                    "order by 1"};
        if (ora)
            return {"select " + WholeNameSql("ORA", "name") + " parameter", "from v$parameter ",
                    "order by 1"};
        return {};
    }
    if (IsOneOf(word, {"Database", "DBOwner", "DBOption"}))
        return {"select name from master..sysdatabases"};
    if (word == "Group") {
        if (ase) return {"select distinct name from sysusers ", "where environ is not NULL or uid = 0 "};
        return {"select distinct name from " + db + "..sysusers ", "where sid is null"};
    }
    if (word == "Login" && (ase || mss)) return {"select name from master..syslogins"};
    if (word == "Role") {
        if (ase) return {"select name from master..syssrvroles"};
        if (mss) return {"select name from " + db + "..sysusers ", "where uid > 16383 or uid = 0 "};
        if (ora) return {"select role from dba_roles"};
        return {};
    }
    if (word == "Tablespace")
        return {"select dt.tablespace_name",
                "from dba_tablespaces dt, dba_data_files d",
                "where dt.tablespace_name = d.tablespace_name ",
                "union",
                "select dt.tablespace_name",
                "from dba_tablespaces dt, dba_temp_files d",
                "where dt.tablespace_name = d.tablespace_name"};
    if (word == "User") {
        if (ase)
            return {"select du.name", "from sysusers du, master..syslogins dl,sysusers g",
                    "where du.suid *= dl.suid and du.uid != 0 ", "and du.gid *= g.uid and du.uid <= 16383"};
        if (mss)
            return {"select du.name", "from master..syslogins dl,sysusers du", "where du.sid *= dl.sid ",
                    "and du.uid < 16383 and du.uid > 0"};
        if (ora) return {"select du.username", "from dba_users du"};
    }
    return {};
}

}  // namespace

std::vector<std::string> GlobalViewOptionWords(const std::string& kind) {
    std::vector<std::string> words = {"Query"};
    if (kind == "SYB")
        words.insert(words.end(), {"DataCache", "Devices", "OpenIndexes", "OpenDatabases", "ProcedureCache",
                                   "Memory", "Group", "Alias", "DatabaseOffline"});
    if (kind == "SYB" || kind == "SQL")
        words.insert(words.end(), {"Configuration", "Connections", "Database", "DBOwner", "DBOption",
                                   "DBSpace", "Index", "Login", "Locks", "OpenObjects", "Procedure", "Role",
                                   "Table", "Trigger", "User", "View", "LockedUser"});
    if (kind == "ORA")
        words.insert(words.end(), {"Configuration", "Connections", "Index", "Memory", "Materialized View",
                                   "Package", "Package Body", "Procedure", "Role", "Sequence", "Synonym",
                                   "Table", "Tablespace", "Trigger", "Type", "User", "View"});
    if (kind == "REP")
        words.insert(words.end(), {"ReplicationFlow", "TableReplication", "Configuration", "WhoIsDown"});
    std::sort(words.begin(), words.end());
    return words;
}

GlobalViewOption ApplyGlobalViewOption(const std::string& kind, int version, const std::string& word,
                                       const std::string& database) {
    GlobalViewOption o;
    const std::vector<std::string> words = GlobalViewOptionWords(kind);
    o.known = std::find(words.begin(), words.end(), word) != words.end();
    o.objectCaption = "select " + word;
    o.ownerCaption = "Owner";
    if (!o.known) return o;
    const bool tsql = kind == "SYB" || kind == "SQL";
    if (tsql)
        o.allDatabasesShown = IsOneOf(word, {"Group", "Alias", "DBOwner", "Index", "Procedure", "Role",
                                           "Table", "Trigger", "User", "View", "Query"});
    if (kind == "REP") {
        o.addTotalRow = false;
        if (word == "WhoIsDown") {
            o.okEnabled = true;
            o.ownerCaption.clear();
            return o;
        }
        if (word != "Configuration") {
            o.ownerCaption = "Select";
            o.ownerEnabled = true;
        }
    }
    static const std::pair<const char*, const char*> owned[] = {
        {"Index", "I"},     {"Materialized View", "MV"},
        {"Package", "PA"},  {"Package Body", "PB"},
        {"Procedure", "P"}, {"Sequence", "SQ"},
        {"Synonym", "SY"},  {"Table", "U"},
        {"Trigger", "TR"},  {"Type", "TY"},
        {"View", "V"}};
    for (const auto& [w, code] : owned) {
        if (word == w) {
            o.ownerEnabled = true;
            o.objectTypeCode = code;
            return o;
        }
    }
    auto list = [&] {
        o.listQuery = ListQuery(kind, version, word, database);
        if (tsql && !o.listQuery.empty()) {
            const std::vector<std::string> use = UseDatabaseLines(kind, database, version);
            o.listQuery.insert(o.listQuery.begin(), use.begin(), use.end());
        }
        o.objectEnabled = true;
    };
    if (word == "Query") {
        o.objectTypeCode = "Q";
        o.queryShown = true;
    } else if (word == "Alias") {
        o.ownerCaption = "select";
        o.ownerText = "Alias";
        o.ownerEnabled = true;
        list();
    } else if (word == "Configuration") {
        if (kind != "REP") list();
        o.ownerCaption.clear();
        o.ownerEnabled = false;
        o.objectCaption = "Select/Type Parameter Name";
        o.objectEnabled = true;
    } else if (word == "DBOption") {
        o.ownerEnabled = true;
        o.ownerCaption = "Level";
        o.ownerText = "Database";
        o.objectCaption = "Select Database";
        list();
    } else if (IsOneOf(word, {"Database", "DBOwner", "Group", "Login", "Role", "Tablespace", "User"})) {
        list();
    } else if (kind != "REP") {
        // The direct options.
        o.okEnabled = true;
        o.script = DirectQuery(kind, version, word);
        if (IsOneOf(word, {"DatabaseOffline", "LockedUser"})) o.addTotalRow = false;
    }
    return o;
}
